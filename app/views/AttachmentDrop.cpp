#include "app/views/AttachmentDrop.h"

#include "app/RenderContext.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// Hides the processing pop-over however the reading ends, so that a file that cannot be read does not leave
// the screen covered.
class Processing {
 public:
  explicit Processing(ApplicationService& app) : app_(app) { app_.ShowProcessing(); }
  Processing(const Processing&) = delete;
  Processing& operator=(const Processing&) = delete;
  ~Processing() { app_.HideProcessing(); }

 private:
  ApplicationService& app_;
};

}  // namespace

QCoro::Task<> AttachmentDrop::OnInputFileChanged(std::vector<PickedFile> files) {
  Processing processing(App());
  dragClass_ = kDefaultDragClass;
  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  const auto item = Message;
  for (auto& file : files) {
    auto attachment = co_await App().GetAttachmentAsync(std::move(file));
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
      .Child(ViewNode("div")
                 .Class(dragClass_)
                 .Style(std::string("border: 2px dashed ") + colour + "; border-radius: 8px; padding: 16px;")
                 .Child(ViewNode("span")
                            .Class("text-surface")
                            .Child(std::string("Drop files here, or pick them"))));
}

}  // namespace Tavri::App::PasswordManager::Components
