#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/ViewNode.h"
#include "app/settings/BackupOption.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// The backup run's report for its message box: a head line, one line per chosen destination with its mark
// and its outcome, and a tail line. Built of fixed elements; folder names and error texts are text nodes.
class BackupReport {
 public:
  static constexpr std::string_view Head = "Backup results:";
  static constexpr std::string_view SuccessMark = "Done:";
  static constexpr std::string_view FailureMark = "Failed:";
  static constexpr std::string_view Tail = "Backups are kept until you delete them.";

  static ViewNode Build(const std::vector<BackupOption>& rows);
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
