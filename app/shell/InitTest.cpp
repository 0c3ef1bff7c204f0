/*
 * Runs the window's start-up against a temporary documents folder and checks what it shows, keeps
 * in memory and leaves on disk. A test plants its settings file, or none, before it calls Start,
 * because the start-up reads the file once the first page is painted. WaitFor then drives pending
 * work until an element with a given test id appears, and Fire plays the user's input. Faulty
 * relay addresses and paths end most runs early at a message box, whose text tells which step
 * refused.
 */
#include "app/shell/Init.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/runtime/RouteTable.h"
#include "app/service/WindowTestFixture.h"
#include "app/settings/SettingsJson.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/App.h"
#include "app/shell/ConfirmSettings.h"
#include "vault/PwmContext.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using Testing::ReadFile;
using Testing::WriteFile;

// Takes the main page's place on the inbox route, so its test id alone tells whether the start-up
// went past the vault.
class MainPageStub : public VorkelComponentBase {
 public:
  ViewNode Render(RenderContext&) override { return ViewNode("div").TestId("main-page"); }
};

// The start-up as the window runs it: the root component, its layouts and the start-up pages.
class StartUpTest : public Testing::WindowFixture {
 protected:
  StartUpTest() {
    // The empty route is the one a fresh window starts on, so Init is the first page the root
    // shows.
    routes_.Add<Init>("", PageLayout::Init)
        .Add<ConfirmSettings>(std::string(ApplicationService::ConfirmSettingsRoute), PageLayout::Init)
        .Add<MainPageStub>(std::string(ApplicationService::InboxRoute), PageLayout::Main);
  }

  void Start() {
    renderer_.MountRoot(std::make_unique<App>(routes_));
    Settle();
  }
  fs::path AppRoot() const { return Documents() / "Tavri" / "PasswordManager"; }
  fs::path SettingsFile() const { return AppRoot() / "settings.json"; }
  // Plants a file already marked as confirmed, so the start-up goes on without the confirmation
  // page. The values are not checked here, which lets a test plant a relay or a folder that fails
  // only in a later step.
  void WriteSettings(const std::string& relay, const std::string& dataPath) {
    Settings settings;
    settings.SetTunnelServerUri(relay);
    settings.SetDataPath(dataPath);
    settings.SetIsConfirmed(true);
    WriteFile(SettingsFile(), SettingsJson::Write(settings));
  }
  // Settles inside the polled condition, because a node appears only after queued work has run and
  // the page was drawn again.
  bool WaitFor(const std::string& testId) {
    return Testing::RunUntil([&] {
      Settle();
      return FindNode(testId) != nullptr;
    });
  }
  // Gives the node's whole JSON, with its properties and children, so tests look for a part of it
  // and not for equality. A missing node gives an empty string, which would satisfy a check that
  // some text is absent: wait for the node before such a check.
  std::string Text(const std::string& testId) {
    const nlohmann::json* node = FindNode(testId);
    return node != nullptr ? node->dump() : "";
  }

  RouteTable routes_;
};

TEST_F(StartUpTest, WithoutASettingsFileTheConfirmationPageOpensAndNothingIsWritten) {
  Start();
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
  // Looking for a settings file must not make its folder either.
  EXPECT_FALSE(fs::exists(AppRoot()));
  ASSERT_TRUE(Service().Settings());
  // Settings exist in memory at this point, but they are unconfirmed.
  EXPECT_FALSE(Service().Settings()->IsConfirmed());
  // Going from the start page to the confirmation page must not hand the root its parameters a
  // second time.
  EXPECT_EQ(Service().RootParametersSetCount, 1);
  EXPECT_EQ(Service().RootParametersSetAsyncCount, 1);
}

TEST_F(StartUpTest, NothingIsReadBeforeTheWindowShowsItsFirstPage) {
  // Has to be set before Start, or the first paint would already have been reported.
  script_.holdFirstPaint = true;
  Start();
  // One more round gives a read that comes too early the chance to happen before the check below.
  Settle();
  EXPECT_NE(FindNode("init-page"), nullptr);
  EXPECT_FALSE(Service().Settings()) << "the settings were read before the first paint";
  // Releases the held paint; the same run must now carry on by itself.
  script_.firstPaint.Set(true);
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
}

TEST_F(StartUpTest, ConfirmingCreatesTheFoldersAndTheSettingsFileAndGoesOn) {
  Start();
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
  const fs::path data = temp_.Path() / "my vault";
  ASSERT_TRUE(Fire("settings-data-path", "update:modelValue", data.string()));
  // SettingsCheck looks only at whether the address fits the QR code, so this one is saved and
  // fails later, in the relay set-up. That ends the run at a message box.
  ASSERT_TRUE(Fire("settings-relay", "update:modelValue", "not a relay address"));
  ASSERT_TRUE(Fire("settings-confirm"));
  EXPECT_TRUE(fs::is_directory(data));
  // Read without waiting: the file must be complete once the click has been handled.
  const std::string saved = ReadFile(SettingsFile());
  EXPECT_THAT(saved, HasSubstr("\"IsConfirmed\":true"));
  EXPECT_THAT(saved, HasSubstr("not a relay address"));
  // The start-up went on with the saved settings, as far as the relay.
  ASSERT_TRUE(WaitFor("message-box"));
  EXPECT_THAT(Text("message-box-text"), HasSubstr("relay address"));
}

// Restores the process's umask when the test ends.
class Umask {
 public:
  // The system call sets the new mask and returns the old one, so one call both opens the mask and
  // saves what the destructor puts back. The mask belongs to the whole process and would otherwise
  // reach later tests.
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t previous_;
};

// The settings file may hold the relay's API key: nothing the application makes is open to other users,
// whatever umask it was started with.
TEST_F(StartUpTest, UnderAnOpenUmaskEveryFolderAndFileTheAppMakesIsTheUsersOnly) {
  // A mask of 0 takes no bits away, so the modes found below are exactly those the application
  // asked for. A folder made with 0777 would stay 0777 here, while a usual mask of 022 would turn
  // it into 0755.
  const Umask open(0);
  Start();
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
  // Two levels are missing, so the folder made on the way, "vaults", is checked as well as the
  // last one.
  ASSERT_TRUE(Fire("settings-data-path", "update:modelValue", (Documents() / "vaults" / "mine").string()));
  ASSERT_TRUE(Fire("settings-confirm"));
  ASSERT_TRUE(WaitFor("message-box"));
  // Writes the state file now, so that its mode can be checked too.
  Testing::Await(Service().SavePersistentState());

  // These three guard the loop below, which would pass without checking anything if the files had
  // not been made.
  ASSERT_TRUE(fs::exists(SettingsFile()));
  ASSERT_TRUE(fs::exists(AppRoot() / "state.json"));
  ASSERT_TRUE(fs::is_directory(Documents() / "vaults" / "mine"));
  const auto owner = fs::perms::owner_read | fs::perms::owner_write;
  for (auto entry = fs::recursive_directory_iterator(Documents());
       entry != fs::recursive_directory_iterator(); ++entry) {
    // Folders must be 0700 and files 0600: a folder also needs the execute bit, or its owner could
    // not enter it.
    const fs::perms expected = entry->is_directory() ? owner | fs::perms::owner_exec : owner;
    EXPECT_EQ(entry->status().permissions(), expected) << entry->path();
  }
  // The iterator visits what lies inside the folder but not the folder itself.
  EXPECT_EQ(fs::status(Documents()).permissions(), owner | fs::perms::owner_exec);
}

// Confirming a folder that exists takes it as it is: its mode is the user's choice, not the application's.
TEST_F(StartUpTest, ConfirmingAFolderThatExistsLeavesItsMode) {
  const fs::path shared = temp_.Path() / "shared";
  fs::create_directories(shared);
  // Set after the folder is made, because the umask limits the mode at creation but not a later
  // change. The result is 1777, the mode of a shared temporary folder.
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  Start();
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
  // The parent exists and the last part does not, so one confirmation covers both cases: 1777 must
  // stay on the parent, and the new folder must get 0700.
  ASSERT_TRUE(Fire("settings-data-path", "update:modelValue", (shared / "vault").string()));
  ASSERT_TRUE(Fire("settings-relay", "update:modelValue", "ftp://relay.invalid/"));
  ASSERT_TRUE(Fire("settings-confirm"));
  ASSERT_TRUE(WaitFor("message-box"));
  EXPECT_EQ(fs::status(shared).permissions(), fs::perms::all | fs::perms::sticky_bit);
  EXPECT_EQ(fs::status(shared / "vault").permissions(), fs::perms::owner_all);
}

// The welcome page refuses what the start-up would refuse in a settings file.
TEST_F(StartUpTest, AConfirmationThatBreaksASettingsRuleIsRefusedAndWritesNothing) {
  // One refused confirmation: what is typed into the two fields, and a part of the error it must
  // raise.
  struct Case {
    std::string dataPath;
    std::string relay;
    const char* error;
  };
  const std::string usableFolder = (temp_.Path() / "vault").string();
  // Each row breaks one rule and keeps the other field acceptable, so the error can come only from
  // that rule. The last address has 22 + 3000 = 3022 characters, while the largest QR code holds
  // 2953 bytes.
  const Case cases[] = {
      {"vault", "http://127.0.0.1:9/", "full path"},
      {"/usr/tavri-vault", "http://127.0.0.1:9/", "folder of the system"},
      {usableFolder, "https://relay.example/" + std::string(3000, 'a'), "too long to fit"},
  };
  Start();
  ASSERT_TRUE(WaitFor("settings-confirmation-page"));
  for (const Case& c : cases) {
    // The rows share one page and one error list, so the list is emptied for the count below to
    // cover this row alone.
    errors_.clear();
    ASSERT_TRUE(Fire("settings-data-path", "update:modelValue", c.dataPath));
    ASSERT_TRUE(Fire("settings-relay", "update:modelValue", c.relay));
    ASSERT_TRUE(Fire("settings-confirm"));
    ASSERT_EQ(errors_.size(), 1U) << c.error;
    EXPECT_THAT(errors_[0], HasSubstr(c.error));
    // The check must come before the first folder is made, so even the application's own folder is
    // still absent.
    EXPECT_FALSE(fs::exists(AppRoot())) << c.error;
    EXPECT_FALSE(fs::exists(usableFolder)) << c.error;
    EXPECT_FALSE(fs::exists("/usr/tavri-vault")) << c.error;
    EXPECT_TRUE(OnScreen("settings-confirmation-page"));
  }
}

TEST_F(StartUpTest, AnUnreadableSettingsFileStopsOnTheStartUpPageAndIsLeftAsItIs) {
  // Broken JSON: the value after the colon is no JSON value, so the parser fails there.
  WriteFile(SettingsFile(), "{\"DataPath\": <b>");
  Start();
  ASSERT_TRUE(WaitFor("message-box"));
  const std::string text = Text("message-box-text");
  EXPECT_THAT(text, HasSubstr(Init::SettingsFailedText));
  EXPECT_THAT(text, HasSubstr(SettingsFile().string()));
  // The parser's reason ends as a sentence before the advice starts, and nothing is said twice.
  EXPECT_THAT(text, HasSubstr(". " + std::string(Init::SettingsAdviceText)));
  // The second search starts one character after the first hit, so it finds any repetition further
  // on.
  const size_t first = text.find("could not be read");
  EXPECT_EQ(text.find("could not be read", first + 1), std::string::npos) << text;
  // The user may want to repair the file by hand, so it must stay the same byte for byte.
  EXPECT_EQ(ReadFile(SettingsFile()), "{\"DataPath\": <b>");
  EXPECT_TRUE(Service().ReadOnlyRun());
  EXPECT_FALSE(FindNode("settings-confirmation-page"));
}

// The error is said once, in the box; the page behind it says only that the start-up stopped.
TEST_F(StartUpTest, AFailedRelaySetUpShowsTheSessionsMessageOnceAndOpensNoVault) {
  // The settings rules do not look at the scheme, so this address passes them and is refused only
  // when the relay is set up.
  WriteSettings("ftp://relay.invalid/", (temp_.Path() / "data").string());
  Start();
  ASSERT_TRUE(WaitFor("message-box"));
  ASSERT_TRUE(WaitFor("init-error"));
  const std::string box = Text("message-box-text");
  EXPECT_THAT(box, HasSubstr("ftp"));
  // The node was waited for above, so this cannot pass merely because the page is missing.
  EXPECT_THAT(Text("init-error"), testing::Not(HasSubstr("ftp")));
  EXPECT_THAT(Text("init-error"), HasSubstr(Init::StoppedText));
  // The placeholder path is still in place, so no vault folder was opened.
  EXPECT_EQ(Service().Context().Folder()->FolderPath(), Client::VaultNames::kPlaceholderFolderPath);
  EXPECT_FALSE(fs::exists(temp_.Path() / "data"));
  ASSERT_TRUE(Fire("message-box-yes"));
  EXPECT_TRUE(OnScreen("init-page"));
  EXPECT_FALSE(OnScreen("message-box"));
  EXPECT_TRUE(Service().ReadOnlyRun());
  // Once the box is closed, the page keeps its reason readable.
  EXPECT_THAT(Text("init-reason"), HasSubstr("ftp"));
}

TEST_F(StartUpTest, AVaultThatCannotBeOpenedAtAllStopsTheStartUpAndTheRunWritesNothing) {
  // A regular file stands where a parent folder is needed. Making a folder below it fails for
  // every user, root included, which a folder without write permission would not ensure.
  WriteFile(temp_.Path() / "a file", "not a folder");
  WriteSettings("http://127.0.0.1:9/", (temp_.Path() / "a file" / "data").string());
  Start();
  ASSERT_TRUE(WaitFor("message-box"));
  EXPECT_THAT(Text("message-box-text"), HasSubstr(Init::VaultFailedText));
  EXPECT_TRUE(Service().ReadOnlyRun());
  EXPECT_FALSE(FindNode("main-page"));
}

// Settings files that the welcome page would not have saved, or that are no settings file at all.
struct BadSettingsCase {
  // Names the case in the test's name and in failure messages.
  const char* rule;
  // A function, because the settings file's path is known only once the fixture has made its
  // temporary folder.
  std::function<void(const fs::path& file)> plant;
  const char* error;

  // GoogleTest finds this by argument-dependent lookup; without it, a failure would print the raw
  // bytes of the case.
  friend void PrintTo(const BadSettingsCase& c, std::ostream* out) { *out << c.rule; }
};

void PlantSettings(const fs::path& file, const std::string& relay, const std::string& dataPath) {
  WriteFile(file, nlohmann::json{{"TunnelServerUri", relay}, {"DataPath", dataPath}}.dump());
}

const BadSettingsCase BadSettingsCases[] = {
    {"relay address too long for a QR code",
     [](const fs::path& file) {
       PlantSettings(file, "https://relay.example/" + std::string(3000, 'a'),
                     (file.parent_path() / "vault-never-made").string());
     },
     "too long to fit"},
    {"NUL in the data folder",
     [](const fs::path& file) {
       // The NUL is appended as a character; as a string literal it would count as empty and add
       // nothing. A system call would stop at it and see only the path up to "made".
       PlantSettings(file, "http://127.0.0.1:9/", (file.parent_path() / "made").string() + '\0' + "/after");
     },
     "NUL character"},
    {"data folder too long for the vault's files",
     [](const fs::path& file) {
       fs::path deep = file.parent_path();
       // Twenty levels of 201 bytes, separator included, add 4020 bytes. With Linux's PATH_MAX of
       // 4096 and NAME_MAX of 255 the limit is 4096 - 1 - 255 - 1 = 3839, so the path is too long
       // although each added name is allowed.
       for (int level = 0; level < 20; ++level) deep /= std::string(200, 'd');
       PlantSettings(file, "http://127.0.0.1:9/", deep.string());
     },
     "bytes long"},
    {"data folder name too long",
     [](const fs::path& file) {
       // Here the whole path is short enough, but one name has 300 bytes, more than the 255 that
       // NAME_MAX allows on Linux.
       PlantSettings(file, "http://127.0.0.1:9/",
                     (file.parent_path() / "made" / std::string(300, 'n') / "vault").string());
     },
     "longer than the system allows for a name"},
    {"relative data folder",
     [](const fs::path& file) { PlantSettings(file, "http://127.0.0.1:9/", "vault-here"); }, "full path"},
    {"FIFO at the settings file",
     [](const fs::path& file) {
       // mkfifo makes no parent folders. Opening a FIFO to read blocks until a writer comes, so a
       // start-up that opened it plainly would hang.
       fs::create_directories(file.parent_path());
       ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
     },
     "not a regular file"},
    {"oversized settings file",
     [](const fs::path& file) {
       // The text around the key adds 13 bytes, so the file is just over the limit while still
       // being valid JSON.
       WriteFile(file, "{\"ApiKey\":\"" + std::string(SettingsStore::MaxFileBytes, 'k') + "\"}");
     },
     "larger than"},
};

class BadSettingsTest : public StartUpTest, public testing::WithParamInterface<BadSettingsCase> {};

TEST_P(BadSettingsTest, OneClearErrorNoHangAndNothingWritten) {
  GetParam().plant(SettingsFile());
  const fs::path workingFolder = fs::current_path();
  // Listed after planting, so the planted file itself does not count as something the start-up
  // wrote.
  const auto before = Testing::NamesIn(AppRoot());
  Start();
  ASSERT_TRUE(WaitFor("message-box"));
  EXPECT_THAT(Text("message-box-text"), HasSubstr(GetParam().error));
  EXPECT_THAT(Text("message-box-text"), HasSubstr(Init::SettingsFailedText));
  ASSERT_TRUE(Fire("message-box-yes"));
  // Further rounds give a repeated error the time to show up before the checks.
  for (int i = 0; i < 20; ++i) Settle();
  EXPECT_FALSE(OnScreen("message-box")) << "the error came again";
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(OnScreen("init-error"));
  EXPECT_THAT(Text("init-reason"), HasSubstr(GetParam().error));
  EXPECT_FALSE(OnScreen("settings-confirmation-page"));
  EXPECT_TRUE(Service().ReadOnlyRun());
  EXPECT_EQ(Testing::NamesIn(AppRoot()), before);
  // A relative path would have been made below the working folder, outside the temporary one.
  EXPECT_FALSE(fs::exists(workingFolder / "vault-here"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSettingsTest, testing::ValuesIn(BadSettingsCases),
                         [](const auto& info) { return Testing::CaseName(info.param.rule); });

TEST_F(StartUpTest, ASettingsFileWithoutADataFolderUsesTheDefaultOne) {
  // The null stands for an absent data folder, and the ftp address stops the run before a vault is
  // opened in the default one.
  WriteFile(SettingsFile(), R"({"TunnelServerUri":"ftp://relay.invalid/","DataPath":null})");
  Start();
  ASSERT_TRUE(WaitFor("init-error"));
  ASSERT_TRUE(Service().Settings());
  EXPECT_EQ(Service().Settings()->DataPath(), (AppRoot() / "Data").string());
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
