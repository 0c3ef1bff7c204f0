/*
 * Drives a renderer whose page merely records the patches sent to it, and checks drawn text,
 * patches, handler ids and component lifetimes. A test mounts a component, changes its public
 * fields, then calls RequestRender and Flush, because a changed field reaches the page only
 * through a render. Events go in by handler id, looked up by test id and event name, and Dispatch
 * tells whether one was accepted. Holder and WaiterHolder decide which child exists, so tests can
 * keep, replace or drop it. The remaining tests cover prop names, the link between view model and
 * component, and component tags.
 */
#include "app/runtime/Renderer.h"

#include <coroutine>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/runtime/RenderContext.h"
#include "app/runtime/RuntimeTestSupport.h"
#include "app/runtime/ViewModelBase.h"
#include "app/runtime/VorkelComponent.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using nlohmann::json;
using Testing::RecordingPage;

// A counter with a button; its text may be anything.
class Counter : public VorkelComponentBase {
 public:
  int clicks = 0;
  // Counted inside Render, so a test can tell how often the component was drawn and not just what
  // it shows.
  int renders = 0;
  std::string label = "count";
  ViewNode Render(RenderContext& /*context*/) override {
    ++renders;
    return ViewNode("div").Children({
        ViewNode("VBtn").TestId("add").On("click", [this] { ++clicks; }).Child(label),
        ViewNode("span").TestId("value").Child(std::to_string(clicks)),
    });
  }
};

// Shows one child under a key that the test chooses, or none.
class Holder : public VorkelComponentBase {
 public:
  std::string key = "a";
  bool show = true;
  // Swaps the type of the child from Counter to a nested Holder while the key stays the same.
  bool second = false;
  // Handed to the child on the parent's render, also when that child already exists; null until a
  // test sets it.
  std::shared_ptr<ViewModelBase> model;
  ViewNode Render(RenderContext& context) override {
    ViewNode root("div");
    if (show && !second) {
      root.Child(context.Child<Counter>(key, [this](Counter& child) { child.SetViewModel(model); }));
    } else if (show) {
      // The nested Holder starts from its own defaults, so it draws a Counter of its own in turn.
      root.Child(context.Child<Holder>(key));
    }
    return root;
  }
};

// An await that the test resumes by hand.
struct Gate {
  // Null until a coroutine has suspended here. The handle doesn't own the coroutine.
  std::coroutine_handle<> waiting;
  struct Awaiter {
    Gate& gate;
    bool await_ready() const noexcept { return false; }
    // Returning void keeps the coroutine suspended, so control goes back to whoever started the
    // handler until the test resumes the handle.
    void await_suspend(std::coroutine_handle<> handle) noexcept { gate.waiting = handle; }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() { return Awaiter{*this}; }
};

// A child whose click awaits the gate and then writes its own member, as a page's handler does after its
// phone request or file copy; it records when it is destroyed and whether the handler had finished then.
class Waiter : public VorkelComponentBase {
 public:
  // The parent's callback fills these three pointers. The destructor writes through two of them
  // without a check, so they must be set before the component goes away.
  Gate* gate = nullptr;
  bool* destroyed = nullptr;
  bool* finishedBeforeDestroyed = nullptr;
  std::string outcome;
  // The results go to the parent's fields because this object's own are about to end; outcome can
  // still be read in the destructor's body.
  ~Waiter() override {
    *destroyed = true;
    *finishedBeforeDestroyed = outcome == "done";
  }
  ViewNode Render(RenderContext& /*context*/) override {
    // The coroutine reaches `this` through the lambda object, so both the lambda and the component
    // must stay alive while it's suspended.
    return ViewNode("VBtn").TestId("wait").On("click", [this]() -> QCoro::Task<> {
      co_await *gate;
      outcome = "done";
    });
  }
};

class WaiterHolder : public VorkelComponentBase {
 public:
  bool show = true;
  // Kept in the parent along with the two flags, so that the test can still use them once the
  // child is gone.
  Gate gate;
  bool destroyed = false;
  bool finishedBeforeDestroyed = false;
  ViewNode Render(RenderContext& context) override {
    ViewNode root("div");
    if (show) {
      root.Child(context.Child<Waiter>("waiter", [this](Waiter& child) {
        child.gate = &gate;
        child.destroyed = &destroyed;
        child.finishedBeforeDestroyed = &finishedBeforeDestroyed;
      }));
    }
    return root;
  }
};

class RendererTest : public testing::Test {
 protected:
  // The renderer takes ownership and the reference is only borrowed. The cast relies on MountRoot
  // returning the component it was given; the flush draws the first tree, so handlers can be found
  // at once.
  template <class T>
  T& Mount() {
    auto& root = static_cast<T&>(renderer_.MountRoot(std::make_unique<T>()));
    renderer_.Flush();
    return root;
  }
  // False both when no such handler is drawn and when the event is refused. It doesn't flush, so a
  // caller must do that before reading the new text.
  bool Click(const std::string& testId) {
    const std::optional<int> id = renderer_.FindHandler(testId, "click");
    return id && renderer_.Dispatch(*id, json());
  }

  // Declared before the renderer that is built on it, so it's destroyed after it.
  RecordingPage page_;
  Renderer renderer_{page_};
};

TEST_F(RendererTest, AHandlerRunsAndItsComponentDrawsAgain) {
  Counter& counter = Mount<Counter>();
  ASSERT_TRUE(Click("add"));
  renderer_.Flush();
  EXPECT_EQ(counter.clicks, 1);
  // The button's label and the span's number, joined by one space.
  EXPECT_EQ(renderer_.PageText(), "count 1");
}

TEST_F(RendererTest, EventsForIdsThatAreNotOnScreenAreRefused) {
  Holder& holder = Mount<Holder>();
  const int onScreen = *renderer_.FindHandler("add", "click");
  EXPECT_FALSE(renderer_.Dispatch(onScreen + 1000, json()));
  EXPECT_FALSE(renderer_.Dispatch(-1, json()));
  holder.show = false;
  renderer_.RequestRender(holder);
  renderer_.Flush();
  // The id was valid until the last flush, so this shows that ids end with their component.
  EXPECT_FALSE(renderer_.Dispatch(onScreen, json())) << "the handler of a removed component";
}

TEST_F(RendererTest, AControlKeepsItsHandlerIdAcrossRenders) {
  Counter& counter = Mount<Counter>();
  const int before = *renderer_.FindHandler("add", "click");
  counter.label = "changed";
  renderer_.RequestRender(counter);
  renderer_.Flush();
  EXPECT_EQ(*renderer_.FindHandler("add", "click"), before);
  // An event sent before the page saw the new tree still arrives.
  EXPECT_TRUE(renderer_.Dispatch(before, json()));
}

// A field and a button whose disabled and readonly props the test chooses; it counts what its handlers got.
class Guarded : public VorkelComponentBase {
 public:
  // Held as json rather than bool so that null and an empty string can be tried too.
  json disabled = false;
  json readOnly = false;
  int clicks = 0;
  int changes = 0;
  int keys = 0;
  ViewNode Render(RenderContext& /*context*/) override {
    return ViewNode("div").Children({
        ViewNode("VBtn").TestId("button").Prop("disabled", disabled).On("click", [this] { ++clicks; }),
        ViewNode("VTextField")
            .TestId("field")
            .Prop("disabled", disabled)
            .Prop("readonly", readOnly)
            .Bind("modelValue", "", [this](const json&) { ++changes; })
            .On("keydown", [this] { ++keys; }),
    });
  }
};

TEST_F(RendererTest, ControlsDrawnDisabledOrReadOnlyRefuseWhatThePageCouldNotHaveSent) {
  struct Case {
    std::string what;
    json disabled;
    json readOnly;
    bool click;
    bool change;
    bool key;
  };
  // Each row gives the disabled and readonly props, then whether click, change and key are
  // accepted. Null counts as not set, but an empty string counts as set.
  const std::vector<Case> cases = {
      {"live", false, false, true, true, true},
      {"absent flags", nullptr, nullptr, true, true, true},
      {"disabled", true, false, false, false, false},
      {"disabled by an empty attribute", "", false, false, false, false},
      {"read-only: no change, keys and clicks still", false, true, true, false, true},
      {"disabled and read-only", true, true, false, false, false},
  };
  Guarded& guarded = Mount<Guarded>();
  for (const Case& c : cases) {
    guarded.disabled = c.disabled;
    guarded.readOnly = c.readOnly;
    renderer_.RequestRender(guarded);
    renderer_.Flush();
    // Looked up anew for each event, after the flush. The handler of a disabled control is still
    // found; it's Dispatch that refuses the event.
    const auto send = [this](const char* testId, const char* event) {
      return renderer_.Dispatch(*renderer_.FindHandler(testId, event), json("typed"));
    };
    // The same component serves all rows and its counters keep growing, so each row compares
    // differences.
    const int clicks = guarded.clicks;
    const int changes = guarded.changes;
    const int keys = guarded.keys;
    EXPECT_EQ(send("button", "click"), c.click) << c.what;
    EXPECT_EQ(send("field", "update:modelValue"), c.change) << c.what;
    EXPECT_EQ(send("field", "keydown"), c.key) << c.what;
    renderer_.Flush();
    EXPECT_EQ(guarded.clicks - clicks, c.click ? 1 : 0) << c.what;
    EXPECT_EQ(guarded.changes - changes, c.change ? 1 : 0) << c.what;
    EXPECT_EQ(guarded.keys - keys, c.key ? 1 : 0) << c.what;
  }
}

TEST(ViewNodeTest, OnlyPlainAttributeNamesArePropNames) {
  for (const std::string name : {"label", "data-testid", "prependIcon", "aria-label", "h1"}) {
    EXPECT_TRUE(ViewNode::IsPlainPropName(name)) << name;
    EXPECT_NO_THROW(ViewNode("div").Prop(name, 1)) << name;
  }
  // Some fail on the first character, such as "1a" and "-x", others on a later one, such as "x.y".
  // The line break checks that the whole name is tested, not just its first line.
  for (const std::string name : {".innerHTML", "^onclick", "^href", "", "1a", "-x", "on:click", "a b", "x.y",
                                 "#slot", "@click", "a\nb"}) {
    EXPECT_FALSE(ViewNode::IsPlainPropName(name)) << name;
    EXPECT_THROW(ViewNode("div").Prop(name, 1), std::invalid_argument) << name;
    EXPECT_THROW(ViewNode("div").Bind(name, 1, [](const json&) {}), std::invalid_argument) << name;
  }
}

TEST_F(RendererTest, ChildrenAreKeptByKeyRemadeForANewKeyOrTypeAndDestroyedWhenLeftOut) {
  Holder& holder = Mount<Holder>();
  // Gives the child a state of its own: afterwards a count of 1 means the same child and 0 a new
  // one.
  ASSERT_TRUE(Click("add"));
  renderer_.RequestRender(holder);
  renderer_.Flush();
  EXPECT_EQ(renderer_.PageText(), "count 1") << "the same child survives its parent's render";

  holder.key = "b";
  renderer_.RequestRender(holder);
  renderer_.Flush();
  EXPECT_EQ(renderer_.PageText(), "count 0") << "a new key makes a new child";

  const int counterHandler = *renderer_.FindHandler("add", "click");
  // The key stays "b" and only the type changes. The nested Holder draws an "add" button again, so
  // the check must use the old id and not look for the button.
  holder.second = true;
  renderer_.RequestRender(holder);
  renderer_.Flush();
  EXPECT_FALSE(renderer_.Dispatch(counterHandler, json())) << "another type under the key replaces the child";
}

// The ids of the trees in the patches sent after the first `sent` ones.
std::set<std::string> TreesSentAfter(const RecordingPage& page, std::size_t sent) {
  std::set<std::string> ids;
  for (std::size_t i = sent; i < page.patches.size(); ++i) {
    // The trees are keyed by component id, and the set merges an id that several patches carry.
    for (const auto& [id, tree] : page.patches[i]["trees"].items()) ids.insert(id);
  }
  return ids;
}

TEST_F(RendererTest, APatchHoldsOnlyTheTreesThatChanged) {
  Holder& holder = Mount<Holder>();
  const std::string holderId = std::to_string(holder.ComponentId());
  // Relies on ids being given out in sequence, with the child made during the parent's first
  // render; the assertion below confirms it.
  const std::string childId = std::to_string(holder.ComponentId() + 1);
  ASSERT_EQ(TreesSentAfter(page_, 0), (std::set<std::string>{holderId, childId}));

  std::size_t sent = page_.patches.size();
  renderer_.RequestRender(holder);
  renderer_.Flush();
  EXPECT_EQ(page_.patches.size(), sent) << "a render that changed nothing sends nothing";

  // Both components are drawn again, but the child's new count isn't part of the parent's tree, so
  // only the child's tree differs.
  ASSERT_TRUE(Click("add"));
  renderer_.RequestRender(holder);
  renderer_.Flush();
  EXPECT_EQ(TreesSentAfter(page_, sent), std::set<std::string>{childId}) << "the parent's tree is unchanged";
  EXPECT_EQ(renderer_.PageText(), "count 1");
}

TEST_F(RendererTest, AComponentLeftOutWhileItsHandlerWaitsLivesUntilTheHandlerHasFinished) {
  WaiterHolder& holder = Mount<WaiterHolder>();
  // Accepted doesn't mean finished: the handler is now suspended at the gate.
  ASSERT_TRUE(Click("wait"));
  // Guards the resume below, since resuming a null handle is undefined behaviour.
  ASSERT_TRUE(holder.gate.waiting);

  holder.show = false;
  renderer_.RequestRender(holder);
  renderer_.Flush();
  EXPECT_FALSE(renderer_.FindHandler("wait", "click")) << "the child is off the screen";
  EXPECT_FALSE(holder.destroyed) << "its handler still runs inside it";

  // Runs the rest of the handler within this call. The checks that follow turn no event loop, so
  // the child must be gone by the time it returns.
  holder.gate.waiting.resume();
  EXPECT_TRUE(holder.destroyed);
  EXPECT_TRUE(holder.finishedBeforeDestroyed);
}

TEST_F(RendererTest, TextIsSentAsTextWhateverItHolds) {
  Counter& counter = Mount<Counter>();
  counter.label = "<b onclick=\"x()\">bold</b>&amp;";
  renderer_.RequestRender(counter);
  renderer_.Flush();
  // Children are under "ch" and the element's name under "c", so the path leads from the div to
  // its button and on to the button's label.
  const json& tree = page_.patches.back()["trees"][std::to_string(counter.ComponentId())];
  EXPECT_EQ(tree["ch"][0]["ch"][0], json(counter.label));
  EXPECT_EQ(tree["ch"][0]["c"], "VBtn");
}

TEST_F(RendererTest, RendersWaitUntilTheEventLoopTurnsAndRunOnce) {
  Counter& counter = Mount<Counter>();
  const int renders = counter.renders;
  counter.StateChanged();
  counter.StateChanged();
  // Neither call draws on the spot, and the two end up as a single render once the loop turns.
  EXPECT_EQ(counter.renders, renders);
  EXPECT_TRUE(Testing::RunUntil([&] { return counter.renders > renders; }));
  EXPECT_EQ(counter.renders, renders + 1);
}

TEST_F(RendererTest, StateChangedAsyncCompletesAfterTheRender) {
  Counter& counter = Mount<Counter>();
  const int renders = counter.renders;
  // There is no Flush here: Await turns the event loop, and the render must have happened when the
  // task completes.
  Testing::Await(counter.StateChangedAsync());
  EXPECT_EQ(counter.renders, renders + 1);
}

TEST_F(RendererTest, AnExceptionOfAHandlerGoesToTheErrorHandler) {
  std::string reported;
  renderer_.SetErrorHandler([&reported](const std::string& message) { reported = message; });
  class Failing : public VorkelComponentBase {
   public:
    ViewNode Render(RenderContext&) override {
      return ViewNode("VBtn").TestId("fail").On("click", []() -> QCoro::Task<> {
        // The co_return after it makes the lambda a coroutine, so the exception is kept in the
        // task instead of leaving the call itself.
        throw std::runtime_error("the disk is full");
        co_return;
      });
    }
  };
  renderer_.MountRoot(std::make_unique<Failing>());
  renderer_.Flush();
  // The event counts as accepted although its handler fails.
  EXPECT_TRUE(Click("fail"));
  EXPECT_EQ(reported, "the disk is full");
}

TEST_F(RendererTest, TheViewOfAViewModelIsTheComponentWhoseParametersWereSetLastAndGoesWithIt) {
  Holder& holder = Mount<Holder>();
  auto model = std::make_shared<ViewModelBase>();
  holder.model = model;
  renderer_.RequestRender(holder);
  renderer_.Flush();
  VorkelComponentBase* first = model->View();
  ASSERT_NE(first, nullptr);
  holder.key = "b";
  renderer_.RequestRender(holder);
  renderer_.Flush();
  EXPECT_NE(model->View(), first);
  // The old child's destruction must not clear the link that the new child has taken over.
  EXPECT_NE(model->View(), nullptr);
  holder.show = false;
  renderer_.RequestRender(holder);
  renderer_.Flush();
  EXPECT_EQ(model->View(), nullptr) << "a destroyed component is no view model's view";
  // Without a view this does nothing, and the task below must still complete or Await would time
  // out.
  model->StateChanged();
  Testing::Await(model->StateChangedAsync());
}

TEST(VorkelComponentBaseTest, TagsCountUpAcrossClassesWithSevenCharactersOfFixedText) {
  const Counter first;
  const Holder second;
  // Reads the digits between prefix and separator. With a prefix of 4 characters and the separator
  // at position 6, it would take 2 characters from position 4.
  const auto number = [](const std::string& tag) {
    const std::size_t prefix = VorkelComponentBase::TagPrefix.size();
    return std::stoi(tag.substr(prefix, tag.find(VorkelComponentBase::TagSeparator) - prefix));
  };
  EXPECT_EQ(number(second.Tag), number(first.Tag) + 1);
  EXPECT_EQ(VorkelComponentBase::TagPrefix.size() + VorkelComponentBase::TagSeparator.size(), 7U);
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(first.GetInstanceTag().rfind("Counter" + std::string(VorkelComponentBase::TagSeparator), 0), 0U);
  EXPECT_EQ(first.VisibleClass(), "");
}

TEST(VorkelComponentTest, TheParentTagIsFixedTextWithoutAParentAndTheParentsTagWithOne) {
  class Child : public VorkelComponent<Counter> {
   public:
    ViewNode Render(RenderContext&) override { return ViewNode("div"); }
  };
  Child child;
  // Until SetParent is called there is no parent to ask, hence the constant and the null pointer.
  EXPECT_EQ(child.GetParentTag(), VorkelComponent<Counter>::NoParentTag);
  EXPECT_EQ(child.ParentQc(), nullptr);
  Counter parent;
  child.SetParent(&parent);
  EXPECT_EQ(child.GetParentTag(), parent.Tag);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
