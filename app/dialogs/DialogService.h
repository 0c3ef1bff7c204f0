#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs/IDialogService.h"
#include "app/runtime/OneShot.h"

namespace Tavri::App::PasswordManager::Components {

class DialogProvider;
class Renderer;

// The window's dialogs: each open dialog is drawn, modal, by the DialogProvider of the current layout. A
// dialog's component lives as long as a reference to the dialog does.
class DialogService : public IDialogService {
 public:
  explicit DialogService(Renderer& renderer) : renderer_(renderer) {}

  class Reference : public IDialogReference, public std::enable_shared_from_this<Reference> {
   public:
    Reference(DialogService& service, std::string title, std::shared_ptr<VorkelComponentBase> component,
              DialogOptions options)
        : service_(&service), title_(std::move(title)), component_(std::move(component)), options_(options) {}

    // The component goes at the next turn of the event loop after the dialog closes or the reference goes:
    // either may happen inside one of the component's own handlers.
    ~Reference() override;
    void Close(DialogResult result) override;
    bool IsClosed() const override { return result_.IsSet(); }
    VorkelComponentBase* Dialog() const override { return component_.get(); }
    QCoro::Task<DialogResult> ResultAsync() override { return result_.WaitAsync(); }

    const std::string& Title() const { return title_; }
    const DialogOptions& Options() const { return options_; }
    int Number() const { return number_; }
    void SetNumber(int number) { number_ = number; }
    void ForgetService() { service_ = nullptr; }

   private:
    void ReleaseComponent();

    DialogService* service_;
    std::string title_;
    std::shared_ptr<VorkelComponentBase> component_;
    DialogOptions options_;
    OneShot<DialogResult> result_;
    int number_ = 0;
  };

  ~DialogService() override;

  QCoro::Task<std::shared_ptr<IDialogReference>> ShowAsync(std::string title, ComponentFactory make,
                                                           ComponentParameters parameters,
                                                           DialogOptions options) override;
  QCoro::Task<std::optional<bool>> ShowMessageBox(std::string title, MessageContent content,
                                                  std::string yesText, std::optional<std::string> noText,
                                                  std::optional<std::string> cancelText,
                                                  DialogOptions options) override;
  using IDialogService::ShowAsync;

  const std::vector<std::shared_ptr<Reference>>& OpenDialogs() const { return open_; }

  // Closes every open dialog as cancelled, also those that their waiters open on the way: a window that
  // closes answers no dialog, and a coroutine still waiting for one would never end. Called while the
  // services the waiters use still exist.
  void CancelAll();

  void AddProvider(DialogProvider* provider);
  void RemoveProvider(DialogProvider* provider);

 private:
  void Remove(const Reference& dialog);
  void RedrawProviders();

  Renderer& renderer_;
  std::vector<std::shared_ptr<Reference>> open_;
  std::vector<DialogProvider*> providers_;
  int nextNumber_ = 1;
};

}  // namespace Tavri::App::PasswordManager::Components
