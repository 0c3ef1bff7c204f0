#pragma once

#include <string>

#include "app/runtime/VorkelComponent.h"
#include "app/viewmodels/SecretVm.h"

namespace Tavri::App::PasswordManager::Components {

class MainScreenView;

// The secret part of the details: closed, placeholders and Show; open, the password, secret notes, file
// content note and file path with Hide, generate, Import and Export. Showing costs one phone approval.
class SecretView : public VorkelComponent<MainScreenView> {
 public:
  static constexpr int kGeneratedPasswordLength = 20;
  static constexpr char kQuoteMark = '"';

  SecretVm* Vm() const;
  std::string ClassName() const override { return "SecretView"; }

  // A path with the quote mark at its start and end loses those two, so that a pasted quoted path works.
  static std::string Unquote(std::string path);

  void OnInitialized() override;
  ViewNode Render(RenderContext& context) override;

  QCoro::Task<> ShowPasswordClick();
  QCoro::Task<> HidePasswordClick();
  QCoro::Task<> GeneratePasswordClick();
  QCoro::Task<> ImportClick();
  QCoro::Task<> ExportClick();

 private:
  // The first steps of import and export: an open secret and a path. None when the handler must stop.
  QCoro::Task<std::optional<std::string>> CheckedPath();
  ViewNode RenderOpen(SecretVm& vm);
  ViewNode RenderClosed(SecretVm& vm);
  ViewNode SuccessMessage(const char* text, const std::string& path) const;
};

}  // namespace Tavri::App::PasswordManager::Components
