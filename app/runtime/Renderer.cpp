/*
 * Turns requests for a redraw into patches for the page and routes the page's events back to
 * handlers. A request queues a component id; Flush draws the queue by depth, and RenderEntry
 * recurses through PlaceChild and PlaceExternal while a parent's Render runs, then serializes the
 * result and stores it in the entry and the patch. Serialize registers the handlers that Dispatch
 * later looks up by id. Components dropped during a flush wait in graveyard_ until the patch is
 * out, and in lingering_ while tasks counted in running_ still need them. Code that runs hooks or
 * handlers looks entries up again afterwards, since those may remove components.
 */
#include "app/runtime/Renderer.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <iostream>
#include <utility>

namespace Tavri::App::PasswordManager::Components {

using nlohmann::json;

Renderer::Renderer(IPageSink& sink) : sink_(sink) {}

Renderer::~Renderer() { Clear(); }

void Renderer::Clear() {
  // Owned components go first, while entries_ is still whole, because they forget themselves there
  // as they are destroyed. What the loop then finds belongs to others and is only detached.
  graveyard_.clear();
  lingering_.clear();
  root_.reset();
  for (auto& [id, entry] : entries_) {
    entry.component->Detach();
    DropTree(entry);
  }
  entries_.clear();
  handlers_.clear();
  valueChanges_.clear();
  goneValueChanges_.clear();
  pending_.clear();
  WipeStrings(patch_);
}

void Renderer::DropTree(Entry& entry) {
  // Wiped before the assignment, which would free the strings' memory with the text still in it.
  WipeStrings(entry.tree);
  entry.tree = json();
}

// The pointer stays good while other entries come and go, since a std::map does not move its
// nodes; it dangles once this id is forgotten.
Renderer::Entry* Renderer::Find(int id) {
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

const Renderer::Entry* Renderer::Find(int id) const {
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

VorkelComponentBase& Renderer::MountRoot(std::unique_ptr<VorkelComponentBase> root) {
  if (root_) {
    throw std::logic_error("The renderer has a root component already.");
  }
  root_ = std::move(root);
  Attach(*root_);
  Entry& entry = *Find(root_->ComponentId());
  // Set here because no parent places the root, and Flush skips entries that are not mounted.
  entry.mounted = true;
  RequestRender(*root_);
  return *root_;
}

void Renderer::Attach(VorkelComponentBase& component) {
  if (component.OwningRenderer() == this) {
    return;
  }
  // Ids start at 1 and are not reused, which leaves 0 free to mean "no owner" in RunDetached and
  // Guard.
  const int id = nextComponentId_++;
  component.AttachTo(this, id);
  component.SetApp(app_);
  entries_[id].component = &component;
}

// Repeated requests collapse into one id in the set. A component that is not mounted may be
// queued, but Flush takes it off without drawing it.
void Renderer::RequestRender(VorkelComponentBase& component) {
  Entry* entry = Find(component.ComponentId());
  if (entry == nullptr || component.OwningRenderer() != this) {
    return;
  }
  entry->dirty = true;
  pending_.insert(component.ComponentId());
  ScheduleFlush();
}

QCoro::Task<> Renderer::RenderAsync(VorkelComponentBase& component) {
  if (!nextFlush_) {
    nextFlush_ = std::make_shared<OneShot<bool>>();
  }
  // Callers waiting for the same flush share this object. The local copy keeps it alive after
  // Flush has taken nextFlush_ away.
  const std::shared_ptr<OneShot<bool>> flushed = nextFlush_;
  RequestRender(component);
  co_await flushed->WaitAsync();
}

void Renderer::ScheduleFlush() {
  // During a flush no timer is needed: the loop in Flush takes up new requests, and its last lines
  // schedule whatever came after the loop.
  if (flushScheduled_ || flushing_) {
    return;
  }
  flushScheduled_ = true;
  // guard_ is the timer's context object, so a timer still waiting when the renderer is destroyed
  // never calls into it.
  QTimer::singleShot(0, &guard_, [this] { Flush(); });
}

void Renderer::Flush() {
  flushScheduled_ = false;
  if (flushing_) {
    return;
  }
  flushing_ = true;
  patch_ = json{{"trees", json::object()}, {"removed", json::array()}};
  while (!pending_.empty()) {
    // Parents first: their renders re-render the children they place.
    const auto next = std::min_element(pending_.begin(), pending_.end(), [this](int a, int b) {
      // With 2 at depth 2 and 7 at depth 1 both queued, 7 is drawn first; equal depths go by id.
      return std::pair(Find(a)->depth, a) < std::pair(Find(b)->depth, b);
    });
    const int id = *next;
    pending_.erase(next);
    Entry* entry = Find(id);
    // A child that its parent's render has just drawn is still queued but no longer dirty, so it
    // is not drawn a second time.
    if (entry != nullptr && entry->dirty && entry->mounted) {
      // A queued redraw runs the parameter hooks just once, on the very first render; later calls
      // of them come from a parent placing the component.
      RenderEntry(id, !entry->initialized);
    }
  }
  if (root_) {
    patch_["root"] = root_->ComponentId();
  }
  const bool changed = !patch_["trees"].empty() || !patch_["removed"].empty();
  if (changed) {
    sink_.SendPatch(patch_);
  }
  // The patch holds copies of the trees it carried.
  WipeStrings(patch_);
  patch_ = json();
  std::vector<std::pair<int, bool>> afterRender = std::exchange(afterRender_, {});
  BuryGraveyard();
  // Cleared before the hooks run, so that a render they request can schedule the next flush.
  flushing_ = false;
  for (const auto& [id, firstRender] : afterRender) {
    Entry* entry = Find(id);
    if (entry == nullptr || !entry->mounted) {
      continue;
    }
    VorkelComponentBase* component = entry->component;
    try {
      component->OnAfterRender(firstRender);
      // Owner 0 means that the end of this task requests no render. With the component's id, an
      // asynchronous hook would redraw it, run again after that render, and so on without end.
      RunDetached(component->OnAfterRenderAsync(firstRender), 0);
    } catch (const std::exception& error) {
      ReportError(error.what());
    }
  }
  if (const std::shared_ptr<OneShot<bool>> flushed = std::exchange(nextFlush_, nullptr)) {
    flushed->Set(true);
  }
  // A request made after the loop ended but before flushing_ was cleared is queued without a
  // timer; this gives it one.
  if (!pending_.empty()) {
    ScheduleFlush();
  }
}

// Runs the hooks, draws, stores the tree and then lets go of children this render did not place.
// Children placed by Render pass through here before their parent's tree is serialized, so their
// after-render hooks also run before the parent's.
void Renderer::RenderEntry(int id, bool parametersSet) {
  Entry* entry = Find(id);
  VorkelComponentBase* component = entry->component;
  try {
    if (!entry->initialized) {
      // Set before the hook, so that initialization that throws is not tried again at the next
      // render.
      entry->initialized = true;
      component->OnInitialized();
      RunDetached(component->OnInitializedAsync(), id);
    }
    if (parametersSet) {
      component->OnParametersSet();
      RunDetached(component->OnParametersSetAsync(), id);
    }
    entry = Find(id);
    // ShouldRender has no say in a first render, nor in the one after an unmount, which resets
    // rendered: the page has no tree to keep then.
    if (entry == nullptr || (entry->rendered && !component->ShouldRender())) {
      return;
    }
    // Cleared before Render, so that a request made while drawing marks the component dirty again
    // instead of being lost.
    entry->dirty = false;
    entry->usedKeys.clear();
    entry->newlyPlaced.clear();
    RenderContext context(*this, *component);
    const ViewNode tree = component->Render(context);
    entry = Find(id);
    // The old handlers must go before Serialize runs: it registers kept controls under their old
    // ids, and dropping afterwards would remove those too.
    DropHandlers(*entry);
    entry->newHandlerIds.clear();
    json serialized = Serialize(tree, id, *entry, "");
    entry->handlerIds = std::move(entry->newHandlerIds);
    StoreTree(*entry, id, std::move(serialized));
  } catch (const std::exception& error) {
    entry = Find(id);
    if (entry == nullptr) {
      return;
    }
    DropHandlers(*entry);
    // The alert takes the failed component's place. Its parent holds just a reference to the id
    // and is drawn as usual.
    StoreTree(*entry, id,
              json{{"c", "VAlert"},
                   {"p", {{"type", "error"}, {"variant", "tonal"}}},
                   {"ch", {std::string("This part of the window could not be drawn: ") + error.what()}}});
    ReportError(error.what());
  }
  for (auto it = entry->owned.begin(); it != entry->owned.end();) {
    if (entry->usedKeys.contains(it->first)) {
      ++it;
      continue;
    }
    // Unmounted at once, but destroyed at the end of the flush at the earliest, since one of its
    // handlers may still be running.
    Unmount(it->second.component->ComponentId());
    graveyard_.push_back(std::move(it->second.component));
    it = entry->owned.erase(it);
  }
  for (const int placed : entry->placed) {
    if (!entry->newlyPlaced.contains(placed)) {
      // Placed components have another owner, so they only leave the screen and can be placed
      // again.
      Unmount(placed);
    }
  }
  entry->placed = entry->newlyPlaced;
  const bool firstRender = !entry->rendered;
  entry->rendered = true;
  afterRender_.emplace_back(id, firstRender);
}

void Renderer::StoreTree(Entry& entry, int id, json tree) {
  // The page still shows a tree that a re-render drew again unchanged: sending only the trees that changed
  // keeps a keystroke's or a click's patch to the rows and details it touched.
  if (entry.rendered && entry.tree == tree) {
    WipeStrings(tree);
    return;
  }
  DropTree(entry);
  entry.tree = std::move(tree);
  json& sent = patch_["trees"][std::to_string(id)];
  // Holds text only when the component was already drawn in this flush; otherwise the lookup has
  // just created a null.
  WipeStrings(sent);
  sent = entry.tree;
}

// Finds or makes the child for the key, passes its parameters and draws it, all inside the owner's
// Render. A repeated key throws, which ends the owner's render and shows the alert instead.
ViewNode Renderer::PlaceChild(VorkelComponentBase& owner, const std::string& key, std::type_index type,
                              const RenderContext::Factory& make,
                              const RenderContext::ParameterSetter& setParameters) {
  Entry* ownerEntry = Find(owner.ComponentId());
  if (ownerEntry == nullptr) {
    throw std::logic_error("A component that the renderer does not know placed a child.");
  }
  if (ownerEntry->usedKeys.contains(key)) {
    throw std::logic_error("Two children of one component share the key " + key + ".");
  }
  auto found = ownerEntry->owned.find(key);
  // The same key with another type means a different child: the old one is retired as if it had
  // not been placed, and a new one starts with fresh state.
  if (found != ownerEntry->owned.end() && found->second.type != type) {
    Unmount(found->second.component->ComponentId());
    graveyard_.push_back(std::move(found->second.component));
    ownerEntry->owned.erase(found);
    found = ownerEntry->owned.end();
  }
  if (found == ownerEntry->owned.end()) {
    std::unique_ptr<VorkelComponentBase> made = make();
    Attach(*made);
    Find(made->ComponentId())->depth = ownerEntry->depth + 1;
    found = ownerEntry->owned.emplace(key, OwnedChild{type, std::move(made)}).first;
  }
  // Recorded before setParameters: if that throws, the cleanup after the owner's failed render
  // still finds the key used and keeps the child.
  ownerEntry->usedKeys.insert(key);
  VorkelComponentBase& child = *found->second.component;
  if (setParameters) {
    setParameters(child);
  }
  Entry& childEntry = *Find(child.ComponentId());
  childEntry.mounted = true;
  RenderEntry(child.ComponentId(), true);
  return ViewNode::ComponentRef(child.ComponentId());
}

ViewNode Renderer::PlaceExternal(VorkelComponentBase& owner, VorkelComponentBase& component,
                                 const RenderContext::ParameterSetter& setParameters) {
  Entry* ownerEntry = Find(owner.ComponentId());
  if (ownerEntry == nullptr) {
    throw std::logic_error("A component that the renderer does not know placed a child.");
  }
  Attach(component);
  ownerEntry->newlyPlaced.insert(component.ComponentId());
  Entry& entry = *Find(component.ComponentId());
  // Set at each placement, since a different owner may place the component this time.
  entry.depth = ownerEntry->depth + 1;
  entry.mounted = true;
  if (setParameters) {
    setParameters(component);
  }
  RenderEntry(component.ComponentId(), true);
  return ViewNode::ComponentRef(component.ComponentId());
}

// Takes a component and everything below it off the screen but keeps the objects and their
// entries. As initialized stays set, a component placed again draws in full without running its
// initialization hooks again.
void Renderer::Unmount(int id) {
  Entry* entry = Find(id);
  if (entry == nullptr || !entry->mounted) {
    return;
  }
  entry->mounted = false;
  entry->rendered = false;
  DropHandlers(*entry);
  DropTree(*entry);
  pending_.erase(id);
  // patch_ is an object only during a flush; outside one there is no patch to note the removal in.
  if (patch_.is_object() && patch_.contains("removed")) {
    patch_["removed"].push_back(id);
    const std::string key = std::to_string(id);
    // Drawn earlier in this same flush and now gone: its tree is taken back out of the patch.
    if (patch_["trees"].contains(key)) {
      WipeStrings(patch_["trees"][key]);
      patch_["trees"].erase(key);
    }
  }
  for (auto& [key, child] : entry->owned) {
    Unmount(child.component->ComponentId());
  }
  for (const int placed : entry->placed) {
    Unmount(placed);
  }
}

void Renderer::Forget(VorkelComponentBase& component) {
  const int id = component.ComponentId();
  Unmount(id);
  // Needed besides Unmount, which returns early for a component that is not mounted and may still
  // be queued.
  pending_.erase(id);
  // Extracted first: destroying the entry destroys its owned children, which forget themselves in turn.
  auto node = entries_.extract(id);
  if (!node.empty()) {
    DropTree(node.mapped());
  }
}

void Renderer::DropHandlers(Entry& entry) {
  for (const int handler : entry.handlers) {
    handlers_.erase(handler);
    // Only ids of value changes are remembered. nextGone_ numbers them in the order they left, so
    // the loop below can forget the oldest once there are more than 256.
    if (valueChanges_.erase(handler) > 0) {
      goneValueChanges_[handler] = nextGone_++;
    }
  }
  entry.handlers.clear();
  while (goneValueChanges_.size() > RememberedGoneValueChanges) {
    goneValueChanges_.erase(
        std::min_element(goneValueChanges_.begin(), goneValueChanges_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
}

void Renderer::NoteValueChangeHandler(int id) {
  valueChanges_.insert(id);
  // A re-render first drops a control's id, which puts it among the gone ones; drawing the control
  // again under that id takes it back out.
  goneValueChanges_.erase(id);
}

Renderer::ValueChange Renderer::ValueChangeHandler(int handlerId) const {
  if (valueChanges_.contains(handlerId)) {
    // An id that is drawn but absent from handlers_ is one Serialize left out because the control
    // takes no such event.
    return handlers_.contains(handlerId) ? ValueChange::Taking : ValueChange::NotTaking;
  }
  return goneValueChanges_.contains(handlerId) ? ValueChange::Gone : ValueChange::Other;
}

// Turns a view node into the JSON the page draws, registering handlers on the way. path is the
// node's position: child 2 of the top node is "/2", and the first node of its slot "title" is
// "/title0".
json Renderer::Serialize(const ViewNode& node, int ownerId, Entry& entry, const std::string& path) {
  if (node.ComponentId()) {
    return json{{"r", *node.ComponentId()}};
  }
  if (node.IsText()) {
    return node.TextValue();
  }
  json out{{"c", node.Element()}};
  if (!node.Props().empty()) {
    out["p"] = node.Props();
  }
  if (!node.Events().empty()) {
    json events = json::object();
    for (const auto& [event, handler] : node.Events()) {
      // A button at "/2" with test id "save" gives "/2|VBtn||save|click". As element, key and test
      // id are part of it, a different control moving into the position gets a new id.
      const std::string place = path + "|" + node.Element() + "|" + node.Props().value("key", "") + "|" +
                                node.Props().value("data-testid", "") + "|" + event;
      const auto kept = entry.handlerIds.find(place);
      const int id = kept != entry.handlerIds.end() ? kept->second : nextHandlerId_++;
      entry.newHandlerIds[place] = id;
      // Refused here once for every handler: an event for a control drawn disabled or read-only is forged.
      if (node.TakesEvent(event)) {
        handlers_[id] = HandlerEntry{ownerId, handler};
      }
      if (event.starts_with("update:")) {
        NoteValueChangeHandler(id);
      }
      // Listed even when no handler was registered, so that DropHandlers also clears its
      // value-change note.
      entry.handlers.push_back(id);
      events[event] = id;
    }
    out["on"] = events;
  }
  if (!node.BoundProps().empty()) {
    out["m"] = node.BoundProps();
  }
  if (!node.ChildNodes().empty()) {
    json children = json::array();
    for (std::size_t i = 0; i < node.ChildNodes().size(); ++i) {
      children.push_back(Serialize(node.ChildNodes()[i], ownerId, entry, path + "/" + std::to_string(i)));
    }
    out["ch"] = std::move(children);
  }
  if (!node.Slots().empty()) {
    json slotTrees = json::object();
    for (const auto& [name, content] : node.Slots()) {
      json nodes = json::array();
      for (std::size_t i = 0; i < content.size(); ++i) {
        nodes.push_back(Serialize(content[i], ownerId, entry, path + "/" + name + std::to_string(i)));
      }
      slotTrees[name] = std::move(nodes);
    }
    out["s"] = std::move(slotTrees);
  }
  return out;
}

bool Renderer::Dispatch(int handlerId, const json& value) {
  const auto found = handlers_.find(handlerId);
  if (found == handlers_.end()) {
    return false;
  }
  const int ownerId = found->second.ownerId;
  // A copy: the handler's own re-render replaces the table entry while the handler may still run.
  ViewNode::Handler handler = found->second.handler;
  try {
    RunDetached(handler(value), ownerId);
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
  // The owner is redrawn even if the handler threw, as it may have changed state before that. It
  // is looked up afresh because the handler may have removed it.
  if (Entry* owner = Find(ownerId); owner != nullptr) {
    RequestRender(*owner->component);
  }
  return true;
}

void Renderer::PageReady() {
  if (!root_) {
    return;
  }
  // Built from the stored trees, so the reloaded page is filled without running any Render. Before
  // the first flush there are none, and just the render request remains.
  json trees = json::object();
  for (const auto& [id, entry] : entries_) {
    if (entry.mounted && entry.rendered) {
      trees[std::to_string(id)] = entry.tree;
    }
  }
  if (!trees.empty()) {
    json patch{{"root", root_->ComponentId()}, {"trees", std::move(trees)}, {"removed", json::array()}};
    sink_.SendPatch(patch);
    WipeStrings(patch);
  }
  RequestRender(*root_);
}

void Renderer::RunDetached(QCoro::Task<> task, int ownerId) {
  if (task.isReady()) {
    // Finished at once; still awaited, so that its exception is reported.
    Guard(std::move(task), 0);
    return;
  }
  // The task Guard returns is dropped on purpose: a QCoro coroutine starts at once and runs on
  // without its task object.
  Guard(std::move(task), ownerId);
}

QCoro::Task<> Renderer::Guard(QCoro::Task<> task, int ownerId) {
  if (ownerId != 0) {
    // Counted before the first suspension. With two tasks of component 4 running the count is 2;
    // the first to finish leaves 1, and only the second releases the component.
    ++running_[ownerId];
  }
  try {
    co_await std::move(task);
  } catch (const std::exception& error) {
    ReportError(error.what());
  } catch (...) {
    ReportError("An unknown error occurred.");
  }
  if (ownerId != 0) {
    if (--running_[ownerId] == 0) {
      // The entry must go at zero, since HasRunningHandlers checks for its presence and not for
      // its count.
      running_.erase(ownerId);
    }
    if (Entry* owner = Find(ownerId); owner != nullptr && owner->mounted) {
      RequestRender(*owner->component);
    }
    std::erase_if(lingering_, [this](const std::unique_ptr<VorkelComponentBase>& component) {
      return !HasRunningHandlers(component->ComponentId());
    });
  }
}

// Looks through owned children as well, because destroying a component destroys them with it.
bool Renderer::HasRunningHandlers(int id) const {
  if (running_.contains(id)) {
    return true;
  }
  const Entry* entry = Find(id);
  if (entry == nullptr) {
    return false;
  }
  return std::any_of(entry->owned.begin(), entry->owned.end(), [this](const auto& child) {
    return HasRunningHandlers(child.second.component->ComponentId());
  });
}

void Renderer::BuryGraveyard() {
  // Components not moved to lingering_ are destroyed when this local list goes out of scope.
  std::vector<std::unique_ptr<VorkelComponentBase>> dead = std::exchange(graveyard_, {});
  for (auto& component : dead) {
    if (HasRunningHandlers(component->ComponentId())) {
      lingering_.push_back(std::move(component));
    }
  }
}

void Renderer::ReportError(const std::string& message) const {
  if (errorHandler_) {
    errorHandler_(message);
  } else {
    std::cerr << "Unhandled error in the window: " << message << '\n';
  }
}

json Renderer::Resolve(const json& tree) const {
  if (tree.is_object() && tree.contains("r")) {
    const Entry* entry = Find(tree["r"].get<int>());
    // A reference to a component that is not on screen becomes null, which the text and test id
    // searches pass over.
    return entry != nullptr && entry->mounted ? Resolve(entry->tree) : json();
  }
  if (!tree.is_object()) {
    return tree;
  }
  json out = tree;
  if (out.contains("ch")) {
    for (json& child : out["ch"]) {
      child = Resolve(child);
    }
  }
  if (out.contains("s")) {
    for (auto& [name, content] : out["s"].items()) {
      for (json& child : content) {
        child = Resolve(child);
      }
    }
  }
  return out;
}

json Renderer::ResolvedTree() const {
  if (!root_) {
    return json();
  }
  return Resolve(json{{"r", root_->ComponentId()}});
}

namespace {

// Reads slots before children and puts one space between texts: a slot "Hi" and a child "there"
// give "Hi there". Empty texts add no space.
void CollectText(const json& tree, std::string& out) {
  if (tree.is_string()) {
    const std::string text = tree.get<std::string>();
    if (!text.empty()) {
      out += out.empty() ? "" : " ";
      out += text;
    }
    return;
  }
  if (!tree.is_object()) {
    return;
  }
  if (tree.contains("s")) {
    for (const auto& [name, content] : tree["s"].items()) {
      for (const json& child : content) {
        CollectText(child, out);
      }
    }
  }
  if (tree.contains("ch")) {
    for (const json& child : tree["ch"]) {
      CollectText(child, out);
    }
  }
}

// Searches depth first, children before slots, and returns the first match. The pointer leads into
// tree, so the caller must keep that alive.
const json* FindTestId(const json& tree, const std::string& testId) {
  if (!tree.is_object()) {
    return nullptr;
  }
  if (tree.contains("p") && tree["p"].value("data-testid", std::string()) == testId) {
    return &tree;
  }
  for (const char* member : {"ch"}) {
    if (tree.contains(member)) {
      for (const json& child : tree[member]) {
        if (const json* found = FindTestId(child, testId)) {
          return found;
        }
      }
    }
  }
  if (tree.contains("s")) {
    for (const auto& [name, content] : tree["s"].items()) {
      for (const json& child : content) {
        if (const json* found = FindTestId(child, testId)) {
          return found;
        }
      }
    }
  }
  return nullptr;
}

}  // namespace

std::string Renderer::PageText() const {
  std::string out;
  CollectText(ResolvedTree(), out);
  return out;
}

// Also finds the id of a disabled control, which is part of the tree although Dispatch refuses it.
std::optional<int> Renderer::FindHandler(const std::string& testId, const std::string& event) const {
  const json tree = ResolvedTree();
  const json* node = FindTestId(tree, testId);
  if (node == nullptr || !node->contains("on") || !(*node)["on"].contains(event)) {
    return std::nullopt;
  }
  return (*node)["on"][event].get<int>();
}

bool Renderer::IsMounted(const VorkelComponentBase& component) const {
  const Entry* entry = Find(component.ComponentId());
  // Each renderer counts its own ids, so a component of another one may carry the same number;
  // comparing the owner tells them apart.
  return entry != nullptr && entry->mounted && component.OwningRenderer() == this;
}

}  // namespace Tavri::App::PasswordManager::Components
