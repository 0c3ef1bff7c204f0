#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dialogs/DialogProvider.h"
#include "app/dialogs/DialogService.h"
#include "app/dialogs/Popover.h"
#include "app/runtime/IPageScript.h"
#include "app/runtime/IPageSink.h"
#include "app/runtime/NavigationManager.h"
#include "app/runtime/OneShot.h"
#include "app/runtime/PageScriptError.h"
#include "app/runtime/RenderContext.h"
#include "app/runtime/Renderer.h"
#include "app/runtime/RuntimeTestSupport.h"
#include "app/service/ApplicationService.h"
#include "app/service/ApplicationSingleton.h"
#include "app/settings/AppTestFiles.h"

namespace Tavri::App::PasswordManager::Components::Testing {

// The page's fixed functions: each call is recorded and answered by the test's function, which may throw.
class ScriptedPage : public IPageScript {
 public:
  using Answer = std::function<nlohmann::json(const std::string&, const nlohmann::json&)>;

  QCoro::Task<nlohmann::json> InvokeAsync(std::string function, nlohmann::json arguments) override {
    calls.emplace_back(function, arguments);
    co_return answer ? answer(function, arguments) : nlohmann::json();
  }
  QCoro::Task<> FirstPaintAsync() override {
    if (holdFirstPaint) {
      co_await firstPaint.WaitAsync();
    }
  }

  Answer answer;
  // When set, FirstPaintAsync waits until the test sets firstPaint.
  bool holdFirstPaint = false;
  OneShot<bool> firstPaint;
  std::vector<std::pair<std::string, nlohmann::json>> calls;
};

// The node with that data-testid in a resolved tree, or none.
inline const nlohmann::json* FindTestId(const nlohmann::json& tree, const std::string& testId) {
  if (!tree.is_object()) {
    return nullptr;
  }
  if (tree.contains("p") && tree["p"].value("data-testid", std::string()) == testId) {
    return &tree;
  }
  for (const char* member : {"ch"}) {
    if (tree.contains(member)) {
      for (const nlohmann::json& child : tree[member]) {
        if (const nlohmann::json* found = FindTestId(child, testId)) {
          return found;
        }
      }
    }
  }
  if (tree.contains("s")) {
    for (const auto& [name, content] : tree["s"].items()) {
      for (const nlohmann::json& child : content) {
        if (const nlohmann::json* found = FindTestId(child, testId)) {
          return found;
        }
      }
    }
  }
  return nullptr;
}

// A root that holds only the dialog host and the busy pop-over, as a layout does.
class DialogHostRoot : public VorkelComponentBase {
 public:
  explicit DialogHostRoot(DialogService& dialogs) : dialogs_(dialogs) {}
  ViewNode Render(RenderContext& context) override {
    ViewNode root("div");
    root.Child(context.Child<DialogProvider>(
        "dialogs", [this](DialogProvider& provider) { provider.SetService(&dialogs_); }));
    root.Child(context.Child<Popover>("popover"));
    return root;
  }

 private:
  DialogService& dialogs_;
};

// A window without a web engine: the renderer draws into a recording page, the real dialog service opens
// its dialogs there, and the application service keeps its files in a temporary home.
class WindowFixture : public testing::Test {
 protected:
  WindowFixture() {
    service_ = std::make_unique<ApplicationService>(dialogs_, navigation_, script_, singleton_,
                                                    AppPaths([this] { return Documents(); }));
    service_->SetLogSink([this](const std::string& line) { log_.push_back(line); });
    renderer_.SetApp(service_.get());
    renderer_.SetErrorHandler([this](const std::string& message) { errors_.push_back(message); });
  }
  ~WindowFixture() override {
    // As the application does when its window closes.
    dialogs_.CancelAll();
    renderer_.Clear();
  }

  std::filesystem::path Documents() const { return temp_.Path() / "Documents"; }
  ApplicationService& Service() { return *service_; }
  void MountDialogHost() {
    renderer_.MountRoot(std::make_unique<DialogHostRoot>(dialogs_));
    Settle();
  }

  // Runs queued renders and whatever they start.
  void Settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      renderer_.Flush();
    }
  }
  // Dispatches the event of the element with that test id, as the page would; false when none is on screen.
  bool Fire(const std::string& testId, const std::string& event = "click",
            const nlohmann::json& value = nullptr) {
    Settle();
    const std::optional<int> id = renderer_.FindHandler(testId, event);
    if (!id) {
      return false;
    }
    const bool accepted = renderer_.Dispatch(*id, value);
    Settle();
    return accepted;
  }
  bool OnScreen(const std::string& testId) {
    Settle();
    return renderer_.FindHandler(testId, "click").has_value() || FindNode(testId) != nullptr;
  }
  // The node with that test id in the whole page, or none.
  std::optional<nlohmann::json> Node(const std::string& testId) {
    Settle();
    const nlohmann::json tree = renderer_.ResolvedTree();
    const nlohmann::json* found = FindIn(tree, testId);
    return found ? std::optional<nlohmann::json>(*found) : std::nullopt;
  }
  const nlohmann::json* FindNode(const std::string& testId) {
    tree_ = renderer_.ResolvedTree();
    return FindIn(tree_, testId);
  }
  static const nlohmann::json* FindIn(const nlohmann::json& tree, const std::string& testId) {
    return FindTestId(tree, testId);
  }

  TempFolder temp_;
  RecordingPage page_;
  Renderer renderer_{page_};
  DialogService dialogs_{renderer_};
  NavigationManager navigation_;
  ScriptedPage script_;
  ApplicationSingleton singleton_;
  std::unique_ptr<ApplicationService> service_;
  std::vector<std::string> log_;
  std::vector<std::string> errors_;
  nlohmann::json tree_;
};

}  // namespace Tavri::App::PasswordManager::Components::Testing
