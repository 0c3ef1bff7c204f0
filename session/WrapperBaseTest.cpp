/*
 * Tests the item wrapper through NoteWrapper, a small concrete type whose payload is a string
 * record of type "note". One table drives the identity-data checks; the other tests follow payload
 * and data key through setting, refusal, encoding and closing. Together they fix when a held
 * payload survives: a wrong type or unreadable bytes leave it alone, while accepted bytes, even
 * empty ones, replace it.
 */
#include "session/WrapperBase.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"
#include "common/proto/Keys.h"
#include "common/proto/TypedContainers.h"
#include "session/Wrapper.h"

namespace Tavri::Client::Context {
namespace {

using Vorkel::Common::InvalidOperationError;
using Vorkel::Common::Proto::StringObject;
namespace Records = Vorkel::Common::Proto::Records;

constexpr const char* kApp = "Vault";

// Supplies the pure virtual members that Wrapper leaves open, and takes the two identity
// requirements as constructor arguments so that each case can set its own. The associated data
// stay empty, as no test here reads them.
class NoteWrapper : public Wrapper<StringObject> {
 public:
  NoteWrapper(bool topLevelKey = false, std::string dekId = {})
      : Wrapper(kApp), topLevelKey_(topLevelKey), dekId_(std::move(dekId)) {}
  Proto::AssociatedData2 GetAssociatedData2() const override { return {}; }
  bool GetImmutableTopLevelKey() const override { return topLevelKey_; }
  std::string GetImmutableDekId() const override { return dekId_; }
  std::string GetPayloadType() const override { return "note"; }

 private:
  bool topLevelKey_;
  std::string dekId_;
};

Proto::IdentityData Identity(std::string appName, int32_t topLevelKey, std::string dekId = "id-1") {
  Proto::IdentityData identity;
  identity.set_app_name(std::move(appName));
  identity.set_top_level_key(topLevelKey);
  identity.set_dek_id(std::move(dekId));
  return identity;
}

TEST(WrapperBaseTest, IdentityDataChecks) {
  struct Case {
    const char* name;
    std::optional<Proto::IdentityData> identity;
    bool topLevelKey;
    std::string requiredDekId;
    bool valid;
    // A fragment that the error must contain. For the differing id it is aWQtMg==, the Base64 form
    // of id-2, since the error text shows ids encoded.
    std::string errorPart;
  };
  // Both absent-data cases expect the same text: a required id does not turn missing identity data
  // into an id mismatch. The flag 2 rows show that neither requirement accepts a value other than
  // its own 0 or 1.
  const std::vector<Case> cases{
      {"item key passes with any data key id", Identity(kApp, 0, "anything"), false, "", true, ""},
      {"folder key passes", Identity(kApp, 1), true, "", true, ""},
      {"required data key id matches", Identity(kApp, 0, "id-1"), false, "id-1", true, ""},
      {"required data key id differs", Identity(kApp, 0, "id-2"), false, "id-1", false, "aWQtMg=="},
      {"absent identity data", std::nullopt, false, "", false, "no identity data"},
      {"absent identity data with a required id", std::nullopt, false, "id-1", false, "no identity data"},
      {"application name differs in case", Identity("vault", 0), false, "", false, "'vault'"},
      {"flag 1 where 0 is required", Identity(kApp, 1), false, "", false, "flag 1 instead of 0"},
      {"flag 0 where 1 is required", Identity(kApp, 0), true, "", false, "flag 0 instead of 1"},
      {"flag 2 for an item key", Identity(kApp, 2), false, "", false, "flag 2"},
      {"flag 2 for a folder key", Identity(kApp, 2), true, "", false, "flag 2"},
  };
  for (const auto& c : cases) {
    NoteWrapper wrapper(c.topLevelKey, c.requiredDekId);
    wrapper.SetCurrentIdentityData(c.identity);
    // Starts filled so that a passing check is seen to clear it.
    std::string error = "stale";
    EXPECT_EQ(wrapper.IsValidIdentityData(error), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(error, "") << c.name;
    } else {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(WrapperBaseTest, NewWrapperIsClosedWithABlankSuccessResult) {
  NoteWrapper wrapper;
  EXPECT_EQ(wrapper.AppName(), kApp);
  EXPECT_FALSE(wrapper.Result().IsError());
  EXPECT_FALSE(wrapper.Result().Status().has_value());
  EXPECT_FALSE(wrapper.Result().Message().has_value());
  EXPECT_FALSE(wrapper.Result().FriendlyMessage().has_value());
  EXPECT_FALSE(wrapper.HasPayload());
  EXPECT_FALSE(wrapper.Dek().has_value());
  // Encoding an absent payload throws instead of giving empty bytes, which would look like a
  // payload with empty fields.
  EXPECT_THROW(wrapper.GetPayloadBytes(), InvalidOperationError);
}

TEST(WrapperBaseTest, SetPayloadTakesOnlyItsOwnType) {
  NoteWrapper wrapper;
  wrapper.SetPayloadRecord(Records::StringObject::CreateWithString("kept"));

  // The message holds a valid string record, so only the type name can cause the refusal.
  const auto foreign = Records::TypedMessage::Create("other", Records::StringObject::CreateWithString("x"));
  const std::string error = wrapper.SetPayload(foreign);
  EXPECT_NE(error.find("'other'"), std::string::npos) << error;
  EXPECT_NE(error.find("'note'"), std::string::npos) << error;
  EXPECT_EQ(wrapper.Payload()->value(), "kept");

  EXPECT_EQ(wrapper.SetPayload(
                Records::TypedMessage::Create("note", Records::StringObject::CreateWithString("new"))),
            "");
  EXPECT_EQ(wrapper.Payload()->value(), "new");
}

TEST(WrapperBaseTest, EmptyPayloadBytesLeaveNoPayload) {
  NoteWrapper wrapper;
  wrapper.SetPayloadRecord(Records::StringObject::CreateWithString("held"));
  // The call still reports success, yet the text held before is gone: the absent parse result
  // replaces it.
  EXPECT_EQ(wrapper.SetPayload(Records::TypedMessage::Create("note", Vorkel::Common::Bytes{})), "");
  EXPECT_FALSE(wrapper.HasPayload());
}

TEST(WrapperBaseTest, MalformedPayloadBytesThrowAndKeepThePayload) {
  NoteWrapper wrapper;
  wrapper.SetPayloadRecord(Records::StringObject::CreateWithString("held"));
  // The bytes announce a five-byte field and then end. Parsing throws before SetPayloadRecord is
  // reached, which is where the old payload would be wiped.
  EXPECT_THROW(wrapper.SetPayload(Records::TypedMessage::Create("note", Vorkel::Common::Bytes{0x0A, 0x05})),
               Vorkel::Common::ParseError);
  EXPECT_EQ(wrapper.Payload()->value(), "held");
}

TEST(WrapperBaseTest, PayloadMessageBytesAreTheTypedMessageEncoding) {
  NoteWrapper wrapper;
  // One letter keeps the lengths easy to follow: 0x03 covers the nested record's tag, its length
  // 0x01 and the letter, and 0x04 the four letters of the type name.
  wrapper.SetPayloadRecord(Records::StringObject::CreateWithString("a"));
  // TypedMessage{1: "note", 2: StringObject{1: "a"}}
  EXPECT_EQ(wrapper.GetPayloadMessageBytes(),
            (Vorkel::Common::Bytes{0x0A, 0x04, 'n', 'o', 't', 'e', 0x12, 0x03, 0x0A, 0x01, 'a'}));
}

TEST(WrapperBaseTest, ClearPayloadKeepsTheEnvelopeForAnotherUnwrap) {
  NoteWrapper wrapper;
  Proto::TavriEnvelope envelope;
  envelope.set_identity_data_bytes("id");
  wrapper.SetTavriEnvelope(envelope);
  wrapper.SetCurrentIdentityData(Identity(kApp, 0));
  // Set to true because false is the default and could not show that the flag survives.
  wrapper.SetIsPayloadModified(true);
  wrapper.SetPayloadRecord(Records::StringObject::CreateWithString("secret"));
  wrapper.SetDek(Vorkel::Common::Proto::Records::CryptoKey::CreateAes(Vorkel::Common::Bytes(32, 7)));

  wrapper.ClearPayload();

  EXPECT_FALSE(wrapper.HasPayload());
  EXPECT_FALSE(wrapper.Dek().has_value());
  ASSERT_TRUE(wrapper.GetTavriEnvelope().has_value());
  EXPECT_EQ(wrapper.GetTavriEnvelope()->identity_data_bytes(), "id");
  EXPECT_TRUE(wrapper.CurrentIdentityData().has_value());
  EXPECT_TRUE(wrapper.IsPayloadModified());
}

TEST(WrapperBaseTest, CreatePayloadReplacesAHeldPayloadWithAnEmptyOne) {
  NoteWrapper wrapper;
  wrapper.SetPayloadRecord(Records::StringObject::CreateWithString("old"));
  wrapper.CreatePayload();
  // Present but with an empty value, unlike zero bytes given to SetPayload, which leave no payload
  // at all.
  ASSERT_TRUE(wrapper.HasPayload());
  EXPECT_EQ(wrapper.Payload()->value(), "");
}

}  // namespace
}  // namespace Tavri::Client::Context
