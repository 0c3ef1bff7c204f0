/*
 * Holds one relay answer in memory and converts it to and from JSON. The setters fill private
 * fields, to_json reads them through the getters, and from_json goes through the setters, so both
 * directions use the same member names. A time-out is recognised from the status text alone,
 * whatever the other fields hold.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/proto/Base64.h"
#include "tunnel/ContractJson.h"
#include "tunnel/TunnelProtocol.h"

namespace Tavri::Tunnel::Shared::Models {

// What the relay returns for one exchange, as the Data of the result envelope. A new response has every text
// and the bytes absent and the number 0.
class MessageSendPollResponse {
 public:
  // Taken from the protocol constants, so that IsTimeout and other users of the protocol compare
  // against one and the same text.
  static constexpr std::string_view TimeoutStatus = TunnelProtocol::TimeoutStatus;

  // The getters that return references point into this object: a reference ends with the response,
  // and a later set changes what it shows.
  const std::optional<std::string>& Message() const { return message_; }
  void SetMessage(std::optional<std::string> value) { message_ = std::move(value); }
  const std::optional<Vorkel::Common::Bytes>& SenderPubKeyBytes() const { return senderPubKeyBytes_; }
  void SetSenderPubKeyBytes(std::optional<Vorkel::Common::Bytes> value) {
    senderPubKeyBytes_ = std::move(value);
  }
  std::int32_t MessageNumber() const { return messageNumber_; }
  void SetMessageNumber(std::int32_t value) { messageNumber_ = value; }
  const std::optional<std::string>& MessageProtocolVersion() const { return messageProtocolVersion_; }
  void SetMessageProtocolVersion(std::optional<std::string> value) {
    messageProtocolVersion_ = std::move(value);
  }
  const std::optional<std::string>& Status() const { return status_; }
  void SetStatus(std::optional<std::string> value) { status_ = std::move(value); }
  const std::optional<std::string>& ServerProtocolVersion() const { return serverProtocolVersion_; }
  void SetServerProtocolVersion(std::optional<std::string> value) {
    serverProtocolVersion_ = std::move(value);
  }

  // Exact comparison: a status that differs only in letter case is not the time-out.
  bool IsTimeout() const;

 private:
  std::optional<std::string> message_;
  std::optional<Vorkel::Common::Bytes> senderPubKeyBytes_;
  // Not optional, unlike its neighbours, so a number that was never set cannot be told from a real
  // 0.
  std::int32_t messageNumber_ = 0;
  std::optional<std::string> messageProtocolVersion_;
  std::optional<std::string> status_;
  std::optional<std::string> serverProtocolVersion_;
};

// Absent fields still get their member, so the set of names in the output does not depend on the
// content.
template <class Json>
void to_json(Json& json, const MessageSendPollResponse& response) {
  // Starting from an empty object drops whatever the target held before.
  json = Json::object();
  json["Message"] = detail::JsonText<Json>(response.Message());
  json["SenderPubKeyBytes"] = detail::JsonBytes<Json>(response.SenderPubKeyBytes());
  json["MessageNumber"] = response.MessageNumber();
  json["MessageProtocolVersion"] = detail::JsonText<Json>(response.MessageProtocolVersion());
  json["Status"] = detail::JsonText<Json>(response.Status());
  json["ServerProtocolVersion"] = detail::JsonText<Json>(response.ServerProtocolVersion());
}

template <class Json>
void from_json(Json& json, MessageSendPollResponse& response) {
  detail::RequireJsonObject(json, "A send-and-poll response");
  // Members are gathered in a fresh object that replaces the target only at the end. An exception
  // on the way leaves the target as it was, and a reused target keeps no old field.
  MessageSendPollResponse read;
  read.SetMessage(detail::ReadJsonText(json, "Message"));
  read.SetSenderPubKeyBytes(detail::ReadJsonBytes(json, "SenderPubKeyBytes"));
  read.SetMessageNumber(detail::ReadJsonInt32(json, "MessageNumber"));
  read.SetMessageProtocolVersion(detail::ReadJsonText(json, "MessageProtocolVersion"));
  read.SetStatus(detail::ReadJsonText(json, "Status"));
  read.SetServerProtocolVersion(detail::ReadJsonText(json, "ServerProtocolVersion"));
  response = std::move(read);
}

}  // namespace Tavri::Tunnel::Shared::Models
