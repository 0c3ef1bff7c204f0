/*
 * Builds the tree that describes a component's screen: a node is an element with props, handlers,
 * children and named slots, or a text, or a reference to a component by id. Most building methods
 * end in Prop, On or Child and return the node itself, so calls can be chained. The finished tree
 * can be searched, read as text or asked whether it takes an event. A node overwrites its text and
 * prop strings when destroyed, since they may hold secrets.
 */
#include "app/runtime/ViewNode.h"

#include <algorithm>
#include <stdexcept>

#include "common/crypto/SecretMemory.h"

namespace Tavri::App::PasswordManager::Components {

void WipeStrings(nlohmann::json& value) {
  if (value.is_string()) {
    // get_ref reaches the string inside the value; a copy would leave the original as it was. Keys
    // of objects aren't wiped, only values.
    Vorkel::Common::Crypto::SecretMemory::Wipe(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (nlohmann::json& nested : value) {
      WipeStrings(nested);
    }
  }
}

// Children and slot contents are nodes too, so their own destructors wipe them.
ViewNode::~ViewNode() {
  WipeStrings(props_);
  Vorkel::Common::Crypto::SecretMemory::Wipe(text_);
}

ViewNode::ViewNode(std::string element) : element_(std::move(element)) {
  if (element_.empty()) {
    throw std::invalid_argument("A view node needs an element name.");
  }
}

ViewNode ViewNode::Text(std::string text) {
  // The other constructor refuses an empty element name, which a text node has.
  ViewNode node;
  node.text_ = std::move(text);
  return node;
}

ViewNode ViewNode::ComponentRef(int componentId) {
  ViewNode node;
  node.componentRef_ = componentId;
  return node;
}

bool ViewNode::IsPlainPropName(const std::string& name) {
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto isPlain = [&isLetter](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '-'; };
  // The empty check must come first, because front() needs a character.
  return !name.empty() && isLetter(name.front()) && std::all_of(name.begin(), name.end(), isPlain);
}

ViewNode& ViewNode::Prop(const std::string& name, Value value) {
  if (!IsPlainPropName(name)) {
    throw std::invalid_argument("\"" + name + "\" is not a plain prop name.");
  }
  props_[name] = std::move(value);
  return *this;
}

namespace {

bool DrawnWith(const nlohmann::json& props, const char* flag) {
  const auto found = props.find(flag);
  // Absent, null and false mean off; any other value means on, even the empty string.
  return found != props.end() && !found->is_null() && *found != false;
}

}  // namespace

bool ViewNode::TakesEvent(const std::string& event) const {
  if (DrawnWith(props_, "disabled")) {
    return false;
  }
  // Read-only blocks only changes of a value: "update:modelValue" is refused, "keydown" still
  // passes.
  return !(event.starts_with("update:") && DrawnWith(props_, "readonly"));
}

ViewNode& ViewNode::Class(const std::string& cssClass) {
  // Adds to earlier classes instead of replacing them: "a" and then "b" give "a b".
  const std::string current = props_.contains("class") ? props_["class"].get<std::string>() : "";
  props_["class"] = current.empty() ? cssClass : current + " " + cssClass;
  return *this;
}

ViewNode& ViewNode::Style(const std::string& style) { return Prop("style", style); }

ViewNode& ViewNode::TestId(const std::string& id) { return Prop("data-testid", id); }

ViewNode& ViewNode::Key(const std::string& key) { return Prop("key", key); }

ViewNode& ViewNode::Bind(const std::string& prop, Value value, std::function<void(const Value&)> set) {
  // Comes first so that a bad name throws before the binding is recorded.
  Prop(prop, std::move(value));
  bound_.push_back(prop);
  return On("update:" + prop, [set = std::move(set)](const Value& changed) { set(changed); });
}

ViewNode& ViewNode::BindText(const std::string& prop, const std::optional<std::string>& value,
                             std::function<void(std::optional<std::string>)> set) {
  // An absent value is drawn as an empty string, and anything but a string from the page, such as
  // null, arrives as an empty string. So the setter never gets nullopt.
  return Bind(prop, value ? Value(*value) : Value(""), [set = std::move(set)](const Value& changed) {
    set(changed.is_string() ? std::optional<std::string>(changed.get<std::string>())
                            : std::optional<std::string>(std::string()));
  });
}

ViewNode& ViewNode::Child(ViewNode child) {
  children_.push_back(std::move(child));
  return *this;
}

ViewNode& ViewNode::Child(std::string text) { return Child(Text(std::move(text))); }

ViewNode& ViewNode::Children(std::vector<ViewNode> children) {
  for (ViewNode& child : children) {
    children_.push_back(std::move(child));
  }
  return *this;
}

ViewNode& ViewNode::Slot(const std::string& name, std::vector<ViewNode> content) {
  // A repeated name adds a second entry and doesn't replace the first.
  slots_.emplace_back(name, std::move(content));
  return *this;
}

namespace {

void CollectText(const ViewNode& node, std::string& out) {
  if (node.IsText()) {
    if (!node.TextValue().empty()) {
      out += out.empty() ? "" : " ";
      out += node.TextValue();
    }
    return;
  }
  // Slots are read before children, whatever order they were added in: a child "b" and a slot text
  // "a" give "a b".
  for (const auto& [name, content] : node.Slots()) {
    for (const ViewNode& child : content) {
      CollectText(child, out);
    }
  }
  for (const ViewNode& child : node.ChildNodes()) {
    CollectText(child, out);
  }
}

}  // namespace

std::string ViewNode::AllText() const {
  std::string out;
  CollectText(*this, out);
  return out;
}

// Searches depth first: the node itself, its slots, then its children, and the first match wins.
// The pointer is into this tree and lasts only as long as it does.
const ViewNode* ViewNode::FindByTestId(const std::string& id) const {
  if (props_.contains("data-testid") && props_["data-testid"] == id) {
    return this;
  }
  for (const auto& [name, content] : slots_) {
    for (const ViewNode& child : content) {
      if (const ViewNode* found = child.FindByTestId(id)) {
        return found;
      }
    }
  }
  for (const ViewNode& child : children_) {
    if (const ViewNode* found = child.FindByTestId(id)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace Tavri::App::PasswordManager::Components
