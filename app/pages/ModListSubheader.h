/*
 * Declares a component whose public fields are its parameters; Render reads them afresh on every
 * call, so it keeps no derived state.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/runtime/ViewNode.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// A heading line inside a ModList.
class ModListSubheader : public VorkelComponentBase {
 public:
  static constexpr std::string_view BaseClass = "tavri-list-subheader";
  static constexpr std::string_view GutterClass = "tavri-list-subheader-gutters";
  static constexpr std::string_view InsetClass = "tavri-list-subheader-inset";

  // May stay empty, in which case the div gets no child.
  std::function<ViewNode(RenderContext& context)> ChildContent;
  bool DisableGutters = false;
  bool Inset = false;
  std::string Class;
  std::string Style;
  // Handed to the div before the class and style are set.
  std::map<std::string, nlohmann::json> Attributes;

  std::string Classname() const;
  // The component's name, not its CSS text; Classname differs only by a letter's case.
  std::string ClassName() const override { return "ModListSubheader"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
