/*
 * Tests the details pane from three sides: the offer computed from a bare view model, the two
 * clicks on the item's file path, and a render without a view model. The offer needs no
 * application, so its cases run as a plain table. The click tests use a view wired to the
 * fixture's application and read the recorded script calls and message boxes.
 */
#include "app/views/DetailsView.h"

#include <gtest/gtest.h>

#include "app/service/UiTestFixture.h"
#include "app/service/ViewModelTestSupport.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using Button = DetailsView::Button;

TEST(DetailsViewOfferTest, WhatThePaneOffersPerState) {
  struct Case {
    const char* what;
    EditMode mode;
    bool item;
    std::vector<Button> buttons;
    bool disabled, readOnly, fileMenu;
  };
  const std::vector<Case> cases = {
      {"viewing no item", EditMode::View, false, {Button::New}, true, true, false},
      {"viewing an item",
       EditMode::View,
       true,
       {Button::New, Button::Edit, Button::Delete},
       false,
       true,
       true},
      {"editing", EditMode::Edit, true, {Button::Save, Button::Cancel}, false, false, true},
      {"new", EditMode::New, false, {Button::Save, Button::Cancel}, false, false, false},
  };
  for (const auto& c : cases) {
    DetailsVm vm;
    vm.SetMode(c.mode);
    // A new item has a prepared but unstored data model, so this branch ignores the case's item
    // flag.
    if (c.mode == EditMode::New) {
      auto fresh = std::make_shared<Client::ResourceItem>();
      fresh->PrepareObjects();
      vm.SetDataModel(fresh);
    } else {
      vm.SetDataModel(c.item ? Testing::StoredItem("x", "u", false) : nullptr);
    }
    const auto offer = DetailsView::OfferFor(vm);
    EXPECT_EQ(offer.Buttons, c.buttons) << c.what;
    EXPECT_EQ(offer.FieldsDisabled, c.disabled) << c.what;
    EXPECT_EQ(offer.FieldsReadOnly, c.readOnly) << c.what;
    EXPECT_EQ(offer.FileMenu, c.fileMenu) << c.what;
  }
}

class DetailsViewTest : public Testing::UiTestFixture {
 protected:
  DetailsViewTest() {
    view_.SetApp(&app_);
    view_.SetViewModel(app_.Vm().MainScreenVm().SharedDetailsVm());
    view_.OnParametersSet();
  }
  DetailsView view_;
};

TEST_F(DetailsViewTest, CopyAndShowTheFilePath) {
  // Without an item there is no path, so neither click may reach the page or open a box.
  Details().DataModelSet(nullptr, EditMode::View);
  Wait(view_.CopyFilePathClick());
  Wait(view_.ShowFileDetailsClick());
  EXPECT_TRUE(script_.calls.empty());
  EXPECT_TRUE(dialogs_.boxes.empty());

  auto item = Testing::StoredItem("x", "u", false);
  // The path holds tags and an entity, so escaping or unescaping it anywhere on the way would
  // change the compared text.
  item->ResourceInfo()->SetTavriFile("/data/<b>&amp;</b>.tavr");
  Details().DataModelSet(item, EditMode::View);
  Wait(view_.CopyFilePathClick());
  ASSERT_EQ(script_.calls.size(), 1u);
  EXPECT_EQ(script_.calls[0].second, nlohmann::json::array({"/data/<b>&amp;</b>.tavr"}));
  EXPECT_TRUE(dialogs_.boxes.empty());

  Wait(view_.ShowFileDetailsClick());
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].text, "/data/<b>&amp;</b>.tavr");

  // With script calls failing, the copy must report an error box, the second one after the path
  // box.
  script_.failAll = true;
  Wait(view_.CopyFilePathClick());
  ASSERT_EQ(dialogs_.boxes.size(), 2u);
  EXPECT_EQ(dialogs_.boxes[1].title, ApplicationService::ErrorTitle);

  // Script calls still fail here, so an unchanged box count shows that a blank path ends the click
  // before any copy is tried.
  item->ResourceInfo()->SetTavriFile("   ");
  Wait(view_.CopyFilePathClick());
  EXPECT_EQ(dialogs_.boxes.size(), 2u);
}

TEST_F(DetailsViewTest, NoViewModelDrawsOnlyAPlaceholder) {
  DetailsView bare;
  bare.SetApp(&app_);
  RenderContext context(renderer_, bare);
  const auto tree = bare.Render(context);
  EXPECT_EQ(tree.FindByTestId("item-new"), nullptr);
  EXPECT_EQ(tree.FindByTestId("item-name"), nullptr);
  EXPECT_NE(tree.AllText().find("No details"), std::string::npos);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
