/*
 * Drives the export, import, backup and restore pages through their click handlers and checks what
 * the user would see and what lies on disk afterwards. The fixture seeds a data folder with two
 * items and records the message boxes, so a test attaches a page, sets its fields or rows, waits
 * for the handler and reads the last box. State carries over inside a test: secrets opened, files
 * exported and items added in one step are the ground for the next, so the order of the steps
 * matters.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/pages/Backup.h"
#include "app/pages/BackupReport.h"
#include "app/pages/Export.h"
#include "app/pages/Import.h"
#include "app/pages/PageTexts.h"
#include "app/pages/Restore.h"
#include "app/service/UiTestFixture.h"

namespace Tavri::App::PasswordManager::Components::Pages {
namespace {

namespace fs = std::filesystem;

// The pages' handlers against a real vault folder with a fake phone and recorded boxes.
class DataPageFlowsTest : public Testing::UiTestFixture {
 protected:
  // The settings are replaced before the path is set, since a later replacement would drop the
  // path. The items a and b are the base of the counts of two in the import and restore tests.
  DataPageFlowsTest() {
    app_.Settings() = Components::Settings();
    app_.Settings()->SetDataPath(DataPath());
    SeedAndReload({"a", "b"});
  }

  // The application must be set before the initialisation runs, because the pages read their
  // starting values through App().
  template <class Page>
  void Attach(Page& page) {
    page.SetApp(&app_);
    Wait(page.OnInitializedAsync());
  }
  // Needs at least one recorded box, as back() on an empty vector is undefined.
  const Testing::FakeDialogService::Box& LastBox() const { return dialogs_.boxes.back(); }
  void OpenAllSecrets() {
    ASSERT_TRUE(Wait(app_.Context().ResourceOpenAllSecrets(*app_.Context().Folder())).IsSuccess());
  }
  // Directory iteration has no fixed order, so the names are sorted to make two listings
  // comparable. Only the top level is listed, by name and not by content.
  std::vector<std::string> FilesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Counts the log lines that mark the end of processing, which shows whether the busy pop-over
  // was closed once for each run.
  int ProcessingLines() const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [](const std::string& line) {
      return line.find("Processing ended.") != std::string::npos;
    }));
  }
};

// One page goes through three exports: with closed secrets, with open ones, and to a path that
// cannot be written. The second page serves only to show that the proposed password differs
// between visits.
TEST_F(DataPageFlowsTest, ExportProposesFreshValuesAndNamesThePasswordThatTheFileHas) {
  Export first;
  Attach(first);
  Export second;
  Attach(second);
  EXPECT_EQ(fs::path(first.ExportFile).parent_path(), fs::path(app_.AppRootPath()));
  EXPECT_EQ(first.ExportPassword.size(), 12u);
  EXPECT_NE(first.ExportPassword, second.ExportPassword);

  // Closed secrets: the vault's error and no file.
  Wait(first.ExportClick());
  // Must be a fatal check, because LastBox() below relies on a box being there.
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(LastBox().title, PageTexts::ErrorTitle);
  EXPECT_NE(LastBox().text.find("Open the secret of"), std::string::npos) << LastBox().text;
  EXPECT_FALSE(fs::exists(first.ExportFile));

  OpenAllSecrets();
  // The whole box text is compared below, so the tags must arrive as plain characters, and the
  // password shown must be the edited one and not the proposed one.
  first.ExportPassword = "edited <b>pw</b>";
  Wait(first.ExportClick());
  EXPECT_EQ(LastBox().title, PageTexts::InformationTitle);
  EXPECT_EQ(LastBox().text, std::string(Export::SuccessText) + "edited <b>pw</b>");
  EXPECT_TRUE(fs::is_regular_file(first.ExportFile));
  EXPECT_FALSE(first.IsBusy());
  // One end for the refused export and one for the successful export: a vault error closes the
  // pop-over too.
  EXPECT_EQ(ProcessingLines(), 2);

  // A file that cannot be written is an error box, not an escaped exception.
  first.ExportFile = (fs::path(DataPath()) / "no-such-folder" / "x.export").string();
  Wait(first.ExportClick());
  EXPECT_EQ(LastBox().title, PageTexts::ErrorTitle);
  EXPECT_FALSE(first.IsBusy());
}

// A real export supplies the file and password for the cases; three of them fail at different
// stages and the last one succeeds on the same page object.
TEST_F(DataPageFlowsTest, ImportShowsEveryOutcomeInABoxAndStartsEmpty) {
  OpenAllSecrets();
  Export exporter;
  Attach(exporter);
  Wait(exporter.ExportClick());
  ASSERT_EQ(LastBox().title, PageTexts::InformationTitle);

  Import page;
  Attach(page);
  EXPECT_EQ(page.ExportFile, "");
  EXPECT_EQ(page.ExportPassword, "");
  struct Case {
    std::string name;
    std::string file;
    std::string password;
    std::string title;
    std::string text;
  };
  // The last case imports a and b into the folder that already holds them, hence 2 existing and
  // equal, 0 new and different.
  const std::vector<Case> cases = {
      {"missing file", (fs::path(DataPath()) / "missing.export").string(), exporter.ExportPassword,
       std::string(PageTexts::ErrorTitle), "missing.export"},
      {"wrong password", exporter.ExportFile, "wrong", std::string(PageTexts::ErrorTitle),
       "password is wrong"},
      {"refused approval", exporter.ExportFile, exporter.ExportPassword, std::string(PageTexts::ErrorTitle),
       "refused"},
      {"the same folder", exporter.ExportFile, exporter.ExportPassword,
       std::string(PageTexts::InformationTitle), "2 existing, 0 new, 2 equal, 0 different"},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so that the refusal does not carry over into the successful import
    // after it.
    phone_.failWith = c.name == "refused approval" ? std::optional<std::string>("refused") : std::nullopt;
    page.ExportFile = c.file;
    page.ExportPassword = c.password;
    const std::size_t boxes = dialogs_.boxes.size();
    Wait(page.ImportClick());
    // Each click must add exactly one box; without this check a silent click would be judged by
    // the box of the case before.
    ASSERT_EQ(dialogs_.boxes.size(), boxes + 1) << c.name;
    EXPECT_EQ(LastBox().title, c.title) << c.name;
    EXPECT_NE(LastBox().text.find(c.text), std::string::npos) << c.name << ": " << LastBox().text;
    EXPECT_EQ(page.ExportFile, c.file) << c.name;
  }
}

// Three folders are listed, of which the first and the missing one are chosen. One copy succeeds
// and one fails, which gives the partly failed title, while the unchosen folder stays empty.
TEST_F(DataPageFlowsTest, BackupCopiesIntoChosenFoldersAndKeepsTheMarks) {
  const fs::path one = root_ / "one";
  const fs::path two = root_ / "two";
  fs::create_directories(one);
  fs::create_directories(two);
  const std::string missing = (root_ / "missing").string();
  app_.Settings()->SetBackupFolders(one.string() + ";" + two.string() + ";" + missing);
  app_.Settings()->SetSelectedBackupFolders(one.string() + ";" + missing);
  Backup page;
  Attach(page);
  ASSERT_EQ(page.BackupOptions.size(), 3u);
  Wait(page.BackupClick());
  EXPECT_EQ(LastBox().title, Backup::PartlyFailedTitle);
  // The report puts one space before the message, yet the flattened text expected here has two
  // between mark and message.
  EXPECT_NE(LastBox().text.find(std::string(BackupReport::FailureMark) + "  The backup folder"),
            std::string::npos)
      << LastBox().text;
  // The copy arrives as a single new entry, the folder made for this run.
  EXPECT_EQ(FilesIn(one).size(), 1u);
  EXPECT_TRUE(FilesIn(two).empty());
  // The worker marks its own list of rows, so these marks show that the list was copied back into
  // the page.
  EXPECT_TRUE(page.BackupOptions[0].IsSelected && !page.BackupOptions[0].IsError);
  EXPECT_TRUE(page.BackupOptions[2].IsSelected && page.BackupOptions[2].IsError);
  EXPECT_FALSE(page.BackupOptions[1].IsSelected);
  // The choice is never written back.
  EXPECT_EQ(app_.Settings()->SelectedBackupFolders(), one.string() + ";" + missing);
}

// Walks through the refusals first and the successful restore last, because the success replaces
// the data folder and leaves the page.
TEST_F(DataPageFlowsTest, RestoreNeedsOneRowRefusesWithReasonsAndReloadsAfterSuccess) {
  const fs::path backups = root_ / "backups";
  fs::create_directories(backups);
  // Taken while the folder holds only a and b, so a restore from it must bring the count back to
  // two.
  fs::copy(DataPath(), backups / "old", fs::copy_options::recursive);
  fs::create_directories(backups / "empty");
  // The parent of the data folder is listed as a backup folder too, which makes the live data
  // folder itself appear as a row.
  app_.Settings()->SetBackupFolders(backups.string() + ";" + fs::path(DataPath()).parent_path().string());
  Restore page;
  Attach(page);
  std::vector<std::string> listed;
  for (const auto& row : page.BackupOptions) listed.push_back(*row.BackupFolder);
  // Gives listed.size() for a folder that is not listed, which is why the rows are checked with
  // ASSERT_LT before they are used.
  const auto rowOf = [&listed](const fs::path& folder) {
    return static_cast<std::size_t>(std::find(listed.begin(), listed.end(), folder.string()) -
                                    listed.begin());
  };
  ASSERT_LT(rowOf(backups / "old"), listed.size());
  ASSERT_LT(rowOf(DataPath()), listed.size());

  Wait(page.RestoreClick());
  EXPECT_EQ(LastBox().text, Restore::NoChoiceText);

  // An item added after the backup tells the restored folder from the one now in place.
  SeedAndReload({"c"});
  ASSERT_EQ(Names().size(), 3u);
  const std::vector<std::string> before = FilesIn(DataPath());
  // The live data folder and an empty folder must both be refused with a message that names the
  // folder, and the data folder must keep its files.
  for (const fs::path& refused : {fs::path(DataPath()), backups / "empty"}) {
    page.OnRowClick(rowOf(refused));
    Wait(page.RestoreClick());
    EXPECT_TRUE(LastBox().text.starts_with(Restore::FailedPrefix)) << LastBox().text;
    EXPECT_NE(LastBox().text.find(refused.string()), std::string::npos) << LastBox().text;
    EXPECT_EQ(FilesIn(DataPath()), before);
  }

  page.OnRowClick(rowOf(backups / "old"));
  // Read just before the click, so that the difference counts the approvals of this restore alone.
  const int approvals = phone_.RequestCount();
  Wait(page.RestoreClick());
  EXPECT_EQ(dialogs_.boxes[dialogs_.boxes.size() - 1].title, Restore::SuccessTitle);
  EXPECT_EQ(phone_.RequestCount(), approvals + 1);
  // Back from three to two: c is gone, so the names come from the restored copy and were reloaded.
  EXPECT_EQ(Names().size(), 2u);
  EXPECT_EQ(navigation_.Path(), ApplicationService::InboxRoute);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components::Pages
