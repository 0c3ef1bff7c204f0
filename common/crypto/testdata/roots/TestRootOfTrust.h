#pragma once

#include "common/proto/Keys.h"

// The root of trust of the test programs. Its private key is known, so tests can sign root certificates; the
// product's root is a build setting whose private key never leaves its owner.
namespace Vorkel::Common::Testing {

inline constexpr const char* kTestRootPublicKey =
    "CAEQAxpHCiAMKm6G0s/0RpKoV4jr5/h/fHubkbBI0UyYzQNtwXvYGxIhAISsXOvTWFigSc9R0rxDe9D/tl8ShaHBNkNaktCuG/"
    "d2GAE=";
inline constexpr const char* kTestRootPrivateKey =
    "CAEQAholCiEA6kHEwAwBJdjUNXqGvHD58pJW3kbUJ4UaVw3+t0nH7kEQAQ==";

Proto::CryptoKeyPair TestRootKeyPair();

}  // namespace Vorkel::Common::Testing
