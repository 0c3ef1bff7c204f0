// The vault's file operations killed at each of their named steps (vault/FileSteps.h) in a real child
// process, one table per operation: after every kill the data folder opens, with every item old or new, and
// nothing is left beside it. Also: a second process that holds the data folder, and incomplete backups.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/crashtest/CrashOperations.h"
#include "common/crypto/RandomValues.h"
#include "vault/FileSteps.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultLock.h"

extern char** environ;

namespace Tavri::App::PasswordManager::CrashTest {
namespace {

using Client::FileSteps;
using Items = std::map<std::string, std::string>;

const std::string Password = "export pw";

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the helper with the arguments; with killAt set it is to kill itself at that step. The raw wait status;
// the child's resource use (its peak memory) goes to usage when given.
int RunHelper(const std::vector<std::string>& args, const std::string& killAt, rusage* usage = nullptr) {
  std::vector<std::string> arguments{TAVRI_CRASH_HELPER};
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(FileSteps::kKillAtVariable)) environment.emplace_back(*entry);
  }
  if (!killAt.empty()) environment.push_back(std::string(FileSteps::kKillAtVariable) + "=" + killAt);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  for (int waited = 0; waited < 1200; ++waited) {
    if (::wait4(child, &status, WNOHANG, usage) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(child, SIGKILL);
  ::wait4(child, &status, 0, usage);
  ADD_FAILURE() << "the helper did not finish in time";
  return status;
}

bool KilledAtStep(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

class CrashStepTest : public ::testing::Test {
 protected:
  CrashStepTest() {
    kek_ = Vorkel::Common::Proto::ProtoBase::GetBase64String(
        Vorkel::Common::Crypto::CryptoUtils::GetRandomSymKey());
  }
  ~CrashStepTest() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  // A fresh data folder of three items; the previous one is removed.
  void Prepare() {
    if (!root_.empty()) fs::remove_all(root_);
    root_ = fs::temp_directory_path() /
            ("crash-step-" + Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(10));
    data_ = root_ / "Data";
    fs::create_directories(data_);
    Vault vault(kek_);
    vault.Open(data_);
    for (const char* name : {"A", "B", "C"}) vault.Save(name, std::string("pw-") + name);
  }

  void Add(const fs::path& data, const std::vector<std::string>& names) {
    fs::create_directories(data);
    Vault vault(kek_);
    vault.Open(data);
    for (const auto& name : names) vault.Save(name, "pw-" + name);
  }

  // The folder's items by name with their passwords; the open must succeed.
  Items ItemsOf(const fs::path& data) {
    Vault vault(kek_);
    const auto folder = vault.Open(data);
    Items items;
    for (const auto& info : folder->SearchedList().SourceAsResourceInfos()) {
      items[info->Name()] = std::string(info->Password().value_or("(closed)"));
    }
    return items;
  }

  static Items ItemsNamed(const std::vector<std::string>& names) {
    Items items;
    for (const auto& name : names) items[name] = "pw-" + name;
    return items;
  }

  // Every step an operation passed, run in this process.
  template <typename Operation>
  static std::set<std::string> StepsOf(Operation operation) {
    std::set<std::string> steps;
    FileSteps::SetHook([&steps](std::string_view step) { steps.emplace(step); });
    operation();
    FileSteps::SetHook({});
    return steps;
  }

  static std::set<std::string> BaseNames(const std::vector<std::string>& table) {
    std::set<std::string> names;
    for (const auto& step : table) names.insert(step.substr(0, step.find('@')));
    return names;
  }

  std::string kek_;
  fs::path root_;
  fs::path data_;
};

// Restore: the data folder is swapped with a synced copy in one step; a kill anywhere leaves it old or new.
TEST_F(CrashStepTest, RestoreKilledAtEachStepLeavesTheDataFolderOldOrNew) {
  const std::vector<std::string> steps = {"staging.created",     "copy.file-written", "copy.file-synced",
                                          "copy.file-written@3", "staging.copied",    "staging.complete",
                                          "staging.swapped",     "staging.set-aside", "staging.removing"};
  const auto prepare = [this] {
    Prepare();
    fs::create_directories(root_ / "backups");
    RunBackup(data_, root_ / "backups", "b1");
    Add(data_, {"D"});
  };
  prepare();
  EXPECT_EQ(StepsOf([&] { RunRestore(data_, root_ / "backups" / "b1"); }), BaseNames(steps))
      << "the table covers every step of a restore";

  const Items oldItems = ItemsNamed({"A", "B", "C", "D"});
  const Items newItems = ItemsNamed({"A", "B", "C"});
  for (const auto& step : steps) {
    SCOPED_TRACE(step);
    prepare();
    const auto backupBefore = NamesIn(root_ / "backups" / "b1");
    EXPECT_TRUE(
        KilledAtStep(RunHelper({"restore", data_.string(), (root_ / "backups" / "b1").string()}, step)));
    const Items items = ItemsOf(data_);
    EXPECT_TRUE(items == oldItems || items == newItems) << items.size() << " items";
    EXPECT_EQ(NamesIn(root_), (std::vector<std::string>{"Data", "backups"})) << "nothing is left beside it";
    EXPECT_EQ(NamesIn(root_ / "backups" / "b1"), backupBefore);
    // The same restore again succeeds and gives the new state.
    RunRestore(data_, root_ / "backups" / "b1");
    EXPECT_EQ(ItemsOf(data_), newItems);
  }
}

// Backup: written into a hidden folder, renamed to its stamp only when whole; what a kill leaves is never
// offered and goes at the next backup.
TEST_F(CrashStepTest, BackupKilledAtEachStepIsWholeOrNeverOffered) {
  const std::vector<std::string> steps = {"copy.file-written", "copy.file-synced", "copy.file-written@3",
                                          "backup.copied", "backup.renamed"};
  Prepare();
  fs::create_directories(root_ / "backups");
  EXPECT_EQ(StepsOf([&] { RunBackup(data_, root_ / "backups", "first"); }), BaseNames(steps));

  const Items items = ItemsNamed({"A", "B", "C"});
  for (const auto& step : steps) {
    SCOPED_TRACE(step);
    Prepare();
    const fs::path backups = root_ / "backups";
    fs::create_directories(backups);
    Settings settings = DataSettings(data_);
    settings.SetBackupFolders(backups.string());
    EXPECT_TRUE(KilledAtStep(RunHelper({"backup", data_.string(), backups.string(), "stamp"}, step)));
    for (const auto& option : BackupService::GetRestoreOptions(&settings)) {
      EXPECT_EQ(fs::path(*option.BackupFolder).filename(), "stamp") << "only the complete backup is offered";
      RunRestore(data_, *option.BackupFolder);
      EXPECT_EQ(ItemsOf(data_), items);
    }
    for (const auto& name : NamesIn(backups)) {
      if (name == "stamp") continue;
      EXPECT_NE(BackupService(VaultPatterns()).PerformRestore(settings, (backups / name).string()), "")
          << "an unfinished backup is refused: " << name;
    }
    RunBackup(data_, backups, "later");
    for (const auto& name : NamesIn(backups)) {
      EXPECT_TRUE(name == "stamp" || name == "later") << "left behind: " << name;
    }
    EXPECT_EQ(ItemsOf(data_), items);
  }
}

// Import: a new folder key and every item rewritten, staged and swapped in one step.
TEST_F(CrashStepTest, ImportKilledAtEachStepLeavesTheFolderOldOrNew) {
  const std::vector<std::string> steps = {
      "staging.created",        "copy.file-written", "copy.file-synced",   "staging.copied",
      "file.temporary-written", "file.renamed",      "import.key-written", "import.item-written",
      "import.item-written@4",  "staging.complete",  "staging.swapped",    "staging.set-aside",
      "staging.removing"};
  const auto prepare = [this] {
    Prepare();
    const fs::path other = root_ / "Other";
    Add(other, {"E", "F"});
    Vault vault(kek_);
    vault.Open(other);
    ASSERT_TRUE(WaitForTask(vault.context.ExportFolder((root_ / "in.tvx").string(), Password)).IsSuccess());
  };
  prepare();
  EXPECT_EQ(StepsOf([&] { RunImport(data_, root_ / "in.tvx", Password, kek_); }), BaseNames(steps));

  const Items oldItems = ItemsNamed({"A", "B", "C"});
  const Items newItems = ItemsNamed({"A", "B", "C", "E", "F"});
  for (const auto& step : steps) {
    SCOPED_TRACE(step);
    prepare();
    EXPECT_TRUE(KilledAtStep(
        RunHelper({"import", data_.string(), (root_ / "in.tvx").string(), Password, kek_}, step)));
    const Items items = ItemsOf(data_);
    EXPECT_TRUE(items == oldItems || items == newItems) << items.size() << " items";
    EXPECT_EQ(NamesIn(root_), (std::vector<std::string>{"Data", "Other", "in.tvx"}));
  }
}

// Save: a temporary file renamed over the item file; a kill leaves the old or the new item and no temporary.
TEST_F(CrashStepTest, SaveKilledAtEachStepLeavesTheItemOldOrNew) {
  const std::vector<std::string> steps = {"file.temporary-written", "file.renamed"};
  Prepare();
  EXPECT_EQ(StepsOf([&] { RunSave(data_, "S", kek_); }), BaseNames(steps));
  for (const auto& step : steps) {
    SCOPED_TRACE(step);
    Prepare();
    EXPECT_TRUE(KilledAtStep(RunHelper({"save", data_.string(), "S", kek_}, step)));
    const Items items = ItemsOf(data_);
    EXPECT_TRUE(items == ItemsNamed({"A", "B", "C"}) || items == ItemsNamed({"A", "B", "C", "S"}));
    for (const auto& name : NamesIn(data_)) {
      EXPECT_FALSE(Client::VaultFiles::IsTemporaryFileName(name)) << "left behind: " << name;
    }
  }
}

// Delete: the item file is removed and the folder synced; a kill leaves the item there or gone, never a
// folder that does not open.
TEST_F(CrashStepTest, DeleteKilledAtEachStepLeavesTheItemThereOrGone) {
  const std::vector<std::string> steps = {"delete.removed", "delete.folder-synced"};
  Prepare();
  EXPECT_EQ(StepsOf([&] { RunDelete(data_, "B", kek_); }), BaseNames(steps));
  for (const auto& step : steps) {
    SCOPED_TRACE(step);
    Prepare();
    EXPECT_TRUE(KilledAtStep(RunHelper({"delete", data_.string(), "B", kek_}, step)));
    const Items items = ItemsOf(data_);
    EXPECT_TRUE(items == ItemsNamed({"A", "B", "C"}) || items == ItemsNamed({"A", "C"}));
  }
}

// What lies in the data folder besides the vault's files is treated alike by backup, the restore offer and
// restore: an entry that is no regular file or folder (a FIFO, a link) is left out unread, any other file is
// copied whatever its size, streamed. A vault file that the vault could not open is refused by name by all
// three. The copies run in child processes whose peak memory is measured.
TEST_F(CrashStepTest, EntriesThatAreNoVaultFileAreTreatedAlikeByBackupOfferAndRestore) {
  constexpr std::uintmax_t kBigFileSize = 300u * 1024u * 1024u;
  constexpr long kMemoryBoundKiB = 100 * 1024;
  Prepare();
  const fs::path backups = root_ / "backups";
  fs::create_directories(backups);
  fs::create_directories(root_ / "outside");
  { std::ofstream(root_ / "outside" / "secret.txt") << "outside the data folder"; }
  ASSERT_EQ(::mkfifo((data_ / "pipe").c_str(), 0600), 0);
  fs::create_symlink(root_ / "outside" / "secret.txt", data_ / "link");
  fs::create_directory(data_ / "notes");
  ASSERT_EQ(::mkfifo((data_ / "notes" / "pipe").c_str(), 0600), 0);
  {
    std::ofstream big(data_ / "big.bin", std::ios::binary);
    big << "head";
  }
  fs::resize_file(data_ / "big.bin", kBigFileSize);
  Settings settings = DataSettings(data_);
  settings.SetBackupFolders(backups.string());

  rusage usage{};
  ASSERT_EQ(RunHelper({"backup", data_.string(), backups.string(), "b1"}, "", &usage), 0);
  EXPECT_LT(usage.ru_maxrss, kMemoryBoundKiB) << "KiB at the peak of the backup";
  RecordProperty("BackupPeakKiB", static_cast<int>(usage.ru_maxrss));
  const fs::path backup = backups / "b1";
  std::vector<std::string> besideTheItems;
  for (const auto& name : NamesIn(backup)) {
    if (!Client::ItemId::IsItemFileName(name) && name != Client::VaultLock::kLockFileName) {
      besideTheItems.push_back(name);
    }
  }
  EXPECT_EQ(besideTheItems, (std::vector<std::string>{"big.bin", "folder.tavrikey", "notes"}));
  EXPECT_EQ(fs::file_size(backup / "big.bin"), kBigFileSize);
  EXPECT_TRUE(fs::is_empty(backup / "notes"));
  for (const char* left : {"pipe", "link"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(backup / left))) << left;
  }

  // A backup that holds them itself, as one copied by hand would.
  ASSERT_EQ(::mkfifo((backup / "pipe").c_str(), 0600), 0);
  fs::create_symlink(root_ / "outside" / "secret.txt", backup / "link");
  const auto offered = BackupService::GetRestoreOptions(&settings);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(*offered[0].BackupFolder, backup.string());

  Add(data_, {"D"});
  ASSERT_EQ(RunHelper({"restore", data_.string(), backup.string()}, "", &usage), 0);
  EXPECT_LT(usage.ru_maxrss, kMemoryBoundKiB) << "KiB at the peak of the restore";
  RecordProperty("RestorePeakKiB", static_cast<int>(usage.ru_maxrss));
  EXPECT_EQ(ItemsOf(data_), ItemsNamed({"A", "B", "C"}));
  EXPECT_EQ(fs::file_size(data_ / "big.bin"), kBigFileSize);
  for (const char* left : {"pipe", "link"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / left))) << left;
  }
  fs::remove(data_ / "big.bin");
  fs::remove(backup / "big.bin");

  // A vault file that the vault could not open: named and refused by each of the three.
  const std::string item = Client::VaultFiles::ListItemFiles(data_).front().filename().string();
  const auto makeFifo = [](const fs::path& at) {
    fs::remove(at);
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
  };
  const auto makeLink = [this](const fs::path& at) {
    const fs::path target = root_ / "outside" / at.filename();
    fs::copy_file(at, target, fs::copy_options::overwrite_existing);
    fs::remove(at);
    fs::create_symlink(target, at);
  };
  const auto makeHuge = [](const fs::path& at) { fs::resize_file(at, Client::VaultFiles::kMaxFileSize + 1); };
  const struct {
    const char* name;
    std::string entry;
    std::function<void(const fs::path&)> damage;
  } refused[] = {
      {"item file that is a FIFO", item, makeFifo},
      {"key file that is a link", "folder.tavrikey", makeLink},
      {"item file too large to open", item, makeHuge},
  };
  RunBackup(data_, backups, "whole");
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const fs::path damaged = root_ / "damaged";
    const fs::path offered = backups / "offered";
    for (const auto& copy : {damaged, offered}) {
      fs::remove_all(copy);
      fs::copy(backups / "whole", copy, fs::copy_options::recursive);
      c.damage(copy / c.entry);
    }
    Settings fromDamaged = DataSettings(damaged);
    fromDamaged.SetBackupFolders(backups.string());
    Components::BackupOption row{backups.string(), true, false, std::nullopt};
    BackupService::PerformBackup(fromDamaged, row, "from-damaged");
    EXPECT_TRUE(row.IsError);
    EXPECT_NE(row.ResultMessage->find((damaged / c.entry).string()), std::string::npos) << *row.ResultMessage;

    for (const auto& option : BackupService::GetRestoreOptions(&settings)) {
      EXPECT_NE(*option.BackupFolder, offered.string());
    }
    const std::string reason = BackupService(VaultPatterns()).PerformRestore(settings, offered.string());
    EXPECT_NE(reason.find((offered / c.entry).string()), std::string::npos) << reason;
    EXPECT_EQ(ItemsOf(data_), ItemsNamed({"A", "B", "C"}));
  }
}

// Every copied file reaches the disk before a backup gets its stamp or a restored copy is swapped in, so
// that a power cut just after cannot leave empty files.
TEST_F(CrashStepTest, BackupAndRestoreSyncEveryCopiedFileBeforeItCounts) {
  Prepare();
  fs::create_directories(root_ / "backups");
  const size_t files = Client::VaultFiles::ListItemFiles(data_).size() + 1;  // and the key file
  const auto sequence = [](auto operation) {
    std::vector<std::string> steps;
    FileSteps::SetHook([&steps](std::string_view step) { steps.emplace_back(step); });
    operation();
    FileSteps::SetHook({});
    return steps;
  };
  const auto check = [files](const std::vector<std::string>& steps, const std::string& counts) {
    const auto last = std::find(steps.begin(), steps.end(), counts);
    ASSERT_NE(last, steps.end()) << counts;
    EXPECT_EQ(std::count(steps.begin(), last, "copy.file-written"), static_cast<long>(files)) << counts;
    EXPECT_EQ(std::count(steps.begin(), last, "copy.file-synced"), static_cast<long>(files)) << counts;
  };
  check(sequence([&] { RunBackup(data_, root_ / "backups", "b1"); }), "backup.copied");
  check(sequence([&] { RunRestore(data_, root_ / "backups" / "b1"); }), "staging.complete");
}

// A second process finds the data folder held: a clear error, no approval spent and nothing written. The
// lock of a killed holder is gone with it.
TEST_F(CrashStepTest, ASecondProcessIsRefusedUntilTheHolderEndsEvenByAKill) {
  Prepare();
  fs::create_directories(root_ / "backups");
  RunBackup(data_, root_ / "backups", "b1");
  const auto before = NamesIn(data_);

  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::execl(TAVRI_CRASH_HELPER, TAVRI_CRASH_HELPER, "hold", data_.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  char said[5] = {};
  ASSERT_EQ(::read(fromChild[0], said, 4), 4);
  ASSERT_STREQ(said, "held");

  {
    Vault vault(kek_);
    try {
      WaitForTask(vault.context.FolderOpen(data_.string(), "", Client::SortBy::ResourceNameAsc, ""));
      ADD_FAILURE() << "the open succeeded";
    } catch (const Client::VaultFileError& failure) {
      EXPECT_NE(std::string(failure.what()).find("in use by another Tavri process"), std::string::npos)
          << failure.what();
    }
    EXPECT_EQ(vault.phone.RequestCount(), 0) << "no approval is spent";
  }
  EXPECT_NE(
      BackupService(VaultPatterns()).PerformRestore(DataSettings(data_), (root_ / "backups" / "b1").string()),
      "");
  Components::BackupOption row{(root_ / "backups").string(), true, false, std::nullopt};
  BackupService::PerformBackup(DataSettings(data_), row, "b2");
  EXPECT_TRUE(row.IsError);
  EXPECT_EQ(NamesIn(data_), before) << "the second process wrote nothing";
  EXPECT_EQ(NamesIn(root_ / "backups"), std::vector<std::string>{"b1"});

  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ::close(toChild[1]);
  ::close(fromChild[0]);
  EXPECT_EQ(ItemsOf(data_), ItemsNamed({"A", "B", "C"})) << "the killed holder's lock is gone";
}

// A backup that is not complete is neither offered nor restored, and the refusal names what is wrong.
TEST_F(CrashStepTest, AnIncompleteBackupIsNotOfferedAndIsRefusedByName) {
  Prepare();
  const fs::path backups = root_ / "backups";
  fs::create_directories(backups);
  RunBackup(data_, backups, "whole");
  const auto items = Client::VaultFiles::ListItemFiles(backups / "whole");
  ASSERT_EQ(items.size(), 3u);
  struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
    std::string named;
  };
  const std::vector<Damage> damages = {
      {"no-key", [](const fs::path& b) { fs::remove(b / "folder.tavrikey"); }, "folder.tavrikey"},
      {"bad-item",
       [&](const fs::path& b) {
         Client::VaultFiles::ReplaceFile(b / items[0].filename(), std::vector<uint8_t>{0xff, 0xff});
       },
       items[0].filename().string()},
      {"dir-item",
       [&](const fs::path& b) {
         fs::remove(b / items[1].filename());
         fs::create_directory(b / items[1].filename());
       },
       items[1].filename().string()},
  };
  Settings settings = DataSettings(data_);
  settings.SetBackupFolders(backups.string());
  for (const auto& damage : damages) {
    fs::copy(backups / "whole", backups / damage.name, fs::copy_options::recursive);
    damage.apply(backups / damage.name);
  }
  const auto options = BackupService::GetRestoreOptions(&settings);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(*options[0].BackupFolder, (backups / "whole").string());
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    const std::string reason =
        BackupService(VaultPatterns()).PerformRestore(settings, (backups / damage.name).string());
    EXPECT_TRUE(reason.starts_with(BackupService::IncompleteBackupText)) << reason;
    EXPECT_NE(reason.find(damage.named), std::string::npos) << reason;
    EXPECT_EQ(ItemsOf(data_), ItemsNamed({"A", "B", "C"}));
  }
}

// A backup folder that cannot be listed offers no backup instead of failing the whole list. As root no
// permission stops a listing, so the process runs out of file descriptors instead.
TEST_F(CrashStepTest, ABackupFolderThatCannotBeListedIsSkipped) {
  Prepare();
  const fs::path backups = root_ / "backups";
  fs::create_directories(backups / "b1");
  Settings settings = DataSettings(data_);
  settings.SetBackupFolders(backups.string());

  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
  rlimit lowered = previous;
  lowered.rlim_cur = std::min<rlim_t>(previous.rlim_cur, 1024);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> filler;
  for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) filler.push_back(fd);
  bool threw = false;
  std::vector<Components::BackupOption> options;
  try {
    options = BackupService::GetRestoreOptions(&settings);
  } catch (...) {
    threw = true;
  }
  for (const int fd : filler) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &previous);
  EXPECT_FALSE(threw);
  EXPECT_TRUE(options.empty());
}

// Opening the vault starts worker threads and opens files; with the file handles running out at any point of
// it the open ends with a message that says what failed, or succeeds, and the process is never ended by a
// signal.
TEST_F(CrashStepTest, OpeningWithFewFileHandlesLeftFailsByNameOrSucceedsNeverBySignal) {
  Prepare();
  std::string outcomes;
  for (const int free : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 64}) {
    SCOPED_TRACE("free handles: " + std::to_string(free));
    const std::string command = std::string("exec ") + TAVRI_CRASH_HELPER + " open '" + data_.string() +
                                "' " + kek_ + " " + std::to_string(free) + " 2>&1";
    FILE* helper = ::popen(command.c_str(), "r");
    ASSERT_NE(helper, nullptr);
    std::string output;
    char buffer[512];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, helper)) output.append(buffer, got);
    const int status = ::pclose(helper);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << output;
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << ": " << output;
    if (code == 0) {
      EXPECT_EQ(output, "3 items\n");
    } else {
      EXPECT_NE(output.find("Too many open files"), std::string::npos) << output;
    }
    outcomes += std::to_string(free) + ": " + (code == 0 ? std::string("opened\n") : output);
  }
  EXPECT_NE(outcomes.find("64: opened"), std::string::npos) << outcomes;
  std::cout << outcomes;
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::CrashTest
