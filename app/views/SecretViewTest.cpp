/*
 * Calls the secret view's click handlers directly, with the view outside any page, and checks the
 * view model, the recorded message boxes, the files on disk and the rendered tree. The constructor
 * seeds two items and gives the view its app and the details' secret view model; a test that needs
 * an open secret then calls Show. The handlers are coroutines, so each call is waited for before
 * its effects are checked.
 */
#include "app/views/SecretView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/service/UiTestFixture.h"
#include "app/viewmodels/DetailsVm.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SecretViewTest : public Testing::UiTestFixture {
 protected:
  SecretViewTest() {
    SeedAndReload({"a", "b"});
    view_.SetApp(&app_);
    view_.SetViewModel(Details().SharedSecretVm());
    // The view is not mounted, so this step is called by hand, after the app and the view model
    // are in place.
    view_.OnParametersSet();
  }
  SecretVm& Vm() { return Details().SecretVm(); }
  void Show() {
    Wait(view_.ShowPasswordClick());
    ASSERT_TRUE(Vm().IsSecretOpen());
  }
  // Gives an empty text when no box was shown, so that a search in it fails as a normal check.
  std::string LastBox() const { return dialogs_.boxes.empty() ? "" : dialogs_.boxes.back().text; }

  SecretView view_;
};

TEST_F(SecretViewTest, ShowOpensTheSecretWithOneApprovalAndHideDropsIt) {
  ASSERT_EQ(ShownName(), "a");
  EXPECT_FALSE(Vm().IsSecretOpen());
  // Only the difference counts, whatever requests were made during the setup.
  const int before = phone_.RequestCount();
  Show();
  EXPECT_EQ(phone_.RequestCount() - before, 1);
  EXPECT_EQ(Vm().Password(), "password of a");
  Wait(view_.HidePasswordClick());
  EXPECT_FALSE(Vm().IsSecretOpen());
  EXPECT_EQ(Vm().Password(), "");
  // The item must lose its opened secret too, not only the view model.
  EXPECT_FALSE(Details().DataModel()->ResourceInfo()->Secret().has_value());
}

TEST_F(SecretViewTest, ARefusedShowSaysWhyAndStaysClosed) {
  phone_.failWith = "Refused on the phone.";
  Wait(view_.ShowPasswordClick());
  EXPECT_FALSE(Vm().IsSecretOpen());
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_NE(LastBox().find("Refused on the phone."), std::string::npos);
}

TEST_F(SecretViewTest, ShowWithNoItemDoesNothing) {
  // With no item the three handlers must stop before both the phone and the message boxes.
  Details().DataModelSet(nullptr, EditMode::View);
  const int before = phone_.RequestCount();
  Wait(view_.ShowPasswordClick());
  Wait(view_.ImportClick());
  Wait(view_.ExportClick());
  EXPECT_EQ(phone_.RequestCount(), before);
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(SecretViewTest, GenerateOnlyWhileEditing) {
  Show();
  Wait(view_.GeneratePasswordClick());
  EXPECT_EQ(Vm().Password(), "password of a");
  // The same click that changed nothing in view mode replaces the password from here on.
  Vm().Edit();
  Wait(view_.GeneratePasswordClick());
  EXPECT_EQ(Vm().Password().size(), 20u);
  EXPECT_NE(Vm().Password(), "password of a");
}

TEST_F(SecretViewTest, ImportAndExportNeedAnOpenSecretAndAPath) {
  Vm().SetFilePath("/tmp/x");
  Wait(view_.ImportClick());
  Wait(view_.ExportClick());
  ASSERT_EQ(dialogs_.boxes.size(), 2u);
  // The path is filled in but the secret is closed, so both handlers stop at the same check in
  // CheckedPath with the same text.
  EXPECT_EQ(dialogs_.boxes[0].text, dialogs_.boxes[1].text);
  Show();
  for (const std::string blank : {"", "   "}) {
    Vm().SetFilePath(blank);
    Wait(view_.ImportClick());
    // Box 0 holds the message about the closed secret; a different text shows that the path check
    // was reached.
    EXPECT_NE(LastBox(), dialogs_.boxes[0].text) << "'" << blank << "'";
    EXPECT_NE(LastBox().find("path"), std::string::npos);
  }
}

TEST_F(SecretViewTest, PathsLoseTheirQuoteMarksAtTheEndsOnly) {
  // A lone mark is the first and the last character at once, and must leave an empty path.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"/a/b\"", "/a/b"}, {"\"/a/b", "/a/b"}, {"/a/b\"", "/a/b"}, {"/a/\"b\"/c", "/a/\"b\"/c"},
      {"\"", ""},           {"\"\"", ""},       {"x", "x"}};
  for (const auto& [typed, used] : cases) EXPECT_EQ(SecretView::Unquote(typed), used) << typed;
}

TEST_F(SecretViewTest, ImportReadsTheFileAndExportNeverOverwrites) {
  const fs::path source = root_ / "in <&> file.bin";
  // The length is given because the text begins with a zero byte. Three control bytes, a space and
  // eight characters make 12, and the literal's own closing zero byte is the 13th.
  const std::string bytes("\0\1\2 <b>x</b>", 13);
  std::ofstream(source, std::ios::binary) << bytes;
  Show();
  Vm().Edit();

  Vm().SetFilePath((root_ / "missing.bin").string());
  Wait(view_.ImportClick());
  EXPECT_NE(LastBox().find("no file"), std::string::npos);
  Vm().SetFilePath(root_.string());
  Wait(view_.ImportClick());
  EXPECT_NE(LastBox().find("no file"), std::string::npos) << "a folder is no file";

  // The path is typed with quote marks, and the field must hold it without them afterwards.
  Vm().SetFilePath("\"" + source.string() + "\"");
  Wait(view_.ImportClick());
  EXPECT_EQ(Vm().FilePath(), source.string());
  ASSERT_TRUE(Vm().FileContent().has_value());
  EXPECT_EQ(*Vm().FileContent(), bytes);
  EXPECT_TRUE(Vm().IsFileContentModified());
  EXPECT_EQ(Vm().FileContentMessage(), "13 bytes");
  EXPECT_NE(LastBox().find(source.string()), std::string::npos) << "the path shows as typed: " << LastBox();

  const fs::path existing = root_ / "existing.bin";
  std::ofstream(existing) << "keep me";
  Vm().SetFilePath(existing.string());
  Wait(view_.ExportClick());
  EXPECT_NE(LastBox().find("exists"), std::string::npos);
  EXPECT_EQ(ReadFile(existing), "keep me");

  const fs::path target = root_ / "out.bin";
  Vm().SetFilePath(target.string());
  Wait(view_.ExportClick());
  EXPECT_EQ(ReadFile(target), bytes);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(LastBox().find(target.string()), std::string::npos);

  // A missing parent folder passes the existence check, so this failure comes from creating the
  // file, and it must end in exactly one error box.
  Vm().SetFilePath((root_ / "no-such-folder" / "out.bin").string());
  const size_t boxes = dialogs_.boxes.size();
  Wait(view_.ExportClick());
  ASSERT_EQ(dialogs_.boxes.size(), boxes + 1);
  EXPECT_EQ(dialogs_.boxes.back().title, ApplicationService::ErrorTitle);
}

TEST_F(SecretViewTest, TheRenderShowsTheOpenOrClosedStateAndNoSecretWhileClosed) {
  RenderContext context(renderer_, view_);
  auto closed = view_.Render(context);
  EXPECT_NE(closed.FindByTestId("secret-show"), nullptr);
  EXPECT_EQ(closed.FindByTestId("secret-password"), nullptr);
  Show();
  auto open = view_.Render(context);
  ASSERT_NE(open.FindByTestId("secret-password"), nullptr);
  EXPECT_EQ(open.FindByTestId("secret-password")->Props().at("modelValue"), "password of a");
  EXPECT_EQ(open.FindByTestId("secret-import")->Props().at("disabled"), true) << "viewing";
  Wait(view_.HidePasswordClick());
  auto hidden = view_.Render(context);
  EXPECT_EQ(hidden.AllText().find("password of a"), std::string::npos);
  // The closed field's props are searched as well as the texts, since a value could remain in
  // either.
  EXPECT_EQ(
      nlohmann::json(hidden.FindByTestId("secret-password-closed")->Props()).dump().find("password of a"),
      std::string::npos);
}

// A secret is neither handed to the engine's spell checker nor remembered for suggestions, in either mode.
TEST_F(SecretViewTest, SecretFieldsAreKeptFromSpellCheckAndSuggestions) {
  Show();
  for (const bool editing : {false, true}) {
    if (editing) Vm().Edit();
    RenderContext context(renderer_, view_);
    const ViewNode tree = view_.Render(context);
    for (const char* testId : {"secret-password", "secret-notes"}) {
      const ViewNode* field = tree.FindByTestId(testId);
      ASSERT_NE(field, nullptr) << testId;
      // The fallback is the opposite of the wanted value, so a missing prop fails the check.
      EXPECT_EQ(field->Props().value("spellcheck", true), false) << testId << (editing ? " editing" : "");
      EXPECT_EQ(field->Props().value("autocomplete", ""), "off") << testId << (editing ? " editing" : "");
    }
  }
}

// A control that would do nothing in the state drawn looks it; one that acts looks live.
TEST_F(SecretViewTest, ControlsThatCanDoNothingAreDrawnDisabled) {
  // The reach function leads from the common start, item a with its secret closed, to the state
  // under test.
  struct Case {
    std::string state;
    std::function<void()> reach;
    std::string testId;
    bool disabled;
  };
  const std::vector<Case> cases = {
      {"no item", [this] { Details().DataModelSet(nullptr, EditMode::View); }, "secret-show", true},
      {"an item, closed", [] {}, "secret-show", false},
      {"open, viewing", [this] { Show(); }, "secret-generate", true},
      {"open, editing",
       [this] {
         Show();
         Vm().Edit();
       },
       "secret-generate", false},
  };
  for (const Case& c : cases) {
    // The case before may have removed the item or left its secret open for editing, so each case
    // starts by undoing that.
    Details().DataModelSet(Entry("a")->ResourceItem(), EditMode::View);
    Wait(view_.HidePasswordClick());
    c.reach();
    RenderContext context(renderer_, view_);
    const ViewNode tree = view_.Render(context);
    const ViewNode* control = tree.FindByTestId(c.testId);
    ASSERT_NE(control, nullptr) << c.state;
    // A control without the prop counts as live.
    EXPECT_EQ(control->Props().value("disabled", false), c.disabled) << c.state;
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
