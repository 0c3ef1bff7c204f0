/*
 * Drives the secret's view model through the details view model that hands it out, with no
 * rendering involved. DataModelSet on the details also fills the secret, and SaveIntoDataModel on
 * the details also writes the secret's typed values into the item, so most steps go through
 * details_ and the results are read through Secret(). Closing a secret takes one of two paths: a
 * stored one is dropped, an unsaved new one is kept out of sight.
 */
#include "app/viewmodels/SecretVm.h"

#include <gtest/gtest.h>

#include "app/service/ViewModelTestSupport.h"
#include "app/viewmodels/DetailsVm.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using Testing::DetailsTestView;
using Testing::OtherTestView;
using Testing::SecretTestView;
using Testing::StoredItem;

class SecretVmTest : public Testing::UiTestFixture {
 protected:
  // A view model without a view throws as soon as it logs, so both get one before a test uses
  // them.
  SecretVmTest() {
    view_.SetApp(&app_);
    details_.SetView(&view_);
    details_.SecretVm().SetView(&view_);
  }
  SecretVm& Secret() { return details_.SecretVm(); }

  // Declared before details_, which is given its address, so that it is destroyed after it.
  SecretTestView view_;
  DetailsVm details_;
};

TEST_F(SecretVmTest, FileContentSizeNote) {
  struct Case {
    std::optional<std::string> bytes;
    bool available;
    std::string note;
  };
  // An empty string counts as no content, just like nullopt. One byte takes the singular, and
  // digits are grouped from the thousands on.
  const std::vector<Case> cases = {
      {std::nullopt, false, ""},
      {std::string(), false, ""},
      {std::string(1, 'x'), true, "1 byte"},
      {std::string(999, 'x'), true, "999 bytes"},
      {std::string(1234567, 'x'), true, "1,234,567 bytes"},
  };
  for (const auto& c : cases) {
    Secret().FileContentSet(c.bytes);
    EXPECT_EQ(Secret().IsFileContentAvailable(), c.available);
    EXPECT_EQ(Secret().FileContentMessage(), c.note);
  }
}

TEST_F(SecretVmTest, ReadOnlyOnlyInViewMode) {
  for (auto [mode, readOnly] :
       {std::pair{EditMode::New, false}, std::pair{EditMode::View, true}, std::pair{EditMode::Edit, false}}) {
    Secret().SetMode(mode);
    EXPECT_EQ(Secret().IsReadOnly(), readOnly);
  }
}

TEST_F(SecretVmTest, CloseSecretDropsTheDecryptedSecretAndKeepsTheFilePath) {
  const auto item = StoredItem("Bank", "alice", true);
  details_.DataModelSet(item, EditMode::View);
  ASSERT_TRUE(Secret().IsSecretOpen());
  EXPECT_EQ(Secret().Password(), "pw");
  EXPECT_EQ(Secret().FileContentMessage(), "12 bytes");
  Secret().CloseSecret();
  EXPECT_FALSE(Secret().IsSecretOpen());
  EXPECT_EQ(Secret().Password(), "");
  EXPECT_EQ(Secret().SecretNotes(), "");
  EXPECT_FALSE(Secret().FileContent().has_value());
  EXPECT_EQ(Secret().FilePath(), "/home/u/Bank.txt");
  // The secret must leave the item as well as the view model; an item that still holds one is
  // shown with it open, as the next test relies on.
  EXPECT_FALSE(item->ResourceInfo()->Secret().has_value());
}

TEST_F(SecretVmTest, AnItemShownAgainWithoutHidingShowsItsSecretOpen) {
  const auto first = StoredItem("A", "u", true);
  details_.DataModelSet(first, EditMode::View);
  details_.DataModelSet(StoredItem("B", "u", false), EditMode::View);
  EXPECT_FALSE(Secret().IsSecretOpen());
  details_.DataModelSet(first, EditMode::View);
  EXPECT_TRUE(Secret().IsSecretOpen());
  EXPECT_EQ(Secret().Password(), "pw");
}

TEST_F(SecretVmTest, HidingAnUnsavedNewSecretKeepsWhatWasTypedForTheSave) {
  auto fresh = std::make_shared<Client::ResourceItem>();
  fresh->PrepareObjects()->SetIsNew(true);
  details_.DataModelSet(fresh, EditMode::New);
  ASSERT_TRUE(Secret().IsSecretOpen());
  Secret().SetPassword("typed password");
  Secret().SetSecretNotes("typed notes");
  // Nothing is stored yet that the typed values could be read back from, so closing only conceals
  // them: the getters answer empty while the values wait for the save.
  Secret().CloseSecret();
  EXPECT_FALSE(Secret().IsSecretOpen());
  EXPECT_EQ(Secret().Password(), "");
  EXPECT_TRUE(Secret().IsConcealedNewSecret());

  details_.SetResourceName("New one");
  details_.SaveIntoDataModel();
  const auto& secret = fresh->ResourceInfo()->Secret();
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(secret->password(), "typed password");
  EXPECT_EQ(secret->secret_notes(), "typed notes");

  Secret().RevealNewSecret();
  EXPECT_TRUE(Secret().IsSecretOpen());
  EXPECT_EQ(Secret().Password(), "typed password");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
