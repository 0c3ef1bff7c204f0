#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/runtime/VorkelComponentBase.h"
#include "vault/Attachment.pb.h"

namespace Tavri::App::PasswordManager::Components {

// One attachment as a chip: its name and size; a click offers its content as a download, the close control
// asks the owner to remove it.
class AttachmentItem : public VorkelComponentBase {
 public:
  static constexpr const char* kDownloadFunction = "downloadFile";

  // Parameters.
  std::shared_ptr<const Client::Proto::Attachment> Attachment;
  std::function<QCoro::Task<>(const Client::Proto::Attachment&)> OnRemove;
  bool EnableDelete = true;

  // The file name, a separator and the size text; a placeholder without an attachment or header.
  static std::string FileNameAndSize(const Client::Proto::Attachment* attachment);
  // Whether the chip offers its close control.
  bool HasCloseControl() const { return EnableDelete; }
  // The notification shown last (a download without content); empty when none.
  const std::string& Notification() const { return notification_; }

  QCoro::Task<> DownloadAttachment();
  QCoro::Task<> Remove();

  std::string ClassName() const override { return "AttachmentItem"; }
  ViewNode Render(RenderContext& context) override;

 private:
  std::string notification_;
};

}  // namespace Tavri::App::PasswordManager::Components
