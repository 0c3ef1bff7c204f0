#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/proto/Base64.h"
#include "tunnel/ContractJson.h"

namespace Tavri::Tunnel::Shared::Models {

// The body of every post to the relay: a message for the peer, a wait for the peer's next message, or both.
// A new request has every text and the bytes absent, every number 0 and the flag false.
class MessageSendPollRequest {
 public:
  const std::optional<std::string>& TunnelHashId() const { return tunnelHashId_; }
  void SetTunnelHashId(std::optional<std::string> value) { tunnelHashId_ = std::move(value); }
  const std::optional<Vorkel::Common::Bytes>& SenderPubKeyBytes() const { return senderPubKeyBytes_; }
  void SetSenderPubKeyBytes(std::optional<Vorkel::Common::Bytes> value) {
    senderPubKeyBytes_ = std::move(value);
  }
  const std::optional<std::string>& AppName() const { return appName_; }
  void SetAppName(std::optional<std::string> value) { appName_ = std::move(value); }
  const std::optional<std::string>& Message() const { return message_; }
  void SetMessage(std::optional<std::string> value) { message_ = std::move(value); }
  std::int32_t MessageNumber() const { return messageNumber_; }
  void SetMessageNumber(std::int32_t value) { messageNumber_ = value; }
  const std::optional<std::string>& MessageProtocolVersion() const { return messageProtocolVersion_; }
  void SetMessageProtocolVersion(std::optional<std::string> value) {
    messageProtocolVersion_ = std::move(value);
  }
  const std::optional<std::string>& Direction() const { return direction_; }
  void SetDirection(std::optional<std::string> value) { direction_ = std::move(value); }
  // Milliseconds the relay is to wait for the peer's message; negative for a send that waits for nothing.
  std::int32_t PollingTimeout() const { return pollingTimeout_; }
  void SetPollingTimeout(std::int32_t value) { pollingTimeout_ = value; }
  std::int32_t ExpectedResponseNumber() const { return expectedResponseNumber_; }
  void SetExpectedResponseNumber(std::int32_t value) { expectedResponseNumber_ = value; }
  bool ExpectResponse() const { return expectResponse_; }
  void SetExpectResponse(bool value) { expectResponse_ = value; }

  // An empty text is a message too.
  bool HasMessageToSend() const;

 private:
  std::optional<std::string> tunnelHashId_;
  std::optional<Vorkel::Common::Bytes> senderPubKeyBytes_;
  std::optional<std::string> appName_;
  std::optional<std::string> message_;
  std::int32_t messageNumber_ = 0;
  std::optional<std::string> messageProtocolVersion_;
  std::optional<std::string> direction_;
  std::int32_t pollingTimeout_ = 0;
  std::int32_t expectedResponseNumber_ = 0;
  bool expectResponse_ = false;
};

// Every member is written, in declaration order when Json keeps insertion order (nlohmann::ordered_json).
template <class Json>
void to_json(Json& json, const MessageSendPollRequest& request) {
  json = Json::object();
  json["TunnelHashId"] = detail::JsonText<Json>(request.TunnelHashId());
  json["SenderPubKeyBytes"] = detail::JsonBytes<Json>(request.SenderPubKeyBytes());
  json["AppName"] = detail::JsonText<Json>(request.AppName());
  json["Message"] = detail::JsonText<Json>(request.Message());
  json["MessageNumber"] = request.MessageNumber();
  json["MessageProtocolVersion"] = detail::JsonText<Json>(request.MessageProtocolVersion());
  json["Direction"] = detail::JsonText<Json>(request.Direction());
  json["PollingTimeout"] = request.PollingTimeout();
  json["ExpectedResponseNumber"] = request.ExpectedResponseNumber();
  json["ExpectResponse"] = request.ExpectResponse();
}

// Names match without regard to case; unknown members are skipped and missing ones keep their defaults.
template <class Json>
void from_json(const Json& json, MessageSendPollRequest& request) {
  detail::RequireJsonObject(json, "A send-and-poll request");
  MessageSendPollRequest read;
  read.SetTunnelHashId(detail::ReadJsonText(json, "TunnelHashId"));
  read.SetSenderPubKeyBytes(detail::ReadJsonBytes(json, "SenderPubKeyBytes"));
  read.SetAppName(detail::ReadJsonText(json, "AppName"));
  read.SetMessage(detail::ReadJsonText(json, "Message"));
  read.SetMessageNumber(detail::ReadJsonInt32(json, "MessageNumber"));
  read.SetMessageProtocolVersion(detail::ReadJsonText(json, "MessageProtocolVersion"));
  read.SetDirection(detail::ReadJsonText(json, "Direction"));
  read.SetPollingTimeout(detail::ReadJsonInt32(json, "PollingTimeout"));
  read.SetExpectedResponseNumber(detail::ReadJsonInt32(json, "ExpectedResponseNumber"));
  read.SetExpectResponse(detail::ReadJsonBoolean(json, "ExpectResponse"));
  request = std::move(read);
}

}  // namespace Tavri::Tunnel::Shared::Models
