/*
 * Renders one attachment as a chip and carries out its two actions. A click hands the content to a
 * script function of the page, or sets a notification if there is no content; the close control
 * passes the attachment to the owner, since the chip does not change any list itself. The
 * notification stays in the component and is drawn beside the chip until it is dismissed or a
 * download goes through.
 */
#include "app/views/AttachmentItem.h"

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "common/proto/Base64.h"
#include "vault/AttachmentHeader.h"

namespace Tavri::App::PasswordManager::Components {

std::string AttachmentItem::FileNameAndSize(const Client::Proto::Attachment* attachment) {
  if (!attachment || !attachment->has_header()) return "(no file)";
  return attachment->header().file_name() + " (" +
         Client::Proto::Records::AttachmentHeader::SizeStr(attachment->header()) + ")";
}

QCoro::Task<> AttachmentItem::DownloadAttachment() {
  if (!Attachment || !Attachment->has_body() || Attachment->body().content().empty()) {
    notification_ = "This attachment has no content to download.";
    co_return;
  }
  // Clears the message of an earlier refused download, which would otherwise stay on screen beside
  // a successful one.
  notification_.clear();
  // The page gets the bytes and the name and offers them as a download; nothing is written here.
  const auto keep = Attachment;
  nlohmann::json arguments = nlohmann::json::array();
  arguments.push_back(keep->header().file_name());
  // The arguments are JSON, whose strings must be valid text, so arbitrary file bytes have to be
  // encoded first.
  arguments.push_back(Vorkel::Common::Base64::Encode(Vorkel::Common::AsBytes(keep->body().content())));
  co_await App().JS().InvokeAsync(std::string(kDownloadFunction), std::move(arguments));
}

QCoro::Task<> AttachmentItem::Remove() {
  // The owner gets a reference to the chip's own record, not a copy; without an owner or an
  // attachment the click does nothing.
  if (OnRemove && Attachment) co_await OnRemove(*Attachment);
}

ViewNode AttachmentItem::Render(RenderContext&) {
  ViewNode chip("VChip");
  chip.TestId("attachment-chip")
      .Class("attachment-chip")
      .Prop("prependIcon", "mdi-paperclip")
      .Prop("size", "large")
      .Prop("label", true)
      .Prop("variant", "outlined")
      .Prop("color", "dark")
      .Prop("closable", HasCloseControl())
      .On("click", [this]() { return DownloadAttachment(); })
      .Child(FileNameAndSize(Attachment.get()));
  // The handler is attached under the same condition as the closable prop, so a chip without the
  // control has no way to remove.
  if (HasCloseControl()) chip.On("click:close", [this]() { return Remove(); });
  ViewNode node("span");
  node.Child(std::move(chip));
  if (!notification_.empty()) {
    node.Child(ViewNode("VSnackbar")
                   .Prop("modelValue", true)
                   .Prop("color", "error")
                   .Prop("location", "bottom right")
                   .On("update:modelValue", [this]() { notification_.clear(); })
                   .Child(notification_));
  }
  return node;
}

}  // namespace Tavri::App::PasswordManager::Components
