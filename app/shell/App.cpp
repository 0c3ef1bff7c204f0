/*
 * Turns the current address into a page. A render looks the path up in the route table, puts the
 * page found, or a not-found sheet, into one of two layouts and adds hidden nodes with the window
 * title, the focus request and the address. A navigation raises the location listener, which only
 * asks for a new render; the render then reads path and navigation count afresh. An address sent
 * back by the page must pass the checks in RenderNavigationServices before it reaches Navigate and
 * starts the same round.
 */
#include "app/shell/App.h"

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/service/AuthStateProvider.h"
#include "app/shell/InitLayout.h"
#include "app/shell/LayoutFrame.h"
#include "app/shell/MainLayout.h"

namespace Tavri::App::PasswordManager::Components {

// The table is kept by reference and the page fragments hold pointers to its routes, so it must
// outlive this component.
App::App(const RouteTable& routes) : routes_(routes) {}

App::~App() {
  // OnInitialized is what registers the root and the listener, and it needs the service; without
  // one there is nothing to take back.
  if (HasApp()) {
    Service().Navigation().RemoveLocationChanged(navigationListener_);
    Service().UnregisterAppRoot(this);
  }
}

void App::OnInitialized() {
  Service().RegisterAppRoot(this);
  navigationListener_ = Service().Navigation().AddLocationChanged([this] { StateChanged(); });
}

QCoro::Task<> App::OnInitializedAsync() {
  Service().NavigateToInit();
  co_return;
}

void App::OnParametersSet() {
  ++Service().RootParametersSetCount;
  LogInfo("Root parameters set: " + std::to_string(Service().RootParametersSetCount) + " / " +
          std::to_string(Service().RootParametersSetAsyncCount));
  VorkelComponentBase::OnParametersSet();
}

QCoro::Task<> App::OnParametersSetAsync() {
  ++Service().RootParametersSetAsyncCount;
  LogInfo("Root parameters set (async): " + std::to_string(Service().RootParametersSetCount) + " / " +
          std::to_string(Service().RootParametersSetAsyncCount));
  co_return;
}

bool App::IsStartUpPage(const RouteTable::Route* route) {
  // The layout decides, not the path, so a further route with the Init layout is covered at once.
  // An address without a route is no start-up page; it may be followed and ends on the not-found
  // sheet.
  return route != nullptr && route->Layout == PageLayout::Init;
}

// A route titled "Items" gives "Items - " and the application's title; a route with an empty title
// gives the application's title alone, without a separator; no route gives "Page not found - " and
// the application's title.
std::string App::WindowTitle(const RouteTable::Route* route) {
  const std::string appTitle = LayoutFrame::Title();
  const std::string pageTitle = route != nullptr ? route->Title : std::string(NotFoundTitle);
  return pageTitle.empty() ? appTitle : pageTitle + std::string(WindowTitleSeparator) + appTitle;
}

// What the page does around a navigation, besides drawing the new page: the window's title, the keyboard
// focus, and the address in the web view's location, through which an address typed there opens its page.
ViewNode App::RenderNavigationServices(const RouteTable::Route* route) {
  NavigationManager& navigation = Service().Navigation();
  ViewNode services("div");
  services.Class("d-none");
  services.Child(ViewNode("PageTitle").Prop("title", WindowTitle(route)));
  // The selector is the same each time; the count is what changes, so that a second navigation
  // asks for the focus again.
  services.Child(ViewNode("FocusOnNavigate")
                     .Prop("selector", std::string(FocusSelector))
                     .Prop("navigation", navigation.NavigationCount()));
  services.Child(ViewNode("PageAddress")
                     .Prop("address", navigation.RelativeUri())
                     .On("navigate", [this](const ViewNode::Value& address) {
                       if (!address.is_string()) return;
                       const std::string& wanted = address.get_ref<const std::string&>();
                       // An address of exactly 2048 bytes still passes, one of 2049 does not. The
                       // current address coming back must stop here: following it would raise the
                       // navigation count and with it the page's key, replacing the page the user
                       // is working in.
                       if (wanted.size() > MaxAddressLength || wanted == Service().CurrentUrl()) return;
                       // The start-up pages run the start-up and write the settings: only the start
                       // leads there, never an address in the middle of a session; and while they are
                       // shown, the start-up has not finished, and no address leads away from them.
                       if (IsStartUpPage(routes_.Find(Service().Navigation().Path()))) return;
                       if (IsStartUpPage(routes_.Find(NavigationManager::PathOf(wanted)))) return;
                       Service().Navigate(wanted);
                     }));
  return services;
}

ViewNode App::Render(RenderContext& context) {
  if (!authState_) {
    // Without a provider the state stays unset and the next render asks again. The flag keeps the
    // listener to a single registration, even if this block is entered once more.
    if (AuthStateProvider* provider = Service().AuthStateProvider()) {
      authState_ = provider->GetAuthenticationState();
      if (!listeningToAuth_) {
        listeningToAuth_ = true;
        provider->AddListener([this] {
          if (AuthStateProvider* current = Service().AuthStateProvider()) {
            authState_ = current->GetAuthenticationState();
          }
          StateChanged();
        });
      }
    }
  }
  ViewNode root("VApp");
  root.Prop("theme", IsDarkTheme() ? "tavriDark" : "tavri").Class("tavri-app").TestId("app-root");

  NavigationManager& navigation = Service().Navigation();
  const RouteTable::Route* route = routes_.Find(navigation.Path());
  // The key stays the same while only the state changes, so such a render asks for the page
  // already there; the next navigation asks for a new one, even on the same route.
  const std::string pageKey = "page-" + std::to_string(navigation.NavigationCount());
  RenderFragment body;
  if (route != nullptr) {
    // The fragment holds its own copy of the key and a pointer into the route table, nothing local
    // to this call, so it does not matter when the layout runs it.
    body = [route, pageKey](RenderContext& layoutContext) {
      return layoutContext.ChildOf(pageKey, route->Type, route->Make, {});
    };
  } else {
    body = [](RenderContext&) {
      ViewNode sheet("VSheet");
      sheet.Class("pa-6 ma-4").Prop("rounded", "lg").TestId("not-found");
      sheet.Child(ViewNode("div").Class("text-h5 mb-2").Child(std::string(NotFoundTitle)));
      sheet.Child(ViewNode("div").Class("text-body-1").Child(std::string(NotFoundText)));
      return sheet;
    };
  }
  // An address without a route takes the main layout, which keeps the menu within reach of the
  // user.
  if (route != nullptr && route->Layout == PageLayout::Init) {
    root.Child(context.Child<InitLayout>("layout", [&body](InitLayout& layout) { layout.SetBody(body); }));
  } else {
    root.Child(context.Child<MainLayout>("layout", [&body](MainLayout& layout) { layout.SetBody(body); }));
  }
  root.Child(RenderNavigationServices(route));
  return root;
}

}  // namespace Tavri::App::PasswordManager::Components
