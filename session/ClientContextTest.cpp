#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/crypto/KeyGeneration.h"
#include "common/proto/Base64.h"
#include "common/proto/Errors.h"
#include "session/ClientContext.h"
#include "session/testdoubles/RecordingKeyStore.h"
#include "session/testdoubles/ScriptedUserInteraction.h"

namespace Tavri::Client::Context {
namespace {

using TestDoubles::RecordingKeyStore;
using TestDoubles::ScriptedUserInteraction;
using Tunnel::Client::AsymKeyItem;
using Vorkel::Common::InvalidOperationError;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;

AsymKeyItem NewPhoneKey() { return AsymKeyItem(CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key()); }

class ClientContextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context_.InitDomain(std::string("http://127.0.0.1:9")).IsSuccess()); }

  std::optional<std::string> ReceiverKeyId() const {
    const auto& receiver = context_.TunnelClient()->ReceiverAsym();
    return receiver ? std::optional(receiver->KeyId()) : std::nullopt;
  }

  ScriptedUserInteraction ui_;
  std::shared_ptr<RecordingKeyStore> store_ = std::make_shared<RecordingKeyStore>();
  ClientContext context_{"desk", &ui_, store_, nullptr};
};

TEST(ClientContextStateTest, ANewSessionCanPairAndHasNoRelayYet) {
  const ClientContext context("desk", nullptr, nullptr, nullptr);
  EXPECT_TRUE(context.CanPair());
  EXPECT_TRUE(context.CanSwitchPubKey());
  EXPECT_EQ(context.QrCommandStatus(), QrCommandStatus::Started);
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
    store_->getCalls.clear();
    store_->mostRecentKeyId = c.mostRecent;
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
  store_->Put("stored-under-another-name", stored);

  EXPECT_TRUE(context_.SwitchPubKey("stored-under-another-name"));

  EXPECT_EQ(ReceiverKeyId(), stored.KeyId());
  EXPECT_EQ(store_->mostRecentKeyId, stored.KeyId());
}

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
  EXPECT_EQ(store->getCalls.size(), 1u) << "the store is read before the missing client is noticed";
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
  EXPECT_EQ(first.size(), 24u);
  EXPECT_TRUE(first.ends_with("=="));
  EXPECT_EQ(Vorkel::Common::Base64::Decode(first).size(), 16u);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace Tavri::Client::Context
