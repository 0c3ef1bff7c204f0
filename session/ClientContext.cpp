/*
 * Holds the session's steps that finish without waiting on the phone: guarded access to its
 * helpers, the choice of the phone key, and the associated data for new keys. The Require methods
 * turn a missing helper into an InvalidOperationError, so their callers work with plain
 * references. A phone key travels from the key store to the relay client, so both must be set
 * before one is chosen.
 */
#include "session/ClientContext.h"

#include <utility>

#include <QString>
#include <QUuid>

#include "common/crypto/SharedUtils.h"
#include "common/proto/Base64.h"
#include "common/proto/Errors.h"
#include "proto/AssociatedData.h"
#include "proto/AssociatedDataDek.h"
#include "proto/AssociatedDataPayload.h"
#include "session/SessionTexts.h"

namespace Tavri::Client::Context {

using Vorkel::Common::InvalidOperationError;

ClientContext::ClientContext(std::optional<std::string> appName, UserInteraction* ui,
                             std::shared_ptr<KeyStore> keyStore, std::shared_ptr<CookieStore> cookieStore,
                             ClientContextServices services)
    : appName_(std::move(appName)),
      ui_(ui),
      keyStore_(std::move(keyStore)),
      cookieStore_(std::move(cookieStore)),
      services_(std::move(services).WithSystemDefaults()) {}

// Absent, empty and all-white-space texts count alike as blank.
bool ClientContext::IsBlank(const std::optional<std::string>& text) {
  return !text || QString::fromStdString(*text).trimmed().isEmpty();
}

std::string ClientContext::Trimmed(const std::string& text) {
  return QString::fromStdString(text).trimmed().toStdString();
}

// The session's shared pointer keeps the client alive. Do not hold the reference across Reset or
// SetTunnelClient, which may release it.
ClientContext::RelayClient& ClientContext::RequireTunnelClient() const {
  if (!tunnelClient_) {
    throw InvalidOperationError(std::string(SessionTexts::NoRelayClient));
  }
  return *tunnelClient_;
}

ClientContext::UserInteraction& ClientContext::RequireUI() const {
  if (ui_ == nullptr) {
    throw InvalidOperationError(std::string(SessionTexts::NoUserInteraction));
  }
  return *ui_;
}

ClientContext::KeyStore& ClientContext::RequireKeyStore() const {
  if (!keyStore_) {
    throw InvalidOperationError(std::string(SessionTexts::NoKeyStore));
  }
  return *keyStore_;
}

const std::string& ClientContext::RequireAppName() const {
  if (!appName_) {
    throw InvalidOperationError(std::string(SessionTexts::NoAppName));
  }
  return *appName_;
}

// The payload count stays, so a reset does not make pairing or key switching possible again.
void ClientContext::Reset() {
  domain_.reset();
  configuration_.reset();
  tunnelClient_.reset();
}

void ClientContext::InitClientApplicationWithMostRecentReceiverKey() {
  if (payloadCount_ != 0) {
    throw InvalidOperationError(std::string(SessionTexts::PayloadAlreadyReceived));
  }
  KeyStore& store = RequireKeyStore();
  const std::string keyId = store.GetMostRecentKeyId();
  std::optional<Tunnel::Client::AsymKeyItem> item;
  // With a blank id the store is not asked, and the empty item clears the client's phone key.
  if (!IsBlank(keyId)) {
    item = store.Get(keyId);
  }
  RequireTunnelClient().SetReceiverAsym(std::move(item));
}

bool ClientContext::SwitchPubKey(const std::string& keyId) {
  std::optional<Tunnel::Client::AsymKeyItem> item = RequireKeyStore().Get(keyId);
  if (!item) {
    return false;
  }
  // The client comes first: without one this throws, and the store's most recent key stays as it
  // was. The item is copied, not moved, because its id is still needed below.
  RequireTunnelClient().SetReceiverAsym(item);
  keyStore_->SetMostRecentKeyId(item->KeyId());
  return true;
}

bool ClientContext::CancelQrCodePolling() { return RequireTunnelClient().CancelRequest(); }

ClientContext::MessageResult ClientContext::LoggedError(std::string text) const {
  return ErrorResponse<Vorkel::Common::Proto::TypedMessage>(std::move(text));
}

std::string ClientContext::GetNewGuid64() {
  // A named variable keeps the 16 bytes alive while the span points at them. They encode to 24
  // characters, the last two being padding.
  const QByteArray bytes = QUuid::createUuid().toRfc4122();
  return Vorkel::Common::Base64::Encode(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()));
}

Tavri::Proto::AssociatedDataDek ClientContext::GetAssociatedDataDek(
    const Vorkel::Common::Proto::OrderedDictionary& items, const std::string& dekId,
    std::int32_t topLevelKey) const {
  Tavri::Proto::AssociatedDataDek dek;
  dek.set_app_name(RequireAppName());
  *dek.mutable_created() = Vorkel::Common::Utils::SharedUtils::GetTimestampNowTruncatedToMinutes();
  dek.set_dek_id(dekId);
  dek.set_top_level_key(topLevelKey);
  // Refused items throw out of here, and the half-filled local record is discarded.
  Tavri::Proto::Records::AssociatedDataDek::SetAssociatedDataItems(dek, items);
  return dek;
}

// Only the id comes from dek. The application name is the session's own, so it matches the one in
// dek only when that was made under the same name.
Tavri::Proto::AssociatedData ClientContext::GetAssociatedDataForPayload(
    const Tavri::Proto::AssociatedDataDek& dek) const {
  return Tavri::Proto::Records::AssociatedData::Create(
      Tavri::Proto::Records::AssociatedDataPayload::Create(RequireAppName(), dek.dek_id()));
}

}  // namespace Tavri::Client::Context
