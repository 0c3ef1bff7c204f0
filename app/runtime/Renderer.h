#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <nlohmann/json.hpp>

#include "app/runtime/IPageSink.h"
#include "app/runtime/OneShot.h"
#include "app/runtime/RenderContext.h"
#include "app/runtime/ViewNode.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

class IComponentHost;

// The component renderer: it owns the root component and the child components that renders create, renders
// components into view trees, sends the trees to the page as patches, and runs the handlers of the events
// that the page reports. Everything runs on the Qt event loop's thread.
//
// Re-render requests are queued and run together at the next turn of the event loop (parents before their
// children), so a handler that changes state several times draws once. Each rendered component is one tree;
// a parent's tree holds a reference where a child draws, so one component re-renders without its parent.
//
// An event is accepted only by the id of a handler that is on screen now: ids of earlier renders, of
// removed components and ids never handed out are refused, and so are the events of a control drawn disabled
// and the value changes of one drawn read-only (ViewNode::TakesEvent).
class Renderer {
 public:
  using ErrorHandler = std::function<void(const std::string& message)>;

  explicit Renderer(IPageSink& sink);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The application service that every component gets as App.
  void SetApp(IComponentHost* app) { app_ = app; }
  IComponentHost* App() const { return app_; }
  // What happens to an exception that escapes a handler or a hook: by default a log line.
  void SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

  VorkelComponentBase& MountRoot(std::unique_ptr<VorkelComponentBase> root);
  // Destroys the components it owns and lets go of the others; for the end of the run, while the
  // application service still lives.
  void Clear();
  VorkelComponentBase* Root() const { return root_.get(); }
  // Makes a component that something else owns known to the renderer (dialogs); placing it attaches it too.
  void Attach(VorkelComponentBase& component);

  void RequestRender(VorkelComponentBase& component);
  // Completes once the component has been re-rendered and the patch sent.
  QCoro::Task<> RenderAsync(VorkelComponentBase& component);
  // Runs every queued render now and sends one patch.
  void Flush();

  // False, with nothing run, for an id that is not on screen.
  bool Dispatch(int handlerId, const nlohmann::json& value);

  // What became of the handler of a value change ("update:..."), for telling the user why a change was not
  // taken; Other for an id that is no value change's, or one forgotten since.
  enum class ValueChange { Other, Taking, NotTaking, Gone };
  ValueChange ValueChangeHandler(int handlerId) const;
  // How many value-change handlers that left the screen are remembered.
  static constexpr std::size_t RememberedGoneValueChanges = 256;
  // The page has (re)loaded: it gets every tree again.
  void PageReady();

  // Starts the task and lets it run on; an escaping exception goes to the error handler. When the task did
  // not finish at once, the component of ownerId (if still there) re-renders when it does.
  void RunDetached(QCoro::Task<> task, int ownerId = 0);

  // The whole page as one tree (component references resolved), for tests and diagnostics.
  nlohmann::json ResolvedTree() const;
  std::string PageText() const;
  // The handler id of the event on the element with that data-testid; none when not on screen.
  std::optional<int> FindHandler(const std::string& testId, const std::string& event) const;
  bool IsMounted(const VorkelComponentBase& component) const;
  bool HasPendingRenders() const { return !pending_.empty(); }

  // Used by RenderContext and the component base.
  ViewNode PlaceChild(VorkelComponentBase& owner, const std::string& key, std::type_index type,
                      const RenderContext::Factory& make,
                      const RenderContext::ParameterSetter& setParameters);
  ViewNode PlaceExternal(VorkelComponentBase& owner, VorkelComponentBase& component,
                         const RenderContext::ParameterSetter& setParameters);
  void Forget(VorkelComponentBase& component);

 private:
  struct OwnedChild {
    std::type_index type;
    std::unique_ptr<VorkelComponentBase> component;
  };
  struct Entry {
    VorkelComponentBase* component = nullptr;
    int depth = 0;
    bool initialized = false;
    bool rendered = false;
    bool mounted = false;
    bool dirty = false;
    nlohmann::json tree;
    std::vector<int> handlers;
    // Each handler's id by its place in the tree (path, element, event): a control keeps its id across
    // re-renders, so events sent while a re-render is on its way still reach it.
    std::map<std::string, int> handlerIds;
    std::map<std::string, int> newHandlerIds;
    std::map<std::string, OwnedChild> owned;
    std::set<std::string> usedKeys;
    std::set<int> placed;
    std::set<int> newlyPlaced;
  };
  struct HandlerEntry {
    int ownerId;
    ViewNode::Handler handler;
  };

  Entry* Find(int id);
  const Entry* Find(int id) const;
  void ScheduleFlush();
  void RenderEntry(int id, bool parametersSet);
  void Unmount(int id);
  void DropHandlers(Entry& entry);
  void NoteValueChangeHandler(int id);
  // Wipes the trees it holds and forgets them.
  static void DropTree(Entry& entry);
  // Keeps the component's new tree and puts it into the patch, unless the page has it already.
  void StoreTree(Entry& entry, int id, nlohmann::json tree);
  nlohmann::json Serialize(const ViewNode& node, int ownerId, Entry& entry, const std::string& path);
  nlohmann::json Resolve(const nlohmann::json& tree) const;
  void ReportError(const std::string& message) const;
  QCoro::Task<> Guard(QCoro::Task<> task, int ownerId);
  // True when a handler of the component or of a component it owns is still running.
  bool HasRunningHandlers(int id) const;
  void BuryGraveyard();

  IPageSink& sink_;
  IComponentHost* app_ = nullptr;
  ErrorHandler errorHandler_;
  std::unique_ptr<VorkelComponentBase> root_;
  std::map<int, Entry> entries_;
  std::map<int, HandlerEntry> handlers_;
  // The value-change handlers drawn now, taking events or not, and those that left the screen lately (by
  // the order in which they left).
  std::set<int> valueChanges_;
  std::map<int, std::uint64_t> goneValueChanges_;
  std::uint64_t nextGone_ = 0;
  std::set<int> pending_;
  int nextComponentId_ = 1;
  int nextHandlerId_ = 1;
  bool flushScheduled_ = false;
  bool flushing_ = false;
  nlohmann::json patch_;
  std::vector<std::pair<int, bool>> afterRender_;
  std::vector<std::unique_ptr<VorkelComponentBase>> graveyard_;
  // Handlers that are still running, by their component: a component the screen no longer shows waits in
  // lingering_ until its last one has finished, since that handler resumes inside the component.
  std::map<int, int> running_;
  std::vector<std::unique_ptr<VorkelComponentBase>> lingering_;
  std::shared_ptr<OneShot<bool>> nextFlush_;
  QObject guard_;
};

}  // namespace Tavri::App::PasswordManager::Components
