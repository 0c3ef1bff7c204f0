#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/runtime/ViewNode.h"

namespace Tavri::App::PasswordManager::Client {
class PwmContext;
}

namespace Tavri::App::PasswordManager::Components {

class ApplicationService;
class ApplicationState;
class IComponentHost;
class RenderContext;
class Renderer;
class ViewModelBase;

// Named parameters handed to a component by a dialog or a route, e.g. {"QrCodeString": text}.
using ComponentParameters = std::map<std::string, std::any>;

// The base of every screen component: the root, layouts' contents, pages, views and dialogs. A component is a
// C++ object that renders a view tree; the Renderer sends the tree to the page and calls the component's
// handlers with the events that come back.
//
// Life cycle, as the Renderer drives it:
//   1. construction (draws the instance tag);
//   2. the Renderer attaches it and hands it the application service (App);
//   3. its parent's render sets its parameters (ViewModel, Parent, ...), then OnParametersSet,
//      OnParametersSetAsync;   (the first time OnInitialized and OnInitializedAsync run before this step)
//   4. Render, when ShouldRender allows it;
//   5. OnAfterRender/OnAfterRenderAsync once the tree has been handed to the page.
// Every later parent render repeats 3 to 5. An event handler of the component re-renders it when it has run.
class VorkelComponentBase {
 public:
  VorkelComponentBase();
  virtual ~VorkelComponentBase();
  VorkelComponentBase(const VorkelComponentBase&) = delete;
  VorkelComponentBase& operator=(const VorkelComponentBase&) = delete;

  // The application service of the window; set by the Renderer before the component's first hook runs.
  ApplicationService& App() const;
  // The same service as the runtime and the rooms below the service know it.
  IComponentHost& Host() const;
  bool HasApp() const { return app_ != nullptr; }
  void SetApp(IComponentHost* app) { app_ = app; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // The empty text when visible, else a class that hides the element.
  std::string VisibleClass() const;

  // Short-cuts to App's vault context and UI state.
  Client::PwmContext& Context() const;
  ApplicationState& State() const;
  // Whether the page is drawn in its dark theme (the root component's theme).
  bool IsDarkTheme() const;

  // The process-wide unique instance tag drawn at construction.
  const std::string Tag;
  static std::string GetTag();
  // The most derived class's name, the tag separator and the local time.
  std::string GetInstanceTag() const;
  virtual std::string ClassName() const;

  void LogInfo(const std::string& text) const;

  // Re-renders the component (queued: it runs after the current handler step) with one log line.
  void StateChanged();
  // The same, completing once the re-render has run and been handed to the page.
  QCoro::Task<> StateChangedAsync();
  // Re-renders this component; components that own child views override it to cascade to their view models.
  virtual void StateChangedCascade();

  // The view model this component shows; the component registers as its View at every parameter set.
  const std::shared_ptr<ViewModelBase>& ViewModel() const { return viewModel_; }
  void SetViewModel(std::shared_ptr<ViewModelBase> viewModel) { viewModel_ = std::move(viewModel); }
  void RegisterInViewModel();

  // Parameters given by name (dialogs, routes). The default takes none.
  virtual void SetParameters(const ComponentParameters& parameters);

  // Hooks, as the renderer calls them.
  virtual void OnInitialized() {}
  virtual QCoro::Task<> OnInitializedAsync() { co_return; }
  virtual void OnParametersSet();
  virtual QCoro::Task<> OnParametersSetAsync() { co_return; }
  virtual bool ShouldRender() { return true; }
  virtual ViewNode Render(RenderContext& context) = 0;
  virtual void OnAfterRender(bool /*firstRender*/) {}
  virtual QCoro::Task<> OnAfterRenderAsync(bool /*firstRender*/) { co_return; }

  // The Renderer's bookkeeping.
  int ComponentId() const { return componentId_; }
  Renderer* OwningRenderer() const { return renderer_; }
  void AttachTo(Renderer* renderer, int componentId);
  void Detach();

  static constexpr std::string_view TagPrefix = "Qc";
  static constexpr std::string_view TagSeparator = "_#_:_";
  static constexpr std::string_view HiddenClass = "d-none";

 private:
  IComponentHost* app_ = nullptr;
  bool visible_ = true;
  std::shared_ptr<ViewModelBase> viewModel_;
  Renderer* renderer_ = nullptr;
  int componentId_ = 0;

  static std::int32_t instanceCount_;
  static std::recursive_mutex tagLock_;
};

}  // namespace Tavri::App::PasswordManager::Components
