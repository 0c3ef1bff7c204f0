/*
 * Runs a vault open from start to end and checks what the user sees and what is left on disk. A
 * reload is started as a coroutine that sets a flag when it is done; the test then waits for
 * elements to appear in the rendered tree, fires their handlers, and waits for the flag. One test
 * lets the phone double read the QR code and confirms the pairing code, the other cancels before
 * any phone has read it. Both must set the relay's address on the context before the reload
 * starts.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QString>

#include "app/dialogs/QrCommandDialog.h"
#include "app/service/ApplicationService.h"
#include "app/service/WindowTestFixture.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "testing/PhoneDouble.h"
#include "testing/RelayDouble.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The road of the first vault open, on loopback: the real session and relay client with the relay double
// and the phone double, the application service answering the session through the QR dialog drawn into a
// recording page, and the user's clicks dispatched as the page would send them.
class ApplicationServiceLoopbackTest : public testing::Test {
 protected:
  ApplicationServiceLoopbackTest() {
    Tavri::Client::Context::ClientContextServices services;
    // The session gets its tunnel client through this factory, which lets the test set the
    // timeouts of 2, 2 and 30 seconds itself.
    services.makeTunnelClient = [](std::string baseUrl, std::optional<std::string> appName,
                                   std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookies) {
      using namespace std::chrono_literals;
      return std::make_shared<Tunnel::Client::TunnelClient>(
          std::move(baseUrl), std::move(appName), std::string(Tunnel::Client::TunnelClient::DirectionClient),
          std::move(cookies), Tunnel::Client::TunnelClient::Timeouts{2s, 2s, 30s});
    };
    // The documents folder is resolved inside the temporary folder, so the test does not touch the
    // user's own files.
    service_ = std::make_unique<ApplicationService>(dialogs_, navigation_, script_, singleton_,
                                                    AppPaths([this] { return temp_.Path() / "Documents"; }),
                                                    std::move(services));
    service_->SetLogSink([this](const std::string& line) { log_.push_back(line); });
    renderer_.SetApp(service_.get());
    renderer_.MountRoot(std::make_unique<Testing::DialogHostRoot>(dialogs_));
    renderer_.Flush();
    fs::create_directories(service_->AppRootPath());
  }
  // The mounted root refers to dialogs_, which is declared after renderer_ and therefore destroyed
  // before it. Clearing here takes the root down while dialogs_ and the service still exist.
  ~ApplicationServiceLoopbackTest() override { renderer_.Clear(); }

  void SetUp() override {
    // The phone answers key operations as a real one would, with a key of its own.
    phone_.SetKeyOpHandler(
        [this](const Tavri::Proto::KeyOpRequest& request) { return keys_.Answer(request); });
  }

  bool OnScreen(const std::string& testId) {
    // Pending changes have to be rendered first, or the lookup would see the tree as it was before
    // them.
    renderer_.Flush();
    return Testing::FindTestId(renderer_.ResolvedTree(), testId) != nullptr;
  }
  // False when the element is not there or has no handler for the event, so an ASSERT_TRUE around
  // it also proves that the control could be used.
  bool Fire(const std::string& testId, const std::string& event, const nlohmann::json& value = nullptr) {
    renderer_.Flush();
    const std::optional<int> id = renderer_.FindHandler(testId, event);
    return id && renderer_.Dispatch(*id, value);
  }

  Testing::TempFolder temp_;
  Testing::RecordingPage page_;
  Renderer renderer_{page_};
  DialogService dialogs_{renderer_};
  NavigationManager navigation_;
  Testing::ScriptedPage script_;
  ApplicationSingleton singleton_;
  // Declared after the dialogs, navigation, script page and singleton it is built on, so it is
  // destroyed before them.
  std::unique_ptr<ApplicationService> service_;
  std::vector<std::string> log_;
  Tavri::Testing::RelayDouble relay_;
  Tavri::Client::Context::TestDoubles::KeyOperationFake keys_;
  Tavri::Testing::PhoneDouble phone_;
};

TEST_F(ApplicationServiceLoopbackTest, TheFirstOpenShowsTheQrCodeAsksForThePairingCodeAndClosesTheDialog) {
  ASSERT_TRUE(service_->Context().InitDomain(relay_.BaseUrl()).IsSuccess());
  const fs::path data = temp_.Path() / "data";
  bool reloaded = false;
  // The lambda captures nothing and takes all it needs as parameters: a coroutine keeps its
  // parameters in its frame, but not the lambda object's captures. The path is taken by value and
  // so lives as long as the coroutine, while app and done must outlive it.
  auto reload = [](ApplicationService& app, std::string path, bool& done) -> QCoro::Task<> {
    co_await app.PerformReloadAsync(std::move(path));
    done = true;
  };
  auto running = reload(*service_, data.string(), reloaded);

  ASSERT_TRUE(Testing::RunUntil([&] { return OnScreen("qr-code"); }));
  // Counted as soon as the QR code is on screen, so a line logged later cannot satisfy the check.
  const std::size_t relayLines = std::count_if(log_.begin(), log_.end(), [this](const std::string& line) {
    return line.find(relay_.BaseUrl()) != std::string::npos;
  });
  EXPECT_GE(relayLines, 1U) << "the relay address is reported before the QR code shows";
  EXPECT_TRUE(OnScreen("busy-message"));
  const std::optional<std::string> qr = service_->QrCommandDialog()->QrCodeString();
  ASSERT_TRUE(qr);
  // The phone learns the command from the text the dialog holds, as if it had scanned it, and is
  // started only once it has it. An empty result is the good case here.
  ASSERT_EQ(phone_.ReadQrCommand(*qr), std::nullopt);
  phone_.Start();

  ASSERT_TRUE(Testing::RunUntil([&] { return OnScreen("pairing-code"); }, 15000));
  // The code is typed with a leading blank and in capitals, for example " AB12" for "ab12". The
  // pairing can then succeed only if the service trims and lower-cases it on the way to the
  // session.
  ASSERT_TRUE(Fire("pairing-code", "update:modelValue",
                   " " + QString::fromStdString(phone_.PairingCode()).toUpper().toStdString()));
  ASSERT_TRUE(Fire("qr-continue", "click"));
  EXPECT_TRUE(OnScreen("qr-wait-view"));

  // The flag is set after PerformReloadAsync has completed, so the checks below see the final
  // state and not one in passing.
  ASSERT_TRUE(Testing::RunUntil([&] { return reloaded; }, 20000));
  EXPECT_FALSE(OnScreen("qr-dialog"));
  EXPECT_FALSE(OnScreen("busy-message"));
  EXPECT_FALSE(OnScreen("message-box")) << "no error";
  EXPECT_TRUE(service_->QrDialogReference()->IsClosed());
  EXPECT_EQ(service_->Context().Folder()->FolderPath(), data.string());
  EXPECT_FALSE(service_->Context().Folder()->IsError());
  EXPECT_TRUE(fs::exists(data / "folder.tavrikey"));
  phone_.Stop();
}

TEST_F(ApplicationServiceLoopbackTest, CancelWhileThePhoneHasNotReadTheCodeEndsTheOpenWithAnErrorBox) {
  // phone_ is never started in this test, so no phone answers the QR code and the wait is left to
  // the cancel.
  ASSERT_TRUE(service_->Context().InitDomain(relay_.BaseUrl()).IsSuccess());
  bool reloaded = false;
  auto reload = [](ApplicationService& app, std::string path, bool& done) -> QCoro::Task<> {
    co_await app.PerformReloadAsync(std::move(path));
    done = true;
  };
  auto running = reload(*service_, (temp_.Path() / "data").string(), reloaded);
  ASSERT_TRUE(Testing::RunUntil([&] { return OnScreen("qr-code"); }));
  ASSERT_TRUE(Fire("qr-cancel", "click"));
  // The limit of 5 seconds lies well below the longest tunnel timeout of 30 seconds, so a wait
  // that merely ran into that timeout would fail here.
  ASSERT_TRUE(Testing::RunUntil([&] { return OnScreen("message-box"); }, 5000)) << "the wait ends at once";
  EXPECT_FALSE(OnScreen("qr-dialog"));
  EXPECT_FALSE(reloaded) << "the reload waits for the error box";
  ASSERT_TRUE(Fire("message-box-yes", "click"));
  ASSERT_TRUE(Testing::RunUntil([&] { return reloaded; }));
  // The key file that the successful open leaves in the data folder must not exist after a
  // cancelled one.
  EXPECT_FALSE(fs::exists(temp_.Path() / "data" / "folder.tavrikey"));
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
