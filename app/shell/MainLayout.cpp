/*
 * Draws the frame around an open vault and turns its clicks into calls on the application service.
 * Whether the drawer is open is the layout's own state: the app bar's button, the drawer itself,
 * its entries and a location listener all change it. Render builds the frame anew from that state,
 * the open folder and the sign-in state. The listener is added in OnInitialized and must be
 * removed before the layout is gone.
 */
#include "app/shell/MainLayout.h"

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/shell/App.h"
#include "app/shell/LayoutFrame.h"
#include "app/shell/NavMenu.h"
#include "app/shell/SettingsPage.h"

namespace Tavri::App::PasswordManager::Components {

// Does nothing while there are no settings or they name no data folder, since there is then no
// path to reload from.
QCoro::Task<> MainLayout::CheckMailClick() {
  if (App().Settings() && App().Settings()->DataPath()) {
    co_await App().PerformReloadAsync(*App().Settings()->DataPath());
  }
}

QCoro::Task<> MainLayout::NewMessageClick() { co_await App().PerformNewItemShowClick(); }

void MainLayout::TestClick() { App().PerformTest(); }

ViewNode MainLayout::RenderAppBar() {
  ViewNode bar("VAppBar");
  bar.Prop("color", "primary").Prop("flat", true).Prop("density", "comfortable");
  bar.Child(ViewNode("VAppBarNavIcon").TestId("drawer-toggle").On("click", [this] { DrawerToggle(); }));
  bar.Child(ViewNode("VAppBarTitle").TestId("app-title").Child(LayoutFrame::Title()));
  bar.Child(ViewNode("VSpacer"));
  // A long path is cut short in a narrow window; the whole of it shows under the pointer.
  const std::string folder = LayoutFrame::FolderText(App());
  bar.Child(ViewNode("div")
                .Class("text-body-2 mr-2 tavri-folder")
                .TestId("folder-path")
                .Prop("title", folder)
                .Child(folder));
  ViewNode menu("VMenu");
  // The activator slot holds the button that opens the menu; the menu's own children are what it
  // shows once open.
  menu.Slot("activator", {ViewNode("VBtn").Prop("icon", "mdi-dots-vertical").TestId("app-menu")});
  ViewNode list("VList");
  list.Prop("density", "compact");
  list.Child(ViewNode("VListItem")
                 .Prop("title", std::string(Pages::Settings::ExportText))
                 .Prop("prependIcon", "mdi-export")
                 .TestId("menu-export")
                 .On("click", [this] { App().Navigate(std::string(ApplicationService::ExportRoute)); }));
  list.Child(ViewNode("VListItem")
                 .Prop("title", std::string(Pages::Settings::ImportText))
                 .Prop("prependIcon", "mdi-import")
                 .TestId("menu-import")
                 .On("click", [this] { App().Navigate(std::string(ApplicationService::ImportRoute)); }));
  list.Child(ViewNode("VDivider"));
  // Returns the task, unlike the two entries above, because opening the secrets is awaited.
  list.Child(ViewNode("VListItem")
                 .Prop("title", "Open all secrets")
                 .Prop("prependIcon", "mdi-lock-open-variant-outline")
                 .TestId("menu-open-all")
                 .On("click", [this]() -> QCoro::Task<> { co_await App().DoOpenAllSecrets(); }));
  menu.Child(std::move(list));
  bar.Child(std::move(menu));
  return bar;
}

ViewNode MainLayout::RenderDrawer(RenderContext& context) {
  ViewNode drawer("VNavigationDrawer");
  // The binding works both ways. A temporary drawer closes itself when the user clicks beside it,
  // and the callback stores that in DrawerOpen; otherwise the next render would open it again. A
  // value other than true counts as closed.
  drawer.Prop("temporary", true)
      .Prop("width", Components::App::DrawerWidth)
      .TestId("drawer")
      .Bind("modelValue", DrawerOpen, [this](const ViewNode::Value& open) { DrawerOpen = open == true; });
  // Like the details' own New button, offered only while no item is being edited, whose edits it would drop.
  const bool editing = App().Vm().IsNew() || App().Vm().IsEdit();
  // Stands apart from the links below because it starts an action and is disabled during an edit,
  // while they only change the page.
  drawer.Child(ViewNode("VList")
                   .Prop("nav", true)
                   .Child(ViewNode("VListItem")
                              .Prop("title", std::string(NewItemText))
                              .Prop("prependIcon", "mdi-plus")
                              .Prop("disabled", editing)
                              .TestId("drawer-new-item")
                              .On("click", [this]() -> QCoro::Task<> {
                                // Closed before the first wait, so the drawer does not stay over
                                // the page while the work runs.
                                DrawerOpen = false;
                                // The new item is started on the inbox page, so the window goes
                                // there first. When it is already there, no navigation takes
                                // place.
                                if (!App().IsInboxPage()) App().NavigateToInbox();
                                co_await NewMessageClick();
                              })));
  drawer.Child(context.Child<NavMenu>("nav-menu"));
  drawer.Child(ViewNode("VList")
                   .Prop("nav", true)
                   .Child(ViewNode("VListItem")
                              .Prop("title", "Reload the vault")
                              .Prop("prependIcon", "mdi-folder-refresh-outline")
                              .TestId("drawer-reload")
                              .On("click", [this]() -> QCoro::Task<> {
                                // Closed here by hand: a reload need not change the location, so
                                // the listener may not do it.
                                DrawerOpen = false;
                                co_await CheckMailClick();
                              })));
  return drawer;
}

// The listener holds a pointer to this layout and would use it after its end if it stayed
// registered. A layout that was never given its application has nothing to remove, and App() must
// not be used then.
MainLayout::~MainLayout() {
  if (HasApp()) {
    App().Navigation().RemoveLocationChanged(navigationListener_);
  }
}

void MainLayout::OnInitialized() {
  // A page chosen in the drawer replaces the drawer.
  navigationListener_ = App().Navigation().AddLocationChanged([this] { DrawerOpen = false; });
}

ViewNode MainLayout::Render(RenderContext& context) {
  ViewNode frame("div");
  frame.Class("tavri-layout").TestId("main-layout");
  // Placed outside the sign-in check, so dialogs can be shown even when the bar and drawer are
  // not.
  frame.Child(LayoutFrame::DialogHost(context, App()));
  ViewNode layout("VLayout");
  // Only the root component registers as the root.
  const auto* root = static_cast<const Components::App*>(App().AppRoot());
  // Only a sign-in state that exists and says no hides the controls. Without a root component, or
  // with a root that has no such state, the user counts as authorised.
  const bool authorised = root == nullptr || !root->AuthenticationStateReference() ||
                          root->AuthenticationStateReference()->IsAuthenticated();
  if (authorised) {
    // The order matters: Vuetify gives space to layout parts in the order they come, so the bar
    // takes the full width and the drawer starts below it.
    layout.Child(RenderAppBar());
    layout.Child(RenderDrawer(context));
  }
  // The page is drawn in either case; the sign-in check covers only the frame around it.
  layout.Child(ViewNode("VMain")
                   .Class("tavri-main")
                   .Child(ViewNode("div")
                              .Class("tavri-page tavri-page-main")
                              .Child(ViewNode("div").Class("tavri-content").Child(RenderBody(context)))));
  frame.Child(std::move(layout));
  if (authorised) {
    frame.Child(LayoutFrame::BusyPopover(context));
  }
  return frame;
}

}  // namespace Tavri::App::PasswordManager::Components
