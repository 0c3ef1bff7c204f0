#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime/VorkelComponentBase.h"
#include "app/service/ApplicationService.h"
#include "vault/ResourceInfo.h"

namespace Tavri::App::PasswordManager::Components {

// A drop zone that turns picked files into attachments of an item.
class AttachmentDrop : public VorkelComponentBase {
 public:
  static constexpr size_t kMaxFiles = 10;
  static constexpr const char* kDefaultDragClass = "attachment-drop--idle";

  std::shared_ptr<Client::ResourceInfo> Message;
  std::function<QCoro::Task<>()> OnNewFile;
  std::function<QCoro::Task<>()> OnDragEnd;

  const std::string& DragClass() const { return dragClass_; }

  // Appends an attachment per picked file (at most ten), in order, then tells the owner.
  QCoro::Task<> OnInputFileChanged(std::vector<PickedFile> files);
  void DragStart();
  void DragEnter();
  void DragOver() {}
  QCoro::Task<> DragLeave();
  QCoro::Task<> DragEnd();
  void SetDragClass();
  void ClearDragClass();

  std::string ClassName() const override { return "AttachmentDrop"; }
  ViewNode Render(RenderContext& context) override;

 private:
  ViewNode FileInput();

  std::string dragClass_ = kDefaultDragClass;
};

}  // namespace Tavri::App::PasswordManager::Components
