#pragma once

#include "common/proto/TestHex.h"

namespace Vorkel::Common::Testing::P256 {

// P-256 (SEC 2): the field prime p, the order n and the base point G.
inline const Bytes kPrime = Hex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
inline const Bytes kOrder = Hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
inline const Bytes kGx = Hex("6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296");
inline const Bytes kGy = Hex("4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5");

}  // namespace Vorkel::Common::Testing::P256
