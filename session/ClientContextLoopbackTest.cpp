/*
 * Runs key operations from a real session over a loopback relay to a phone double, with the phone
 * keys in files under a temporary folder. Showing the QR code starts the phone, so a test queues
 * the answer to the code prompt, if it expects one, and calls RunKeyOp, which waits for the
 * result. What happened is then read from the dialog calls, the key store and the phone. Keys live
 * in the store and not in the session, so calling StartSession again keeps them.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "common/client/WaitForTask.h"
#include "proto/KeyOpRequest.pb.h"
#include "session/ClientContext.h"
#include "session/SessionProtocol.h"
#include "session/UserInputCompletion.h"
#include "session/testdoubles/ScriptedUserInteraction.h"
#include "testing/PhoneDouble.h"
#include "testing/RelayDouble.h"
#include "tunnel/FileAsymKeyItemProvider.h"

namespace Tavri::Client::Context {
namespace {

using TestDoubles::ScriptedUserInteraction;
using Tunnel::Client::AsymKeyItem;
using Tunnel::Client::FileAsymKeyItemProvider;
using Vorkel::Common::Client::Api::WaitForTask;

using Strings = std::vector<std::string>;

Tavri::Proto::KeyOpRequest RequestWithItems(std::initializer_list<int> indexes) {
  Tavri::Proto::KeyOpRequest request;
  request.set_app_name("desk");
  for (int index : indexes) {
    request.add_items()->set_index(index);
  }
  return request;
}

// Reads the data without a check, so the result must be a success; the tests assert that first.
std::vector<int> Indexes(const ClientContext::KeyOpResult& result) {
  std::vector<int> indexes;
  for (const auto& item : result.Data()->items()) {
    indexes.push_back(item.index());
  }
  return indexes;
}

// The whole road on loopback: the session with the real relay client and the file store of phone keys, the
// relay double, and the phone double reading each QR code as the QR window shows it. The long-poll client
// gives up after a minute, far beyond what a cancel may take.
class ClientContextLoopbackTest : public ::testing::Test {
 protected:
  ClientContextLoopbackTest() {
    // context_ is looked up when the cancel comes, so after another StartSession the cancel
    // reaches the new session.
    ui_.onCancel = [this] { context_->CancelQrCodePolling(); };
  }

  void SetUp() override {
    // Each operation shows its own QR code, so the phone is stopped before it reads the new one. A
    // failed ASSERT leaves just this callback: the phone stays stopped and the operation goes on
    // without it.
    ui_.onShow = [this](const std::string& qrText) {
      phone_.Stop();
      ASSERT_EQ(phone_.ReadQrCommand(qrText), std::nullopt);
      phone_.Start();
    };
    StartSession();
  }

  // A new session on the same store, as after a restart of the application.
  void StartSession() {
    ClientContextServices services;
    services.makeTunnelClient = [](std::string baseUrl, std::optional<std::string> appName,
                                   std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookies) {
      using namespace std::chrono_literals;
      return std::make_shared<Tunnel::Client::TunnelClient>(
          std::move(baseUrl), std::move(appName), std::string(Tunnel::Client::TunnelClient::DirectionClient),
          std::move(cookies), Tunnel::Client::TunnelClient::Timeouts{2s, 2s, 60s});
    };
    context_ = std::make_unique<ClientContext>("desk", &ui_, store_, nullptr, std::move(services));
    ASSERT_TRUE(context_->InitDomain(relay_.BaseUrl()).IsSuccess());
  }

  ClientContext::KeyOpResult RunKeyOp(const Tavri::Proto::KeyOpRequest& request) {
    // Cleared here so that a test compares the dialog calls of one operation, even when it runs
    // several.
    ui_.calls.clear();
    return WaitForTask(context_->KeyOpAsync(request));
  }

  // What the user types: the code as read off the phone, which the dialog trims and lower-cases.
  ScriptedUserInteraction::InputAnswer TypesPhoneCode() {
    // Given as a function because the answer is queued before the phone has been started; the code
    // can then be read when the prompt comes. A code "kmqzxt" is typed as " KMQZXT ".
    return ScriptedUserInteraction::TypesFrom([this] {
      std::string code = phone_.PairingCode();
      for (char& c : code) {
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values other than EOF.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      return " " + code + " ";
    });
  }

  // Cancels from the QR window once the phone has read the request and let it drop.
  void CancelWhenThePhoneHasDropped(QElapsedTimer& sinceCancel) {
    // The timer fires while RunKeyOp waits for its task, so this must be called before RunKeyOp.
    // It looks at the phone every 5 ms, and sinceCancel must live as long as the timer may fire.
    watch_.setInterval(5);
    QObject::connect(&watch_, &QTimer::timeout, [this, &sinceCancel] {
      if (!phone_.Turns().empty() &&
          phone_.Turns().back().receivedKind == Tunnel::Client::TunnelMessageType::Payload) {
        // The timer stops first so that the window is closed once. The clock starts before
        // CloseWindow, so the time measured includes the cancel itself.
        watch_.stop();
        sinceCancel.start();
        ui_.CloseWindow();
      }
    });
    watch_.start();
  }

  // The order of the members matters. store_ takes its path from temp_, and context_ holds a
  // pointer to ui_, so it is declared after them and destroyed before them.
  Testing::RelayDouble relay_;
  Testing::PhoneDouble phone_;
  QTemporaryDir temp_;
  std::shared_ptr<FileAsymKeyItemProvider> store_ =
      std::make_shared<FileAsymKeyItemProvider>(std::filesystem::path(temp_.path().toStdString()) / "keys");
  ScriptedUserInteraction ui_;
  std::unique_ptr<ClientContext> context_;
  QTimer watch_;
};

TEST_F(ClientContextLoopbackTest, TheFirstCommandPairsAndLaterOnesDoNot) {
  ui_.answers.push_back(TypesPhoneCode());

  const auto first = RunKeyOp(RequestWithItems({0, 1}));

  ASSERT_TRUE(first.IsSuccess()) << first.Message().value_or("");
  EXPECT_EQ(Indexes(first), (std::vector<int>{0, 1}));
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "input", "hide"}));
  EXPECT_EQ(phone_.Command(), SessionProtocol::KeyOpCommand);
  EXPECT_EQ(store_->GetMostRecentKeyId(), phone_.CurrentKey().KeyId());
  EXPECT_TRUE(store_->Get(phone_.CurrentKey().KeyId()));

  // One answer was queued and the first operation used it; the missing "input" in the calls shows
  // that no prompt came up this time.
  const auto second = RunKeyOp(RequestWithItems({3}));

  ASSERT_TRUE(second.IsSuccess()) << second.Message().value_or("");
  EXPECT_EQ(Indexes(second), std::vector<int>{3});
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "hide"}));

  StartSession();
  const auto afterRestart = RunKeyOp(RequestWithItems({4}));

  ASSERT_TRUE(afterRestart.IsSuccess()) << afterRestart.Message().value_or("");
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "hide"})) << "the stored key needs no pairing";
}

// A most-recent-key-id file that cannot be read stops nothing: no key counts as known, so pairing is offered
// again, the stored key file stays as it was, and the report names the id file.
TEST_F(ClientContextLoopbackTest, AnUnreadableMostRecentKeyIdFileOffersPairingAgain) {
  // A normal pairing comes first, so that there is a key file to compare and an id file to
  // replace.
  ui_.answers.push_back(TypesPhoneCode());
  ASSERT_TRUE(RunKeyOp(RequestWithItems({0})).IsSuccess());
  const std::filesystem::path pointer = store_->GetMostRecentKeyIdFileName();
  const std::filesystem::path keyFile = store_->GetFileName(phone_.CurrentKey().KeyId());
  const auto keyText = store_->GetByFileName(keyFile)->PublicKeyText();
  const struct {
    const char* damage;
    std::function<void()> plant;
  } cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(pointer); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(pointer.c_str(), 0600), 0); }},
      {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", pointer); }},
      {"larger than 64 KiB",
       [&] {
         // The temporary stream is closed at the end of the statement, before the file is resized.
         // The file begins with the right id and is 65,537 bytes long, one over the limit, so its
         // size is what makes it unreadable.
         std::ofstream(pointer) << phone_.CurrentKey().KeyId();
         std::filesystem::resize_file(pointer, 64 * 1024 + 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    // The pairing of the round before wrote a proper id file, which has to make way for the next
    // damage. For a link, remove takes away the link and not its target.
    std::filesystem::remove(pointer);
    c.plant();
    StartSession();
    ui_.answers.push_back(TypesPhoneCode());

    const auto paired = RunKeyOp(RequestWithItems({1}));

    EXPECT_TRUE(paired.IsSuccess()) << paired.Message().value_or("");
    EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "input", "hide"})) << "pairing is offered again";
    EXPECT_EQ(store_->GetByFileName(keyFile)->PublicKeyText(), keyText);
    // Asserted rather than expected, since back() on an empty list is undefined.
    ASSERT_FALSE(store_->DamagedKeyReports().empty());
    EXPECT_NE(store_->DamagedKeyReports().back().find(pointer.string()), std::string::npos);
    // The new pairing has replaced the damaged id file with a readable one.
    EXPECT_EQ(store_->GetMostRecentKeyId(), phone_.CurrentKey().KeyId());
  }
}

TEST_F(ClientContextLoopbackTest, ACancelFromTheQrWindowEndsTheWaitForThePhoneAtOnce) {
  // With the key already stored there is no pairing, so the wait that gets cancelled is the one
  // for the payload.
  store_->SaveAsymKeyItem(AsymKeyItem(phone_.CurrentKey().PublicKey()));
  store_->SetMostRecentKeyId(phone_.CurrentKey().KeyId());
  Testing::PhoneFaults drop;
  drop.drop = true;
  phone_.SetFaults(drop);
  QElapsedTimer sinceCancel;
  CancelWhenThePhoneHasDropped(sinceCancel);

  const auto cancelled = RunKeyOp(RequestWithItems({0}));

  EXPECT_TRUE(cancelled.IsError());
  // The long poll would last 60 s, so ending within 2 s shows that the cancel broke it off.
  EXPECT_LT(sinceCancel.elapsed(), 2000);
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "hide"}));

  // The same session is used again with a phone that answers, to show that a cancel does not carry
  // over into the next operation.
  phone_.SetFaults({});
  const auto next = RunKeyOp(RequestWithItems({1}));
  EXPECT_TRUE(next.IsSuccess()) << next.Message().value_or("");
}

TEST_F(ClientContextLoopbackTest, ACancelAtTheCodePromptEndsThePairingAndTheNextCommandPairs) {
  ui_.answers.push_back(ScriptedUserInteraction::ClosesWindow());

  const auto cancelled = RunKeyOp(RequestWithItems({0}));

  EXPECT_EQ(cancelled.Message(), Vorkel::Common::Client::UI::UserInputCompletion::CancelledText);
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "input", "hide"}));
  // The prompt was closed before the key was saved, so there is no most recent key and the next
  // command has to pair.
  EXPECT_EQ(store_->GetMostRecentKeyId(), "");

  ui_.answers.push_back(TypesPhoneCode());
  const auto paired = RunKeyOp(RequestWithItems({0}));
  EXPECT_TRUE(paired.IsSuccess()) << paired.Message().value_or("");
}

}  // namespace
}  // namespace Tavri::Client::Context
