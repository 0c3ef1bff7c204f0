/*
 * Checks the rules of the backup, restore and export pages that need no application, vault or
 * phone: how a click changes the choice, which choices a restore accepts, how a status becomes a
 * title, what the report lists and how a file name is formed. The pages are built bare and their
 * rows are assigned directly, so only methods that do not call App() can be used here.
 */
#include <QDateTime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/pages/Backup.h"
#include "app/pages/BackupReport.h"
#include "app/pages/Export.h"
#include "app/pages/Restore.h"
#include "app/settings/BackupService.h"

namespace Tavri::App::PasswordManager::Components::Pages {
namespace {

// Builds one row for each flag, with the folder named by its index, no error and no message;
// Rows({true, false}) gives a chosen /backups/0 and an unchosen /backups/1.
std::vector<BackupOption> Rows(std::vector<bool> selected) {
  std::vector<BackupOption> rows;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    rows.push_back({"/backups/" + std::to_string(i), selected[i], false, std::nullopt});
  }
  return rows;
}

TEST(RestorePageTest, ExactlyOneChosenRowIsRequired) {
  struct Case {
    std::vector<bool> selected;
    std::optional<std::string_view> error;
  };
  // Covers none, one and several chosen rows; an empty list counts as no choice, and nullopt means
  // that the restore may go on.
  const std::vector<Case> cases = {
      {{}, Restore::NoChoiceText},
      {{false, false}, Restore::NoChoiceText},
      {{false, true, false}, std::nullopt},
      {{true}, std::nullopt},
      {{true, false, true}, Restore::ManyChoicesText},
      {{true, true, true}, Restore::ManyChoicesText},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Restore::ChoiceError(Rows(c.selected)), c.error) << c.selected.size() << " rows";
  }
}

// Restore rows act like radio buttons: a click clears the other rows, whereas a click on the
// backup page flips one row.
TEST(RestorePageTest, RowClickChoosesOnlyTheClickedRow) {
  Restore page;
  page.BackupOptions = Rows({false, false, false});
  page.OnRowClick(1);
  EXPECT_EQ(page.BackupOptions, Rows({false, true, false}));
  page.OnRowClick(2);
  EXPECT_EQ(page.BackupOptions, Rows({false, false, true}));
  // The chosen row stays chosen.
  page.OnRowClick(2);
  EXPECT_EQ(page.BackupOptions, Rows({false, false, true}));
  // A row that is gone changes nothing.
  page.OnRowClick(7);
  EXPECT_EQ(page.BackupOptions, Rows({false, false, true}));
  // Two rows chosen (as the settings could never give, but the rule must hold) become one.
  page.BackupOptions = Rows({true, true, false});
  // The clicked row was chosen already, so the click must still clear the second one to leave a
  // valid choice.
  page.OnRowClick(0);
  EXPECT_EQ(Restore::ChoiceError(page.BackupOptions), std::nullopt);
}

// From true, false, false, a click on row 1 chooses it as well; clicks on rows 0 and 1 then clear
// both.
TEST(BackupPageTest, RowClickFlipsOnlyTheClickedRow) {
  Backup page;
  page.BackupOptions = Rows({true, false, false});
  page.OnRowClick(1);
  EXPECT_EQ(page.BackupOptions, Rows({true, true, false}));
  page.OnRowClick(0);
  page.OnRowClick(1);
  EXPECT_EQ(page.BackupOptions, Rows({false, false, false}));
  // Index 3 is one past the last of three rows, the nearest value that the bounds check must
  // ignore.
  page.OnRowClick(3);
  EXPECT_EQ(page.BackupOptions, Rows({false, false, false}));
}

TEST(BackupPageTest, TitleFollowsTheStatus) {
  struct Case {
    std::string status;
    std::string_view title;
  };
  // Every status other than the two named ones, the empty text included, falls through to the
  // failed title.
  const std::vector<Case> cases = {
      {std::string(BackupService::AllSucceededStatus), Backup::AllSucceededTitle},
      {std::string(BackupService::PartlyFailedStatus), Backup::PartlyFailedTitle},
      {std::string(BackupService::NoneSucceededStatus), Backup::FailedTitle},
      {"", Backup::FailedTitle},
      {"something else", Backup::FailedTitle},
  };
  for (const Case& c : cases) EXPECT_EQ(Backup::TitleFor(c.status), c.title) << c.status;
}

// Feeds the service's own status into TitleFor, so a status text changed on one side only would
// show up here.
TEST(BackupPageTest, TitleMatchesTheServiceResultsOfRealRows) {
  std::vector<BackupOption> rows = Rows({true, true, false});
  rows[0].IsError = false;
  rows[1].IsError = true;
  EXPECT_EQ(Backup::TitleFor(BackupService::GetBackupResults(rows).Status), Backup::PartlyFailedTitle);
  rows[1].IsError = false;
  EXPECT_EQ(Backup::TitleFor(BackupService::GetBackupResults(rows).Status), Backup::AllSucceededTitle);
  // With no row chosen nothing was copied, and that counts as failed, not as complete.
  EXPECT_EQ(Backup::TitleFor(BackupService::GetBackupResults(Rows({false})).Status), Backup::FailedTitle);
}

// Row 1 is left out of the choice, row 0 succeeds with markup in its folder name, and row 2 fails,
// so one report shows both marks and one omission.
TEST(BackupReportTest, ListsOnlyChosenRowsWithTheirMarksAndKeepsMarkupAsText) {
  std::vector<BackupOption> rows = Rows({true, false, true});
  rows[0].ResultMessage = "Backed up to \"/b/<i>x</i>\".";
  rows[2].IsError = true;
  rows[2].ResultMessage = "The backup folder \"/gone\" does not exist.";
  const ViewNode report = BackupReport::Build(rows);
  const std::string text = report.AllText();
  EXPECT_NE(text.find(std::string(BackupReport::SuccessMark) + "  Backed up to \"/b/<i>x</i>\"."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(std::string(BackupReport::FailureMark) + "  The backup folder \"/gone\""),
            std::string::npos)
      << text;
  EXPECT_NE(report.FindByTestId("backup-report-success"), nullptr);
  EXPECT_NE(report.FindByTestId("backup-report-failure"), nullptr);
  // The unchosen row must leave no trace in the text.
  EXPECT_EQ(text.find("/backups/1"), std::string::npos);
  EXPECT_TRUE(text.starts_with(BackupReport::Head)) << text;
  EXPECT_TRUE(text.ends_with(BackupReport::Tail)) << text;
}

// A fixed time makes the name predictable: single digits are padded, so 9:05:04 becomes 09-05-04.
TEST(ExportPageTest, ProposedFileLiesInTheAppFolderAndCarriesTheLocalTime) {
  const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 4));
  const std::string file = Export::ProposedFile("/home/u/Documents/Tavri/PasswordManager", when);
  EXPECT_EQ(file, "/home/u/Documents/Tavri/PasswordManager/" + std::string(Export::FilePrefix) +
                      "2026-03-07_09-05-04" + std::string(Export::FileSuffix));
  // The name is precise to the second, so proposals one second apart do not collide.
  EXPECT_NE(Export::ProposedFile("/r", when.addSecs(1)), Export::ProposedFile("/r", when));
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components::Pages
