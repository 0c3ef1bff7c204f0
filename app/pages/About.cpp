/*
 * Builds a titled surface with three fixed paragraphs, the lead in bold, and an empty button list;
 * the context is ignored, so the tree is the same at each render.
 */
#include "app/pages/About.h"

#include "app/pages/PageFrame.h"

namespace Tavri::App::PasswordManager::Components::Pages {

ViewNode About::Render(RenderContext& /*context*/) {
  ViewNode page = PageFrame::Surface("about-page", Title);
  page.Child(PageFrame::Explanation({
      ViewNode("p").Class("mb-3").Child(ViewNode("b").Child(std::string(Lead))),
      ViewNode("p").Class("mb-3").Child(std::string(PhoneText)),
      ViewNode("p").Child(std::string(DataText)),
  }));
  page.Child(PageFrame::Buttons({}));
  return page;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
