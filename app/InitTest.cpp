/*
 * Drives the start-up through the real App, Init and ConfirmSettings, with only the main page
 * replaced by a stub. Each test prepares the settings file on disk, or leaves it out, calls Start
 * and waits for a node with a known test id. It then checks the page text, the service's state and
 * what was or was not written. Relay addresses are chosen to decide how far a run gets: an
 * unusable one ends it at the relay, before a vault is opened.
 */
#include "app/Init.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/ConfirmSettings.h"
#include "app/RouteTable.h"
#include "app/SettingsJson.h"
#include "app/WindowTestFixture.h"
#include "vault/PwmContext.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using Testing::ReadFile;
using Testing::WriteFile;

// Stands in for the inbox page, so that reaching it can be detected by its test id without the
// real page's needs.
class MainPageStub : public VorkelComponentBase {
 public:
  ViewNode Render(RenderContext&) override { return ViewNode("div").TestId("main-page"); }
};

// The start-up as the window runs it: the root component, its layouts and the start-up pages.
class StartUpTest : public Testing::WindowFixture {
 protected:
  StartUpTest() {
    // The empty route is where the window begins, so mounting the root component is enough to
    // start Init.
    routes_.Add<Init>("", PageLayout::Init)
        .Add<ConfirmSettings>(std::string(ApplicationService::ConfirmSettingsRoute), PageLayout::Init)
        .Add<MainPageStub>(std::string(ApplicationService::InboxRoute), PageLayout::Main);
  }

  // Files must be written before this call, because the start-up begins reading them once the root
  // is mounted.
  void Start() {
    renderer_.MountRoot(std::make_unique<App>(routes_));
    Settle();
  }
  fs::path AppRoot() const { return Documents() / "Tavri" / "PasswordManager"; }
  fs::path SettingsFile() const { return AppRoot() / "settings.json"; }
  // Writes through SettingsJson, the same writer that SettingsStore uses, so the file has the
  // format of a real save.
  void WriteSettings(const std::string& relay, const std::string& dataPath) {
    Settings settings;
    settings.SetTunnelServerUri(relay);
    settings.SetDataPath(dataPath);
    settings.SetIsConfirmed(true);
    WriteFile(SettingsFile(), SettingsJson::Write(settings));
  }
  // Settles the renderer on each try, since the start-up is asynchronous and a node may appear
  // only after several rounds.
  bool WaitFor(const std::string& testId) {
    return Testing::RunUntil([&] {
      Settle();
      return FindNode(testId) != nullptr;
    });
  }
  // Gives the whole node as JSON, so a substring check sees its properties as well as its text. A
  // missing node gives empty text, which fails a check for content instead of crashing the test.
  std::string Text(const std::string& testId) {
    const nlohmann::json* node = FindNode(testId);
    return node != nullptr ? node->dump() : "";
  }

  RouteTable routes_;
};

TEST_F(StartUpTest, WithoutASettingsFileTheConfirmationPageOpensAndNothingIsWritten) {
  Start();
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
  // Merely showing the defaults must not create even the application folder.
  EXPECT_FALSE(fs::exists(AppRoot()));
  ASSERT_TRUE(Service().Settings());
  EXPECT_FALSE(Service().Settings()->IsConfirmed());
  EXPECT_EQ(Service().RootParametersSetCount, 1);
  EXPECT_EQ(Service().RootParametersSetAsyncCount, 1);
}

TEST_F(StartUpTest, ConfirmingCreatesTheFoldersAndTheSettingsFileAndGoesOn) {
  Start();
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
  const fs::path data = temp_.Path() / "my vault";
  ASSERT_TRUE(Fire("settings-data-path", "update:modelValue", data.string()));
  // An address that cannot work is still saved, and it makes the run stop at the relay instead of
  // going on to a vault.
  ASSERT_TRUE(Fire("settings-relay", "update:modelValue", "not a relay address"));
  ASSERT_TRUE(Fire("settings-confirm"));
  EXPECT_TRUE(fs::is_directory(data));
  const std::string saved = ReadFile(SettingsFile());
  EXPECT_THAT(saved, HasSubstr("\"IsConfirmed\":true"));
  EXPECT_THAT(saved, HasSubstr("not a relay address"));
  // The start-up went on with the saved settings, as far as the relay.
  ASSERT_TRUE(WaitFor("init-error"));
  EXPECT_THAT(Text("init-error"), HasSubstr(Init::RelayFailedText));
}

// SettingsFolders creates the application folder before it looks at the data path, so the settings
// file, not its folder, is what must be absent.
TEST_F(StartUpTest, AConfirmationWithARelativeDataFolderIsRefusedAndWritesNothing) {
  Start();
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
  ASSERT_TRUE(Fire("settings-data-path", "update:modelValue", "vault"));
  ASSERT_TRUE(Fire("settings-confirm"));
  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_THAT(errors_[0], HasSubstr("full path"));
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_TRUE(OnScreen("settings-confirmation-page"));
}

TEST_F(StartUpTest, AnUnreadableSettingsFileStopsOnTheStartUpPageAndIsLeftAsItIs) {
  // The text is broken JSON with markup in it, so the parser fails. The same bytes are compared at
  // the end to show that the file was not replaced by defaults.
  WriteFile(SettingsFile(), "{\"DataPath\": <b>");
  Start();
  ASSERT_TRUE(WaitFor("init-error"));
  EXPECT_THAT(Text("init-error"), HasSubstr(Init::SettingsFailedText));
  EXPECT_THAT(Text("init-error"), HasSubstr(SettingsFile().string()));
  // The parser's reason ends as a sentence before the advice starts, and nothing is said twice.
  EXPECT_THAT(Text("init-error"), HasSubstr(". " + std::string(Init::SettingsAdviceText)));
  // SettingsStore puts this phrase into its own message, so a second occurrence would mean that
  // the page repeats it.
  const std::string text = Text("init-error");
  const size_t first = text.find("could not be read");
  EXPECT_EQ(text.find("could not be read", first + 1), std::string::npos) << text;
  EXPECT_EQ(ReadFile(SettingsFile()), "{\"DataPath\": <b>");
  EXPECT_TRUE(Service().ReadOnlyRun());
  EXPECT_FALSE(FindNode("settings-confirmation-page"));
}

TEST_F(StartUpTest, AFailedRelaySetUpShowsTheSessionsMessageAndOpensNoVault) {
  WriteSettings("ftp://relay.invalid/", (temp_.Path() / "data").string());
  Start();
  ASSERT_TRUE(WaitFor("message-box"));
  ASSERT_TRUE(WaitFor("init-error"));
  const std::string box = Text("message-box-text");
  EXPECT_THAT(Text("init-error"), HasSubstr(Init::RelayFailedText));
  // The placeholder path shows that no folder was opened, and the check after it that the data
  // folder was not created.
  EXPECT_EQ(Service().Context().Folder()->FolderPath(), Client::VaultNames::kPlaceholderFolderPath);
  EXPECT_FALSE(fs::exists(temp_.Path() / "data"));
  ASSERT_TRUE(Fire("message-box-yes"));
  EXPECT_TRUE(OnScreen("init-page"));
  // Only a settings or vault failure makes the run read-only; a relay failure leaves saving
  // possible.
  EXPECT_FALSE(Service().ReadOnlyRun());
}

TEST_F(StartUpTest, AVaultThatCannotBeOpenedAtAllStopsTheStartUpAndTheRunWritesNothing) {
  // A path below a regular file can never become a folder, so opening the vault fails whatever
  // rights the test runs with.
  WriteFile(temp_.Path() / "a file", "not a folder");
  WriteSettings("http://127.0.0.1:9/", (temp_.Path() / "a file" / "data").string());
  Start();
  ASSERT_TRUE(WaitFor("init-error"));
  EXPECT_THAT(Text("init-error"), HasSubstr(Init::VaultFailedText));
  EXPECT_TRUE(Service().ReadOnlyRun());
  EXPECT_FALSE(FindNode("main-page"));
}

// The unusable relay address ends the run before the vault stage, so the default path can be
// checked without a vault being opened there.
TEST_F(StartUpTest, ASettingsFileWithoutADataFolderUsesTheDefaultOne) {
  WriteFile(SettingsFile(), R"({"TunnelServerUri":"ftp://relay.invalid/","DataPath":null})");
  Start();
  ASSERT_TRUE(WaitFor("init-error"));
  ASSERT_TRUE(Service().Settings());
  EXPECT_EQ(Service().Settings()->DataPath(), (AppRoot() / "Data").string());
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
