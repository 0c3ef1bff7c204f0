#pragma once

#include <optional>
#include <string_view>

#include "proto/PairingRequest.pb.h"

namespace Tavri::Proto::Records {

// The fields are taken as given: the key id is not derived from the key, nor checked against it. Without a
// key the record has no key field. An absent text is an ArgumentNullError.
struct PairingRequest {
  static Proto::PairingRequest Create(const std::optional<Vorkel::Common::Proto::CryptoKey>& pubKey,
                                      std::optional<std::string_view> keyId,
                                      std::optional<std::string_view> pairingCode);
};

}  // namespace Tavri::Proto::Records
