#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <qcoro/qcorotask.h>

#include "app/runtime/ViewNode.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The maximum widths that a dialog may have, narrowest first.
enum class MaxWidth { ExtraSmall, Small, Medium, Large, ExtraLarge };

struct DialogOptions {
  std::optional<Components::MaxWidth> MaxWidth;
  // Whether Escape or a click beside the dialog closes it (with a cancel result); unset takes the host's
  // default, which is yes for message boxes.
  std::optional<bool> CloseOnEscapeOrOutsideClick;
};

// How a dialog was closed: Cancelled, or OK with an optional value.
struct DialogResult {
  bool Cancelled = true;
  std::optional<bool> Data;
  static DialogResult Ok(bool data) { return DialogResult{false, data}; }
  static DialogResult Cancel() { return DialogResult{true, std::nullopt}; }
};

// An open (or closed) dialog. Closing is idempotent: the first Close decides the result.
class IDialogReference {
 public:
  virtual ~IDialogReference() = default;
  virtual void Close(DialogResult result) = 0;
  virtual bool IsClosed() const = 0;
  // The dialog's component; kept alive by the reference, also after the dialog has closed.
  virtual VorkelComponentBase* Dialog() const = 0;
  virtual QCoro::Task<DialogResult> ResultAsync() = 0;
};

// A component shown in a dialog gets the reference of the dialog that hosts it.
class IDialogContent {
 public:
  virtual ~IDialogContent() = default;
  virtual void SetDialog(std::shared_ptr<IDialogReference> dialog) = 0;
};

// A message box's content: a plain text (always shown as text), or a tree of fixed elements built in C++
// with the data as text nodes.
using MessageContent = std::variant<std::string, ViewNode>;

// Opens modal dialogs over the page.
class IDialogService {
 public:
  using ComponentFactory = std::function<std::unique_ptr<VorkelComponentBase>()>;

  virtual ~IDialogService() = default;

  // Completes with the dialog's reference as soon as the dialog is on screen, not when it closes.
  virtual QCoro::Task<std::shared_ptr<IDialogReference>> ShowAsync(std::string title, ComponentFactory make,
                                                                   ComponentParameters parameters,
                                                                   DialogOptions options) = 0;
  // Completes when the box closes: true for the yes button, false for the no button, none when it was closed
  // without a button. An absent caption shows no button.
  virtual QCoro::Task<std::optional<bool>> ShowMessageBox(std::string title, MessageContent content,
                                                          std::string yesText,
                                                          std::optional<std::string> noText,
                                                          std::optional<std::string> cancelText,
                                                          DialogOptions options) = 0;

  template <class T>
  QCoro::Task<std::shared_ptr<IDialogReference>> ShowAsync(std::string title, ComponentParameters parameters,
                                                           DialogOptions options = {}) {
    return ShowAsync(
        std::move(title), [] { return std::make_unique<T>(); }, std::move(parameters), std::move(options));
  }
};

}  // namespace Tavri::App::PasswordManager::Components
