#pragma once

#include <optional>
#include <string>

#include "app/runtime/VorkelComponentBase.h"
#include "app/viewmodels/MainScreenVm.h"
#include "app/views/MadSplitter.h"
#include "vault/ResourceInfo.h"

namespace Tavri::App::PasswordManager::Components {

// The item browser: the splitter with the item list in its start pane and the details in its end pane. It
// is the view of the main-screen view model, through which the application service re-renders the whole
// screen after a search, a sort or a reload.
class MainScreenView : public VorkelComponentBase {
 public:
  static constexpr double kSplitterStep = 0.1;

  MainScreenVm* Vm() const;
  std::string ClassName() const override { return "MainScreenView"; }

  std::optional<std::string> FolderPath;
  std::string ResizingStyle() const;

  QCoro::Task<> OnInitializedAsync() override;
  void StateChangedCascade() override;
  ViewNode Render(RenderContext& context) override;

  // The splitter's report of a moved bar.
  void OnDimensionChanged(double value);

  // Drag bookkeeping of a divider that no element offers.
  void MainDividerMouseDown(const ViewNode::Value& event);
  void LayoutMouseMove(const ViewNode::Value& event);
  void LayoutMouseMove2(const ViewNode::Value& event);
  void LayoutMouseUp(const ViewNode::Value& event);
  void LayoutMouseLeave();
  QCoro::Task<> SelectedMessageChangedHandler(const Client::ResourceInfo* info);

 private:
  MadSplitter splitter_;
};

}  // namespace Tavri::App::PasswordManager::Components
