#pragma once

#include <memory>
#include <string>

#include "app/runtime/VorkelComponentBase.h"
#include "vault/ResourceInfo.h"

namespace Tavri::App::PasswordManager::Components {

// An item's attachments as chips.
class AttachmentsView : public VorkelComponentBase {
 public:
  std::shared_ptr<Client::ResourceInfo> Message;
  std::string Style;
  bool EnableDelete = true;

  // Removes the first attachment equal to the given one (all fields compared).
  QCoro::Task<> RemoveAttachment(const Client::Proto::Attachment& attachment);

  std::string ClassName() const override { return "AttachmentsView"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
