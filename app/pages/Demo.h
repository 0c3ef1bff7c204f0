/*
 * Declares the showcase page with its labels and field count, all fixed at compile time, so the
 * page needs no initialisation before it is rendered.
 */
#pragma once

#include <string_view>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// A showcase of the controls the window can draw.
class Demo : public VorkelComponentBase {
 public:
  static constexpr std::string_view Title = "Controls";
  static constexpr std::string_view FirstLabel = "Your name";
  static constexpr std::string_view FieldLabel = "Some text";
  // Render splits the fields at index 4, so a count below 5 would leave no outlined field.
  static constexpr int FieldCount = 10;

  void ToClick() {}
  std::string ClassName() const override { return "Demo"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
