/*
 * Checks the splitter's clamping, class lists and style strings by setting fields on MadSplitter
 * objects and reading the results, without rendering a tree. Each test builds its own splitters,
 * so the tests share no state and can run in any order. HasClass serves the checks on class lists,
 * while CSS is searched for fragments of text.
 */
#include "app/views/MadSplitter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "app/views/Zzz.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

// Padding both strings with spaces matches whole names only, at either end of the list too:
// "mad-border" is not found in "mad-border-primary".
bool HasClass(const std::string& list, const std::string& cls) {
  return (" " + list + " ").find(" " + cls + " ") != std::string::npos;
}

TEST(MadSplitterTest, Defaults) {
  MadSplitter splitter;
  EXPECT_EQ(splitter.Dimension, 50.0);
  EXPECT_EQ(splitter.Sensitivity, 0.1);
  EXPECT_TRUE(splitter.EnableSlide);
  EXPECT_TRUE(HasClass(splitter.ContentClassname(), "mad-pane-margin"));
  // A plain search for the prefix rules out a border class of any colour, which HasClass could not
  // do.
  EXPECT_EQ(splitter.Classname().find("mad-border"), std::string::npos);
  EXPECT_NE(splitter.StyleBlock().find("flex: 0 0 50%"), std::string::npos);
  EXPECT_EQ(splitter.EffectiveBarStyle(), MadSplitter::kDefaultBarStyle);
}

// Each pair holds the value moved to and the value expected to be kept, with both limits and a
// step beyond each.
TEST(MadSplitterTest, TheBarClampsItsMovesAndReportsWhatItHolds) {
  const std::vector<std::pair<double, double>> cases = {
      {0, 0}, {100, 100}, {150, 100}, {-5, 0}, {33.3, 33.3}};
  for (auto [moved, held] : cases) {
    MadSplitter splitter;
    std::vector<double> reported;
    splitter.DimensionChanged = [&](double value) { reported.push_back(value); };
    splitter.UpdateDimension(moved);
    EXPECT_EQ(splitter.Dimension, held) << moved;
    // Comparing the whole vector also proves that the callback ran exactly once.
    EXPECT_EQ(reported, std::vector<double>{held}) << moved;
  }
  // With no callback set the move must still be stored; calling an empty std::function would
  // throw.
  MadSplitter unbound;
  unbound.UpdateDimension(20);
  EXPECT_EQ(unbound.Dimension, 20);
}

// Writing the field directly bypasses the clamp in UpdateDimension, so 120 leaves 100 - 120 = -20
// for the end pane.
TEST(MadSplitterTest, AParentsValueIsDrawnUnclamped) {
  for (auto [given, start, end] : {std::tuple{120.0, "120%", "-20%"}, std::tuple{-20.0, "-20%", "120%"},
                                   std::tuple{33.3, "33.3%", "66.7%"}, std::tuple{0.0, "0%", "100%"}}) {
    MadSplitter splitter;
    splitter.Dimension = given;
    const std::string css = splitter.StyleBlock();
    // The percent sign closes the expected number, so 33.3 printed with extra digits would fail.
    EXPECT_NE(css.find(std::string(":first-child { flex: 0 0 ") + start), std::string::npos) << css;
    EXPECT_NE(css.find(std::string(":last-child { flex: 0 0 ") + end), std::string::npos) << css;
  }
}

// CSS needs a point as decimal mark and no digit grouping, hence 1234567.5, which must also come
// out without an exponent.
TEST(MadSplitterTest, NumbersInStyleAreInvariant) {
  const std::vector<std::pair<double, std::string>> cases = {
      {33.3, "33.3"}, {66.7, "66.7"}, {50, "50"}, {1234567.5, "1234567.5"}, {-0.25, "-0.25"}, {0.1, "0.1"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(zzz::ToInvariantString(value), text);
}

TEST(MadSplitterTest, SwitchesAndBorder) {
  MadSplitter splitter;
  splitter.EnableSlide = false;
  splitter.EnableMargin = false;
  EXPECT_TRUE(HasClass(splitter.SliderClassname(), "mad-slider-disabled"));
  EXPECT_FALSE(HasClass(splitter.ContentClassname(), "mad-pane-margin"));

  splitter.Color = MadSplitter::Color::Primary;
  // A colour alone adds no border class; Bordered has to be set as well.
  EXPECT_FALSE(HasClass(splitter.Classname(), "mad-border-primary"));
  splitter.Bordered = true;
  EXPECT_TRUE(HasClass(splitter.Classname(), "mad-border-primary"));
  splitter.Class = "outer";
  splitter.ClassContent = "inner";
  EXPECT_TRUE(HasClass(splitter.Classname(), "outer"));
  EXPECT_TRUE(HasClass(splitter.ContentClassname(), "inner"));
  // The lists are checked with the optional parts filled in, where a misplaced separator would
  // show at either end.
  for (const auto& list : {splitter.Classname(), splitter.ContentClassname(), splitter.SliderClassname()}) {
    EXPECT_EQ(list.front() == ' ' || list.back() == ' ', false) << list;
  }
}

TEST(MadSplitterTest, PaneStylesFallBackFromTheMostSpecific) {
  MadSplitter splitter;
  splitter.StyleContent = "low";
  splitter.ContentStyle = "middle";
  // Three spaces count as blank, so the start pane falls through to "middle" while the end pane
  // keeps its own style.
  splitter.StartContentStyle = "   ";
  splitter.EndContentStyle = "end";
  EXPECT_EQ(splitter.EffectiveStartStyle(), "middle");
  EXPECT_EQ(splitter.EffectiveEndStyle(), "end");
  splitter.ContentStyle = "";
  EXPECT_EQ(splitter.EffectiveStartStyle(), "low");
  // The last fallback has nothing behind it and comes back untouched, even as a single space.
  splitter.StyleContent = " ";
  EXPECT_EQ(splitter.EffectiveStartStyle(), " ");
  // BarStyle holds a default from construction and must be blanked before StyleBar can show.
  splitter.BarStyle = " ";
  splitter.StyleBar = "bar";
  EXPECT_EQ(splitter.EffectiveBarStyle(), "bar");
}

TEST(MadSplitterTest, HeightAndColourInTheStyleBlock) {
  MadSplitter splitter;
  EXPECT_FALSE(splitter.EffectiveHeight().has_value());
  // The search covers the whole block, so the slider's custom property has to be absent too.
  EXPECT_EQ(splitter.StyleBlock().find("height"), std::string::npos);
  splitter.Height = "calc(100vh - 64px)";
  EXPECT_EQ(*splitter.EffectiveHeight(), "height: calc(100vh - 64px);");
  EXPECT_NE(splitter.StyleBlock().find("height: calc(100vh - 64px);"), std::string::npos);
  EXPECT_NE(splitter.EffectiveColor().find("on-surface"), std::string::npos);
  splitter.Color = MadSplitter::Color::Secondary;
  EXPECT_NE(splitter.EffectiveColor().find("secondary"), std::string::npos);
}

TEST(MadSplitterTest, TwoSplittersNeverShareClassNames) {
  MadSplitter a;
  MadSplitter b;
  EXPECT_NE(a.InstanceId(), b.InstanceId());
  // Pins the id to lowercase hex groups of 8, 4, 4, 4 and 12 digits, without braces.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                  .match(QString::fromStdString(a.InstanceId()))
                  .hasMatch());
  EXPECT_NE(a.Classname(), b.Classname());
  EXPECT_NE(a.ContentClassname(), b.ContentClassname());
  EXPECT_NE(a.SliderClassname(), b.SliderClassname());
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
