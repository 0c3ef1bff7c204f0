#pragma once

#include <QDateTime>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/pages/DataPage.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// Writes every item of the open folder, secrets included, into a password-protected export file. Each visit
// proposes a new file name and a new password; the success box is where the user learns the password.
class Export : public DataPage {
 public:
  static constexpr std::string_view Title = "Export";
  static constexpr std::string_view ExplanationText =
      "Writes every item of the open folder, with its secret, into one file protected by the password below. "
      "Every secret must be open first.";
  static constexpr std::string_view SecondExplanationText =
      "Keep the password: the file cannot be read without it.";
  static constexpr std::string_view Icon = "mdi-export";
  static constexpr std::string_view FilePrefix = "Tavri-export-";
  static constexpr std::string_view FileDateFormat = "yyyy-MM-dd_HH-mm-ss";
  static constexpr std::string_view FileSuffix = ".tavri-export";
  static constexpr int PasswordLength = 12;
  static constexpr std::string_view SuccessText = "The folder was exported. The file's password is: ";

  std::string ExportFile;
  std::string ExportPassword;

  // The proposed export file for a local time: the application folder and a name stamped with that time.
  static std::string ProposedFile(const std::string& appRootPath, const QDateTime& localNow);

  QCoro::Task<> OnInitializedAsync() override;
  QCoro::Task<> ExportClick();
  QCoro::Task<> CancelClick();
  std::string ClassName() const override { return "Export"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
