#pragma once

#include <string_view>

#include "app/service/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// Texts that several data pages (and the menus that lead to them) show, so that each stays one text.
struct PageTexts {
  static constexpr std::string_view Export = "Export";
  static constexpr std::string_view Import = "Import";
  static constexpr std::string_view Backup = "Backup";
  static constexpr std::string_view Restore = "Restore";
  static constexpr std::string_view Cancel = "Cancel";
  static constexpr std::string_view CancelIcon = "mdi-close";
  static constexpr std::string_view ErrorTitle = ApplicationService::OperationErrorTitle;
  static constexpr std::string_view InformationTitle = ApplicationService::OperationInformationTitle;
  static constexpr std::string_view FileLabel = "Export file";
  static constexpr std::string_view PasswordLabel = "Password";
  static constexpr std::string_view SelectedColumn = "Use";
  static constexpr std::string_view SelectedDataLabel = "Use";
  static constexpr std::string_view FolderDataLabel = "Folder";
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
