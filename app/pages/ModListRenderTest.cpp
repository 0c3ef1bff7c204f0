/*
 * Draws a list with a nested group through a real renderer and clicks it by test id, checking that
 * one selection spans both levels. The page component builds the tree and records the values the
 * outer list reports. The fixture mounts it, sends clicks and reads class texts back from the
 * resolved tree, so the tests see what was drawn and not just the components' fields.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/pages/ModList.h"
#include "app/pages/ModListItem.h"
#include "app/pages/ModListSubheader.h"
#include "app/runtime/IPageSink.h"
#include "app/runtime/RenderContext.h"
#include "app/runtime/Renderer.h"

namespace Tavri::App::PasswordManager::Components::Pages {
namespace {

class NullPage : public IPageSink {
 public:
  // Patches are dropped because the tests read the tree from the renderer itself.
  void SendPatch(const nlohmann::json&) override {}
};

// The returned function owns its copy of the text, so it can be called after the argument is gone.
ModListItem::Content TextOf(std::string text) {
  return [text = std::move(text)](RenderContext&) { return ViewNode::Text(text); };
}

// A page holding a selectable list: a heading, two entries and a group whose nested list holds a third.
class ListPage : public VorkelComponentBase {
 public:
  std::vector<nlohmann::json> changes;

  ViewNode Render(RenderContext& context) override {
    return context.Child<ModList>("list", [this](ModList& list) {
      // Needed for the clicks to select: an entry offers its value unforced, and a list that is
      // not clickable ignores it.
      list.Clickable = true;
      list.Color = ModColor::Success;
      // Having this callback at initialization is also what makes the list selectable, and the
      // nested list inherits that.
      list.SelectedValueChanged = [this](const ModValue& value) { changes.push_back(value); };
      list.ChildContent = [](RenderContext& inner, ModList& self) {
        ViewNode content("div");
        content.Child(inner.Child<ModListSubheader>("head", [](ModListSubheader& head) {
          head.Inset = true;
          head.ChildContent = TextOf("Heading <b>");
        }));
        for (const char* name : {"one", "two"}) {
          // The name is captured by value, since the loop variable changes, while the list is
          // captured by reference so the entry can point to it.
          content.Child(inner.Child<ModListItem>(name, [&self, name](ModListItem& item) {
            item.List = &self;
            item.Value = name;
            item.Text = name;
            item.Attributes["data-testid"] = std::string("entry-") + name;
          }));
        }
        // The group gets no Value, so it cannot become the selected entry.
        content.Child(inner.Child<ModListItem>("group", [&self](ModListItem& item) {
          item.List = &self;
          item.Text = "group";
          item.Attributes["data-testid"] = "entry-group";
          item.NestedList = [](RenderContext& nested, ModList& nestedList) {
            return nested.Child<ModListItem>("three", [&nestedList](ModListItem& inner) {
              inner.List = &nestedList;
              inner.Value = "three";
              inner.Text = "three";
              inner.Attributes["data-testid"] = "entry-three";
            });
          };
        }));
        return content;
      };
    });
  }
};

class ModListRenderTest : public testing::Test {
 protected:
  ModListRenderTest() {
    renderer_.MountRoot(std::make_unique<ListPage>());
    // The first drawing must be finished before a test looks up a handler or a class.
    renderer_.Flush();
  }
  bool Click(const std::string& testId) {
    // The handler is looked up anew for each click, since drawings in between may have replaced
    // it. A missing element or a refused dispatch makes Click return false.
    const std::optional<int> id = renderer_.FindHandler(testId, "click");
    const bool done = id && renderer_.Dispatch(*id, nlohmann::json::object());
    // Carries out the redraws that the click requested, so the next ClassOf sees the new marks.
    renderer_.Flush();
    return done;
  }
  // The class text of the element with that test id in the page as drawn.
  std::string ClassOf(const std::string& testId) const { return Find(renderer_.ResolvedTree(), testId); }
  // Searches depth first and returns the first non-empty class text. An empty answer can mean that
  // the element is absent or that it has no class.
  static std::string Find(const nlohmann::json& node, const std::string& testId) {
    if (node.is_object()) {
      const auto props = node.find("p");
      if (props != node.end() && props->value("data-testid", "") == testId) return props->value("class", "");
      for (const char* key : {"ch", "s"}) {
        if (const auto child = node.find(key); child != node.end()) {
          const std::string found = Find(*child, testId);
          if (!found.empty()) return found;
        }
      }
    } else if (node.is_array()) {
      for (const auto& child : node) {
        const std::string found = Find(child, testId);
        if (!found.empty()) return found;
      }
    }
    return "";
  }

  // Declared before the renderer, which is constructed with it; members are destroyed in reverse
  // order, so the page outlives the renderer.
  NullPage page_;
  Renderer renderer_{page_};
};

TEST_F(ModListRenderTest, ClicksSelectAcrossTheDrawnTreeAndTheMarksShow) {
  // The markup in the heading has to appear as plain characters in the page text.
  EXPECT_NE(renderer_.PageText().find("Heading <b>"), std::string::npos) << renderer_.PageText();
  EXPECT_EQ(ClassOf("entry-one").find("tavri-selected-item"), std::string::npos);
  ASSERT_TRUE(Click("entry-one"));
  EXPECT_NE(ClassOf("entry-one").find("tavri-selected-item text-success"), std::string::npos)
      << ClassOf("entry-one");

  // The group only opens; its nested entry then selects for the whole list.
  ASSERT_TRUE(Click("entry-group"));
  // Opening the group must leave the earlier selection as it was.
  EXPECT_NE(ClassOf("entry-one").find("tavri-selected-item"), std::string::npos);
  ASSERT_TRUE(Click("entry-three"));
  // The nested click travels up to the outer list, which then clears the mark on its own entry.
  EXPECT_EQ(ClassOf("entry-one").find("tavri-selected-item"), std::string::npos);
  EXPECT_NE(ClassOf("entry-three").find("tavri-selected-item"), std::string::npos);
  auto* page = static_cast<ListPage*>(renderer_.Root());
  // Two reports for three clicks: the group's click added none, and the nested selection reached
  // the outer callback once.
  EXPECT_EQ(page->changes, (std::vector<nlohmann::json>{"one", "three"}));
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components::Pages
