/*
 * Frames a start-up page: a bar whose buttons are disabled, below it the body handed over by the
 * root component, and beside both the dialog host and the busy pop-over.
 */
#include "app/shell/InitLayout.h"

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/shell/LayoutFrame.h"

namespace Tavri::App::PasswordManager::Components {

ViewNode InitLayout::Render(RenderContext& context) {
  ViewNode frame("div");
  frame.Class("tavri-layout").TestId("init-layout");
  // Needed in this layout too, because a failed start-up reports its reason in a box while the
  // main layout is not there yet.
  frame.Child(LayoutFrame::DialogHost(context, App()));
  ViewNode layout("VLayout");
  ViewNode bar("VAppBar");
  bar.Prop("color", "primary").Prop("flat", true).Prop("density", "comfortable");
  bar.Child(ViewNode("VAppBarNavIcon").Prop("icon", "mdi-shield-key-outline").Prop("disabled", true));
  bar.Child(ViewNode("VAppBarTitle").TestId("app-title").Child(LayoutFrame::Title()));
  bar.Child(ViewNode("VSpacer"));
  bar.Child(ViewNode("div")
                .Class("text-body-2 mr-4 tavri-folder")
                .TestId("folder-path")
                .Child(LayoutFrame::FolderText(App())));
  // Where the main layout has its menu; nothing in it is available before the vault is open.
  bar.Child(ViewNode("VBtn").Prop("icon", "mdi-dots-vertical").Prop("disabled", true).TestId("init-menu"));
  layout.Child(std::move(bar));
  // The body has to be the direct child of "tavri-content": the root's focus selector takes the
  // element right below it, and a wrapper in between would receive the focus instead of the page.
  layout.Child(ViewNode("VMain")
                   .Class("tavri-main")
                   .Child(ViewNode("div")
                              .Class("tavri-page pa-4")
                              .Child(ViewNode("div").Class("tavri-content").Child(RenderBody(context)))));
  frame.Child(std::move(layout));
  frame.Child(LayoutFrame::BusyPopover(context));
  return frame;
}

}  // namespace Tavri::App::PasswordManager::Components
