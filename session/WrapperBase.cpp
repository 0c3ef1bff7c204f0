/*
 * Holds an item's data key, encodes its payload for encryption and checks its identity data. The
 * payload comes from the derived class through virtual calls; GetPayloadMessage wraps it with its
 * type name, and GetPayloadMessageBytes turns that into the bytes to encrypt, wiping the
 * intermediate message. Identity checks report the first failed rule as text, and an empty text
 * means a pass.
 */
#include "session/WrapperBase.h"

#include "common/proto/ProtoBase.h"
#include "common/proto/TypedContainers.h"
#include "session/SecretMemory.h"

namespace Tavri::Client::Context {

namespace {

using Vorkel::Common::AsBytes;
using Vorkel::Common::Bytes;
using Vorkel::Common::Base64::Encode;

constexpr std::string_view kClosing = ".";

}  // namespace

WrapperBase::WrapperBase(std::string appName) : appName_(std::move(appName)) {}

WrapperBase::~WrapperBase() { ClearDek(); }

void WrapperBase::SetDek(Vorkel::Common::Proto::CryptoKey dek) {
  ClearDek();
  dek_ = std::move(dek);
}

void WrapperBase::ClearDek() {
  // Wiping comes first because reset alone would leave the key bytes in memory.
  if (dek_) SecretMemory::Wipe(*dek_);
  dek_.reset();
}

Vorkel::Common::Proto::TypedMessage WrapperBase::GetPayloadMessage() const {
  Bytes payload = GetPayloadBytes();
  // The guard acts after the return value is built, so the message gets the payload before these
  // bytes are wiped.
  WipedOnExit wipe(payload);
  return Vorkel::Common::Proto::Records::TypedMessage::Create(GetPayloadType(), payload);
}

Bytes WrapperBase::GetPayloadMessageBytes() const {
  auto message = GetPayloadMessage();
  auto bytes = Vorkel::Common::Proto::ProtoBase::GetByteArray(message);
  SecretMemory::Wipe(message);
  return bytes;
}

bool WrapperBase::IsValidIdentityData(std::string& error) const {
  error = IdentityDataError(currentIdentityData_);
  return error.empty();
}

std::string WrapperBase::IdentityDataError(const std::optional<Proto::IdentityData>& identityData) const {
  const std::string requiredDekId = GetImmutableDekId();
  // Absent identity data skips this test even when an id is required, and is reported by the next
  // one.
  if (!requiredDekId.empty() && identityData && identityData->dek_id() != requiredDekId) {
    return "The data key id " + Encode(AsBytes(identityData->dek_id())) +
           " of the identity data is not the " + "required id " + Encode(AsBytes(requiredDekId)) +
           std::string(kClosing);
  }
  if (!identityData) {
    return "The envelope holds no identity data" + std::string(kClosing);
  }
  if (identityData->app_name() != appName_) {
    return "The identity data names the application '" + identityData->app_name() + "' instead of '" +
           appName_ + "'" + std::string(kClosing);
  }
  // The flag is compared as a number, not as true or false, so 2 fails for either requirement.
  const int32_t requiredFlag = GetImmutableTopLevelKey() ? 1 : 0;
  if (identityData->top_level_key() != requiredFlag) {
    return "The identity data carries the top-level-key flag " +
           std::to_string(identityData->top_level_key()) + " instead of " + std::to_string(requiredFlag) +
           std::string(kClosing);
  }
  return {};
}

std::string WrapperBase::PayloadTypeMismatchText(const std::string& received, const std::string& expected) {
  return "The payload is of type '" + received + "' instead of '" + expected + "'" + std::string(kClosing);
}

}  // namespace Tavri::Client::Context
