/*
 * Checks how a reply item's error message and byte fields are read, and that one unreadable
 * message leaves the rest of a reply usable. The items are filled in memory, except in the last
 * test, which sends a whole reply through its wire form.
 */
#include "proto/KeyOpResponseItem.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"
#include "common/proto/TestHex.h"
#include "proto/KeyOpResponse.pb.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Testing::Hex;

TEST(KeyOpResponseItemTest, IsErrorWhenTheMessageIsNotBlank) {
  // The NUL case needs the explicit length 1: a plain literal would end at the NUL and become the
  // empty text, for which false is expected.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},
      {"   ", false},
      {" \t\r\n\v\f", false},
      {"\u00A0\u2003\u3000\u2028", false},
      {"x", true},
      {"  refused  ", true},
      {"\u200B", true},  // zero-width space is not white space
      {" \xFF ", true},  // not UTF-8
      {std::string("\0", 1), true},
  };
  for (const auto& [message, isError] : cases) {
    KeyOpResponseItem item;
    item.set_error_message(message);
    EXPECT_EQ(Records::KeyOpResponseItem::IsError(item), isError) << '"' << message << '"';
  }
}

TEST(KeyOpResponseItemTest, DerivedBytes) {
  KeyOpResponseItem item;
  // With neither field set, both halves are empty, and joining them gives an empty array, not an
  // error.
  EXPECT_TRUE(Records::KeyOpResponseItem::NewAdIdBytes(item).empty());
  item.set_new_associated_data_bytes("\x01\x02");
  item.set_identity_data_bytes("\x03");
  EXPECT_EQ(Records::KeyOpResponseItem::NewAdIdBytes(item), Hex("01 02 03"));
  EXPECT_EQ(Records::KeyOpResponseItem::NewAdBytes(item), Hex("01 02"));
  EXPECT_EQ(Records::KeyOpResponseItem::IdBytes(item), Hex("03"));
}

// The phone's reason is free text: one that is not valid UTF-8 must fail its own item, not every item of the
// reply.
TEST(KeyOpResponseItemTest, AReasonThatIsNotUtf8FailsOnlyItsOwnItem) {
  KeyOpResponse written;
  written.add_items()->set_index(1);
  // The bytes FF and FE never occur in valid UTF-8, so this text fails any strict check.
  written.mutable_items(0)->set_error_message("bad \xFF\xFE text");
  written.add_items()->set_index(2);
  written.mutable_items(1)->set_identity_data_bytes("id");

  const auto read =
      Vorkel::Common::Proto::Create<KeyOpResponse>(Vorkel::Common::AsBytes(written.SerializeAsString()));
  // A failed ASSERT ends the test here, before the lines below index items that may not exist.
  ASSERT_EQ(read.items_size(), 2);
  EXPECT_TRUE(Records::KeyOpResponseItem::IsError(read.items(0)));
  EXPECT_FALSE(Records::KeyOpResponseItem::IsError(read.items(1)));
  EXPECT_EQ(read.items(1).identity_data_bytes(), "id");
}

}  // namespace
}  // namespace Tavri::Proto
