/*
 * Checks four small components by calling their handlers directly, with no renderer or page around
 * them. Each test builds fresh objects and then runs steps that depend on the state left by
 * earlier ones, so the order of calls within a test matters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/pages/DropdownButton1.h"
#include "app/pages/Index.h"
#include "app/pages/Sentbox.h"
#include "app/pages/Upload1.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

TEST(LeftoverPagesTest, CounterCountsAndSwitchesItsCaptionOnce) {
  Pages::Index index;
  Pages::Sentbox sentbox;
  EXPECT_EQ(index.Text, Pages::Index::InitialText);
  // Sentbox is checked against Index's constants and later against the live Index, so the two
  // counters have to keep the same texts.
  EXPECT_EQ(sentbox.ButtonText, Pages::Index::InitialButtonText);
  for (int click = 1; click <= 2; ++click) {
    index.ButtonOnClick();
    sentbox.ButtonOnClick();
    EXPECT_EQ(index.Text, std::string(Pages::Index::ClickedPrefix) + std::to_string(click));
    EXPECT_EQ(index.ButtonText, Pages::Index::ClickedButtonText);
    EXPECT_EQ(sentbox.Text, index.Text);
    EXPECT_EQ(sentbox.ButtonClicked, click);
  }
}

TEST(LeftoverPagesTest, DropdownTakesTheChosenEntrysText) {
  struct Case {
    int entry;
    std::string_view text;
  };
  Demo::DropdownButton1 button;
  EXPECT_EQ(button.ButtonText(), Demo::DropdownButton1::Entries[0]);
  // The order of the cases matters: 4 and -1 name no entry and must leave the text of entry 2
  // standing, which shows only because entry 2 was chosen just before. The last case proves that 0
  // is a valid choice and not a missing one.
  for (const Case& c : std::vector<Case>{{2, Demo::DropdownButton1::Entries[2]},
                                         {4, Demo::DropdownButton1::Entries[2]},
                                         {-1, Demo::DropdownButton1::Entries[2]},
                                         {3, Demo::DropdownButton1::Entries[3]},
                                         {0, Demo::DropdownButton1::Entries[0]}}) {
    button.SetButtonText(c.entry);
    EXPECT_EQ(button.ButtonText(), c.text) << c.entry;
  }
}

TEST(LeftoverPagesTest, UploadListsPickedNamesAndRefusesMoreThanTen) {
  Demo::Upload1 upload;
  upload.SetDragClass();
  EXPECT_NE(upload.DragClass(), Demo::Upload1::DefaultDragClass);
  upload.OnInputFileChanged({{{"name", "a.txt"}, {"size", 1}}, {{"name", "<b>b</b>"}, {"size", 2}}});
  // A single file may come as a bare object instead of an array. It is added to the earlier names,
  // and a repeated name is kept, which makes three.
  upload.OnInputFileChanged({{"name", "a.txt"}, {"size", 1}});
  EXPECT_EQ(upload.FileNames(), (std::vector<std::string>{"a.txt", "<b>b</b>", "a.txt"}));
  // Without content nothing was read.
  EXPECT_EQ(upload.FileDetails(), (std::vector<std::string>(3, "not readable")));
  EXPECT_EQ(upload.DragClass(), Demo::Upload1::DefaultDragClass);

  nlohmann::json eleven = nlohmann::json::array();
  // Eleven files are one over the limit, and the whole batch is refused: the list stays at three
  // names, yet the drag style is still reset.
  for (int i = 0; i < 11; ++i) eleven.push_back({{"name", "f" + std::to_string(i)}, {"size", 0}});
  upload.SetDragClass();
  upload.OnInputFileChanged(eleven);
  EXPECT_EQ(upload.FileNames().size(), 3u);
  EXPECT_EQ(upload.DragClass(), Demo::Upload1::DefaultDragClass);

  // Each listed file says how many of its bytes arrived, or why none did.
  upload.OnInputFileChanged({{{"name", "c.txt"}, {"size", 4}, {"content", "ZGVtbw=="}},
                             {{"name", "e"}, {"size", 0}, {"content", ""}},
                             {{"name", "big"}, {"size", Demo::Upload1::MaxFileBytes + 1}, {"tooLarge", true}},
                             {{"name", "bad"}, {"size", 3}, {"content", "YW*j"}}});
  EXPECT_EQ(upload.FileNames(),
            (std::vector<std::string>{"a.txt", "<b>b</b>", "a.txt", "c.txt", "e", "big", "bad"}));
  // Skips the three details from the earlier picks. Empty content counts as read and gives "0
  // bytes", unlike absent content; the asterisk in the last entry is outside the base64 alphabet,
  // so that file is not readable.
  EXPECT_EQ(std::vector<std::string>(upload.FileDetails().begin() + 3, upload.FileDetails().end()),
            (std::vector<std::string>{"4 bytes", "0 bytes", "too large", "not readable"}));

  upload.Upload();
  EXPECT_TRUE(upload.IsSnackbarShown());
  EXPECT_EQ(upload.SnackbarLocation(), Demo::Upload1::SnackbarPosition);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
