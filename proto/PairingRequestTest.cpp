#include "proto/PairingRequest.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"

namespace Tavri::Proto {
namespace {

TEST(PairingRequestTest, AbsentTextIsRefused) {
  EXPECT_THROW(Records::PairingRequest::Create(std::nullopt, std::nullopt, "code"),
               Vorkel::Common::ArgumentNullError);
  EXPECT_THROW(Records::PairingRequest::Create(std::nullopt, "id", std::nullopt),
               Vorkel::Common::ArgumentNullError);
}

// The key id and the pairing code are compared, not shown: a pairing request whose text is not valid UTF-8
// comes from a broken or hostile phone and is refused whole.
TEST(PairingRequestTest, TextThatIsNotUtf8RefusesTheRequest) {
  // key_id "id", pairing_code "1", 0xFF, "2".
  const std::string wire(
      "\x12\x02id\x1A\x03"
      "1\xFF"
      "2",
      9);
  EXPECT_THROW(Vorkel::Common::Proto::Create<PairingRequest>(Vorkel::Common::AsBytes(wire)),
               Vorkel::Common::ParseError);
}

}  // namespace
}  // namespace Tavri::Proto
