/*
 * Exercises the state a client session holds: its relay client, the phone key it sends to, and the
 * associated data it builds for data keys and payloads. The fixture connects a context to a relay
 * before each test, so its tests can swap receiver keys through a recording key store and then
 * read the key back from the relay client. The other tests build a bare context, mostly with null
 * collaborators, to show which calls work without a relay and which throw. Expected values are
 * compared with what the context returns or with what the store recorded.
 */
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/KeyGeneration.h"
#include "common/proto/Base64.h"
#include "common/proto/Errors.h"
#include "proto/AssociatedData.h"
#include "session/ClientContext.h"
#include "session/testdoubles/RecordingKeyStore.h"
#include "session/testdoubles/ScriptedUserInteraction.h"

namespace Tavri::Client::Context {
namespace {

using TestDoubles::RecordingKeyStore;
using TestDoubles::ScriptedUserInteraction;
using Tunnel::Client::AsymKeyItem;
using Vorkel::Common::ArgumentError;
using Vorkel::Common::ArgumentNullError;
using Vorkel::Common::InvalidOperationError;
using Vorkel::Common::Proto::OrderedDictionary;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;

// Generates a new pair on each call and keeps just the public half, so keys from separate calls
// can be told apart by KeyId.
AsymKeyItem NewPhoneKey() { return AsymKeyItem(CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key()); }

// Gives each test a context that already has a relay client, because ReceiverKeyId and several
// tests dereference TunnelClient() without a null check.
class ClientContextTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp stops the test body from running, so a failed InitDomain cannot
  // lead to a null relay client being dereferenced later.
  void SetUp() override { ASSERT_TRUE(context_.InitDomain(std::string("http://127.0.0.1:9")).IsSuccess()); }

  // Turns "no receiver" into nullopt, so one EXPECT_EQ can check both a set and a cleared key. It
  // must not be called after Reset, which leaves no relay client.
  std::optional<std::string> ReceiverKeyId() const {
    const auto& receiver = context_.TunnelClient()->ReceiverAsym();
    return receiver ? std::optional(receiver->KeyId()) : std::nullopt;
  }

  ScriptedUserInteraction ui_;
  std::shared_ptr<RecordingKeyStore> store_ = std::make_shared<RecordingKeyStore>();
  // Declared last because it takes the address of ui_ and a share of store_: members are built in
  // order and destroyed in reverse, so both exist for the context's whole life.
  ClientContext context_{"desk", &ui_, store_, nullptr};
};

TEST(ClientContextStateTest, ANewSessionCanPairAndHasNoRelayYet) {
  const ClientContext context("desk", nullptr, nullptr, nullptr);
  EXPECT_TRUE(context.CanPair());
  EXPECT_TRUE(context.CanSwitchPubKey());
  EXPECT_EQ(context.QrCommandStatus(), QrCommandStatus::Started);
  // The default reply timeout is two minutes: 120000 ms / 1000 = 120 s.
  EXPECT_EQ(context.ReplyTimeoutMs(), 120000);
  EXPECT_EQ(context.PayloadCount(), 0);
  EXPECT_EQ(context.AppName(), "desk");
  EXPECT_FALSE(context.Domain());
  EXPECT_FALSE(context.ApiKey());
  EXPECT_FALSE(context.Configuration());
  EXPECT_EQ(context.TunnelClient(), nullptr);
}

TEST_F(ClientContextTest, ResetForgetsTheRelayButKeepsTheApiKey) {
  Tavri::Proto::TavriConfiguration configuration;
  configuration.SetTunnelServiceUri("https://relay.example");
  configuration.SetDomain("example");
  context_.SetApiKey("key-1");
  // SetUp has already initialised the domain from a plain string. This second call goes through a
  // configuration, so that Configuration() holds something for Reset to forget.
  ASSERT_TRUE(context_.InitDomain(configuration));

  context_.Reset();

  EXPECT_FALSE(context_.Domain());
  EXPECT_FALSE(context_.Configuration());
  EXPECT_EQ(context_.TunnelClient(), nullptr);
  EXPECT_EQ(context_.ApiKey(), "key-1");
  EXPECT_EQ(context_.AppName(), "desk");
  EXPECT_EQ(context_.ReplyTimeoutMs(), 120000);
  EXPECT_EQ(context_.UI(), &ui_);
}

// Each row tells whether the store is asked for a key and whether a receiver is set afterwards. An
// empty or blank id counts as no id and never reaches the store; an unknown id is looked up once
// and still clears the receiver.
TEST_F(ClientContextTest, TheMostRecentKeyBecomesTheReceiverOrClearsIt) {
  const AsymKeyItem stored = NewPhoneKey();
  store_->Put(stored.KeyId(), stored);
  struct Case {
    std::string mostRecent;
    bool storeAsked;
    bool keySet;
  };
  for (const Case& c : {Case{"", false, false}, Case{" \t ", false, false}, Case{"not-stored", true, false},
                        Case{stored.KeyId(), true, true}}) {
    SCOPED_TRACE("most recent id '" + c.mostRecent + "'");
    // The context and store are shared by all rows, so the recorded calls are cleared to make the
    // count below belong to this row alone.
    store_->getCalls.clear();
    store_->mostRecentKeyId = c.mostRecent;
    // Starts each row with an unrelated receiver. Otherwise the rows expecting nullopt would also
    // pass if the call did nothing at all.
    context_.TunnelClient()->SetReceiverAsym(NewPhoneKey());

    context_.InitClientApplicationWithMostRecentReceiverKey();

    EXPECT_EQ(store_->getCalls.size(), c.storeAsked ? 1u : 0u);
    EXPECT_EQ(ReceiverKeyId(), c.keySet ? std::optional(stored.KeyId()) : std::nullopt);
  }
}

TEST_F(ClientContextTest, SwitchingToAnUnknownKeyChangesNothing) {
  const AsymKeyItem current = NewPhoneKey();
  context_.TunnelClient()->SetReceiverAsym(current);
  store_->mostRecentKeyId = current.KeyId();

  EXPECT_FALSE(context_.SwitchPubKey("unknown"));

  EXPECT_EQ(ReceiverKeyId(), current.KeyId());
  EXPECT_EQ(store_->mostRecentKeyId, current.KeyId());
}

TEST_F(ClientContextTest, SwitchingRecordsTheIdComputedFromTheStoredKey) {
  const AsymKeyItem stored = NewPhoneKey();
  // The name in the store differs from the key's own KeyId, which shows that the id recorded as
  // most recent comes from the key and not from the argument.
  store_->Put("stored-under-another-name", stored);

  EXPECT_TRUE(context_.SwitchPubKey("stored-under-another-name"));

  EXPECT_EQ(ReceiverKeyId(), stored.KeyId());
  EXPECT_EQ(store_->mostRecentKeyId, stored.KeyId());
}

// With a relay client but no request under way there is nothing to cancel, which is an ordinary
// false; without a relay client the same call throws.
TEST_F(ClientContextTest, CancelBeforeAnyRequestReportsFalse) {
  EXPECT_FALSE(context_.CancelQrCodePolling());
}

TEST(ClientContextStateTest, OperationsThatNeedARelayClientFailWithoutOne) {
  auto store = std::make_shared<RecordingKeyStore>();
  const AsymKeyItem stored = NewPhoneKey();
  store->Put("id", stored);
  store->mostRecentKeyId = "id";
  ClientContext context("desk", nullptr, store, nullptr);

  EXPECT_THROW(context.CancelQrCodePolling(), InvalidOperationError);
  EXPECT_THROW(context.InitClientApplicationWithMostRecentReceiverKey(), InvalidOperationError);
  // This count has to be checked before the SwitchPubKey calls below, whose outcomes also depend
  // on what the store holds.
  EXPECT_EQ(store->getCalls.size(), 1u) << "the store is read before the missing client is noticed";
  // An unknown key returns false even without a relay client; the client is missed only once a key
  // has been found, as the next line shows.
  EXPECT_FALSE(context.SwitchPubKey("missing"));
  EXPECT_THROW(context.SwitchPubKey("id"), InvalidOperationError);
}

TEST(ClientContextStateTest, LoggedErrorCarriesTheTextAlone) {
  const ClientContext context("desk", nullptr, nullptr, nullptr);
  const auto result = context.LoggedError("it failed");
  EXPECT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), "it failed");
  EXPECT_FALSE(result.FriendlyMessage());
  EXPECT_FALSE(result.Data());
}

TEST(ClientContextStateTest, NewGuidTextsAreBase64OfSixteenFreshBytes) {
  const std::string first = ClientContext::GetNewGuid64();
  const std::string second = ClientContext::GetNewGuid64();
  // Base64 turns 3 bytes into 4 characters: 15 of the 16 bytes give 20, and the last byte gives 2
  // more plus "==", 24 in all.
  EXPECT_EQ(first.size(), 24u);
  EXPECT_TRUE(first.ends_with("=="));
  EXPECT_EQ(Vorkel::Common::Base64::Decode(first).size(), 16u);
  EXPECT_NE(first, second);
}

// Copies the items into plain pairs in message order, so that one comparison checks keys, values
// and order together.
std::vector<std::pair<std::string, std::string>> ItemsOf(const Tavri::Proto::AssociatedDataDek& dek) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& item : dek.associated_data_items()) {
    items.emplace_back(item.key(), item.value());
  }
  return items;
}

TEST(ClientContextAssociatedDataTest, ADataKeysAssociatedDataCarriesTheSessionsAppAndTheGivenItemsInOrder) {
  const ClientContext context("desk", nullptr, nullptr, nullptr);
  // Rounds down to the start of the minute, for example 125 to 120, to match the precision
  // expected of the created time.
  const auto minute = [](std::int64_t seconds) { return seconds - seconds % 60; };
  const std::int64_t before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();

  const Tavri::Proto::AssociatedDataDek dek =
      context.GetAssociatedDataDek({{"Name", "bank"}, {"UserName", "alice"}, {"FilePath", ""}}, "dek-1", 1);

  const std::int64_t after =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  EXPECT_EQ(dek.app_name(), "desk");
  EXPECT_EQ(dek.kek_name(), "");
  EXPECT_EQ(dek.dek_id(), "dek-1");
  EXPECT_EQ(dek.top_level_key(), 1);
  using Items = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ItemsOf(dek), (Items{{"Name", "bank"}, {"UserName", "alice"}, {"FilePath", ""}}));
  ASSERT_TRUE(dek.has_created());
  EXPECT_EQ(dek.created().nanos(), 0);
  EXPECT_EQ(dek.created().seconds() % 60, 0) << "whole minutes only";
  // The clock is read on both sides of the call because a minute may turn in between. With before
  // = 119 and after = 120, a created time of 60 or 120 is accepted.
  EXPECT_GE(dek.created().seconds(), minute(before));
  EXPECT_LE(dek.created().seconds(), minute(after));

  const auto reordered = context.GetAssociatedDataDek({{"UserName", "alice"}, {"Name", "bank"}}, "dek-2", 0);
  // The items come back in the order given, not sorted by key: UserName stays ahead of Name.
  EXPECT_EQ(ItemsOf(reordered), (Items{{"UserName", "alice"}, {"Name", "bank"}}));
  EXPECT_EQ(reordered.top_level_key(), 0);
  EXPECT_EQ(context.GetAssociatedDataDek({}, "", 0).associated_data_items_size(), 0);
}

TEST(ClientContextAssociatedDataTest, ADataKeysAssociatedDataRefusesWhatCannotBeBound) {
  const ClientContext context("desk", nullptr, nullptr, nullptr);
  // A missing value is refused, whereas an empty one, such as FilePath in the test above, is
  // accepted and kept.
  EXPECT_THROW(context.GetAssociatedDataDek({{"Name", std::nullopt}}, "dek-1", 0), ArgumentNullError);
  // A repeated key is refused even though the two values differ.
  EXPECT_THROW(context.GetAssociatedDataDek({{"Name", "a"}, {"Name", "b"}}, "dek-1", 0), ArgumentError);
  const ClientContext nameless(std::nullopt, nullptr, nullptr, nullptr);
  // The session's app name is required even when there are no items to bind.
  EXPECT_THROW(nameless.GetAssociatedDataDek({}, "dek-1", 0), InvalidOperationError);
  EXPECT_THROW(nameless.GetAssociatedDataForPayload({}), InvalidOperationError);
}

TEST(ClientContextAssociatedDataTest, APayloadsAssociatedDataNamesTheSessionsAppAndTheDataKeysId) {
  const ClientContext context("desk", nullptr, nullptr, nullptr);
  Tavri::Proto::AssociatedDataDek dek;
  // Differs from the session's name on purpose, to show that the payload's record takes its app
  // name from the session and just the data key's id from this argument.
  dek.set_app_name("another-app");
  dek.set_kek_name("kek");
  dek.set_dek_id("dek-7");

  const Tavri::Proto::AssociatedData typed = context.GetAssociatedDataForPayload(dek);

  EXPECT_EQ(typed.associated_data_type(), Tavri::Proto::ASSOCIATED_DATA_TYPE_PAYLOAD);
  const auto payload = Tavri::Proto::Records::AssociatedData::GetAssociatedDataPayload(typed);
  EXPECT_EQ(payload.app_name(), "desk");
  EXPECT_EQ(payload.dek_id(), "dek-7");
}

}  // namespace
}  // namespace Tavri::Client::Context
