#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

namespace Tavri::App::PasswordManager::Components {

class VorkelComponentBase;

// Overwrites every text inside the value, object keys aside: trees and events carry what the screen shows
// and what the user typed, secrets included.
void WipeStrings(nlohmann::json& value);

// One node of the view tree that a component renders and that the page's generic renderer draws: an element
// (a Vuetify component such as "VBtn", or one of a few plain HTML elements such as "div") with props, event
// handlers, children and named slots; a text; or the place of a child component.
//
// Texts are always drawn as text: the page has no way to turn a text into markup. Props travel as JSON; the
// page refuses props that would smuggle in markup or script (inner HTML, on... attributes).
class ViewNode {
 public:
  // What an event carries: the new value of an update event, or a small description of a pointer or key
  // event ({"clientX":..,"clientY":..} / {"key":".."}), or null.
  using Value = nlohmann::json;
  using Handler = std::function<QCoro::Task<>(Value)>;

  // An element; "" is not an element.
  explicit ViewNode(std::string element);
  ViewNode(const ViewNode&) = default;
  ViewNode(ViewNode&&) = default;
  ViewNode& operator=(const ViewNode&) = default;
  ViewNode& operator=(ViewNode&&) = default;
  // A node may show a secret: its texts are overwritten when it goes.
  ~ViewNode();
  static ViewNode Text(std::string text);
  // The place where the child component draws itself (see RenderContext::Child and Place).
  static ViewNode ComponentRef(int componentId);

  // A prop's name must be a plain attribute name (letters, digits and dashes, a letter first): the page's
  // prefixes that set DOM properties or attributes directly (".x", "^x") can never be named. Others throw.
  ViewNode& Prop(const std::string& name, Value value);
  static bool IsPlainPropName(const std::string& name);
  ViewNode& Class(const std::string& cssClass);
  ViewNode& Style(const std::string& style);
  // Lets tests find the element without depending on its wording.
  ViewNode& TestId(const std::string& id);
  // Vue's key: keeps an element (and its DOM state) when siblings come and go.
  ViewNode& Key(const std::string& key);

  // The handler may take the event's value or nothing, and may return void or QCoro::Task<>. After it has
  // run the component that rendered this node re-renders.
  template <class F>
  ViewNode& On(const std::string& event, F handler) {
    events_.emplace_back(event, MakeHandler(std::move(handler)));
    return *this;
  }
  // A two-way binding: the element shows value as the prop, and each change that the element reports for
  // the prop ("update:<prop>") is handed to set. The page keeps the user's own typing while its change is on
  // the way, so the caret does not jump.
  ViewNode& Bind(const std::string& prop, Value value, std::function<void(const Value&)> set);
  // The same for a text that may be absent; the element shows an absent text as empty.
  ViewNode& BindText(const std::string& prop, const std::optional<std::string>& value,
                     std::function<void(std::optional<std::string>)> set);

  ViewNode& Child(ViewNode child);
  ViewNode& Child(std::string text);
  ViewNode& Children(std::vector<ViewNode> children);
  // A named slot of a Vuetify component ("activator", "prepend", "append", ...). A slot's top elements take
  // the props that the component hands to the slot (e.g. an activator's listeners).
  ViewNode& Slot(const std::string& name, std::vector<ViewNode> content);

  bool IsText() const { return element_.empty() && !componentRef_; }
  const std::string& Element() const { return element_; }
  const std::string& TextValue() const { return text_; }
  const std::optional<int>& ComponentId() const { return componentRef_; }
  const Value& Props() const { return props_; }
  const std::vector<std::pair<std::string, Handler>>& Events() const { return events_; }
  const std::vector<ViewNode>& ChildNodes() const { return children_; }
  const std::vector<std::pair<std::string, std::vector<ViewNode>>>& Slots() const { return slots_; }
  const std::vector<std::string>& BoundProps() const { return bound_; }

  // False for every event of a control drawn disabled, and for a value change of one drawn read-only: the
  // page would not send those, so one that arrives is forged.
  bool TakesEvent(const std::string& event) const;

  // Every text of the subtree in document order, joined by single spaces; for tests and for the page title.
  std::string AllText() const;
  // The first node in the subtree whose data-testid is id; none when there is none.
  const ViewNode* FindByTestId(const std::string& id) const;

 private:
  ViewNode() = default;

  // Overwrites the event's value once its handler is done with it, however the handler ends.
  class WipedWhenDone {
   public:
    explicit WipedWhenDone(Value& value) : value_(value) {}
    WipedWhenDone(const WipedWhenDone&) = delete;
    WipedWhenDone& operator=(const WipedWhenDone&) = delete;
    ~WipedWhenDone() { WipeStrings(value_); }

   private:
    Value& value_;
  };

  // A coroutine lambda's captures live in the lambda object, not in its frame: the handler is copied into
  // the frame of a wrapping coroutine so that it outlives every suspension of the call. The value is handed
  // on as it is held here, so that a handler taking it by reference makes no copy that outlives the wipe.
  template <class F>
  static QCoro::Task<> KeepWhileRunning(F handler, Value value) {
    const WipedWhenDone wipe(value);
    if constexpr (std::is_invocable_v<F&, Value&>) {
      co_await handler(value);
    } else {
      co_await handler();
    }
  }

  template <class F>
  static Handler MakeHandler(F handler) {
    if constexpr (std::is_invocable_v<F&, Value>) {
      using R = std::invoke_result_t<F&, Value>;
      if constexpr (std::is_same_v<R, QCoro::Task<>>) {
        return [handler = std::move(handler)](Value value) {
          return KeepWhileRunning(handler, std::move(value));
        };
      } else {
        return [handler = std::move(handler)](Value value) mutable -> QCoro::Task<> {
          const WipedWhenDone wipe(value);
          handler(value);
          co_return;
        };
      }
    } else {
      using R = std::invoke_result_t<F&>;
      if constexpr (std::is_same_v<R, QCoro::Task<>>) {
        return [handler = std::move(handler)](Value value) {
          return KeepWhileRunning(handler, std::move(value));
        };
      } else {
        return [handler = std::move(handler)](Value value) mutable -> QCoro::Task<> {
          WipeStrings(value);
          handler();
          co_return;
        };
      }
    }
  }

  std::string element_;
  std::string text_;
  std::optional<int> componentRef_;
  Value props_ = Value::object();
  std::vector<std::pair<std::string, Handler>> events_;
  std::vector<ViewNode> children_;
  std::vector<std::pair<std::string, std::vector<ViewNode>>> slots_;
  std::vector<std::string> bound_;
};

}  // namespace Tavri::App::PasswordManager::Components
