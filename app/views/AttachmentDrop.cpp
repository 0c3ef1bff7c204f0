/*
 * Draws the drop zone and turns what its file input reports into attachments. The input's event is
 * decoded into PickedFile records, OnInputFileChanged reads them one after the other and appends
 * each to the item in Message, and then the owner's callbacks run. The limits on count and size
 * are given both to the page, as props, and to the decoding. The drag handlers log and, when a
 * drag leaves or ends, tell the owner through OnDragEnd.
 */
#include "app/views/AttachmentDrop.h"

#include "app/runtime/RenderContext.h"
#include "app/service/PickedFiles.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// The most bytes of one picked file that reach the application: all the picked files travel in one event.
constexpr std::int64_t kMaxFileBytes = PickedFileByteCap(AttachmentDrop::kMaxFiles);

// Hides the processing pop-over however the reading ends, so that a file that cannot be read does not leave
// the screen covered.
class Processing {
 public:
  explicit Processing(ApplicationService& app) : app_(app) { app_.ShowProcessing(); }
  // A copy would hide the pop-over a second time when destroyed, so each showing belongs to
  // exactly one object.
  Processing(const Processing&) = delete;
  Processing& operator=(const Processing&) = delete;
  ~Processing() { app_.HideProcessing(); }

 private:
  ApplicationService& app_;
};

}  // namespace

// The files come by value because the coroutine suspends while reading; a reference could outlive
// the caller's vector.
QCoro::Task<> AttachmentDrop::OnInputFileChanged(std::vector<PickedFile> files) {
  // Lives until the coroutine ends, so the pop-over also covers the owner's callbacks below.
  Processing processing(App());
  dragClass_ = kDefaultDragClass;
  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  // Taken once before the first wait, so that the whole batch goes to the same item even if
  // Message is changed while a file is being read.
  const auto item = Message;
  for (auto& file : files) {
    auto attachment = co_await App().GetAttachmentAsync(std::move(file));
    // Without an item the files are read and dropped, yet the owner is still told. Appending as
    // each file arrives means that those read before a failure stay in the item.
    if (item) item->Attachments().push_back(std::move(attachment));
  }
  if (OnNewFile) co_await OnNewFile();
  if (OnDragEnd) co_await OnDragEnd();
}

void AttachmentDrop::DragStart() { LogInfo("Drag started"); }

void AttachmentDrop::DragEnter() {
  LogInfo("Drag entered");
  SetDragClass();
}

QCoro::Task<> AttachmentDrop::DragLeave() {
  LogInfo("Drag left");
  ClearDragClass();
  if (OnDragEnd) co_await OnDragEnd();
}

QCoro::Task<> AttachmentDrop::DragEnd() {
  LogInfo("Drag ended");
  ClearDragClass();
  if (OnDragEnd) co_await OnDragEnd();
}

void AttachmentDrop::SetDragClass() { dragClass_ = kDefaultDragClass; }
void AttachmentDrop::ClearDragClass() { dragClass_ = kDefaultDragClass; }

ViewNode AttachmentDrop::Render(RenderContext&) {
  const char* colour = IsDarkTheme() ? "#90caf9" : "#1976d2";
  return ViewNode("div")
      .TestId("attachment-drop")
      .Child(
          ViewNode("div")
              .Class(dragClass_)
              .Style(std::string("border: 2px dashed ") + colour + "; border-radius: 8px; padding: 16px;")
              .Child(
                  ViewNode("span").Class("text-surface").Child(std::string("Drop files here, or pick them")))
              .Child(FileInput()));
}

ViewNode AttachmentDrop::FileInput() {
  ViewNode input("VFileInput");
  input.Prop("multiple", true)
      .Prop("hideDetails", true)
      .Prop("label", "Files")
      .Prop(PickedFilesMaxCountProp, static_cast<std::int64_t>(kMaxFiles))
      .Prop(PickedFilesMaxBytesProp, kMaxFileBytes)
      .TestId("attachment-drop-input")
      .On("update:modelValue",
          [this](ViewNode::Value files) -> QCoro::Task<> {
            // The input also reports being emptied; that picks nothing.
            auto picked = DecodePickedFiles(files, kMaxFiles, kMaxFileBytes);
            // Going on with no files would flash the pop-over and report new files to the owner
            // when there are none.
            if (picked.empty()) co_return;
            co_await OnInputFileChanged(std::move(picked));
          })
      .On("dragenter", [this] { DragEnter(); })
      .On("dragleave", [this]() -> QCoro::Task<> { co_await DragLeave(); })
      .On("dragend", [this]() -> QCoro::Task<> { co_await DragEnd(); });
  return input;
}

}  // namespace Tavri::App::PasswordManager::Components
