/*
 * Declares a page whose whole state is a count and the two texts shown with it; the click handler
 * changes all three together, and Render only reads them.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// A click counter: a heading with the count and a button that counts.
class Index : public VorkelComponentBase {
 public:
  static constexpr std::string_view Heading = "Hello! ";
  static constexpr std::string_view InitialText = "Nothing clicked yet.";
  static constexpr std::string_view InitialButtonText = "Click me";
  static constexpr std::string_view ClickedPrefix = "Clicks: ";
  static constexpr std::string_view ClickedButtonText = "Click again";
  static constexpr std::string_view Body = "This page counts the clicks on its button.";

  // Starts as the initial sentence and is replaced as a whole on a click, so the heading goes from
  // "Hello! Nothing clicked yet." to "Hello! Clicks: 1".
  std::string Text{InitialText};
  std::string ButtonText{InitialButtonText};
  std::int32_t ButtonClicked = 0;

  void ButtonOnClick();
  std::string ClassName() const override { return "Index"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
