#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/proto/Errors.h"
#include "session/SessionProtocol.h"
#include "session/SessionTexts.h"
#include "session/testdoubles/LoopbackSessionTest.h"
#include "tunnel/QrCommand.h"

namespace Tavri::Client::Context {
namespace {

using TestDoubles::ScriptedPhone;
using Tunnel::Client::TunnelMessageType;
using Vorkel::Common::Client::Api::WaitForTask;
using Vorkel::Common::Data::QrCommand;

using Strings = std::vector<std::string>;

class ClientContextQrCommandTest : public TestDoubles::LoopbackSessionTest {};

TEST_F(ClientContextQrCommandTest, EveryCommandShowsFreshKeysForTheRelayAndHidesAfterwards) {
  PairedBefore();

  ASSERT_TRUE(RunKeyOp({Answers()}).IsSuccess());
  ASSERT_TRUE(RunKeyOp({Answers()}).IsSuccess());

  ASSERT_EQ(ui_.qrTexts.size(), 2u);
  const QrCommand first = QrCommand::Create(ui_.qrTexts[0]);
  const QrCommand second = QrCommand::Create(ui_.qrTexts[1]);
  EXPECT_EQ(first.Cmd(), SessionProtocol::KeyOpCommand);
  EXPECT_EQ(first.Server(), relay_.BaseUrl());
  EXPECT_NE(first.SessionKey(), second.SessionKey());
  EXPECT_NE(first.ClientPubHash(), second.ClientPubHash());
  EXPECT_EQ(ui_.titles,
            (Strings{std::string(SessionTexts::QrWindowTitle), std::string(SessionTexts::QrWindowTitle)}));
  EXPECT_EQ(ui_.reportedUris, (Strings{relay_.BaseUrl(), relay_.BaseUrl()}));
  EXPECT_EQ(ui_.hideTexts, (Strings{"", ""}));
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "hide", "uri", "show", "hide"}));
}

TEST_F(ClientContextQrCommandTest, AShowThatFailsStartsNothingAndHidesNothing) {
  PairedBefore();
  ui_.failShow = true;

  EXPECT_THROW(WaitForTask(context_->KeyOpAsync({})), std::runtime_error);

  EXPECT_EQ(ui_.calls, (Strings{"uri", "show"}));
  EXPECT_EQ(DesktopExchanges(), 0u);
}

TEST_F(ClientContextQrCommandTest, WithoutARelayClientNothingIsShown) {
  context_->Reset();

  EXPECT_THROW(WaitForTask(context_->KeyOpAsync({})), Vorkel::Common::InvalidOperationError);

  EXPECT_TRUE(ui_.calls.empty());
}

TEST_F(ClientContextQrCommandTest, AFailingKeyStoreEndsTheCommandWithTheWindowHidden) {
  store_->failSaving = true;
  ui_.answers.push_back(TypesPhoneCode());

  EXPECT_THROW(RunKeyOp({Pairs(), Answers()}), std::runtime_error);

  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "input", "hide"}));
  EXPECT_EQ(ReceiverKeyId(), phone_.Key(0).KeyId()) << "the key was adopted before the store failed";
}

TEST_F(ClientContextQrCommandTest, AFailedCommandKeepsOnlyItsMessage) {
  PairedBefore();
  Testing::RelayFaults faults;
  faults.rawBody =
      R"({"Status":"error","Message":"The relay is down.","FriendlyMessage":"Try again later."})";
  relay_.SetFaults(faults);
  TimeOutWhenPhoneIsSilent();
  Tavri::Proto::KeyOpRequest request;

  const auto command = WaitForTask(context_->ExecuteQrCommandAsync("keyop", request));
  const auto keyOp = WaitForTask(context_->KeyOpAsync(request));

  EXPECT_EQ(command.Message(), "The relay is down.");
  EXPECT_EQ(command.FriendlyMessage(), "Try again later.");
  EXPECT_TRUE(keyOp.IsError());
  EXPECT_EQ(keyOp.Status(), "error");
  EXPECT_EQ(keyOp.Message(), "The relay is down.");
  EXPECT_FALSE(keyOp.FriendlyMessage());
  EXPECT_FALSE(keyOp.Data());
}

TEST_F(ClientContextQrCommandTest, AnEmptyPayloadIsAnAnswerWithoutItems) {
  PairedBefore();

  const auto result = RunKeyOp({Reply(ScriptedPhone::Answer(TunnelMessageType::Payload, ""))});

  ASSERT_TRUE(result.IsSuccess());
  ASSERT_TRUE(result.Data());
  EXPECT_EQ(result.Data()->items_size(), 0);
}

TEST_F(ClientContextQrCommandTest, AnUnreadableAnswerIsAnErrorAndTheSessionGoesOn) {
  PairedBefore();

  const auto broken = RunKeyOp({Reply(ScriptedPhone::Answer(TunnelMessageType::Payload, "\x0a\x05\x08"))});
  const auto next = RunKeyOp({Answers()});

  EXPECT_EQ(broken.Message(), SessionTexts::UnreadableKeyOpResponse);
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "hide", "uri", "show", "hide"}));
  EXPECT_TRUE(next.IsSuccess()) << next.Message().value_or("");
}

}  // namespace
}  // namespace Tavri::Client::Context
