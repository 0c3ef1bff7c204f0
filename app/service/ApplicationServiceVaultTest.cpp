/*
 * Runs the service's reload, edit, save, delete, sort and search against real files in a data
 * folder, with a scripted phone and recorded dialogs standing in for the user. A test seeds items
 * and reloads first, then waits for one coroutine of the service at a time. It judges the outcome
 * by the list, the details shown, the boxes raised, the number of phone requests and, where the
 * disk matters, a snapshot of the files. A failure set on the phone lasts until the test resets
 * it, so it can span several reloads.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/dialogs/Popover.h"
#include "app/service/UiTestFixture.h"
#include "app/service/ViewModelTestSupport.h"
#include "common/proto/Errors.h"
#include "vault/VaultNames.h"
#include "vault/VaultTestFiles.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
using Client::SortBy;

// Every file of the data folder with its bytes, leaving out the folder's lock file.
auto Files(const std::string& folder) { return Client::Testing::Snapshot(folder); }

// Adds views for the details and the secret to the shared fixture, so that the service's state
// changes reach registered components as they do on the real screen.
class ApplicationServiceVaultTest : public Testing::UiTestFixture {
 protected:
  ApplicationServiceVaultTest() {
    detailsView_.SetApp(&app_);
    secretView_.SetApp(&app_);
    Details().SetView(&detailsView_);
    Details().SecretVm().SetView(&secretView_);
  }

  // View mode has to come first: SetSelectedItem swaps the details only in View mode, so an edit
  // left over from an earlier step would keep its own item on screen. The assertion ends this
  // helper alone, not the test that called it.
  void Select(const std::string& name) {
    Details().SetMode(EditMode::View);
    app_.SetSelectedItem(Entry(name));
    ASSERT_EQ(ShownName(), name);
  }

  Testing::DetailsTestView detailsView_;
  Testing::SecretTestView secretView_;
};

// The reload is run three times: it succeeds, fails at the phone and succeeds again. The refusal
// of writes must follow the last outcome, not stick after the first failure.
TEST_F(ApplicationServiceVaultTest, ReloadShowsTheFirstItemAndARefusedFolderRefusesEveryWrite) {
  SeedAndReload({"b", "a", "c"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ShownName(), "a");
  EXPECT_EQ(Details().Mode(), EditMode::View);
  EXPECT_FALSE(app_.FolderWriteRefusal().has_value());
  EXPECT_TRUE(dialogs_.boxes.empty());

  phone_.failWith = "The phone said no.";
  Wait(app_.PerformReloadAsync(DataPath()));
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_NE(dialogs_.boxes[0].text.find("The phone said no."), std::string::npos);
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(ShownName(), "(none)");
  // The reload moves the error text into the box and empties it on the folder. The refusal checked
  // next therefore has to rest on whether the folder is open, not on that text.
  EXPECT_EQ(app_.Context().Folder()->ErrorMessage().value_or(""), "");
  ASSERT_TRUE(app_.FolderWriteRefusal().has_value());

  // New, save and delete say why they cannot run, and nothing asks the phone or touches the disk.
  phone_.failWith.reset();
  const auto files = Files(DataPath());
  const int approvals = phone_.RequestCount();
  Wait(app_.PerformNewItemShowClick());
  // The details hold no item here. The refusal is checked before the early return for a missing
  // item, so the click still gets its box.
  Wait(app_.PerformItemSaveClick());
  // An empty item is enough, but it must not be null: a null one returns before the refusal is
  // looked at and would raise no box.
  auto info = std::make_shared<Client::ResourceInfo>();
  Wait(app_.PerformItemDeleteClick(info));
  // One box from the failed reload plus one each for new, save and delete makes four. Delete adds
  // no question of its own, because the refusal comes before the confirmation.
  ASSERT_EQ(dialogs_.boxes.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(dialogs_.boxes[i].text, *app_.FolderWriteRefusal()) << i;
  EXPECT_EQ(phone_.RequestCount(), approvals);
  EXPECT_EQ(Files(DataPath()), files);

  Wait(app_.PerformReloadAsync(DataPath()));
  EXPECT_FALSE(app_.FolderWriteRefusal().has_value());
  EXPECT_EQ(Names().size(), 3u);
}

// A file named like an item file but not by an item id is not opened; one box names such files, a few of
// them, instead of their items vanishing from the list without a word.
TEST_F(ApplicationServiceVaultTest, ItemFilesNotNamedByAnItemIdAreReportedInOneBox) {
  SeedAndReload({"a", "b"});
  const fs::path data = DataPath();
  // The renamed file still holds a real item, so only its name can keep "b" out of the list.
  fs::rename(data / Entry("b")->ResourceItem()->ResourceInfo()->TavriFileName(), data / "b-copy.tavr");
  // With the renamed file this makes 1 + 6 = 7 misnamed files, two above the five names that the
  // report quotes.
  for (int i = 1; i <= 6; ++i) std::ofstream(data / ("x" + std::to_string(i) + ".tavr")) << "junk";
  std::ofstream(data / "notes.txt") << "not named like an item file";

  Wait(app_.PerformReloadAsync(DataPath()));

  EXPECT_EQ(Names(), std::vector<std::string>{"a"});
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  const std::string& text = dialogs_.boxes[0].text;
  // The names are sorted before they are quoted, so 'b-copy.tavr' leads, x1 to x4 fill the five
  // places, and x5 and x6 become "and 2 more".
  for (const char* said :
       {"7 files", "'b-copy.tavr', 'x1.tavr', 'x2.tavr', 'x3.tavr', 'x4.tavr' and 2 more"}) {
    EXPECT_NE(text.find(said), std::string::npos) << said << " in " << text;
  }
  EXPECT_EQ(text.find("notes.txt"), std::string::npos) << text;
}

// The layers below report a cancel as a failed request to the relay; the user who pressed Cancel is told
// plainly what did not happen, once, and a later failure without a cancel keeps its own message.
// The data folder is the user's: opening it leaves its mode alone, and a folder that may not hold a vault is
// refused with its reason before the phone is asked or anything is made in it.
TEST_F(ApplicationServiceVaultTest, TheDataFolderKeepsItsModeAndAFolderThatMayNotHoldAVaultIsRefused) {
  fs::create_directories(DataPath());
  // An unusual mode, open to everyone and with the sticky bit, makes any tightening or resetting
  // of the mode during the open show up below.
  fs::permissions(DataPath(), fs::perms::all | fs::perms::sticky_bit);
  SeedAndReload({"a"});
  EXPECT_EQ(fs::status(DataPath()).permissions(), fs::perms::all | fs::perms::sticky_bit);

  const fs::path foreign = fs::path(DataPath()).parent_path() / "Foreign";
  fs::create_directories(foreign);
  // Giving a folder to another user takes root. Root could also write into it afterwards, so the
  // refusals below have to come from the ownership check and not from a failed write.
  ASSERT_EQ(::chown(foreign.c_str(), 54321, 54321), 0) << "the tests run as root";
  const struct {
    std::string folder;
    const char* said;
  } cases[] = {{"/", "root of the file system"},
               {foreign.string(), "belongs to another user"},
               {(foreign / "new" / "vault").string(), "belongs to another user"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::error_code missing;
    // The last case names a folder that does not exist, whose permissions read as unknown.
    // Creating it would change that value, so the comparison after the reload also covers the
    // missing folder.
    const auto modeBefore = fs::status(c.folder, missing).permissions();
    const int approvals = phone_.RequestCount();
    try {
      // The folder is checked before the busy window or the phone comes into play, and a refusal
      // is thrown, so it arrives here as an exception and not as a box.
      Wait(app_.PerformReloadAsync(c.folder));
      ADD_FAILURE() << "the reload succeeded";
    } catch (const std::exception& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.said), std::string::npos) << failure.what();
    }
    EXPECT_EQ(phone_.RequestCount(), approvals);
    EXPECT_EQ(fs::status(c.folder, missing).permissions(), modeBefore);
    EXPECT_FALSE(fs::exists(fs::path(c.folder) / ".tavri.lock"));
  }
  // Covers the parents of the last case too: neither "new" nor "new/vault" may have been made on
  // the way to the refusal.
  EXPECT_TRUE(fs::is_empty(foreign));
}

// The session reads the most-recent-key-id file while the phone is asked; when that file could not be used
// and pairing was offered again, the user is told which file it was, not the vault's folder key file.
TEST_F(ApplicationServiceVaultTest, AnUnreadableKeyIdFileMetDuringTheOpenIsReportedByItsName) {
  SeedAndReload({"a"});
  const auto store = app_.AsymKeyItemProvider();
  const fs::path pointer = store->GetMostRecentKeyIdFileName();
  // A directory in the place of the file makes it unreadable as a file, whatever rights the
  // process has.
  fs::create_directory(pointer);
  // The read has to happen while the phone answers. The reload counts the damage reports before
  // the open and shows only those added after that, so a read made earlier would be left out.
  phone_.tamper = [&store](Tavri::Proto::KeyOpResponse&) { store->GetMostRecentKeyId(); };

  Wait(app_.PerformReloadAsync(DataPath()));
  phone_.tamper = nullptr;

  EXPECT_EQ(Names(), std::vector<std::string>{"a"});
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_NE(dialogs_.boxes[0].text.find(pointer.string()), std::string::npos) << dialogs_.boxes[0].text;
  EXPECT_EQ(dialogs_.boxes[0].text.find(Client::VaultNames::kFolderKeyFileName), std::string::npos)
      << dialogs_.boxes[0].text;

  // This reload takes a new count at its start, so the report already shown lies below it and is
  // passed over.
  Wait(app_.PerformReloadAsync(DataPath()));
  EXPECT_EQ(dialogs_.boxes.size(), 1u) << "a report is shown once";
}

TEST_F(ApplicationServiceVaultTest, ACancelInTheQrDialogIsReportedAsTheUsersCancel) {
  SeedAndReload({"a"});
  const std::string transport =
      "The request to http://127.0.0.1:1/ failed with this explanation: The request was cancelled.";
  // The same failure stays set for both reloads, so the difference between the two boxes can come
  // only from the cancel.
  phone_.failWith = transport;
  app_.PerformCancelQrCodePolling();
  Wait(app_.PerformReloadAsync(DataPath()));
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].title, ApplicationService::CancelledTitle);
  EXPECT_EQ(dialogs_.boxes[0].text, std::string(ApplicationService::UserCancelledText) +
                                        "the vault folder '" + DataPath() + "' was not opened.");

  // No cancel precedes this reload. The first one has used up the mark, and the transport's own
  // message must come through again.
  Wait(app_.PerformReloadAsync(DataPath()));
  ASSERT_EQ(dialogs_.boxes.size(), 2u);
  EXPECT_EQ(dialogs_.boxes[1].title, ApplicationService::ErrorTitle);
  EXPECT_NE(dialogs_.boxes[1].text.find(transport), std::string::npos) << dialogs_.boxes[1].text;
}

// Saving the state after a failed open must not replace the user's search and order with the
// defaults of the folder that did not open.
TEST_F(ApplicationServiceVaultTest, AFolderThatDidNotOpenLeavesTheRememberedSearchAndOrderAlone) {
  SeedAndReload({"a"});
  List().SearchCriteria().Keywords = "a";
  List().SearchCriteria().SortBy = SortBy::CreateDateDesc;
  Wait(app_.SavePersistentState());
  // The order is remembered as the number of its enum value, which is 3 for CreateDateDesc.
  EXPECT_EQ(app_.State().PersistentState().SortOrder(), 3);

  // A new, empty folder whose new key the phone refuses to wrap: the folder holds a key that was never
  // stored, the vault's default criteria, and no error text once the screen has shown it.
  phone_.failWith = "refused";
  const std::string fresh = DataPath() + "-new";
  fs::create_directories(fresh);
  Wait(app_.PerformReloadAsync(fresh));
  // The open failed, yet the folder no longer counts as an error, because the box took its
  // message. Saving the state therefore cannot tell a failed open by IsError.
  EXPECT_FALSE(app_.Context().Folder()->IsError());
  EXPECT_TRUE(app_.Context().Folder()->FolderKey().has_value());
  Wait(app_.SavePersistentState());
  EXPECT_EQ(app_.State().PersistentState().SortOrder(), 3);
  EXPECT_EQ(app_.State().PersistentState().SearchKeywords().value_or(""), "a");
}

TEST_F(ApplicationServiceVaultTest, TheBusyWindowIsHiddenHoweverAReloadEnds) {
  Popover popover;
  popover.SetApp(&app_);
  app_.RegisterPopover(&popover);
  SeedAndReload({"a"});
  EXPECT_FALSE(popover.IsVisible);

  phone_.failWith = "refused";
  std::vector<bool> busyBesideBox;
  // Samples the spinner at the moment a box appears. Checking after the reload would not do, since
  // the window is hidden by then in either case.
  dialogs_.onBox = [&] { busyBesideBox.push_back(popover.IsVisible); };
  Wait(app_.PerformReloadAsync(DataPath()));
  EXPECT_FALSE(popover.IsVisible);
  EXPECT_EQ(busyBesideBox, std::vector<bool>{false}) << "the error box shows without the busy spinner";
  // The callback captures the popover and the vector by reference, so it is dropped as soon as the
  // sampling is done.
  dialogs_.onBox = nullptr;
  phone_.failWith.reset();

  // A damaged folder key file fails the open with an exception, which the caller shows.
  const fs::path damaged = fs::path(DataPath()).parent_path() / "Damaged";
  fs::create_directories(damaged);
  std::ofstream(damaged / std::string(Client::VaultNames::kFolderKeyFileName)) << "not a key";
  EXPECT_THROW(Wait(app_.PerformReloadAsync(damaged.string())), std::exception);
  // The exception skips the explicit Hide calls, so here the window is hidden by the destructor of
  // the reload's scope guard.
  EXPECT_FALSE(popover.IsVisible);
  EXPECT_TRUE(app_.FolderWriteRefusal().has_value());
  // The popover is a local of this test and the application outlives it, so it must be taken out
  // before it is destroyed.
  app_.UnregisterPopover(&popover);
}

// Counts the approvals for each edited field: notes and type are saved without the phone, while
// the name and the user name cost one approval each.
TEST_F(ApplicationServiceVaultTest, SavesAskThePhoneOnlyWhenTheEnvelopeNeedsIt) {
  SeedAndReload({"a", "b"});
  struct Case {
    const char* what;
    std::function<void(DetailsVm&)> edit;
    int approvals;
  };
  const std::vector<Case> cases = {
      {"notes", [](DetailsVm& d) { d.SetNotes("new notes"); }, 0},
      {"type", [](DetailsVm& d) { d.SetResourceType("Secure note"); }, 0},
      {"name", [](DetailsVm& d) { d.SetResourceName("a renamed"); }, 1},
      {"user name", [](DetailsVm& d) { d.SetUsername("someone else"); }, 1},
  };
  for (const auto& c : cases) {
    // The item is looked up by position because the third case renames it. "a renamed" still sorts
    // before "b", so the fourth case edits the same item.
    Select(Names()[0]);
    Wait(app_.PerformItemEditClick());
    EXPECT_EQ(Details().SecretVm().Mode(), EditMode::Edit) << c.what;
    c.edit(Details());
    const int before = phone_.RequestCount();
    Wait(app_.PerformItemSaveClick());
    EXPECT_EQ(phone_.RequestCount() - before, c.approvals) << c.what;
    EXPECT_TRUE(dialogs_.boxes.empty()) << c.what;
    EXPECT_EQ(Details().Mode(), EditMode::View) << c.what;
    // The save sets View on the details alone, so this checks that the secret's mode follows.
    EXPECT_EQ(Details().SecretVm().Mode(), EditMode::View) << c.what;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"a renamed", "b"}));
}

// Goes through a new item twice, first cancelled and then saved, starting from "c" so that the
// item restored by Cancel is not simply the first row.
TEST_F(ApplicationServiceVaultTest, ANewItemIsSavedWithOneApprovalAndBecomesTheSelectedRow) {
  SeedAndReload({"a", "c"});
  Select("c");
  Wait(app_.PerformNewItemShowClick());
  EXPECT_EQ(Details().Mode(), EditMode::New);
  EXPECT_EQ(*Details().ResourceType(), "Login");
  // A new item has no stored secret to approve, so its field is open for typing at once.
  EXPECT_TRUE(Details().SecretVm().IsSecretOpen());
  EXPECT_TRUE(Client::ItemId::IsValid(Details().DataModel()->ResourceInfo()->Id()));

  // Cancel shows the item shown before; the new item is gone.
  Wait(app_.PerformItemCancelClick());
  EXPECT_EQ(ShownName(), "c");
  EXPECT_EQ(Names().size(), 2u);

  Wait(app_.PerformNewItemShowClick());
  Details().SetResourceName("b");
  Details().SecretVm().SetPassword("typed");
  const int before = phone_.RequestCount();
  Wait(app_.PerformItemSaveClick());
  EXPECT_EQ(phone_.RequestCount() - before, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
  // The save selects the row at the index the sorted list returns, here the middle one, between
  // "a" and "c".
  EXPECT_EQ(ShownName(), "b");
  EXPECT_EQ(Details().Mode(), EditMode::View);
  // Three item files and the folder key. The cancelled item left no file behind.
  EXPECT_EQ(Files(DataPath()).size(), 4u);
}

TEST_F(ApplicationServiceVaultTest, ANewSecretHiddenBeforeTheSaveIsSavedAndStaysHidden) {
  SeedAndReload({"a"});
  Wait(app_.PerformNewItemShowClick());
  Details().SetResourceName("n");
  Details().SecretVm().SetPassword("kept secret");
  // Hiding comes before the save, so the typed password must still reach the stored item although
  // it is no longer on screen.
  Details().SecretVm().CloseSecret();
  Wait(app_.PerformItemSaveClick());
  // The text of the box is evaluated only when the assertion fails, that is, when there is a first
  // box to read.
  ASSERT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text;
  EXPECT_EQ(ShownName(), "n");
  EXPECT_FALSE(Details().SecretVm().IsSecretOpen());

  const auto info = Details().DataModel()->ResourceInfo();
  // The save cleared the secret's payload from the item, so the password read back below comes
  // from what was saved and not from what was typed.
  ASSERT_TRUE(Wait(app_.Context().ResourceOpenSecret(*app_.Context().Folder(), *info)).IsSuccess());
  EXPECT_EQ(info->Password().value_or(""), "kept secret");
}

TEST_F(ApplicationServiceVaultTest, AFailedSaveShowsWhyAndTheItemStaysAsStoredOnScreenAndOnDisk) {
  SeedAndReload({"a", "b"});
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::function<void()> repair;
  };
  // Filled in by the loop before the lambdas run. They capture it by reference and so act on the
  // current item file.
  std::string itemFile;
  const std::vector<Case> cases = {
      {"refused approval", [&] { phone_.failWith = "Refused on the phone."; },
       [&] { phone_.failWith.reset(); }},
      {"unwritable item file",
       [&] {
         // A non-empty directory at the item's path cannot be replaced by a file. Taking away
         // write permission would not stop a process running as root.
         fs::rename(itemFile, itemFile + ".keep");
         fs::create_directories(fs::path(itemFile) / "blocker");
       },
       [&] {
         fs::remove_all(itemFile);
         fs::rename(itemFile + ".keep", itemFile);
       }},
  };
  for (const auto& c : cases) {
    dialogs_.boxes.clear();
    Select("a");
    itemFile = *Details().DataModel()->ResourceInfo()->TavriFile();
    // Taken before the fault is set up and compared after it is repaired, so the moved file and
    // the blocking directory do not count as differences.
    const auto stored = Files(DataPath());
    Wait(app_.PerformItemEditClick());
    // The name has to change for the first case to fail: a save of the notes alone does not ask
    // the phone.
    Details().SetResourceName("a renamed");
    Details().SetNotes("edited notes");
    c.breakIt();
    Wait(app_.PerformItemSaveClick());
    c.repair();
    ASSERT_EQ(dialogs_.boxes.size(), 1u) << c.what;
    EXPECT_EQ(dialogs_.boxes[0].title, ApplicationService::ErrorTitle) << c.what;
    // Back in Edit with the edits on screen; the item and its file hold what was stored.
    EXPECT_EQ(Details().Mode(), EditMode::Edit) << c.what;
    EXPECT_EQ(*Details().ResourceName(), "a renamed") << c.what;
    // The save writes the edits into the item before it stores it, so the old name is here only
    // because the failed save put the earlier values back.
    EXPECT_EQ(Details().DataModel()->ResourceInfo()->Name(), "a") << c.what;
    EXPECT_EQ(Files(DataPath()), stored) << c.what;
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"})) << c.what;
    // Cancel shows what the item holds. Had the item kept the edits of the failed save, "a
    // renamed" would stay on screen as if it were stored.
    Wait(app_.PerformItemCancelClick());
    EXPECT_EQ(*Details().ResourceName(), "a") << c.what;
    EXPECT_EQ(*Details().Notes(), "") << c.what;
  }
}

// Deletes three items one after another to cover each choice of neighbour: the next entry, the
// previous one when there is no next, and none.
TEST_F(ApplicationServiceVaultTest, DeleteAsksFirstAndShowsTheNeighbour) {
  SeedAndReload({"a", "b", "c"});
  const int approvals = phone_.RequestCount();

  Select("b");
  // A scripted answer serves one box. The deletes further down set none and go through, so an
  // unscripted confirmation counts as a yes.
  dialogs_.answers = {false};
  Wait(app_.PerformItemDeleteClick(Details().DataModel()->ResourceInfo()));
  EXPECT_EQ(Names().size(), 3u);
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_NE(dialogs_.boxes[0].text.find("'b'"), std::string::npos);

  dialogs_.answers = {std::nullopt};
  Wait(app_.PerformItemDeleteClick(Details().DataModel()->ResourceInfo()));
  EXPECT_EQ(Names().size(), 3u) << "a box closed without an answer is a no";

  Wait(app_.PerformItemDeleteClick(Details().DataModel()->ResourceInfo()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
  // The neighbour is picked before the delete, while "b" still has a place in the list: "c"
  // follows it.
  EXPECT_EQ(ShownName(), "c");
  Wait(app_.PerformItemDeleteClick(Details().DataModel()->ResourceInfo()));
  EXPECT_EQ(ShownName(), "a") << "the last entry's neighbour is the one before";
  Wait(app_.PerformItemDeleteClick(Details().DataModel()->ResourceInfo()));
  EXPECT_EQ(ShownName(), "(none)");
  EXPECT_TRUE(Details().IsNullModel());
  // Deleting takes the user's confirmation but no approval on the phone.
  EXPECT_EQ(phone_.RequestCount(), approvals);
  EXPECT_EQ(Files(DataPath()).size(), 1u) << "only the folder key is left";
}

TEST_F(ApplicationServiceVaultTest, AFailedDeleteShowsWhyAndKeepsTheItemSelected) {
  SeedAndReload({"a", "b"});
  Select("a");
  const std::string itemFile = *Details().DataModel()->ResourceInfo()->TavriFile();
  fs::rename(itemFile, itemFile + ".keep");
  // The directory needs content: an empty one could be removed like a file, and the delete would
  // succeed.
  fs::create_directories(fs::path(itemFile) / "blocker");
  Wait(app_.PerformItemDeleteClick(Details().DataModel()->ResourceInfo()));
  // The first box is the confirmation and the second the failure. The selection moves only after a
  // delete that worked, so "a" stays shown.
  ASSERT_EQ(dialogs_.boxes.size(), 2u);
  EXPECT_EQ(dialogs_.boxes[1].title, ApplicationService::ErrorTitle);
  EXPECT_FALSE(dialogs_.boxes[1].text.empty());
  EXPECT_EQ(ShownName(), "a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ApplicationServiceVaultTest, SelectionKeepsAnEditButSortAndSearchAbandonIt) {
  SeedAndReload({"a", "b", "c"});
  Select("b");
  Wait(app_.PerformItemEditClick());
  Details().SetNotes("typed");
  // During an edit this marks the row of "c" in the list but leaves the details on "b", so a stray
  // click does not lose typed text.
  app_.SetSelectedItem(Entry("c"));
  EXPECT_EQ(ShownName(), "b");
  EXPECT_EQ(*Details().Notes(), "typed");

  // Sorting selects the first item of the new order and sets View mode before it does, which is
  // what ends the edit.
  Wait(app_.DoSortClick(SortBy::ResourceNameDesc));
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(ShownName(), "c");
  EXPECT_EQ(Details().Mode(), EditMode::View);
  EXPECT_EQ(app_.Context().Folder()->SearchedList().Results().size(), 3u);

  // Searching: a valid pattern narrows the list; an invalid one keeps it and says why.
  List().SearchCriteria().Keywords = "^[ab]$";
  Wait(app_.DoSearchClick());
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(ShownName(), "b");
  EXPECT_TRUE(app_.Vm().MainScreenVm().ListVm().SearchErrorMessage().empty());
  // An unclosed group and bracket make the pattern invalid.
  List().SearchCriteria().Keywords = "([";
  Wait(app_.DoSearchClick());
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));
  EXPECT_FALSE(app_.Vm().MainScreenVm().ListVm().SearchErrorMessage().empty());
  // The cancel click runs the same search as the search click and does not clear the keywords
  // itself, so they are emptied first.
  List().SearchCriteria().Keywords = "";
  Wait(app_.DoSearchCancelClick());
  EXPECT_EQ(Names().size(), 3u);
  EXPECT_TRUE(app_.Vm().MainScreenVm().ListVm().SearchErrorMessage().empty());
}

TEST_F(ApplicationServiceVaultTest, SortTextsAndIcons) {
  std::set<std::string> texts;
  for (int key = 0; key <= 5; ++key) {
    texts.insert(ApplicationService::GetSortText(static_cast<SortBy>(key)));
    // Even keys are ascending and odd ones descending, so key 4 must share the icon of key 0, and
    // key 5 that of key 1.
    EXPECT_EQ(ApplicationService::GetSortIcon(static_cast<SortBy>(key)),
              ApplicationService::GetSortIcon(static_cast<SortBy>(key % 2)));
  }
  EXPECT_EQ(texts.size(), 6u);
  EXPECT_NE(ApplicationService::GetSortIcon(SortBy::ResourceNameAsc),
            ApplicationService::GetSortIcon(SortBy::ResourceNameDesc));
  // The nearest values outside the range 0 to 5, one on each side.
  for (int bad : {6, -1}) {
    try {
      ApplicationService::GetSortText(static_cast<SortBy>(bad));
      ADD_FAILURE() << bad;
    } catch (const Vorkel::Common::ApplicationError& error) {
      const std::string text = error.what();
      // The fixed part of the message has 34 characters, its closing space included, so the text
      // is 35 long for 6 and 36 for -1.
      EXPECT_EQ(text.size(), 34 + std::to_string(bad).size());
      EXPECT_TRUE(text.ends_with(std::to_string(bad)));
    }
    EXPECT_THROW(ApplicationService::GetSortIcon(static_cast<SortBy>(bad)), Vorkel::Common::ApplicationError);
  }
}

TEST_F(ApplicationServiceVaultTest, AnUnchangedListWidthRendersNothing) {
  Testing::OtherTestView main;
  main.SetApp(&app_);
  Wait(app_.RegisterMainScreenView(&main, std::nullopt));
  EXPECT_EQ(app_.Vm().MainScreenVm().View(), &main);
  // Drops the renders logged so far, so the counts below start from zero.
  ForgetLog();
  // Setting the current width returns before the state or the view is touched.
  app_.DoSetMessageListWidth(app_.State().LeftMenuWidth());
  EXPECT_EQ(RendersOf("TestOther"), 0);
  app_.DoSetMessageListWidth(321.5F);
  EXPECT_EQ(app_.State().LeftMenuWidth(), 321.5F);
  EXPECT_EQ(RendersOf("TestOther"), 1);
  // The view is a local of this test, so the view model must let go of the pointer before it is
  // destroyed.
  app_.Vm().MainScreenVm().SetView(nullptr);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
