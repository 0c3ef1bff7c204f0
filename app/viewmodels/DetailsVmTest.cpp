/*
 * Checks how the details view model moves data between an item and its views: showing, editing,
 * cancelling and saving, with the secret open or closed. Most tests show a stored item through
 * DataModelSet, type into the details and secret view models, save or cancel, and then look at the
 * item, the fields or the number of renders. The last two tests cover the root's mode and the
 * list's view cast without the fixture.
 */
#include "app/viewmodels/DetailsVm.h"

#include <gtest/gtest.h>

#include "app/service/ViewModelTestSupport.h"
#include "app/viewmodels/ApplicationVm.h"
#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using Testing::DetailsTestView;
using Testing::OtherTestView;
using Testing::SecretTestView;
using Testing::StoredItem;

// Wires one details view model and its secret to test views that share the fixture's application,
// so renders of both can be counted by component name.
class DetailsVmTest : public Testing::UiTestFixture {
 protected:
  DetailsVmTest() {
    detailsView_.SetApp(&app_);
    secretView_.SetApp(&app_);
    details_.SetView(&detailsView_);
    details_.SecretVm().SetView(&secretView_);
  }

  DetailsTestView detailsView_;
  SecretTestView secretView_;
  // Declared after the views so that it is destroyed before them, while the views it points to
  // still exist.
  DetailsVm details_;
};

TEST_F(DetailsVmTest, AFreshDetailsVmHoldsAnEmptyNewItemButNoTexts) {
  // A separate object, because the test needs the constructor's state without the fixture's views.
  DetailsVm fresh;
  EXPECT_EQ(fresh.Mode(), EditMode::New);
  ASSERT_TRUE(fresh.DataModel());
  ASSERT_TRUE(fresh.DataModel()->ResourceInfo());
  EXPECT_TRUE(fresh.DataModel()->ResourceInfo()->Secret().has_value());
  // Null means that no item has been loaded into the texts yet; showing no item gives empty
  // strings instead, as the next test checks.
  EXPECT_EQ(fresh.ResourceName(), nullptr);
  EXPECT_EQ(fresh.ResourceType(), nullptr);
  EXPECT_EQ(fresh.Notes(), nullptr);
  EXPECT_EQ(fresh.Username(), nullptr);
  EXPECT_EQ(fresh.SecretVm().DataModel(), nullptr);
}

TEST_F(DetailsVmTest, ShowingNoItemEmptiesEveryField) {
  // An item with an open secret comes first, so the second call has filled fields to empty. The
  // third argument of StoredItem decides whether the secret is open.
  details_.DataModelSet(StoredItem("a", "u", true), EditMode::View);
  details_.DataModelSet(nullptr, EditMode::View);
  EXPECT_TRUE(details_.IsNullModel());
  for (const std::string* text :
       {details_.ResourceName(), details_.ResourceType(), details_.Notes(), details_.Username()}) {
    // The texts must be set and empty; a null pointer here would mean that the refresh did not
    // run.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, "");
  }
  EXPECT_EQ(details_.StoredInFilePath(), "");
  EXPECT_EQ(details_.StoredInFileName(), "");
  EXPECT_FALSE(details_.IsStoredInFileAvailable());
  EXPECT_FALSE(details_.SecretVm().IsSecretOpen());
  EXPECT_EQ(details_.SecretVm().Password(), "");
  EXPECT_EQ(details_.SecretVm().FilePath(), "");
  EXPECT_EQ(details_.GetModeString(), "No item selected");
}

TEST_F(DetailsVmTest, ShowingAnItemCopiesItsTextsAndRendersDetailsAndSecretOnce) {
  const auto item = StoredItem("Bank", "alice", false);
  details_.DataModelSet(item, EditMode::View);
  EXPECT_EQ(*details_.ResourceName(), "Bank");
  EXPECT_EQ(*details_.Username(), "alice");
  EXPECT_EQ(*details_.ResourceType(), "Login");
  EXPECT_EQ(*details_.Notes(), "notes of Bank");
  EXPECT_EQ(details_.StoredInFileName(), item->ResourceInfo()->TavriFileName());
  EXPECT_EQ(details_.SecretVm().DataModel(), item->ResourceInfo());
  EXPECT_EQ(details_.SecretVm().Mode(), EditMode::View);
  EXPECT_FALSE(details_.SecretVm().IsSecretOpen());
  // The file path comes from the item itself, not from the secret, so it shows while the secret is
  // closed.
  EXPECT_EQ(details_.SecretVm().FilePath(), "/home/u/Bank.txt");
  // The details and the secret each receive a model, yet each view may draw only once for the
  // whole change.
  EXPECT_EQ(RendersOf("TestDetails"), 1);
  EXPECT_EQ(RendersOf("TestSecret"), 1);
}

TEST_F(DetailsVmTest, CancelAfterEditShowsTheItemAsItWasAndLeavesItUntouched) {
  const auto item = StoredItem("Bank", "alice", true);
  details_.DataModelSet(item, EditMode::View);
  details_.Edit();
  // The secret's view model has a mode of its own, so it is put into editing too.
  details_.SecretVm().Edit();
  details_.SetResourceName("Changed");
  details_.SecretVm().SetPassword("typed");
  // Called on the details only, but it must also bring back the secret's password, from "typed" to
  // "pw".
  details_.Cancel();
  EXPECT_EQ(details_.Mode(), EditMode::View);
  EXPECT_EQ(details_.DataModel(), item);
  EXPECT_EQ(*details_.ResourceName(), "Bank");
  EXPECT_EQ(details_.SecretVm().Password(), "pw");
  // The typed name lived in the view model alone, so the item still has its old one.
  EXPECT_EQ(item->ResourceInfo()->Name(), "Bank");
}

TEST_F(DetailsVmTest, CancelAfterNewShowsTheItemShownBeforeOrNone) {
  const auto item = StoredItem("Bank", "alice", false);
  details_.DataModelSet(item, EditMode::View);
  auto fresh = std::make_shared<Client::ResourceItem>();
  fresh->PrepareObjects();
  // The unsaved item replaces the stored one on screen; cancelling has to return to the stored
  // item, not to an empty form.
  details_.DataModelSet(fresh, EditMode::New);
  details_.Cancel();
  EXPECT_EQ(details_.DataModel(), item);

  DetailsVm other;
  // Here the state before the new item is "no item", and that is what cancelling must restore.
  other.DataModelSet(nullptr, EditMode::View);
  other.DataModelSet(fresh, EditMode::New);
  other.Cancel();
  EXPECT_TRUE(other.IsNullModel());
}

TEST_F(DetailsVmTest, OnlyANameOrUserNameChangeCountsAsAssociatedData) {
  struct Case {
    const char* what;
    std::string name, type, notes, username;
    bool associated;
  };
  // Each row lists all four texts as typed. The first repeats the stored values, and the others
  // change one text each, so a wrong flag points to a single field.
  const std::vector<Case> cases = {
      {"nothing", "Bank", "Login", "notes of Bank", "alice", false},
      {"type", "Bank", "Card", "notes of Bank", "alice", false},
      {"notes", "Bank", "Login", "other", "alice", false},
      {"name", "Bank2", "Login", "notes of Bank", "alice", true},
      {"name's letter case", "bank", "Login", "notes of Bank", "alice", true},
      {"user name", "Bank", "Login", "notes of Bank", "Alice", true},
  };
  for (const auto& c : cases) {
    // A new item for each case, since saving writes the texts and the flag into it and would carry
    // them into the next row.
    const auto item = StoredItem("Bank", "alice", false);
    details_.DataModelSet(item, EditMode::View);
    details_.Edit();
    details_.SetResourceName(c.name);
    details_.SetResourceType(c.type);
    details_.SetNotes(c.notes);
    details_.SetUsername(c.username);
    details_.SaveIntoDataModel();
    // Read through the item the test created, which shows that the save changed that object and
    // not a copy.
    const auto& info = *item->ResourceInfo();
    EXPECT_EQ(info.IsAssociatedDataModified(), c.associated) << c.what;
    EXPECT_EQ(info.Name(), c.name) << c.what;
    EXPECT_EQ(info.Type(), c.type) << c.what;
    EXPECT_EQ(info.Notes(), c.notes) << c.what;
    EXPECT_EQ(info.Username(), c.username) << c.what;
    // Saving also ends the editing.
    EXPECT_EQ(details_.Mode(), EditMode::View) << c.what;
  }
}

TEST_F(DetailsVmTest, SavingMarksTheSecretModifiedOnlyForARealChange) {
  struct Case {
    const char* what;
    std::string password, notes, file;
    bool modified;
  };
  // The first row sets every field to the value it already has: calling a setter is not a change,
  // only a different value is.
  const std::vector<Case> cases = {
      {"same values", "pw", "secret notes of Bank", "file of Bank", false},
      {"password", "new", "secret notes of Bank", "file of Bank", true},
      {"notes", "pw", "x", "file of Bank", true},
      {"file", "pw", "secret notes of Bank", "other bytes", true},
  };
  for (const auto& c : cases) {
    const auto item = StoredItem("Bank", "alice", true);
    details_.DataModelSet(item, EditMode::View);
    details_.Edit();
    // The secret must be open and in editing for its fields to be written back; the stored item is
    // created with it open.
    details_.SecretVm().Edit();
    details_.SecretVm().SetPassword(c.password);
    details_.SecretVm().SetSecretNotes(c.notes);
    details_.SecretVm().FileContentSet(c.file);
    details_.SaveIntoDataModel();
    // The values are checked in the unchanged row too, so a save that marks nothing must still
    // leave the secret intact.
    const auto& secret = *item->ResourceInfo()->Secret();
    EXPECT_EQ(item->ResourceInfo()->IsSecretModified(), c.modified) << c.what;
    EXPECT_EQ(secret.password(), c.password) << c.what;
    EXPECT_EQ(secret.secret_notes(), c.notes) << c.what;
    EXPECT_EQ(secret.file_content(), c.file) << c.what;
  }
}

TEST_F(DetailsVmTest, SavingWithTheSecretClosedWritesTheTextsAndFilePathOnly) {
  const auto item = StoredItem("Bank", "alice", false);
  details_.DataModelSet(item, EditMode::View);
  details_.Edit();
  details_.SecretVm().Edit();
  // With the secret closed there is no payload to receive this password, so the save must drop it
  // rather than create a secret.
  details_.SecretVm().SetPassword("never stored");
  details_.SecretVm().SetFilePath("/tmp/x");
  details_.SetNotes("n2");
  details_.SaveIntoDataModel();
  const auto& info = *item->ResourceInfo();
  EXPECT_FALSE(info.Secret().has_value());
  EXPECT_FALSE(info.IsSecretModified());
  // The file path is copied whether or not the secret is open.
  EXPECT_EQ(info.FilePath(), "/tmp/x");
  EXPECT_EQ(info.Notes(), "n2");
}

TEST_F(DetailsVmTest, SavingASecretThatNoComponentShowsIsRefused) {
  const auto item = StoredItem("Bank", "alice", true);
  details_.DataModelSet(item, EditMode::View);
  // A refresh skips a missing view, but a save does not: without the secret's view it throws.
  details_.SecretVm().SetView(nullptr);
  EXPECT_THROW(details_.SaveIntoDataModel(), Vorkel::Common::ApplicationError);
}

TEST_F(DetailsVmTest, ModeTextsAreDistinctPerMode) {
  details_.DataModelSet(StoredItem("Bank", "alice", false), EditMode::View);
  std::set<std::string> texts;
  // 0, 1 and 2 are New, View and Edit; 7 is no enumerator and must give the fallback text. The
  // cast is well defined because the enumeration has a fixed underlying type.
  for (int mode : {0, 1, 2, 7}) {
    details_.SetMode(static_cast<EditMode>(mode));
    texts.insert(details_.GetModeString());
  }
  // Viewing without an item has a text of its own, the fifth.
  details_.DataModelSet(nullptr, EditMode::View);
  texts.insert(details_.GetModeString());
  // The set drops duplicates, so four modes plus the empty view give 5 only if no two texts are
  // equal.
  EXPECT_EQ(texts.size(), 5u);
}

TEST_F(DetailsVmTest, TheCascadeRendersDetailsThenSecretAndSkipsMissingViews) {
  details_.StateChangedCascade();
  EXPECT_EQ(RendersOf("TestDetails"), 1);
  EXPECT_EQ(RendersOf("TestSecret"), 1);
  // Clears the counts so that the second cascade is measured alone.
  ForgetLog();
  details_.SecretVm().SetView(nullptr);
  details_.StateChangedCascade();
  EXPECT_EQ(RendersOf("TestDetails"), 1);
  EXPECT_EQ(RendersOf("TestSecret"), 0);
}

TEST_F(DetailsVmTest, AComponentThatGoesAwayIsNeverCalledAgain) {
  // Shared ownership lets the view model outlive the component created in the inner block.
  auto shared = std::make_shared<DetailsVm>();
  {
    DetailsTestView view;
    view.SetApp(&app_);
    view.SetViewModel(shared);
    // After this call the view model points at the component, as the next check confirms.
    view.OnParametersSet();
    EXPECT_EQ(shared->View(), &view);
  }
  // The component's end must clear the pointer; otherwise the call below would reach a destroyed
  // object.
  EXPECT_EQ(shared->View(), nullptr);
  shared->DataModelSet(StoredItem("a", "u", false), EditMode::View);
  EXPECT_EQ(RendersOf("TestDetails"), 0);
}

TEST(ApplicationVmTest, TheModeIsTheDetailsMode) {
  ApplicationVm vm;
  EXPECT_TRUE(vm.IsNew());
  vm.SetMode(EditMode::Edit);
  EXPECT_EQ(vm.MainScreenVm().DetailsVm().Mode(), EditMode::Edit);
  EXPECT_TRUE(vm.IsEdit());
  // Compares addresses: the list and the main screen must hold the same details object, not two
  // equal ones.
  EXPECT_EQ(&vm.MainScreenVm().ListVm().DetailsVm(), &vm.MainScreenVm().DetailsVm());
}

TEST(ListVmTest, AViewOfAnotherKindIsAProgrammingFault) {
  ListVm list;
  // No view at all is an ordinary state and gives null; only a view of the wrong kind throws.
  EXPECT_EQ(list.ListView(), nullptr);
  OtherTestView notAList;
  list.SetView(&notAList);
  EXPECT_THROW(list.ListView(), Vorkel::Common::InvalidCastError);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
