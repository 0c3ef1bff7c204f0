/*
 * Joins the fixed class names and the caller's class into one text, then draws a div with it.
 */
#include "app/pages/ModListSubheader.h"

namespace Tavri::App::PasswordManager::Components::Pages {

std::string ModListSubheader::Classname() const {
  std::string classes(BaseClass);
  // With default flags and Class "x" the result is "tavri-list-subheader
  // tavri-list-subheader-gutters x".
  if (!DisableGutters) classes += " " + std::string(GutterClass);
  if (Inset) classes += " " + std::string(InsetClass);
  if (!Class.empty()) classes += " " + Class;
  return classes;
}

ViewNode ModListSubheader::Render(RenderContext& context) {
  ViewNode header("div");
  for (const auto& [name, value] : Attributes) header.Prop(name, value);
  header.Class(Classname());
  if (!Style.empty()) header.Style(Style);
  if (ChildContent) header.Child(ChildContent(context));
  return header;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
