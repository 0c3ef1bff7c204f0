/*
 * Lays out two panes side by side under a slider and builds the class lists and CSS that size and
 * colour them. Dimension is the state they share: a slider move goes through UpdateDimension,
 * which clamps, stores and reports it, and the next Render derives both pane widths from it. The
 * id made in the constructor goes into class names and into the selectors of StyleBlock, which
 * ties the rules to one instance. Optional style strings are resolved by the Effective methods,
 * where a blank string mostly counts as unset.
 */
#include "app/views/MadSplitter.h"

#include <QUuid>

#include "app/views/Zzz.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// An unset value, an empty string and one of spaces alone are all blank, since find_first_not_of
// gives npos for the last two. The null test has to come first, because the string is reached
// through the optional.
bool IsBlank(const std::optional<std::string>& text) {
  return !text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// The space goes in only between two non-empty parts, so an unset option leaves no stray gap: "a"
// with "" stays "a", and with "b" becomes "a b".
void Append(std::string& list, const std::string& part) {
  if (part.empty()) return;
  if (!list.empty()) list += ' ';
  list += part;
}

}  // namespace

// Braces would break a class selector, so the id goes without them. It may start with a digit,
// which a CSS identifier can't, so each class name puts a prefix before it.
MadSplitter::MadSplitter()
    : instanceId_(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString()) {}

// The word enum is needed here: the class also has a data member named Color, which hides the
// type's plain name.
std::string MadSplitter::ColorName(enum Color color) {
  switch (color) {
    case Color::Default:
      return "default";
    case Color::Primary:
      return "primary";
    case Color::Secondary:
      return "secondary";
    case Color::Tertiary:
      return "tertiary";
    case Color::Info:
      return "info";
    case Color::Success:
      return "success";
    case Color::Warning:
      return "warning";
    case Color::Error:
      return "error";
    case Color::Dark:
      return "dark";
    case Color::Surface:
      return "surface";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "default";
}

double MadSplitter::WithinBounds(double value) { return value < 0 ? 0 : (value > 100 ? 100 : value); }

// The value is stored before the callback runs, so a listener that reads Dimension sees the
// clamped number: a move to 150 stores 100 and reports 100. A move that leaves the value unchanged
// is reported too.
void MadSplitter::UpdateDimension(double value) {
  Dimension = WithinBounds(value);
  if (DimensionChanged) DimensionChanged(Dimension);
}

void MadSplitter::OnDoubleClick() {
  if (OnDoubleClicked) OnDoubleClicked();
}

std::string MadSplitter::Classname() const {
  std::string list = "mad-splitter";
  if (Bordered) Append(list, "mad-border-" + ColorName(Color));
  Append(list, "mad-splitter-" + instanceId_);
  Append(list, Class.value_or(""));
  return list;
}

std::string MadSplitter::ContentClassname() const {
  std::string list = "mad-pane-" + instanceId_ + "-content";
  if (EnableMargin) Append(list, "mad-pane-margin");
  Append(list, ClassContent.value_or(""));
  return list;
}

std::string MadSplitter::SliderClassname() const {
  std::string list = "mad-slider-" + instanceId_ + "-bar";
  if (!EnableSlide) Append(list, "mad-slider-disabled");
  return list;
}

// The most specific non-blank style wins: the pane's own, then ContentStyle, then StyleContent.
// They replace one another and are not merged. The last is returned as it stands, even if blank.
std::string MadSplitter::EffectiveStartStyle() const {
  if (!IsBlank(StartContentStyle)) return *StartContentStyle;
  if (!IsBlank(ContentStyle)) return *ContentStyle;
  return StyleContent.value_or("");
}

std::string MadSplitter::EffectiveEndStyle() const {
  if (!IsBlank(EndContentStyle)) return *EndContentStyle;
  if (!IsBlank(ContentStyle)) return *ContentStyle;
  return StyleContent.value_or("");
}

std::optional<std::string> MadSplitter::EffectiveHeight() const {
  if (IsBlank(Height)) return std::nullopt;
  return "height: " + *Height + ";";
}

// BarStyle starts out with the default, so StyleBar takes effect only once BarStyle has been
// blanked.
std::string MadSplitter::EffectiveBarStyle() const {
  return !IsBlank(BarStyle) ? *BarStyle : StyleBar.value_or("");
}

// Default has no theme variable of its own name here and borrows on-surface; Primary gives "color:
// rgb(var(--v-theme-primary));".
std::string MadSplitter::EffectiveColor() const {
  const std::string name = Color == Color::Default ? "on-surface" : ColorName(Color);
  return "color: rgb(var(--v-theme-" + name + "));";
}

std::string MadSplitter::StyleBlock() const {
  const std::string root = ".mad-splitter-" + instanceId_;
  const std::string height = EffectiveHeight().value_or("");
  std::string css;
  // Dimension is used unclamped: 33.3 gives 33.3% and 66.7%, while 120 gives 120% and -20%. The
  // child selectors keep these widths off the panes of a splitter nested inside.
  css += root + " > .mad-panes > :first-child { flex: 0 0 " + zzz::ToInvariantString(Dimension) +
         "%; max-width: " + zzz::ToInvariantString(Dimension) + "%; } " + root +
         " > .mad-panes > :last-child { flex: 0 0 " + zzz::ToInvariantString(100 - Dimension) +
         "%; max-width: " + zzz::ToInvariantString(100 - Dimension) + "%; }\n";
  // The line between the panes is as tall as they are; the slider above them only carries the height as a
  // custom property, since its own height is the library's.
  css += root + " > .mad-panes > .mad-divider { " + EffectiveColor() + " " + height + " " +
         EffectiveBarStyle() + " }\n";
  // The prefix turns the whole declaration into a custom property: "height: 400px;" becomes
  // "--mad-pane-height: 400px;". With no height it must be left out, or a bare prefix would spoil
  // the rule.
  css += root + " .mad-slider-" + instanceId_ + "-bar { " + EffectiveColor() + " " +
         (height.empty() ? "" : "--mad-pane-" + height) + " " + EffectiveBarStyle() + " }\n";
  css += root + " { " + height + " }\n";
  return css;
}

ViewNode MadSplitter::Render(ViewNode startContent, ViewNode endContent) {
  // The trailing space lets the pane's own style follow directly, and as the later declaration it
  // wins over these widths.
  const auto paneWidth = [](double share) {
    return "flex: 0 0 " + zzz::ToInvariantString(share) + "%; max-width: " + zzz::ToInvariantString(share) +
           "%; ";
  };
  ViewNode slider("VSlider");
  // The handlers capture this, so the splitter must stay at its address for as long as the tree
  // can raise events.
  slider.TestId("splitter-bar")
      .Class(SliderClassname())
      .Style("flex: 0 0 auto; margin: 0 8px;")
      .Prop("min", 0)
      .Prop("max", 100)
      .Prop("step", Sensitivity)
      .Prop("disabled", !EnableSlide)
      .Prop("density", "compact")
      .Prop("hideDetails", true)
      .Prop("trackSize", 2)
      .Prop("thumbSize", 14)
      .Bind("modelValue", Dimension,
            [this](const ViewNode::Value& value) {
              // A value that isn't a number is ignored, which leaves the last Dimension in place.
              if (value.is_number()) UpdateDimension(value.get<double>());
            })
      .On("dblclick", [this]() { OnDoubleClick(); });

  ViewNode start("div");
  start.Class(ContentClassname())
      .Style(paneWidth(Dimension) + EffectiveStartStyle())
      .Child(std::move(startContent));
  ViewNode end("div");
  end.Class(ContentClassname())
      .Style(paneWidth(100 - Dimension) + EffectiveEndStyle())
      .Child(std::move(endContent));
  ViewNode panes("div");
  // Without min-height: 0 a flex item would not shrink below the height of its content.
  panes.Class("mad-panes")
      .Style("display: flex; flex-direction: row; width: 100%; flex: 1 1 auto; min-height: 0;")
      .Child(std::move(start))
      .Child(ViewNode("div").Class("mad-divider").Style("flex: 0 0 1px; width: 1px;"))
      .Child(std::move(end));

  ViewNode root("div");
  root.Class(Classname())
      .Style("display: flex; flex-direction: column; " + Style.value_or(""))
      .Child(std::move(slider))
      .Child(std::move(panes));
  // The host gives the splitter and its style element a single parent, so one node can be
  // returned.
  return ViewNode("div")
      .Class("mad-splitter-host")
      .Child(std::move(root))
      .Child(ViewNode("style").Child(StyleBlock()));
}

}  // namespace Tavri::App::PasswordManager::Components
