/*
 * Builds a pairing response from an optional key and three texts that must be given. Only absence
 * is refused, so an empty status or message passes.
 */
#include "proto/PairingResponse.h"

#include <string>

#include "common/proto/Errors.h"

namespace Tavri::Proto::Records {
namespace {

std::string Required(std::optional<std::string_view> text, std::string_view what) {
  if (!text)
    throw Vorkel::Common::ArgumentNullError("The pairing response needs a " + std::string(what) + ".");
  return std::string(*text);
}

}  // namespace

Proto::PairingResponse PairingResponse::Create(const std::optional<Vorkel::Common::Proto::CryptoKey>& pubKey,
                                               std::optional<std::string_view> keyId,
                                               std::optional<std::string_view> status,
                                               std::optional<std::string_view> message) {
  Proto::PairingResponse response;
  if (pubKey) *response.mutable_pub_key() = *pubKey;
  // The texts are checked in this order, so with several absent the error names the first: without
  // a status and a message, it is the status that is reported.
  response.set_key_id(Required(keyId, "key id"));
  response.set_status(Required(status, "status"));
  response.set_message(Required(message, "message text"));
  return response;
}

}  // namespace Tavri::Proto::Records
