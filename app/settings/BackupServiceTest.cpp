/*
 * Checks backups, restores and the folder lists of the settings against real files in a temporary
 * folder, and the result report against hand-made rows. Table-driven tests cover the conversions
 * between settings, rows and report as well as the refused restore sources. The fixture tests
 * build a small data folder, run an operation and compare whole folder trees with what is
 * expected. The fixture's service runs on a fixed clock, so the name of a backup folder is known
 * in advance. Two tests change state that outlives them, the default locale and the file-step
 * hook, and put it back before their last checks.
 */
#include "app/settings/BackupService.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/settings/AppTestFiles.h"
#include "vault/FileSteps.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using Testing::NamesIn;
using testing::StartsWith;
using Testing::TempFolder;
using Testing::TreeOf;
using Testing::WriteFile;

// The month, day, hour, minute and second below ten are deliberate: Stamp then also shows that
// StampFormat pads with zeros, 3 becoming "03" and 9 becoming "09".
const QDateTime Now(QDate(2024, 3, 5), QTime(14, 7, 9));
const std::string Stamp = "2024-03-05_14-07-09";

// A row as the settings give it, before a run: no error and no message. Comparing whole rows
// therefore also checks that reading the settings invents no outcome.
BackupOption Row(std::string folder, bool selected) {
  return {std::move(folder), selected, false, std::nullopt};
}

// The two lists are the raw texts of the settings. An absent text and an empty one are different
// inputs: the first gives no rows, the second one row with an empty folder.
struct OptionsCase {
  const char* rule;
  std::optional<std::string> folders;
  std::optional<std::string> selected;
  std::vector<BackupOption> expected;

  // GoogleTest finds this by argument-dependent lookup and prints the rule for a failing case;
  // without it, the struct would be shown as raw bytes.
  friend void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.rule; }
};

class BackupOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(BackupOptionsTest, OneRowPerListedFolder) {
  Settings settings;
  settings.SetBackupFolders(GetParam().folders);
  settings.SetSelectedBackupFolders(GetParam().selected);
  EXPECT_EQ(BackupService::GetBackupOptions(&settings), GetParam().expected) << GetParam().rule;
}

// Entries are split at ";" and compared exactly. In "/a; /b;/c" with "/c;/b" selected, the second
// entry keeps its leading space, so " /b" does not match "/b" and only "/c" is selected.
const OptionsCase OptionsCases[] = {
    {"no list", std::nullopt, "/a", {}},
    {"an empty list is one empty folder", "", std::nullopt, {Row("", false)}},
    {"a trailing separator adds an empty folder", "/a;", "/a", {Row("/a", true), Row("", false)}},
    {"selection in list order, folders untrimmed",
     "/a; /b;/c",
     "/c;/b",
     {Row("/a", false), Row(" /b", false), Row("/c", true)}},
    {"selection is case-sensitive", "/A;/b", "/a;/b", {Row("/A", false), Row("/b", true)}},
    {"a selected folder that is not listed gives no row", "/a", "/a;/z", {Row("/a", true)}},
};

// The rule also supplies the test's name, so two cases of one table need rules that give different
// names; GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Lists, BackupOptionsTest, testing::ValuesIn(OptionsCases),
                         [](const auto& info) { return Testing::CaseName(info.param.rule); });

TEST(BackupRowsTest, NoSettingsGiveNoRows) {
  EXPECT_THAT(BackupService::GetBackupOptions(nullptr), testing::IsEmpty());
}

// The full list keeps "/b" although it is not selected, so that the user can select it again
// later. Reading the rows back shows that the two texts together lose nothing.
TEST(BackupRowsTest, StoringRowsJoinsAllFoldersAndTheSelectedOnes) {
  Settings settings;
  BackupService::SetBackupOptions(settings, {Row("/a", true), Row("/b", false), Row("/c", true)});
  EXPECT_EQ(settings.BackupFolders(), "/a;/b;/c");
  EXPECT_EQ(settings.SelectedBackupFolders(), "/a;/c");
  EXPECT_EQ(BackupService::GetBackupOptions(&settings),
            (std::vector{Row("/a", true), Row("/b", false), Row("/c", true)}));
}

// Gives each test its own data folder with an item file, the key file and a file in a subfolder,
// so that a copy of the top level alone would be noticed. The backup folders lie beside Data,
// never inside it, unless a test asks for the overlap.
class BackupServiceTest : public testing::Test {
 protected:
  BackupServiceTest() {
    WriteFile(Data() / "1.item", "one");
    WriteFile(Data() / "folder.key", "key");
    WriteFile(Data() / "phone" / "p.pub", "phone key");
    settings_.SetDataPath(Data().string());
  }

  fs::path Root() const { return temp_.Path(); }
  fs::path Data() const { return Root() / "Data"; }
  // Creates the folder as well as naming it. A test that needs a missing folder must build the
  // path from Root() instead.
  fs::path Folder(const std::string& name) const {
    fs::create_directories(Root() / name);
    return Root() / name;
  }

  TempFolder temp_;
  Settings settings_;
  // Every run in a test gets the same stamp from this clock, which is what lets a second backup
  // collide with the first.
  BackupService service_{{"*.item", "folder.key"}, [] { return Now; }};
};

TEST_F(BackupServiceTest, BackupCopiesTheDataFolderIntoAStampedFolderUnderEachSelectedFolder) {
  const fs::path first = Folder("first");
  const fs::path second = Folder("second");
  const fs::path unselected = Folder("unselected");
  std::vector<BackupOption> rows{Row(first.string(), true), Row(unselected.string(), false),
                                 Row(second.string(), true)};
  // A leftover message on a row that the run does not back up; it must not survive and pass for
  // this run's outcome.
  rows[1].ResultMessage = "from an earlier run";

  service_.PerformBackupToAllDestinations(settings_, rows);

  for (const auto& folder : {first, second}) {
    EXPECT_THAT(NamesIn(folder), ElementsAre(Stamp));
    EXPECT_EQ(TreeOf(folder / Stamp), TreeOf(Data()));
  }
  EXPECT_THAT(NamesIn(unselected), testing::IsEmpty());
  EXPECT_FALSE(rows[0].IsError);
  EXPECT_EQ(rows[0].ResultMessage, "Backed up to \"" + (first / Stamp).string() + "\".");
  EXPECT_FALSE(rows[2].IsError);
  // The message must be present and empty: an absent optional does not compare equal to "".
  EXPECT_EQ(rows[1].ResultMessage, "");
}

// The fixed clock makes both runs aim at the same folder. The file added in between makes the data
// differ from the first copy, so overwriting or merging would change the tree. The row is reused,
// so its earlier success must also give way to the error.
TEST_F(BackupServiceTest, ASecondBackupWithTheSameStampFindsTheDestinationTakenAndLeavesItAlone) {
  const fs::path folder = Folder("backups");
  std::vector<BackupOption> rows{Row(folder.string(), true)};
  service_.PerformBackupToAllDestinations(settings_, rows);
  const auto firstCopy = TreeOf(folder);
  WriteFile(Data() / "2.item", "two");

  service_.PerformBackupToAllDestinations(settings_, rows);

  EXPECT_TRUE(rows[0].IsError);
  EXPECT_EQ(rows[0].ResultMessage, "A backup already exists at \"" + (folder / Stamp).string() + "\".");
  EXPECT_EQ(TreeOf(folder), firstCopy);
}

// The trailing separator makes a third, empty folder, and it is selected too because the same text
// serves as the selection. One success among three selected rows gives the partly failed status,
// and the report keeps the order of the rows.
TEST_F(BackupServiceTest, EachSelectedFolderSucceedsOrFailsOnItsOwn) {
  const fs::path present = Folder("present");
  const fs::path missing = Root() / "missing";
  settings_.SetBackupFolders(missing.string() + ";" + present.string() + ";");
  settings_.SetSelectedBackupFolders(settings_.BackupFolders());
  std::vector<BackupOption> rows = BackupService::GetBackupOptions(&settings_);

  service_.PerformBackupToAllDestinations(settings_, rows);
  const BackupResults results = BackupService::GetBackupResults(rows);

  EXPECT_EQ(results.Status, BackupService::PartlyFailedStatus);
  EXPECT_EQ(results.Report,
            "<p>Backup results:</p><ul>\n"
            "<li><b>Failed:</b> The backup folder &quot;" +
                missing.string() +
                "&quot; does not exist.</li>\n"
                "<li><b>Done:</b> Backed up to &quot;" +
                (present / Stamp).string() +
                "&quot;.</li>\n"
                "<li><b>Failed:</b> The backup folder &quot;&quot; does not exist.</li>\n"
                "</ul>\n");
  EXPECT_EQ(TreeOf(present / Stamp), TreeOf(Data()));
}

TEST_F(BackupServiceTest, ABackupFolderThatIsOrLiesInsideTheDataFolderIsRefusedBeforeAnythingIsCopied) {
  const auto dataBefore = TreeOf(Data());
  // The last spelling goes up and down again and ends with a separator, yet names the same
  // subfolder; comparing the path texts alone would miss it.
  for (const fs::path& folder : {Data(), Data() / "phone", Data() / "phone" / ".." / "phone" / ""}) {
    BackupOption row = Row(folder.string(), true);
    BackupService::PerformBackup(settings_, row, Stamp);
    EXPECT_TRUE(row.IsError) << folder;
    EXPECT_THAT(row.ResultMessage.value_or(""), StartsWith("A backup cannot be kept inside the data folder"));
  }
  EXPECT_EQ(TreeOf(Data()), dataBefore);
}

// The destination is fine and the source is missing, so the failure comes from the copying side.
// The message has to name both: the stamped target at its start and the missing data folder in the
// reason.
TEST_F(BackupServiceTest, ACopyErrorIsReportedInTheRow) {
  const fs::path folder = Folder("backups");
  settings_.SetDataPath((Root() / "no-such-data").string());
  BackupOption row = Row(folder.string(), true);

  BackupService::PerformBackup(settings_, row, Stamp);

  EXPECT_TRUE(row.IsError);
  EXPECT_THAT(row.ResultMessage.value_or(""),
              StartsWith("The backup to \"" + (folder / Stamp).string() + "\" failed: "));
  EXPECT_THAT(row.ResultMessage.value_or(""), HasSubstr("no-such-data"));
}

// The status is a view, which is fine here because the cases point it at the service's constants,
// and those live as long as the program.
struct ResultsCase {
  const char* rule;
  std::vector<BackupOption> rows;
  std::string_view status;
  std::string report;

  friend void PrintTo(const ResultsCase& c, std::ostream* out) { *out << c.rule; }
};

// A row after a run. The folder is the same for all of them because the expected reports are built
// from the messages alone.
BackupOption Outcome(bool selected, bool error, std::string message) {
  return {"/f", selected, error, std::move(message)};
}

class BackupResultsTest : public testing::TestWithParam<ResultsCase> {};

TEST_P(BackupResultsTest, SumsUpTheSelectedRows) {
  const BackupResults results = BackupService::GetBackupResults(GetParam().rows);
  EXPECT_EQ(results.Status, GetParam().status) << GetParam().rule;
  EXPECT_EQ(results.Report, GetParam().report) << GetParam().rule;
}

// Only selected rows count. In the third case the failed row is not selected, so two successes out
// of two give the complete status and "x" is missing from the report. With nothing selected there
// is no success to report, hence the failed status with an empty list.
const ResultsCase ResultsCases[] = {
    {"no rows", {}, BackupService::NoneSucceededStatus, "<p>Backup results:</p><ul>\n</ul>\n"},
    {"no row selected",
     {Outcome(false, false, "ok")},
     BackupService::NoneSucceededStatus,
     "<p>Backup results:</p><ul>\n</ul>\n"},
    {"all selected succeeded, unselected failures left out",
     {Outcome(true, false, "a"), Outcome(false, true, "x"), Outcome(true, false, "b")},
     BackupService::AllSucceededStatus,
     "<p>Backup results:</p><ul>\n<li><b>Done:</b> a</li>\n<li><b>Done:</b> b</li>\n</ul>\n"},
    {"every selected failed",
     {Outcome(true, true, "x")},
     BackupService::NoneSucceededStatus,
     "<p>Backup results:</p><ul>\n<li><b>Failed:</b> x</li>\n</ul>\n"},
    {"messages are shown as text, not markup",
     {Outcome(true, false, "<img src=x onerror=alert(1)> & \"q\"")},
     BackupService::AllSucceededStatus,
     "<p>Backup results:</p><ul>\n"
     "<li><b>Done:</b> &lt;img src=x onerror=alert(1)&gt; &amp; &quot;q&quot;</li>\n</ul>\n"},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, BackupResultsTest, testing::ValuesIn(ResultsCases),
                         [](const auto& info) { return Testing::CaseName(info.param.rule); });

TEST_F(BackupServiceTest,
       RestoreOptionsAreTheFoldersDirectlyInsideEveryExistingBackupFolderInCollationOrder) {
  const QLocale previous;
  // The expected order depends on the collation, so the locale is pinned. In US English "b" comes
  // before "C", where plain byte order would put the capital first.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const fs::path selected = Folder("selected");
  const fs::path other = Folder("other");
  for (const char* name : {"b", "C", "2024-01-10", "2024-01-02"})
    fs::create_directories(selected / name / "deeper");
  fs::create_directories(other / "a");
  WriteFile(selected / "loose.item", "a file is no backup");
  // The missing folder in the middle must be skipped without losing the one after it. "other" is
  // listed last and not selected, yet its backup is offered, and first, because the sorting runs
  // over the full paths of all folders together.
  settings_.SetBackupFolders(selected.string() + ";" + (Root() / "missing").string() + ";" + other.string());
  settings_.SetSelectedBackupFolders(selected.string());

  std::vector<std::string> folders;
  for (const auto& option : BackupService::GetRestoreOptions(&settings_)) {
    EXPECT_FALSE(option.IsSelected);
    folders.push_back(option.BackupFolder.value_or(""));
  }
  // The default locale belongs to the whole process, so it is put back before the check; later
  // tests would otherwise inherit it.
  QLocale::setDefault(previous);

  EXPECT_THAT(folders, ElementsAre((other / "a").string(), (selected / "2024-01-02").string(),
                                   (selected / "2024-01-10").string(), (selected / "b").string(),
                                   (selected / "C").string()));
}

// Whatever is offered can be restored: a backup whose name cannot travel as text is not offered.
TEST_F(BackupServiceTest, EveryRestoreOptionIsOneThatRestoreAccepts) {
  const fs::path backups = Folder("backups");
  // The byte FF never occurs in UTF-8, and C3 at the end of a name starts a two-byte character
  // that is not finished. C3 A9 is a whole character, so that name is offered although it is not
  // ASCII.
  for (const std::string name : {"2024-01-02", "2024-01-0\xff", "caf\xc3\xa9", "half-\xc3"}) {
    WriteFile(backups / name / "1.item", "one of " + name);
  }
  settings_.SetBackupFolders(backups.string());

  std::vector<std::string> offered;
  for (const auto& option : BackupService::GetRestoreOptions(&settings_)) {
    offered.push_back(fs::path(*option.BackupFolder).filename().string());
    EXPECT_EQ(service_.PerformRestore(settings_, *option.BackupFolder), "") << *option.BackupFolder;
  }
  EXPECT_THAT(offered, testing::UnorderedElementsAre("2024-01-02", "caf\xc3\xa9"));
}

// The data folder starts with 1.item and phone/p.pub, which the backup lacks. Equal trees
// afterwards prove a replacement and not a merge, and the unchanged backup proves that it was
// copied and not moved.
TEST_F(BackupServiceTest, RestoreReplacesTheWholeDataFolderAndLeavesTheBackupAsItWas) {
  const fs::path backup = Folder("backups") / Stamp;
  WriteFile(backup / "9.item", "nine");
  WriteFile(backup / "folder.key", "old key");
  WriteFile(backup / "phone" / "q.pub", "older phone key");
  const auto backupBefore = TreeOf(backup);

  EXPECT_EQ(service_.PerformRestore(settings_, backup.string()), "");

  EXPECT_EQ(TreeOf(Data()), backupBefore);
  EXPECT_EQ(TreeOf(backup), backupBefore);
  EXPECT_THAT(NamesIn(Root()), ElementsAre("Data", "backups")) << "no staging or replaced folder is left";
}

// The setting still names the folder after it is deleted. Having no old folder to swap out must
// not make the restore fail.
TEST_F(BackupServiceTest, RestoreRecreatesAMissingDataFolder) {
  const fs::path backup = Folder("backups") / Stamp;
  WriteFile(backup / "1.item", "one");
  fs::remove_all(Data());

  EXPECT_EQ(service_.PerformRestore(settings_, backup.string()), "");

  EXPECT_EQ(TreeOf(Data()), TreeOf(backup));
}

TEST_F(BackupServiceTest, ARestoreThatFailsPartWayLeavesTheDataFolderUntouched) {
  const fs::path backup = Folder("backups") / Stamp;
  WriteFile(backup / "1.item", "one");
  WriteFile(backup / "2.item", "two");
  const auto dataBefore = TreeOf(Data());
  // A copy that fails at its second file, as a full disk would make it.
  int copied = 0;
  // The first file is written in full and the second one throws, so the failure falls in the
  // middle of the copy, when a partial folder already exists.
  Client::FileSteps::SetHook([&copied](std::string_view step) {
    if (step == "copy.file-written" && ++copied == 2) throw std::runtime_error("the disk is full");
  });
  const std::string reason = service_.PerformRestore(settings_, backup.string());
  // The hook refers to the local counter and stays set until replaced, so it is removed as soon as
  // the restore returns.
  Client::FileSteps::SetHook({});

  EXPECT_THAT(reason, StartsWith("The restore failed: "));
  EXPECT_THAT(reason, HasSubstr("the disk is full"));

  EXPECT_EQ(TreeOf(Data()), dataBefore);
  EXPECT_THAT(NamesIn(Root()), ElementsAre("Data", "backups"));
}

struct RefusalCase {
  const char* rule;
  std::string source;  // relative to the test's folder
  std::string expectedStart;

  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.rule; }
};

// BackupServiceTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RestoreRefusalTest : public BackupServiceTest, public testing::WithParamInterface<RefusalCase> {};

// Builds all the obstacles for each case, so the cases differ only in the source they name. The
// snapshot covers the whole root, so a change to the data, the backups or anything beside them
// fails the test.
TEST_P(RestoreRefusalTest, RefusesBeforeAnythingChanges) {
  WriteFile(Root() / "backups" / "only-deeper" / "inner" / "1.item", "deep");
  WriteFile(Root() / "backups" / "wrong-case" / "1.ITEM", "upper");
  WriteFile(Data() / "inside" / "1.item", "nested backup");
  // With a matching file at the top of the root, the check for vault files would let the root
  // through; only the overlap with the data folder is left to refuse it.
  WriteFile(Root() / "1.item", "makes the parent look like a backup");
  fs::create_directory_symlink(Data() / "inside", Root() / "backups" / "link-into-data");
  const auto before = TreeOf(Root());
  // An empty source yields the root itself with a separator at its end. The reason must repeat the
  // source in this spelling, not a normalized or resolved one.
  const std::string source = (Root() / GetParam().source).string();

  const std::string reason = service_.PerformRestore(settings_, source);

  EXPECT_THAT(reason, StartsWith(GetParam().expectedStart)) << GetParam().rule;
  EXPECT_THAT(reason, HasSubstr(source)) << GetParam().rule;
  EXPECT_EQ(TreeOf(Root()), before) << GetParam().rule;
}

// The overlapping sources all have a matching file at their top level, so they reach the overlap
// rule. The link is the case that needs resolving: its own path lies outside the data folder and
// only its target is inside.
const RefusalCase RefusalCases[] = {
    {"a missing folder", "backups/missing", "There is no backup at \""},
    {"vault files only below the top level", "backups/only-deeper",
     "There are no vault files to restore in \""},
    {"file names match with their letter case", "backups/wrong-case",
     "There are no vault files to restore in \""},
    {"the data folder itself", "Data", "Cannot restore from a folder that is the data folder"},
    {"the data folder by another spelling", "backups/../Data/",
     "Cannot restore from a folder that is the data folder"},
    {"a folder inside the data folder", "Data/inside",
     "Cannot restore from a folder that is the data folder"},
    {"a link to a folder inside the data folder", "backups/link-into-data",
     "Cannot restore from a folder that is the data folder"},
    {"a folder holding the data folder", "", "Cannot restore from a folder that is the data folder"},
};

INSTANTIATE_TEST_SUITE_P(Sources, RestoreRefusalTest, testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return Testing::CaseName(info.param.rule); });

// A path of blanks counts as not set, just like an absent one. The source is an existing folder
// with an item file, so the refusal is about the target, and the text is compared whole because it
// ends without a path.
TEST_F(BackupServiceTest, RestoreWithoutADataFolderSettingIsRefused) {
  const fs::path backup = Folder("backups") / Stamp;
  WriteFile(backup / "1.item", "one");
  for (const std::optional<std::string>& dataPath :
       {std::optional<std::string>(), std::optional<std::string>(" ")}) {
    settings_.SetDataPath(dataPath);
    EXPECT_EQ(service_.PerformRestore(settings_, backup.string()), BackupService::NoDataFolderText);
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
