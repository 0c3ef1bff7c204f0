#pragma once

#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/pages/DataPage.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// Reads an export file back into the open folder (two phone approvals: a new folder key, then every secret
// under a new data key). The imported items are in the folder's list at once; the page stays.
class Import : public DataPage {
 public:
  static constexpr std::string_view Title = "Import";
  static constexpr std::string_view ExplanationText =
      "Adds the items of an export file to the open folder. Every secret of the folder must be open first; "
      "the phone is asked twice, for a new folder key and for the secrets.";
  static constexpr std::string_view Icon = "mdi-import";

  // The export page's names: the file to read and its password.
  std::string ExportFile;
  std::string ExportPassword;

  QCoro::Task<> OnInitializedAsync() override { co_return; }
  QCoro::Task<> ImportClick();
  QCoro::Task<> CancelClick();
  std::string ClassName() const override { return "Import"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
