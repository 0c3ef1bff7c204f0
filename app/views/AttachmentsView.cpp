/*
 * Shows an item's attachments as a wrapping row of chips and removes one when its chip asks. Each
 * render gives a chip its own copy of a record and a callback to RemoveAttachment, which finds the
 * record in the item's list by comparing values, not by position.
 */
#include "app/views/AttachmentsView.h"

#include <google/protobuf/util/message_differencer.h>

#include "app/runtime/RenderContext.h"
#include "app/views/AttachmentItem.h"

namespace Tavri::App::PasswordManager::Components {

QCoro::Task<> AttachmentsView::RemoveAttachment(const Client::Proto::Attachment& attachment) {
  if (Message) {
    auto& list = Message->Attachments();
    // Copied first: the chip that asks may hold the very record that goes.
    const Client::Proto::Attachment gone = attachment;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (google::protobuf::util::MessageDifferencer::Equals(*it, gone)) {
        // Erasing invalidates the iterator, so the loop must end here; it also keeps further equal
        // attachments in the list.
        list.erase(it);
        break;
      }
    }
  }
  co_return;
}

ViewNode AttachmentsView::Render(RenderContext& context) {
  ViewNode paper("VSheet");
  paper.Prop("elevation", 0).Class("attachments").Style("display: flex; flex-wrap: wrap; gap: 8px;");
  if (Message) {
    const auto& list = Message->Attachments();
    for (size_t i = 0; i < list.size(); ++i) {
      // A pointer into the vector would dangle once an attachment is added or removed; the shared
      // copy lives as long as its chip needs it.
      auto record = std::make_shared<const Client::Proto::Attachment>(list[i]);
      paper.Child(context.Child<AttachmentItem>(
          "attachment-" + std::to_string(i), [this, record](AttachmentItem& chip) {
            chip.Attachment = record;
            chip.EnableDelete = EnableDelete;
            chip.OnRemove = [this](const Client::Proto::Attachment& attachment) {
              return RemoveAttachment(attachment);
            };
          }));
    }
  }
  return ViewNode("div").Style(Style).TestId("attachments").Child(std::move(paper));
}

}  // namespace Tavri::App::PasswordManager::Components
