#include "session/RequestHelper.h"

#include <gtest/gtest.h>

namespace Tavri::Client::Context {
namespace {

TEST(RequestHelperTest, Rules) {
  struct Case {
    bool payloadModified, associatedDataChanged, hasDek, generateNewDek;
    bool needsDekUnwrap, needsNewDek, needsAssociatedDataUpdate, needsMobileApp;
    Proto::KeyOp keyOp;
  };
  constexpr auto kReplace = Proto::KEY_OP_REPLACE_KEY;
  constexpr auto kUpdate = Proto::KEY_OP_UPDATE_ASSOCIATED_DATA;
  // Every combination of the four inputs.
  const std::vector<Case> cases{
      // Nothing changed: nothing is sent, whatever the key and the key policy.
      {false, false, false, false, false, false, false, false, kUpdate},
      {false, false, false, true, false, false, false, false, kUpdate},
      {false, false, true, false, false, false, false, false, kUpdate},
      {false, false, true, true, false, false, false, false, kUpdate},
      // Only the associated data changed: rewrap the same key.
      {false, true, false, false, false, false, true, true, kUpdate},
      {false, true, false, true, false, false, true, true, kUpdate},
      {false, true, true, false, false, false, true, true, kUpdate},
      {false, true, true, true, false, false, true, true, kUpdate},
      // Payload changed, key held and kept: encrypted locally.
      {true, false, true, false, false, false, false, false, kUpdate},
      {true, true, true, false, false, false, true, true, kUpdate},
      // Payload changed without the key: the phone returns it.
      {true, false, false, false, true, false, false, true, kReplace},
      {true, true, false, false, true, false, true, true, kReplace},
      // Payload changed and a new key is wanted.
      {true, false, true, true, false, true, false, true, kReplace},
      {true, true, true, true, false, true, true, true, kReplace},
      {true, false, false, true, true, true, false, true, kReplace},
      {true, true, false, true, true, true, true, true, kReplace},
  };
  for (const auto& c : cases) {
    RequestHelper helper;
    helper.PayloadModified = c.payloadModified;
    helper.AssociatedDataChanged = c.associatedDataChanged;
    helper.HasDek = c.hasDek;
    helper.GenerateNewDek = c.generateNewDek;
    helper.Calculate();
    const auto label = ::testing::Message() << "inputs " << c.payloadModified << c.associatedDataChanged
                                            << c.hasDek << c.generateNewDek;
    EXPECT_EQ(helper.NeedsDekUnwrap, c.needsDekUnwrap) << label;
    EXPECT_EQ(helper.NeedsNewDek, c.needsNewDek) << label;
    EXPECT_EQ(helper.NeedsAssociatedDataUpdate, c.needsAssociatedDataUpdate) << label;
    EXPECT_EQ(helper.NeedsMobileApp(), c.needsMobileApp) << label;
    EXPECT_EQ(helper.KeyOp(), c.keyOp) << label;
  }
}

TEST(RequestHelperTest, ResultsReadBeforeCalculateAreNothingNeeded) {
  RequestHelper helper;
  helper.PayloadModified = true;
  EXPECT_FALSE(helper.NeedsMobileApp());
  EXPECT_EQ(helper.KeyOp(), Proto::KEY_OP_UPDATE_ASSOCIATED_DATA);
}

}  // namespace
}  // namespace Tavri::Client::Context
