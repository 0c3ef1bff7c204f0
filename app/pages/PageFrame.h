#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/runtime/ViewNode.h"
#include "app/settings/BackupOption.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// The frame that the data pages share: an outer surface, the title, an explanation, the page's own content
// and a bottom surface with the action and cancel buttons.
class PageFrame {
 public:
  struct Button {
    std::string Caption;
    std::string Icon;
    std::string Color;
    std::string TestId;
    bool Disabled = false;
    std::function<QCoro::Task<>()> Click;
  };

  // The outer surface with the title; the caller adds the rest in order.
  static ViewNode Surface(const std::string& testId, std::string_view title);
  // A paragraph of the explanation: fixed elements only, the text as a text node.
  static ViewNode Explanation(std::vector<ViewNode> content);
  // A bottom surface holding the buttons in order; an empty list gives the empty surface.
  static ViewNode Buttons(std::vector<Button> buttons);
  // An outlined text field bound to a text.
  static ViewNode TextField(std::string_view label, const std::string& testId, const std::string& value,
                            std::function<void(std::string)> set);
  // The table of backup folders or backups: a disabled check mark per row and the folder; a click on a row
  // hands over the row's index. footer is the further text under the rows.
  static ViewNode FolderTable(const std::vector<BackupOption>& rows, std::string_view folderColumn,
                              std::string_view footer, const std::string& testId,
                              std::function<void(std::size_t)> rowClick);
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
