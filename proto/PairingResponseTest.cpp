/*
 * Checks that a pairing response cannot be built without each of its three texts.
 */
#include "proto/PairingResponse.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"

namespace Tavri::Proto {
namespace {

// Each call leaves out one text and gives the other two, so the error can only come from the one
// left out.
TEST(PairingResponseTest, AbsentTextIsRefused) {
  const Vorkel::Common::Proto::CryptoKey key;
  EXPECT_THROW(Records::PairingResponse::Create(key, std::nullopt, "ok", "m"),
               Vorkel::Common::ArgumentNullError);
  EXPECT_THROW(Records::PairingResponse::Create(key, "id", std::nullopt, "m"),
               Vorkel::Common::ArgumentNullError);
  EXPECT_THROW(Records::PairingResponse::Create(key, "id", "ok", std::nullopt),
               Vorkel::Common::ArgumentNullError);
}

}  // namespace
}  // namespace Tavri::Proto
