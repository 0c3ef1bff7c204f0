#include "app/settings/SettingsStore.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/settings/AppTestFiles.h"
#include "app/settings/SettingsFileError.h"
#include "app/settings/SettingsJson.h"
#include "common/crypto/FileSteps.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
using Testing::NamesIn;
using Testing::ReadFile;
using Testing::TempFolder;
using Testing::WriteFile;

class SettingsStoreTest : public testing::Test {
 protected:
  fs::path Documents() const { return temp_.Path() / "Documents"; }
  fs::path AppRoot() const { return store_.Paths().AppRootPath(); }
  fs::path SettingsFile() const { return store_.Paths().SettingsFilePath(); }
  fs::path StateFile() const { return store_.Paths().PersistentStateFilePath(); }
  void CreateAppRoot() const { fs::create_directories(AppRoot()); }

  TempFolder temp_;
  SettingsStore store_{AppPaths([this] { return Documents(); })};
};

TEST_F(SettingsStoreTest, WithoutASettingsFileThereAreNoSettingsAndNothingIsCreated) {
  EXPECT_EQ(store_.LoadSettings(), std::nullopt);
  EXPECT_FALSE(fs::exists(Documents()));
}

TEST_F(SettingsStoreTest, ASettingsFileCountsAsConfirmedWhateverItHolds) {
  WriteFile(SettingsFile(), R"({"DataPath":"/d","ApiKey":"k","IsConfirmed":false})");

  const std::optional<Settings> settings = store_.LoadSettings();

  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->IsConfirmed());
  EXPECT_EQ(settings->DataPath(), "/d");
  EXPECT_EQ(settings->ApiKey(), "k");
}

TEST_F(SettingsStoreTest, MembersMissingFromTheFileAreWrittenAsNullOnTheNextSave) {
  WriteFile(SettingsFile(), R"({"DataPath":"/d"})");

  store_.SaveSettings(*store_.LoadSettings());

  EXPECT_EQ(ReadFile(SettingsFile()),
            R"({"TunnelServerDomain":null,"TunnelServerUri":null,"ApiKey":null,"DataPath":"/d",)"
            R"("BackupFolders":null,"SelectedBackupFolders":null,"IsConfirmed":true})");
}

TEST_F(SettingsStoreTest, ABrokenSettingsFileIsAnErrorNamingItAndIsLeftAlone) {
  const std::string broken = R"({"DataPath":3})";
  WriteFile(SettingsFile(), broken);

  try {
    store_.LoadSettings();
    ADD_FAILURE() << "a broken settings file was read";
  } catch (const SettingsFileError& failure) {
    EXPECT_THAT(failure.what(), testing::HasSubstr(SettingsFile().string()));
    EXPECT_THAT(failure.what(), testing::HasSubstr("DataPath"));
  }
  EXPECT_EQ(ReadFile(SettingsFile()), broken);
}

TEST_F(SettingsStoreTest, DefaultSettingsAreUnconfirmedOnTheDefaultDataFolderAndWriteNothing) {
  const Settings settings = store_.LoadDefaultSettings();

  EXPECT_EQ(settings.TunnelServerDomain(), "");
  EXPECT_EQ(settings.TunnelServerUri(), std::string(SettingsStore::BuiltInRelayAddress));
  EXPECT_EQ(settings.DataPath(), (Documents() / "Tavri" / "PasswordManager" / "Data").string());
  EXPECT_EQ(settings.ApiKey(), std::nullopt);
  EXPECT_EQ(settings.BackupFolders(), std::nullopt);
  EXPECT_EQ(settings.SelectedBackupFolders(), std::nullopt);
  EXPECT_FALSE(settings.IsConfirmed());
  EXPECT_FALSE(fs::exists(Documents()));
}

TEST_F(SettingsStoreTest, SavingWithoutTheApplicationFolderFailsAndCreatesNothing) {
  fs::create_directories(Documents());
  PersistentState state;

  EXPECT_THROW(store_.SaveSettings(store_.LoadDefaultSettings()), SettingsFileError);
  EXPECT_THROW(store_.SavePersistentState(state, true, "x", 2), SettingsFileError);
  EXPECT_THAT(NamesIn(Documents()), testing::IsEmpty());
}

TEST_F(SettingsStoreTest, TheSecondOfTwoSavesIsWhatTheFileHolds) {
  CreateAppRoot();
  Settings settings = store_.LoadDefaultSettings();
  store_.SaveSettings(settings);
  settings.SetDataPath("/second");
  settings.SetIsConfirmed(true);

  store_.SaveSettings(settings);

  EXPECT_EQ(ReadFile(SettingsFile()), SettingsJson::Write(settings));
  EXPECT_EQ(store_.LoadSettings(), settings);
  EXPECT_THAT(NamesIn(AppRoot()), testing::ElementsAre("settings.json"));
}

// Both files go through the same save path; each is checked on its own because each has its own caller.
struct SavedFile {
  const char* rule;
  std::function<fs::path(const AppPaths&)> path;
  // Big enough to pass a small file-size limit.
  std::function<void(const SettingsStore&)> saveLarge;

  friend void PrintTo(const SavedFile& c, std::ostream* out) { *out << c.rule; }
};

const SavedFile SavedFiles[] = {
    {"settings", [](const AppPaths& paths) { return fs::path(paths.SettingsFilePath()); },
     [](const SettingsStore& store) {
       Settings settings;
       settings.SetDataPath(std::string(8192, 'd'));
       store.SaveSettings(settings);
     }},
    {"state", [](const AppPaths& paths) { return fs::path(paths.PersistentStateFilePath()); },
     [](const SettingsStore& store) {
       PersistentState state;
       store.SavePersistentState(state, true, std::string(8192, 'k'), 1);
     }},
};

class AtomicSaveTest : public SettingsStoreTest, public testing::WithParamInterface<SavedFile> {
 protected:
  fs::path File() const { return GetParam().path(store_.Paths()); }
};

// A second name for the old file sees the old content only if the save put a new file in place instead of
// rewriting the old one.
TEST_P(AtomicSaveTest, ASaveRenamesANewFileOverTheOldOne) {
  CreateAppRoot();
  WriteFile(File(), "old");
  fs::create_hard_link(File(), temp_.Path() / "old-name");

  GetParam().saveLarge(store_);

  EXPECT_EQ(ReadFile(temp_.Path() / "old-name"), "old");
  EXPECT_NE(ReadFile(File()), "old");
  EXPECT_THAT(NamesIn(AppRoot()), testing::ElementsAre(File().filename().string()));
}

// Lowers the largest file size the process may write, so that a write fails part-way as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_P(AtomicSaveTest, ASaveThatFailsPartWayLeavesTheOldFileWhole) {
  CreateAppRoot();
  const std::string old = R"({"old":true})";
  WriteFile(File(), old);

  {
    const FileSizeLimit limit(1024);
    EXPECT_THROW(GetParam().saveLarge(store_), SettingsFileError);
  }

  EXPECT_EQ(ReadFile(File()), old);
  EXPECT_THAT(NamesIn(AppRoot()), testing::ElementsAre(File().filename().string()));
}

// A link planted at the file's name is replaced by the saved file; what it pointed at stays as it was.
TEST_P(AtomicSaveTest, ALinkAtTheFileIsReplacedAndNeverFollowed) {
  CreateAppRoot();
  const fs::path target = temp_.Path() / "elsewhere";
  WriteFile(target, "not yours");
  fs::create_symlink(target, File());

  GetParam().saveLarge(store_);

  EXPECT_EQ(ReadFile(target), "not yours");
  EXPECT_FALSE(fs::is_symlink(File()));
  EXPECT_TRUE(fs::is_regular_file(File()));
  EXPECT_EQ(fs::status(File()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The rename reaches the disk only with its folder: the save syncs it before it returns.
TEST_P(AtomicSaveTest, ASaveSyncsTheFolderAfterTheRename) {
  CreateAppRoot();
  std::vector<std::string> steps;
  Vorkel::Common::Utils::FileSteps::SetHook([&steps](std::string_view step) { steps.emplace_back(step); });
  GetParam().saveLarge(store_);
  Vorkel::Common::Utils::FileSteps::SetHook({});

  const std::string file = GetParam().rule;
  EXPECT_THAT(steps,
              testing::ElementsAre(file + ".temporary-written", file + ".renamed", file + ".folder-synced"));
}

INSTANTIATE_TEST_SUITE_P(Files, AtomicSaveTest, testing::ValuesIn(SavedFiles),
                         [](const auto& info) { return Testing::CaseName(info.param.rule); });

// What a killed save left goes at the next start; other files of the folder, and links, stay: a copy the
// user made by hand ("settings.json.backup") looks no different from another program's temporary file. So
// does a save's temporary file young enough that another instance may be writing it.
TEST_F(SettingsStoreTest, TemporaryFilesOfInterruptedSavesAreRemovedAtTheNextStart) {
  CreateAppRoot();
  const std::vector<std::string> leftovers = {".settings.json.abcdefghijkl.tmp",
                                              ".state.json.qwertyuiopas.tmp"};
  const std::vector<std::string> kept = {
      ".cookies.json.abcdefghijkl.tmp", "cookies.json",         "settings.json",     "settings.json.orig",
      "settings.json.backup",           "settings.json.Ab12Cd", "state.json.XyZ123", "state.json.QQQQQQ",
      ".settings.json.zxcvbnmasdfg.tmp"};
  const auto killedSaveTime =
      fs::file_time_type::clock::now() - std::chrono::seconds(SettingsStore::InterruptedSaveAgeSeconds + 60);
  for (const auto& name : leftovers) {
    WriteFile(AppRoot() / name, "{}");
    fs::last_write_time(AppRoot() / name, killedSaveTime);
  }
  for (const auto& name : kept) {
    if (name != "state.json.QQQQQQ") WriteFile(AppRoot() / name, "{}");
  }
  fs::create_symlink(AppRoot() / "cookies.json", AppRoot() / "state.json.QQQQQQ");

  ASSERT_TRUE(store_.LoadSettings());

  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(AppRoot()), expected);
}

// Every start sweeps the folder while another instance may be saving into it: two processes that start and
// save over and over lose no save.
TEST_F(SettingsStoreTest, TwoInstancesStartingAndSavingAtOnceLoseNoSave) {
  CreateAppRoot();
  Settings settings = store_.LoadDefaultSettings();
  store_.SaveSettings(settings);
  struct Run {
    int lost = 0;
    int saves = 0;
    std::string firstFailure;
  };
  const auto startAndSave = [this, &settings] {
    Run run;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (; std::chrono::steady_clock::now() < end; ++run.saves) {
      try {
        store_.LoadSettings();
        store_.SaveSettings(settings);
        PersistentState state;
        store_.SavePersistentState(state, false, std::nullopt, 0);
      } catch (const SettingsFileError& failure) {
        if (run.lost++ == 0) run.firstFailure = failure.what();
      }
    }
    return run;
  };
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const Run run = startAndSave();
    if (run.lost > 0) std::fprintf(stderr, "the other instance lost a save: %s\n", run.firstFailure.c_str());
    ::_exit(std::min(run.lost, 100));
  }
  const Run run = startAndSave();
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves the other instance lost (up to 100)";
  EXPECT_EQ(run.lost, 0) << "of " << run.saves << ", the first: " << run.firstFailure;
  // Before the sweep spared young files, more than half of the saves failed, so a few dozen rounds side by side
  // show the fault even on a loaded machine, where each round's syncs take far longer.
  EXPECT_GT(run.saves, 20);
}

PersistentState LoadedState() {
  PersistentState state;
  state.SetListWidth(31.5);
  state.SetSortOrder(4);
  state.SetSearchKeywords("bank");
  return state;
}

TEST_F(SettingsStoreTest, LoadingTheStateReplacesItOnlyWhenAReadableFileExists) {
  PersistentState state = LoadedState();
  store_.LoadPersistentState(state);
  EXPECT_EQ(state, LoadedState()) << "no file";

  WriteFile(StateFile(), R"({"SortOrder":"4"})");
  EXPECT_THROW(store_.LoadPersistentState(state), SettingsFileError);
  EXPECT_EQ(state, LoadedState()) << "broken file";

  // A sort order outside the list's six is a broken file like any other: the state keeps its defaults and
  // the file is left as it is.
  WriteFile(StateFile(), R"({"ListWidth":40,"SortOrder":6})");
  EXPECT_THROW(store_.LoadPersistentState(state), SettingsFileError);
  EXPECT_EQ(state, LoadedState()) << "sort order out of range";
  EXPECT_EQ(ReadFile(StateFile()), R"({"ListWidth":40,"SortOrder":6})");

  WriteFile(StateFile(), R"({"SortOrder":2})");
  store_.LoadPersistentState(state);
  PersistentState expected;
  expected.SetSortOrder(2);
  EXPECT_EQ(state, expected) << "the file's content replaces the whole state";
}

TEST_F(SettingsStoreTest, AnOpenedFolderHandsItsSearchKeywordsAndSortOrderToTheNextRun) {
  CreateAppRoot();
  PersistentState state = LoadedState();
  state.SetListWidth(62.5);

  store_.SavePersistentState(state, true, "mail", 5);

  EXPECT_EQ(ReadFile(StateFile()), R"({"ListWidth":62.5,"SortOrder":5,"SearchKeywords":"mail"})");
  PersistentState next;
  store_.LoadPersistentState(next);
  EXPECT_EQ(next, state);
}

TEST_F(SettingsStoreTest, EmptyKeywordsOfAnOpenedFolderAreWrittenAsAnEmptyText) {
  CreateAppRoot();
  PersistentState state = LoadedState();

  store_.SavePersistentState(state, true, "", 1);

  EXPECT_EQ(ReadFile(StateFile()), R"({"ListWidth":31.5,"SortOrder":1,"SearchKeywords":""})");
}

// Before a folder has opened, the vault's folder holds placeholder criteria (no keywords, sort key 1); taking
// them would throw away the user's saved search.
TEST_F(SettingsStoreTest, ClosingBeforeAFolderOpenedKeepsTheLoadedKeywordsAndSortOrder) {
  CreateAppRoot();
  PersistentState state = LoadedState();

  store_.SavePersistentState(state, false, "", 1);

  EXPECT_EQ(state, LoadedState());
  EXPECT_EQ(ReadFile(StateFile()), R"({"ListWidth":31.5,"SortOrder":4,"SearchKeywords":"bank"})");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
