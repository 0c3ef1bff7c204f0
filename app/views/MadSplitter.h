#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/runtime/ViewNode.h"

namespace Tavri::App::PasswordManager::Components {

// Two panes side by side with a bar between them: Dimension is the start pane's share of the width in
// percent. The rules below (class lists, the style block) are the component's whole logic; its render puts
// them into the view tree.
class MadSplitter {
 public:
  // The library's colour names as they appear in class names; Default has none of its own.
  enum class Color { Default, Primary, Secondary, Tertiary, Info, Success, Warning, Error, Dark, Surface };
  static std::string ColorName(Color color);

  static constexpr const char* kDefaultBarStyle = "background-color: rgba(128, 128, 128, 0.12);";

  MadSplitter();

  // Parameters, set by the parent at each of its renders.
  std::optional<std::string> Class;
  std::optional<std::string> Style;
  std::optional<std::string> ClassContent;
  std::optional<std::string> Height;
  Color Color = Color::Default;
  bool Bordered = false;
  std::optional<std::string> StyleContent;
  std::optional<std::string> ContentStyle;
  std::optional<std::string> StartContentStyle;
  std::optional<std::string> EndContentStyle;
  std::optional<std::string> StyleBar = std::string(kDefaultBarStyle);
  std::optional<std::string> BarStyle = std::string(kDefaultBarStyle);
  double Sensitivity = 0.1;
  bool EnableSlide = true;
  bool EnableMargin = true;
  double Dimension = 50.0;
  std::function<void(double)> DimensionChanged;
  std::function<void()> OnDoubleClicked;

  // The bar moved: clamps to 0..100, keeps the value and reports it.
  void UpdateDimension(double value);
  // A share of the width, 0 to 100, whatever the value given.
  static double WithinBounds(double value);
  void OnDoubleClick();

  const std::string& InstanceId() const { return instanceId_; }
  std::string Classname() const;
  std::string ContentClassname() const;
  std::string SliderClassname() const;
  std::string EffectiveStartStyle() const;
  std::string EffectiveEndStyle() const;
  std::optional<std::string> EffectiveHeight() const;
  std::string EffectiveBarStyle() const;
  std::string EffectiveColor() const;
  // The text of the component's own style element.
  std::string StyleBlock() const;

  // The splitter's tree around the two panes' contents. Its owner re-renders after each move of the bar.
  ViewNode Render(ViewNode startContent, ViewNode endContent);

 private:
  std::string instanceId_;
};

}  // namespace Tavri::App::PasswordManager::Components
