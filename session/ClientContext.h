#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "common/client/CommonContext.h"
#include "common/client/HttpResponseModel.h"
#include "common/client/ICookieProvider.h"
#include "common/client/StringResponse.h"
#include "common/proto/TypedContainers.h"
#include "common/proto/Utils.h"
#include "proto/AssociatedData.pb.h"
#include "proto/AssociatedDataDek.pb.h"
#include "proto/KeyOpRequest.pb.h"
#include "proto/KeyOpResponse.pb.h"
#include "proto/PairingRequest.pb.h"
#include "proto/TavriConfiguration.h"
#include "session/ClientContextServices.h"
#include "session/IKeyOperationRunner.h"
#include "session/IUserInteraction.h"
#include "session/QrCommandStatus.h"
#include "tunnel/IAsymKeyItemProvider.h"
#include "tunnel/MsgHelper.h"
#include "tunnel/TunnelClient.h"

namespace Tavri::Client::Context {

// The approval session: the desktop's end of every request that needs the paired phone. It sets the relay
// client up from the settings, and runs each request as one QR command: it shows the QR code, pairs with the
// phone by a typed code when no phone key is known, follows at most one key switch, and hides the QR code
// before the phone's answer goes back as a result.
//
// Failures of the road to the phone are error results. Exceptions are left for programming faults (no relay
// client, no user interface) and for the phone-key store's own failures. One QR command at a time; the only
// call that may arrive while one runs is CancelQrCodePolling. The session must outlive its running commands.
class ClientContext : public Vorkel::Common::Client::Api::CommonContext, public IKeyOperationRunner {
 public:
  using RelayClient = Tunnel::Client::TunnelClient;
  using KeyStore = Tunnel::Client::IAsymKeyItemProvider;
  using CookieStore = Vorkel::Common::Client::Cookie::ICookieProvider;
  using UserInteraction = Vorkel::Common::Client::UI::IUserInteraction;
  using StringResult = Vorkel::Common::Http::HttpResponseModel<Vorkel::Common::Http::StringResponse>;
  using MessageResult = Vorkel::Common::Http::HttpResponseModel<Vorkel::Common::Proto::TypedMessage>;
  using ReplyResult = Vorkel::Common::Http::HttpResponseModel<Tunnel::Client::MsgHelper>;
  using KeyOpResult = Vorkel::Common::Http::HttpResponseModel<Tavri::Proto::KeyOpResponse>;

  // How long the relay is asked to wait for each answer of the phone, the user's reading and typing included.
  static constexpr std::int32_t DefaultReplyTimeoutMs = 120000;

  // Every argument may be none; an operation that needs a missing one fails with InvalidOperationError. The
  // user interface is not owned: it usually owns the session.
  ClientContext(std::optional<std::string> appName, UserInteraction* ui, std::shared_ptr<KeyStore> keyStore,
                std::shared_ptr<CookieStore> cookieStore, ClientContextServices services = {});

  Tavri::Client::Context::QrCommandStatus QrCommandStatus() const { return qrCommandStatus_; }
  void SetQrCommandStatus(Tavri::Client::Context::QrCommandStatus status) { qrCommandStatus_ = status; }
  const std::optional<std::string>& Domain() const { return domain_; }
  void SetDomain(std::optional<std::string> domain) { domain_ = std::move(domain); }
  const std::optional<std::string>& ApiKey() const { return apiKey_; }
  void SetApiKey(std::optional<std::string> apiKey) { apiKey_ = std::move(apiKey); }
  UserInteraction* UI() const { return ui_; }
  void SetUI(UserInteraction* ui) { ui_ = ui; }
  const std::shared_ptr<KeyStore>& AsymKeyItemProvider() const { return keyStore_; }
  void SetAsymKeyItemProvider(std::shared_ptr<KeyStore> store) { keyStore_ = std::move(store); }
  const std::shared_ptr<CookieStore>& CookieProvider() const { return cookieStore_; }
  void SetCookieProvider(std::shared_ptr<CookieStore> store) { cookieStore_ = std::move(store); }
  const std::shared_ptr<RelayClient>& TunnelClient() const { return tunnelClient_; }
  void SetTunnelClient(std::shared_ptr<RelayClient> client) { tunnelClient_ = std::move(client); }

  const std::optional<std::string>& AppName() const { return appName_; }
  const std::optional<Tavri::Proto::TavriConfiguration>& Configuration() const { return configuration_; }
  std::int32_t ReplyTimeoutMs() const { return replyTimeoutMs_; }
  // Payloads received from the phone over the session's life; it never goes down.
  std::int32_t PayloadCount() const { return payloadCount_; }
  // Both only until the phone's first payload: after it, neither a new pairing nor a key switch can change
  // the key that the session's requests go to.
  bool CanPair() const { return payloadCount_ == 0; }
  bool CanSwitchPubKey() const { return payloadCount_ == 0; }

  // Forgets the domain, the configuration and the relay client; every other field stays.
  void Reset();
  // The relay client's phone key becomes the store's most recently used one, or none. Throws once a payload
  // has been received, before the store is read.
  void InitClientApplicationWithMostRecentReceiverKey();
  // False, with nothing changed, when the store holds no key of that id. Otherwise the stored key becomes the
  // relay client's phone key and the store's most recent one, under the id computed from the key.
  bool SwitchPubKey(const std::string& keyId);
  // Cancels the relay client's latest request, which then ends with an error result; false when the client
  // has made none.
  bool CancelQrCodePolling();
  MessageResult LoggedError(std::string text) const;
  // Standard base64 of a new random GUID's 16 bytes.
  static std::string GetNewGuid64();

  // The associated data of a data key made for this application: no key-encryption key name yet, created now
  // to the whole minute, and the items in the order given. A value that is absent (ArgumentNullError) or a
  // repeated key (ArgumentError) is refused; so is a session without an application name
  // (InvalidOperationError).
  Tavri::Proto::AssociatedDataDek GetAssociatedDataDek(const Vorkel::Common::Proto::OrderedDictionary& items,
                                                       const std::string& dekId,
                                                       std::int32_t topLevelKey) const;
  // The typed associated data of a payload encrypted under that data key: this application and the key's id.
  Tavri::Proto::AssociatedData GetAssociatedDataForPayload(const Tavri::Proto::AssociatedDataDek& dek) const;

  // The start-up set-up: the relay domain by discovery, else the relay address, else the default domain by
  // discovery. The API key is stored first, whatever the outcome.
  QCoro::Task<StringResult> InitFromConfigAsync(std::optional<std::string> domain,
                                                std::optional<std::string> address,
                                                std::optional<std::string> apiKey);
  // The set-up for a discovered configuration; false, with the session unchanged, when its relay address is
  // not usable.
  bool InitDomain(const Tavri::Proto::TavriConfiguration& configuration);
  // The set-up for a relay address, with the local-address placeholder filled in. The session is left without
  // a relay client when the address cannot be used.
  StringResult InitDomain(const std::string& address);
  // Discovery of one domain, passed on unchanged, and the set-up for its configuration.
  QCoro::Task<StringResult> InitDomainAsync(std::string domain);

  // The coroutines below take the request by reference: the caller keeps it until the task has ended.

  // One numbered, encrypted send-and-poll exchange with the phone.
  QCoro::Task<ReplyResult> GetPayloadFlowAsync(const google::protobuf::MessageLite& request,
                                               std::int32_t pollingTimeoutMs);
  // Pairs with the phone: sends the start message unless a pairing request is given, checks the phone's key,
  // asks the user for the code and, when it matches, adopts and stores the phone's key.
  QCoro::Task<MessageResult> PairingFlowAsync(std::optional<Tavri::Proto::PairingRequest> request,
                                              Vorkel::Common::Proto::TypedMessage startMessage);
  // Delivers the request and returns the phone's payload, pairing first when no phone key is set and
  // following at most one key switch.
  QCoro::Task<MessageResult> MainFlowAsync(const google::protobuf::MessageLite& request);
  // Runs the request as one QR command shown to the user; the window is hidden on every way out after it was
  // shown.
  QCoro::Task<MessageResult> ExecuteQrCommandAsync(std::string command,
                                                   const google::protobuf::MessageLite& request);
  // The request as one QR command, and the phone's answer read as a key-operation response.
  QCoro::Task<KeyOpResult> KeyOpAsync(Tavri::Proto::KeyOpRequest request) override;

 private:
  static bool IsBlank(const std::optional<std::string>& text);
  static std::string Trimmed(const std::string& text);

  RelayClient& RequireTunnelClient() const;
  UserInteraction& RequireUI() const;
  KeyStore& RequireKeyStore() const;
  const std::string& RequireAppName() const;

  // Why no relay client may be made for the address; none when one may.
  static std::optional<std::string> RelayAddressProblem(const std::string& address);
  void MakeTunnelClient(const std::string& address, const std::optional<std::string>& apiKey);
  QCoro::Task<StringResult> DiscoverAndInitAsync(std::string domain);
  // InitDomain for a configuration; why not when its relay address cannot be used.
  std::optional<std::string> InitFromConfiguration(const Tavri::Proto::TavriConfiguration& configuration);

  std::optional<std::string> appName_;
  std::optional<std::string> domain_;
  std::optional<Tavri::Proto::TavriConfiguration> configuration_;
  std::optional<std::string> apiKey_;
  UserInteraction* ui_ = nullptr;
  std::shared_ptr<KeyStore> keyStore_;
  std::shared_ptr<CookieStore> cookieStore_;
  std::shared_ptr<RelayClient> tunnelClient_;
  std::int32_t replyTimeoutMs_ = DefaultReplyTimeoutMs;
  Tavri::Client::Context::QrCommandStatus qrCommandStatus_ = Tavri::Client::Context::QrCommandStatus::Started;
  std::int32_t payloadCount_ = 0;
  ClientContextServices services_;
};

}  // namespace Tavri::Client::Context
