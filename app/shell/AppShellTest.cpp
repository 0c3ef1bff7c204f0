/*
 * Mounts the root component on a test renderer and checks what reaches the page as JSON: titles,
 * focus requests, followed and refused addresses, the drawer and the layouts. A test calls Start,
 * then navigates through app_ or fires a handler found in the resolved tree, and reads nodes back
 * with All, One or Shows. These helpers let events and renders settle first, so an assertion sees
 * the result of the last action. Other tests work on the view models or on a page object directly,
 * without mounting anything.
 */
#include "app/shell/App.h"

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/runtime/RouteTable.h"
#include "app/service/UiAdapter.h"
#include "app/service/UiTestFixture.h"
#include "app/service/ViewModelTestSupport.h"
#include "app/shell/LayoutFrame.h"
#include "app/shell/MainLayout.h"
#include "app/shell/NavMenu.h"
#include "app/shell/SettingsPage.h"
#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

// The test id is a template argument so that each stub is a type of its own, as the route table
// takes pages by type.
template <const char* TestId>
class StubPage : public VorkelComponentBase {
 public:
  ViewNode Render(RenderContext&) override { return ViewNode("div").TestId(TestId); }
};

// Named arrays, because a string literal cannot be a template argument for a pointer.
constexpr char kStartPage[] = "start-page";
constexpr char kInboxPage[] = "inbox-page";
constexpr char kAboutPage[] = "about-page";
constexpr char kSamplePage[] = "sample-page";

// The root component with its layouts over stub pages, on an application service with a vault.
class AppShellTest : public Testing::UiTestFixture {
 protected:
  AppShellTest() {
    // The empty path with the Init layout is what makes the first route a start-up page. The last
    // route has no title on purpose: it covers the window title that consists of the application's
    // title alone.
    routes_.Add<StubPage<kStartPage>>("", PageLayout::Init, "Starting")
        .Add<StubPage<kInboxPage>>(std::string(ApplicationService::InboxRoute), PageLayout::Main, "Items")
        .Add<StubPage<kAboutPage>>(std::string(ApplicationService::AboutRoute), PageLayout::Main, "About")
        .Add<StubPage<kSamplePage>>("demo", PageLayout::Main);
  }
  // The mounted root refers to routes_, which is destroyed before the renderer in the base class;
  // the components therefore have to go first.
  ~AppShellTest() override { renderer_.Clear(); }

  void Start() {
    renderer_.MountRoot(std::make_unique<App>(routes_));
    Settle();
  }
  void Settle() {
    // An event can cause a render and a render can post further events, hence several rounds.
    // Their number is fixed and each handles events for about 5 ms at most, so a steady stream of
    // events cannot hang a test.
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      renderer_.Flush();
    }
  }
  // Gives false both when no such handler is in the page and when the renderer refuses the call.
  // Settling first makes the lookup see the latest render; settling afterwards lets the caller
  // check the outcome at once.
  bool Fire(const std::string& testId, const nlohmann::json& value = nullptr,
            const std::string& event = "click") {
    Settle();
    const std::optional<int> id = renderer_.FindHandler(testId, event);
    if (!id) return false;
    const bool accepted = renderer_.Dispatch(*id, value);
    Settle();
    return accepted;
  }
  // Every node of that element (or with that test id) in the page, in document order.
  std::vector<nlohmann::json> All(const std::string& element, const std::string& testIdPrefix = {}) {
    Settle();
    std::vector<nlohmann::json> found;
    Collect(renderer_.ResolvedTree(), element, testIdPrefix, found);
    return found;
  }
  // Walks the tree depth first: a node is taken before its children "ch", and these before the
  // content of its named slots "s". An empty element name or prefix matches everything. Children
  // that are not objects, such as plain texts, end the walk at once.
  static void Collect(const nlohmann::json& node, const std::string& element, const std::string& testIdPrefix,
                      std::vector<nlohmann::json>& found) {
    if (!node.is_object()) return;
    // Reading a missing key of a constant JSON object is undefined, so "p" is looked for before it
    // is read.
    const std::string testId = node.contains("p") ? node["p"].value("data-testid", std::string()) : "";
    if ((element.empty() || node.value("c", std::string()) == element) &&
        (testIdPrefix.empty() || testId.starts_with(testIdPrefix))) {
      found.push_back(node);
    }
    if (node.contains("ch")) {
      for (const auto& child : node["ch"]) Collect(child, element, testIdPrefix, found);
    }
    if (node.contains("s")) {
      for (const auto& [name, content] : node["s"].items()) {
        for (const auto& child : content) Collect(child, element, testIdPrefix, found);
      }
    }
  }
  // A wrong count is recorded as a failure but does not end the test; with no node at all the
  // caller gets an empty object instead of an access past the end.
  nlohmann::json One(const std::string& element) {
    const auto found = All(element);
    EXPECT_EQ(found.size(), 1U) << element;
    return found.empty() ? nlohmann::json::object() : found[0];
  }
  // The id is compared as a prefix, so an element whose test id merely begins with it counts as
  // shown too.
  bool Shows(const std::string& testId) { return !All("", testId).empty(); }
  // The event of the element without a test id, as the page sends it.
  bool FireOn(const std::string& element, const std::string& event, const nlohmann::json& value) {
    // For nodes such as PageAddress, which carry no test id; the element has to occur exactly once
    // in the page.
    const nlohmann::json node = One(element);
    if (!node.contains("on") || !node["on"].contains(event)) return false;
    const bool accepted = renderer_.Dispatch(node["on"][event].get<int>(), value);
    Settle();
    return accepted;
  }

  RouteTable routes_;
};

// The rows cover a titled page, one without a title, an unknown address and the start page. The
// last is reachable here because app_.Navigate does not go through the checks on addresses sent by
// the page.
TEST_F(AppShellTest, EachNavigationNamesThePageInTheTitleAndAsksForTheFocusAgain) {
  Start();
  const std::string app = LayoutFrame::Title();
  struct Case {
    std::string route;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"inbox", "Items - " + app},
      {"about", "About - " + app},
      {"demo", app},
      {"no-such-page", std::string(App::NotFoundTitle) + " - " + app},
      {"", "Starting - " + app},
  };
  EXPECT_EQ(One("PageTitle")["p"]["title"], "Starting - " + app);
  int lastNavigation = One("FocusOnNavigate")["p"]["navigation"].get<int>();
  for (const Case& c : cases) {
    app_.Navigate(c.route);
    EXPECT_EQ(One("PageTitle")["p"]["title"], c.title) << c.route;
    const nlohmann::json focus = One("FocusOnNavigate");
    EXPECT_EQ(focus["p"]["selector"], App::FocusSelector) << c.route;
    // Only growth is required, not a step of one, so the test does not depend on how many
    // navigations the start itself makes.
    EXPECT_GT(focus["p"]["navigation"].get<int>(), lastNavigation) << c.route;
    lastNavigation = focus["p"]["navigation"].get<int>();
    EXPECT_EQ(One("PageAddress")["p"]["address"], c.route) << c.route;
  }
}

// The start page is a stub that never finishes the start-up, so the session stays on the empty
// path and the first start-up check turns each address away. Dispatch still reports success: the
// handler runs and returns without navigating.
TEST_F(AppShellTest, AnAddressSetInTheLocationDuringTheStartUpIsNotFollowed) {
  Start();
  ASSERT_TRUE(Shows(kStartPage));
  for (const char* address : {"demo", "inbox", "about", "no-such-page", "app://tavri/inbox"}) {
    ASSERT_TRUE(FireOn("PageAddress", "navigate", address)) << address;
    EXPECT_EQ(app_.CurrentUrl(), "") << address;
    EXPECT_TRUE(Shows(kStartPage)) << address;
    EXPECT_FALSE(Shows(kInboxPage)) << address;
  }
}

TEST_F(AppShellTest, AnAddressSetInTheLocationOpensItsPage) {
  Start();
  // The start-up has finished once it has opened the main page.
  app_.NavigateToInbox();
  ASSERT_TRUE(FireOn("PageAddress", "navigate", "demo"));
  EXPECT_EQ(app_.CurrentUrl(), "demo");
  EXPECT_TRUE(Shows(kSamplePage));
  // The count is compared as well as the page shown, since following "demo" from "demo" would
  // leave the address unchanged and yet replace the page.
  const int navigations = navigation_.NavigationCount();
  // The page's own address coming back, or anything that is not a text, changes nothing.
  ASSERT_TRUE(FireOn("PageAddress", "navigate", "demo"));
  ASSERT_TRUE(FireOn("PageAddress", "navigate", nlohmann::json::object()));
  // One character over the limit, the shortest address refused for its length.
  ASSERT_TRUE(FireOn("PageAddress", "navigate", std::string(App::MaxAddressLength + 1, 'a')));
  // Nor does the address of a start-up page, however it is written.
  for (const char* startUp : {"", "/", "?again", "app://tavri/"}) {
    ASSERT_TRUE(FireOn("PageAddress", "navigate", startUp));
  }
  EXPECT_EQ(navigation_.NavigationCount(), navigations);
  EXPECT_TRUE(Shows(kSamplePage));
  // An unknown address is followed, unlike those above: it has no route, so it does not count as a
  // start-up page.
  ASSERT_TRUE(FireOn("PageAddress", "navigate", "<b>nowhere</b>"));
  EXPECT_EQ(One("PageTitle")["p"]["title"], std::string(App::NotFoundTitle) + " - " + LayoutFrame::Title());
}

TEST_F(AppShellTest, TheDrawerHoldsTheFiveLinksAndNoSamples) {
  Start();
  app_.NavigateToInbox();
  std::vector<std::string> links;
  for (const auto& link : All("VListItem", "nav-")) links.push_back(link["p"]["title"]);
  EXPECT_EQ(links, (std::vector<std::string>{
                       std::string(NavMenu::InboxCaption), std::string(NavMenu::BackupCaption),
                       std::string(NavMenu::RestoreCaption), std::string(NavMenu::SettingsCaption),
                       std::string(NavMenu::AboutCaption)}));
  EXPECT_TRUE(All("VListGroup").empty());
  // A block between every two neighbouring links; the one before the last link differs from the others.
  const nlohmann::json menu = All("VList", "nav-menu").at(0);
  std::vector<nlohmann::json> blocks;
  // Five links and four blocks alternate: links at the even indexes 0 to 8, blocks at 1, 3, 5 and
  // 7. The blocks are compared as whole nodes, so the first three must agree in every property and
  // child.
  for (std::size_t i = 0; i < menu["ch"].size(); ++i) {
    const nlohmann::json& child = menu["ch"][i];
    EXPECT_EQ(child["c"] == "VListItem", i % 2 == 0) << "child " << i << ": " << child.dump();
    if (i % 2 == 1) blocks.push_back(child);
  }
  ASSERT_EQ(blocks.size(), 4U);
  EXPECT_EQ(blocks[0], blocks[1]);
  EXPECT_EQ(blocks[1], blocks[2]);
  EXPECT_NE(blocks[2], blocks[3]);
  ASSERT_TRUE(Fire("nav-about"));
  EXPECT_TRUE(Shows(kAboutPage));
}

TEST_F(AppShellTest, TheDrawersFirstButtonStartsANewItemOnTheMainPage) {
  SeedAndReload({"a"});
  Start();
  // Starting away from the main page shows that the button itself leads there.
  app_.Navigate("about");
  ASSERT_TRUE(Fire("drawer-toggle"));
  const auto buttons = All("VListItem", "drawer-");
  ASSERT_FALSE(buttons.empty());
  EXPECT_EQ(buttons.front()["p"]["data-testid"], "drawer-new-item");
  EXPECT_EQ(buttons.front()["p"]["disabled"], false);
  ASSERT_TRUE(Fire("drawer-new-item"));
  EXPECT_TRUE(Shows(kInboxPage));
  EXPECT_EQ(Details().Mode(), EditMode::New);
  EXPECT_TRUE(app_.IsEditingNewMessage());
  // While an item is edited the button would drop the edits: it is offered dimmed.
  ASSERT_TRUE(Fire("drawer-toggle"));
  // If the button were missing, at(0) would throw and fail the test rather than let it pass.
  EXPECT_EQ(All("VListItem", "drawer-new-item").at(0)["p"]["disabled"], true);
  Wait(app_.PerformItemCancelClick());
  EXPECT_FALSE(app_.IsEditingNewMessage());
}

TEST_F(AppShellTest, TheStartLayoutHasItsSecondIconButtonWithoutAction) {
  Start();
  const auto menu = All("VBtn", "init-menu");
  ASSERT_EQ(menu.size(), 1U);
  EXPECT_EQ(menu[0]["p"]["disabled"], true);
  // Being disabled only concerns the drawing; without an "on" entry there is no event that could
  // be sent for it either.
  EXPECT_FALSE(menu[0].contains("on"));
}

TEST_F(AppShellTest, DataMigrationPointsAtTheDataFolderAndShowsTheMainPage) {
  Start();
  // The stub start page loads no settings, so the test supplies the defaults before it sets the
  // data path on them.
  app_.LoadDefaultSettings();
  app_.Settings()->SetDataPath(DataPath());
  Pages::Settings page;
  // This page is created by hand and never mounted, so it is given the application service here
  // before its handler runs.
  page.SetApp(&app_);
  Wait(page.DataMigrationClick());
  EXPECT_EQ(app_.CurrentUrl(), ApplicationService::InboxRoute);
  ASSERT_EQ(dialogs_.boxes.size(), 1U);
}

TEST(SettingsPageTest, EachHandlerHasACaptionOfItsOwn) {
  const std::vector<std::string_view> captions = {Pages::Settings::CancelText,
                                                  Pages::Settings::DataMigrationText,
                                                  Pages::Settings::ExportText, Pages::Settings::ImportText};
  for (std::size_t i = 0; i < captions.size(); ++i) {
    EXPECT_FALSE(captions[i].empty()) << i;
    // Starting at i + 1 compares each pair once and no caption with itself: six pairs for four
    // captions.
    for (std::size_t j = i + 1; j < captions.size(); ++j)
      EXPECT_NE(captions[i], captions[j]) << i << " " << j;
  }
}

// A saved item shows as stored, secret included: nothing on screen stays editable after Save.
TEST_F(AppShellTest, ASavedItemIsShownAsStored) {
  SeedAndReload({"a"});
  Testing::DetailsTestView detailsView;
  Testing::SecretTestView secretView;
  detailsView.SetApp(&app_);
  secretView.SetApp(&app_);
  Details().SetView(&detailsView);
  Details().SecretVm().SetView(&secretView);
  struct Case {
    std::string what;
    std::function<QCoro::Task<>()> start;
  };
  const std::vector<Case> cases = {
      {"new item", [this] { return app_.PerformNewItemShowClick(); }},
      {"edited item", [this] { return app_.PerformItemEditClick(); }},
  };
  for (const Case& c : cases) {
    Wait(c.start());
    // Makes sure that editing really began; otherwise the checks for View mode after the save
    // would hold even if saving changed nothing.
    ASSERT_NE(Details().Mode(), EditMode::View) << c.what;
    Details().SetResourceName("saved " + c.what);
    Details().SecretVm().SetPassword("typed for " + c.what);
    Wait(app_.PerformItemSaveClick());
    EXPECT_EQ(ShownName(), "saved " + c.what) << c.what;
    EXPECT_EQ(Details().Mode(), EditMode::View) << c.what;
    EXPECT_EQ(Details().SecretVm().Mode(), EditMode::View) << c.what;
    EXPECT_FALSE(Details().SecretVm().IsSecretOpen()) << c.what;
    // The password typed above must be gone from the view model after the save, not merely hidden
    // behind a closed secret.
    EXPECT_EQ(Details().SecretVm().Password(), "") << c.what;
  }
  // The views are locals while the view models live on in the fixture, so the pointers are taken
  // back before the views are destroyed.
  Details().SetView(nullptr);
  Details().SecretVm().SetView(nullptr);
}

// An exception, unlike a silent return, keeps a caller from taking the text for shown.
TEST(UiAdapterTest, EveryOperationIsRefusedAsNotImplemented) {
  UiAdapter adapter;
  EXPECT_THROW(adapter.ShowQrCodeWindow("title", "text"), Vorkel::Common::NotImplementedError);
  EXPECT_THROW(adapter.HideQrCodeWindow("text"), Vorkel::Common::NotImplementedError);
  EXPECT_THROW(adapter.ShowError("text"), Vorkel::Common::NotImplementedError);
  EXPECT_THROW(adapter.ShowMessage("text"), Vorkel::Common::NotImplementedError);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
