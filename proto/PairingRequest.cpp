/*
 * Builds a pairing request from optional parts, insisting on both texts but not on the key. Only
 * absence is refused, so an empty text passes.
 */
#include "proto/PairingRequest.h"

#include <string>

#include "common/proto/Errors.h"

namespace Tavri::Proto::Records {
namespace {

std::string Required(std::optional<std::string_view> text, std::string_view what) {
  if (!text)
    throw Vorkel::Common::ArgumentNullError("The pairing request needs a " + std::string(what) + ".");
  return std::string(*text);
}

}  // namespace

Proto::PairingRequest PairingRequest::Create(const std::optional<Vorkel::Common::Proto::CryptoKey>& pubKey,
                                             std::optional<std::string_view> keyId,
                                             std::optional<std::string_view> pairingCode) {
  Proto::PairingRequest request;
  // Calling mutable_pub_key is enough to make the field present, so without the condition an
  // absent key would become an empty but present one.
  if (pubKey) *request.mutable_pub_key() = *pubKey;
  request.set_key_id(Required(keyId, "key id"));
  request.set_pairing_code(Required(pairingCode, "pairing code"));
  return request;
}

}  // namespace Tavri::Proto::Records
