#pragma once

#include <optional>
#include <string_view>

#include "proto/PairingResponse.pb.h"

namespace Tavri::Proto::Records {

// The fields are taken as given; without a key the record has no key field. An absent text is an
// ArgumentNullError.
struct PairingResponse {
  static Proto::PairingResponse Create(const std::optional<Vorkel::Common::Proto::CryptoKey>& pubKey,
                                       std::optional<std::string_view> keyId,
                                       std::optional<std::string_view> status,
                                       std::optional<std::string_view> message);
};

}  // namespace Tavri::Proto::Records
