/*
 * Keeps the list of open dialogs and asks the registered providers to redraw whenever it changes.
 * ShowAsync builds and attaches a component and puts its Reference on the list; Close takes the
 * Reference off, sets the result that ResultAsync waits for, and then lets the component go. The
 * list and the callers share ownership of a Reference, which may therefore outlive the service.
 */
#include "app/dialogs/DialogService.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

#include "app/dialogs/DialogProvider.h"
#include "app/dialogs/MessageBox.h"
#include "app/runtime/Renderer.h"
#include "common/crypto/SecretMemory.h"

namespace Tavri::App::PasswordManager::Components {

DialogService::~DialogService() {
  for (const std::shared_ptr<Reference>& dialog : open_) {
    // A reference that someone still holds may be closed later; without its service it then only
    // sets its result and releases the component.
    dialog->ForgetService();
  }
}

DialogService::Reference::~Reference() { ReleaseComponent(); }

void DialogService::Reference::ReleaseComponent() {
  if (QCoreApplication::instance() != nullptr && component_) {
    // The timer's lambda takes over this reference's share of the component and drops it when the
    // timer is done. Moving leaves component_ null, so Dialog() returns null from here on and a
    // second call, such as the destructor's after Close, does nothing.
    QTimer::singleShot(0, QCoreApplication::instance(), [component = std::move(component_)] {});
  }
}

void DialogService::Reference::Close(DialogResult result) {
  if (result_.IsSet()) {
    return;
  }
  // Kept alive until the waiters of the result have run.
  const std::shared_ptr<Reference> self = shared_from_this();
  // Removal comes before the result is set, so a waiter that resumes finds this dialog already off
  // the open list.
  if (service_ != nullptr) {
    service_->Remove(*this);
  }
  result_.Set(result);
  // Whoever keeps the reference for its result does not keep what the dialog showed (the QR command text
  // with its session key) until the next dialog.
  ReleaseComponent();
}

QCoro::Task<std::shared_ptr<IDialogReference>> DialogService::ShowAsync(std::string title,
                                                                        ComponentFactory make,
                                                                        ComponentParameters parameters,
                                                                        DialogOptions options) {
  std::shared_ptr<VorkelComponentBase> component(make());
  auto dialog = std::make_shared<Reference>(*this, std::move(title), component, options);
  dialog->SetNumber(nextNumber_++);
  component->SetParameters(parameters);
  // A dialog's parameters may carry a secret (the QR command text): the component keeps its own copy.
  for (auto& [name, value] : parameters) {
    // Only values stored as std::string match; the cast gives null for other types, which stay as
    // they are.
    if (auto* text = std::any_cast<std::string>(&value)) {
      Vorkel::Common::Crypto::SecretMemory::Wipe(*text);
    }
  }
  if (auto* content = dynamic_cast<IDialogContent*>(component.get())) {
    // The reference owns the component, so content that stores this pointer as shared keeps both
    // alive until Close releases the component.
    content->SetDialog(dialog);
  }
  renderer_.Attach(*component);
  open_.push_back(dialog);
  RedrawProviders();
  // Nothing above suspends, so the dialog is already on the open list when the caller gets its
  // task back.
  co_return dialog;
}

QCoro::Task<std::optional<bool>> DialogService::ShowMessageBox(std::string title, MessageContent content,
                                                               std::string yesText,
                                                               std::optional<std::string> noText,
                                                               std::optional<std::string> cancelText,
                                                               DialogOptions options) {
  auto make = [title, content = std::move(content), yesText = std::move(yesText), noText = std::move(noText),
               cancelText = std::move(cancelText)]() -> std::unique_ptr<VorkelComponentBase> {
    return std::make_unique<MessageBox>(title, content, yesText, noText, cancelText);
  };
  const std::shared_ptr<IDialogReference> dialog =
      co_await ShowAsync(std::string(), std::move(make), {}, options);
  const DialogResult result = co_await dialog->ResultAsync();
  // Ok(false) gives false, while a cancel gives no value, so callers can tell the two apart.
  if (result.Cancelled) {
    co_return std::nullopt;
  }
  co_return result.Data;
}

void DialogService::CancelAll() {
  // A waiter that goes on may open a dialog again; one that always does must not keep the window open.
  constexpr int MaxRounds = 100;
  for (int round = 0; round < MaxRounds && !open_.empty(); ++round) {
    // Close changes open_, so each round walks a copy. A dialog opened by a waiter during the
    // round is closed in the next one; whatever is open after the last round stays open.
    const std::vector<std::shared_ptr<Reference>> open = open_;
    for (const std::shared_ptr<Reference>& dialog : open) {
      dialog->Close(DialogResult::Cancel());
    }
  }
}

void DialogService::AddProvider(DialogProvider* provider) {
  // A provider listed twice would be asked to render twice for each change.
  if (std::find(providers_.begin(), providers_.end(), provider) == providers_.end()) {
    providers_.push_back(provider);
  }
}

void DialogService::RemoveProvider(DialogProvider* provider) {
  providers_.erase(std::remove(providers_.begin(), providers_.end(), provider), providers_.end());
}

void DialogService::Remove(const Reference& dialog) {
  open_.erase(
      std::remove_if(open_.begin(), open_.end(),
                     [&dialog](const std::shared_ptr<Reference>& open) { return open.get() == &dialog; }),
      open_.end());
  RedrawProviders();
}

void DialogService::RedrawProviders() {
  for (DialogProvider* provider : providers_) {
    renderer_.RequestRender(*provider);
  }
}

}  // namespace Tavri::App::PasswordManager::Components
