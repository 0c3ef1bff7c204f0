#include "proto/PairingRequest.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"

namespace Tavri::Proto {
namespace {

TEST(PairingRequestTest, AbsentTextIsRefused) {
  EXPECT_THROW(Records::PairingRequest::Create(std::nullopt, std::nullopt, "code"),
               Vorkel::Common::ArgumentNullError);
  EXPECT_THROW(Records::PairingRequest::Create(std::nullopt, "id", std::nullopt),
               Vorkel::Common::ArgumentNullError);
}

}  // namespace
}  // namespace Tavri::Proto
