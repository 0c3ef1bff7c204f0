/*
 * Runs a PwmContext through its approval session against a relay double, with a scripted phone at
 * the far end, and counts the QR texts shown. When the context shows one, the callback in ui_
 * starts phone_, which parses the request that arrives and answers it from keys_. Open and Run
 * wait for the vault's task and then stop the phone, so that the next QR text starts it afresh.
 * InitDomain has to succeed before the first operation.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/client/WaitForTask.h"
#include "common/crypto/RandomValues.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "session/testdoubles/RecordingKeyStore.h"
#include "session/testdoubles/ScriptedPhone.h"
#include "session/testdoubles/ScriptedUserInteraction.h"
#include "testing/RelayDouble.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/ResourceItem.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

namespace fs = std::filesystem;
namespace TestDoubles = Tavri::Client::Context::TestDoubles;
using Vorkel::Common::Client::Api::WaitForTask;

// The vault over the real approval session: each key operation is a QR command to a phone on the relay
// double, which answers with the key-operation fake's keys.
class PwmContextLoopbackTest : public ::testing::Test {
 protected:
  PwmContextLoopbackTest() {
    root_ = fs::temp_directory_path() /
            ("vault-loopback-" + Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(10));
    fs::create_directories(root_ / "data");
    Tavri::Client::Context::ClientContextServices services;
    services.makeTunnelClient = [](std::string baseUrl, std::optional<std::string> appName,
                                   std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookies) {
      using namespace std::chrono_literals;
      return std::make_shared<Tunnel::Client::TunnelClient>(
          std::move(baseUrl), std::move(appName), std::string(Tunnel::Client::TunnelClient::DirectionClient),
          std::move(cookies), Tunnel::Client::TunnelClient::Timeouts{2s, 2s, 30s});
    };
    // Four arguments and no key-operation fake: PwmContextTest passes one as a fifth, while here
    // the requests have to travel through the tunnel client made above.
    context_ = std::make_unique<PwmContext>(&ui_, store_, nullptr, std::move(services));
    ui_.onShow = [this](const std::string& qrText) {
      phone_.Start(qrText, {[this](TestDoubles::ScriptedPhone&, const Tunnel::Client::MsgHelper& received) {
                     Tavri::Proto::KeyOpRequest request;
                     request.ParseFromString(received.TypedMessage()->message_bytes());
                     return std::optional(TestDoubles::ScriptedPhone::Payload(keys_.Answer(request)));
                   }});
    };
    // Paired before: the phone's key is known.
    store_->Put(phone_.Key(0).KeyId(), phone_.Key(0));
    // The phone's key is in the store under its id, and that id is also set as the most recent
    // one.
    store_->mostRecentKeyId = phone_.Key(0).KeyId();
  }
  ~PwmContextLoopbackTest() override {
    // Stopped first, because its callback uses keys_, which is declared after phone_ and so is
    // destroyed before it.
    phone_.Stop();
    fs::remove_all(root_);
  }

  // Not in the constructor, since a fatal gtest assertion needs a function that returns void.
  void SetUp() override { ASSERT_TRUE(context_->InitDomain(relay_.BaseUrl()).IsSuccess()); }

  std::shared_ptr<Folder> Open() {
    auto folder = WaitForTask(
        context_->FolderOpen((root_ / "data").string(), "", SortBy::ResourceNameAsc, root_.string()));
    phone_.Stop();
    context_->SetFolder(folder);
    return folder;
  }

  template <class Result>
  Result Run(QCoro::Task<Result> task) {
    auto result = WaitForTask(std::move(task));
    phone_.Stop();
    return result;
  }

  fs::path root_;
  Testing::RelayDouble relay_;
  TestDoubles::ScriptedPhone phone_;
  TestDoubles::KeyOperationFake keys_;
  std::shared_ptr<TestDoubles::RecordingKeyStore> store_ = std::make_shared<TestDoubles::RecordingKeyStore>();
  TestDoubles::ScriptedUserInteraction ui_;
  // Declared last so that it is destroyed first, while ui_, to which it holds a pointer, still
  // exists.
  std::unique_ptr<PwmContext> context_;
};

TEST_F(PwmContextLoopbackTest, OneQrCommandPerApproval) {
  ASSERT_FALSE(Open()->IsError());
  EXPECT_EQ(ui_.qrTexts.size(), 1u);

  ResourceItem entry;
  auto info = entry.PrepareObjects();
  info->SetId(ItemId::New());
  info->SetIsNew(true);
  info->SetName("Bank");
  info->SetPassword("over the relay");
  ASSERT_TRUE(Run(context_->ResourceSave(*context_->Folder(), *info)).IsSuccess());
  EXPECT_EQ(ui_.qrTexts.size(), 2u);

  // The item is read back from disk: info still holds the typed password, so checking info would
  // prove nothing about the relay or the file.
  const auto folder = Open();
  ASSERT_FALSE(folder->IsError()) << *folder->ErrorMessage();
  EXPECT_EQ(ui_.qrTexts.size(), 3u);
  auto stored = folder->SearchedList().FindItem(info->Id())->ResourceInfo();
  ASSERT_TRUE(Run(context_->ResourceOpenSecret(*folder, *stored)).IsSuccess());
  EXPECT_EQ(ui_.qrTexts.size(), 4u);
  EXPECT_EQ(stored->Password(), "over the relay");
  EXPECT_FALSE(ui_.windowOpen);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
