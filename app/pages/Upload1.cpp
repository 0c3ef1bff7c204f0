/*
 * Turns the page's report of picked files into two parallel lists, a name and a detail line for
 * each file, and draws them as chips beneath an invisible file input. The input's change event
 * fills the lists through OnInputFileChanged, Clear empties them, and Render reads them by a
 * shared index. The drag events only switch the class string of the area, and Upload only raises
 * the flag that the snackbar is bound to.
 */
#include "app/pages/Upload1.h"

#include <qcoro/qcorotimer.h>
#include <QTimer>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "app/service/PickedFiles.h"

namespace Tavri::App::PasswordManager::Components::Demo {

// Derived from MaxFiles, because the files of one event share its size: raising the number of
// files has to go through the same calculation.
const std::int64_t Upload1::MaxFileBytes = PickedFileByteCap(Upload1::MaxFiles);

void Upload1::OnInputFileChanged(const nlohmann::json& files) {
  // A drop ends the drag without a dragleave, so the active look has to be taken off here.
  ClearDragClass();
  // Counted before anything is decoded, so 11 files add nothing instead of the first 10. The limit
  // holds per event, while the lists go on growing: two picks of 6 files show 12 chips.
  if (PickedFileCount(files) > MaxFiles) {
    LogInfo("Too many files at once: none was added.");
    return;
  }
  for (const PickedFile& file : DecodePickedFiles(files, MaxFiles, MaxFileBytes)) {
    // A file without a name is skipped before its content is read, and neither list gets an entry
    // for it.
    if (!file.Name) continue;
    std::string detail;
    // A file that fails to read is still listed, with the reason as its detail, and the loop goes
    // on to the next one. std::length_error derives from std::exception, so its handler has to
    // stand first or it would never run.
    try {
      detail = std::to_string(file.ReadAll(MaxFileBytes).size()) + " bytes";
    } catch (const std::length_error&) {
      detail = "too large";
    } catch (const std::exception&) {
      detail = "not readable";
    }
    // Both lists grow together, whichever way the read ended: Render uses one index for both, so
    // an entry in only one would shift or overrun the other.
    fileNames_.push_back(*file.Name);
    fileDetails_.push_back(std::move(detail));
  }
}

void Upload1::Upload() {
  snackbarLocation_ = std::string(SnackbarPosition);
  snackbarShown_ = true;
}

// The lists are already empty when the task first suspends; only the pause of 100 ms follows. The
// timer lives in the coroutine's frame and so outlasts the wait, and it is started before co_await
// because QCoro does not wait for a timer that is not running.
QCoro::Task<> Upload1::Clear() {
  fileNames_.clear();
  fileDetails_.clear();
  ClearDragClass();
  QTimer pause;
  pause.setSingleShot(true);
  pause.start(std::chrono::milliseconds(100));
  co_await pause;
}

// Built from the default each time, not appended to, so repeated dragenter events leave the suffix
// in the string once.
void Upload1::SetDragClass() { dragClass_ = std::string(DefaultDragClass) + std::string(DraggingSuffix); }

void Upload1::ClearDragClass() { dragClass_ = std::string(DefaultDragClass); }

ViewNode Upload1::Render(RenderContext& /*context*/) {
  ViewNode paper("VSheet");
  paper.Class(dragClass_).Prop("border", true).Prop("minHeight", "120px").TestId("upload-area");
  paper.Child(ViewNode("div").Class("text-h6 mb-2").Child(std::string(Heading)));
  for (std::size_t index = 0; index < fileNames_.size(); ++index) {
    paper.Child(ViewNode("VChip")
                    .Prop("color", "grey-darken-3")
                    .Prop("variant", "flat")
                    .Class("ma-1")
                    .TestId("upload-file-" + std::to_string(index))
                    .Child(fileNames_[index] + " (" + fileDetails_[index] + ")"));
  }
  // The file input lies invisibly over the whole area, so that a click on the area picks files and a drop
  // on it hands them over.
  ViewNode input("VFileInput");
  input.Prop("multiple", true)
      .Prop("hideDetails", true)
      .Prop("prependIcon", "")
      .Prop("variant", "plain")
      .Class("tavri-drop-input")
      .Style("position: absolute; inset: 0; opacity: 0; cursor: pointer;")
      .Prop(PickedFilesMaxCountProp, static_cast<std::int64_t>(MaxFiles))
      .Prop(PickedFilesMaxBytesProp, MaxFileBytes)
      .TestId("upload-input")
      .On("update:modelValue", [this](ViewNode::Value files) { OnInputFileChanged(files); })
      .On("dragenter", [this] { SetDragClass(); })
      .On("dragleave", [this] { ClearDragClass(); })
      .On("dragend", [this] { ClearDragClass(); });
  ViewNode stack("div");
  stack.Class("d-flex flex-column ga-2").Style("max-width: 640px;").TestId("upload-demo");
  // The relative position makes this holder the frame for the input's "inset: 0", so the input
  // covers the paper and not the toolbar. The input is added after the paper and therefore lies
  // above it.
  stack.Child(ViewNode("div")
                  .Class("tavri-drop-holder")
                  .Style("position: relative;")
                  .Child(std::move(paper))
                  .Child(std::move(input)));
  stack.Child(ViewNode("p").Class("text-body-2").Child("Picked files stay on this computer."));
  const bool empty = fileNames_.empty();
  stack.Child(ViewNode("VToolbar")
                  .Prop("density", "compact")
                  .Class("ga-2 px-2")
                  .Child(ViewNode("VBtn")
                             .Prop("variant", "flat")
                             .Prop("color", "primary")
                             .Prop("disabled", empty)
                             .TestId("upload-button")
                             .On("click", [this] { Upload(); })
                             .Child(std::string(UploadText)))
                  .Child(ViewNode("VSpacer"))
                  .Child(ViewNode("VBtn")
                             .Prop("variant", "flat")
                             .Prop("color", "error")
                             .Prop("disabled", empty)
                             .TestId("upload-clear")
                             .On("click", [this]() -> QCoro::Task<> { co_await Clear(); })
                             .Child(std::string(ClearText))));
  // Until Upload has run, the location is empty and the default stands in. The binding goes both
  // ways: a value from the page other than true hides the snackbar.
  stack.Child(
      ViewNode("VSnackbar")
          .Prop("location", snackbarLocation_.empty() ? std::string(SnackbarPosition) : snackbarLocation_)
          .TestId("upload-snackbar")
          .Bind("modelValue", snackbarShown_,
                [this](const ViewNode::Value& shown) { snackbarShown_ = shown == true; })
          .Child(std::string(SnackbarMessage)));
  return stack;
}

}  // namespace Tavri::App::PasswordManager::Components::Demo
