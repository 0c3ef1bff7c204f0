/*
 * Draws the main screen as a splitter with the list in its start pane and the details in its end
 * pane. The list width makes a round trip through the persistent state: Render reads it into the
 * splitter, and a moved bar writes it back through OnDimensionChanged. The mouse handlers work on
 * a separate width, LeftMenuWidth, and share the drag state in MainDivider: mouse down fills it,
 * moves read it, and release or leaving ends the drag.
 */
#include "app/views/MainScreenView.h"

#include <cmath>

#include <QLocale>

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/views/DetailsView.h"
#include "app/views/ListView.h"
#include "app/views/ViewTexts.h"
#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// Falls back from pageX to clientX, and to 0 when neither is there or the event is no object. In
// the default rounding mode halves go to the even number: 10.5 gives 10 and 11.5 gives 12.
float PageX(const ViewNode::Value& event) {
  const double x = event.is_object() ? event.value("pageX", event.value("clientX", 0.0)) : 0.0;
  return static_cast<float>(std::nearbyint(x));
}

}  // namespace

// Null means that no view model is set yet, and callers must test for it; one of another type
// throws instead. The pointer does not pass ownership.
MainScreenVm* MainScreenView::Vm() const {
  if (!ViewModel()) return nullptr;
  auto* vm = dynamic_cast<MainScreenVm*>(ViewModel().get());
  if (!vm) throw Vorkel::Common::InvalidCastError("The main screen was given a view model of another kind.");
  return vm;
}

// The base class finishes its own initialisation before this view is registered with the
// application service.
QCoro::Task<> MainScreenView::OnInitializedAsync() {
  co_await VorkelComponentBase::OnInitializedAsync();
  co_await App().RegisterMainScreenView(this, std::nullopt);
}

// Without a view model only this view is refreshed, as the list and details are reached through
// it.
void MainScreenView::StateChangedCascade() {
  StateChanged();
  auto* vm = Vm();
  if (!vm) return;
  vm->ListVm().StateChangedCascade();
  vm->DetailsVm().StateChangedCascade();
}

void MainScreenView::OnDimensionChanged(double value) { State().PersistentState().SetListWidth(value); }

ViewNode MainScreenView::Render(RenderContext& context) {
  auto* vm = Vm();
  // Both panes take their view models from this one, so an empty element stands in until it is
  // set.
  if (!vm) return ViewNode("div");
  splitter_.EnableSlide = true;
  splitter_.EnableMargin = false;
  splitter_.Bordered = false;
  splitter_.Sensitivity = kSplitterStep;
  splitter_.Height = ViewTexts::kSurfaceHeight;
  splitter_.StyleContent = "overflow: hidden; height: 100%;";
  // The state file is outside input: any finite number may stand there.
  splitter_.Dimension = MadSplitter::WithinBounds(State().PersistentState().ListWidth());
  // Capturing this is sound because the splitter is a member and ends with the view.
  splitter_.DimensionChanged = [this](double value) { OnDimensionChanged(value); };

  ViewNode list = context.Child<ListView>("list", [this, vm](ListView& view) {
    view.SetViewModel(vm->SharedListVm());
    view.SetParent(this);
  });
  ViewNode details = context.Child<DetailsView>("details", [this, vm](DetailsView& view) {
    view.SetViewModel(vm->SharedDetailsVm());
    view.SetParent(this);
  });
  ViewNode start("div");
  start.Class("main-list").Style("height: 100%;").Child(std::move(list));
  ViewNode end("div");
  end.Class("main-details").Style("height: 100%; padding-left: 4px;").Child(std::move(details));
  return ViewNode("VSheet")
      .Prop("elevation", 0)
      .Class("main-screen")
      .Style("height: " + std::string(ViewTexts::kSurfaceHeight) + "; overflow: hidden;")
      .TestId("main-screen")
      .Child(splitter_.Render(std::move(start), std::move(end)));
}

std::string MainScreenView::ResizingStyle() const {
  const QString width = QLocale().toString(State().LeftMenuWidth());
  const std::string w = width.toStdString();
  return "grid-template-columns: " + w + "px 4px auto; --list-width: " + w + "px; min-width: " + w + "px;";
}

// Records where the pointer and the width stood, the two values from which each later move is
// computed.
void MainScreenView::MainDividerMouseDown(const ViewNode::Value& event) {
  auto& divider = State().MainDivider();
  divider.SetIsDrag(true);
  divider.SetStartX(PageX(event));
  divider.SetStartWidth(State().LeftMenuWidth());
}

void MainScreenView::LayoutMouseMove(const ViewNode::Value& event) {
  auto& divider = State().MainDivider();
  if (!divider.IsDrag()) return;
  // Measured from the start of the drag, not from the previous move, so rounding does not add up:
  // a width of 300 grabbed at 500 and moved to 540 gives 340.
  const float width = divider.StartWidth() + PageX(event) - divider.StartX();
  LogInfo("Divider drag from " + std::to_string(State().LeftMenuWidth()) + " to " + std::to_string(width));
  App().DoSetMessageListWidth(width);
  // Reads the width back from the state, so the log shows what was really kept beside what was
  // asked for.
  LogInfo("List width now " + std::to_string(State().LeftMenuWidth()));
}

void MainScreenView::LayoutMouseMove2(const ViewNode::Value&) {}

void MainScreenView::LayoutMouseUp(const ViewNode::Value&) { State().MainDivider().SetIsDrag(false); }

// A button released outside the layout may never reach LayoutMouseUp, so leaving ends the drag as
// well.
void MainScreenView::LayoutMouseLeave() { State().MainDivider().SetIsDrag(false); }

// The co_return makes this a coroutine, so awaiting it completes with nothing done.
QCoro::Task<> MainScreenView::SelectedMessageChangedHandler(const Client::ResourceInfo*) { co_return; }

}  // namespace Tavri::App::PasswordManager::Components
