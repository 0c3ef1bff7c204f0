/*
 * Joins the window's components to dialogs, navigation and the vault context. An approval request
 * opens the QR dialog, may then wait in GetUserInputAsync for a pairing code, and ends through
 * Continue, Cancel or the session's hide, all of which act on the same pending-input object. A
 * user's Cancel also sets a flag that survives until the next QR dialog or until a failure message
 * consumes it. Pop-over methods change the registered pop-over in place and re-render it, while
 * message boxes are awaited until they return an answer.
 */
#include "app/service/ApplicationService.h"

#include <QDateTime>
#include <QLocale>
#include <iostream>
#include <utility>

#include "app/dialogs/MessageBoxContent.h"
#include "app/dialogs/Popover.h"
#include "app/dialogs/QrCommandDialog.h"
#include "app/runtime/VorkelComponentBase.h"
#include "app/service/ApplicationSingleton.h"
#include "common/client/CommonContext.h"
#include "common/proto/Errors.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {

using Vorkel::Common::NotImplementedError;
using Vorkel::Common::Client::Api::CommonContext;

namespace {

// Changes ASCII capitals only, so the result doesn't depend on the locale and the bytes of
// multi-byte UTF-8 characters stay intact: "/Inbox" becomes "/inbox".
std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace

// The comma expression runs RegisterAppSvc while the first member is being initialised, so a throw
// there leaves before the other members or the context exist. dialogService_ must therefore stay
// the first declared member, because members are initialised in declaration order, not in the
// order of this list.
ApplicationService::ApplicationService(IDialogService& dialogService, NavigationManager& navigation,
                                       IPageScript& js, ApplicationSingleton& singleton, AppPaths paths,
                                       Tavri::Client::Context::ClientContextServices services,
                                       Tavri::Client::Context::IKeyOperationRunner* keyOperations)
    : dialogService_((singleton.RegisterAppSvc(*this), dialogService)),
      navigation_(navigation),
      js_(js),
      singleton_(singleton),
      paths_(std::move(paths)),
      store_(paths_) {
  // Both stores must exist before the context, which receives them along with a pointer to this
  // service. By now every member has been initialised, though context_ itself is still null until
  // the assignment below.
  asymKeyItemProvider_ = std::make_shared<Tunnel::Client::FileAsymKeyItemProvider>();
  cookieProvider_ = std::make_shared<Vorkel::Common::Client::Cookie::FileCookieProvider>(CookieFolderPath());
  context_ = std::make_unique<Client::PwmContext>(this, asymKeyItemProvider_, cookieProvider_,
                                                  std::move(services), keyOperations);
  // The view-model tree's first main-screen view model is made before the vault context exists; the screens
  // get a fresh one made after it.
  vm_.SetMainScreenVm(std::make_shared<MainScreenVm>());
}

ApplicationService::~ApplicationService() {
  // The session may still wait for a pairing code; it must not wait on a service that is gone.
  pendingUserInput_.Cancel();
  singleton_.Unregister(*this);
}

void ApplicationService::Dispose() { pendingUserInput_.Cancel(); }

// Inside this class the bare name QrCommandDialog finds this method, so the type needs its
// Components:: prefix, except directly before "::", where lookup ignores functions.
Components::QrCommandDialog* ApplicationService::QrCommandDialog() const {
  if (!qrDialogReference_) {
    return nullptr;
  }
  // Gives null both when the reference no longer has a dialog and when the dialog is of another
  // type, so callers need a single null test.
  return dynamic_cast<Components::QrCommandDialog*>(qrDialogReference_->Dialog());
}

// The comparison matters when a replacement registers before the old pop-over leaves: the late
// call from the old one must not clear the new one.
void ApplicationService::UnregisterPopover(const Components::Popover* popover) {
  if (popover_ == popover) {
    popover_ = nullptr;
  }
}

void ApplicationService::UnregisterAppRoot(const VorkelComponentBase* root) {
  if (appRoot_ == root) {
    appRoot_ = nullptr;
  }
}

void ApplicationService::LogInfo(const std::string& text) const {
  const std::string line =
      QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString() +
      std::string(LogSeparator) + text;
  // The sink gets the line without a line break; the console branch adds one and flushes.
  if (logSink_) {
    logSink_(line);
  } else {
    std::cout << line << std::endl;
  }
}

void ApplicationService::LogDebug(const std::string& /*text*/) const {}

std::string ApplicationService::CurrentUrl() const { return navigation_.RelativeUri(); }

void ApplicationService::Navigate(const std::string& url) { navigation_.NavigateTo(url); }

void ApplicationService::NavigateToLogin() {
  // Must be read before navigating, since afterwards CurrentUrl may already be the login page.
  previousUrl_ = CurrentUrl();
  Navigate(std::string(LoginRoute));
}

void ApplicationService::NavigateToInbox() {
  previousUrl_ = CurrentUrl();
  Navigate(std::string(InboxRoute));
}

void ApplicationService::NavigateToInit() {
  previousUrl_ = CurrentUrl();
  Navigate(std::string(InitRoute));
}

// Leaves previousUrl_ alone, so the address remembered by an earlier navigation is still available
// after the settings are confirmed.
void ApplicationService::NavigateToConfirmSettings() { Navigate(std::string(ConfirmSettingsRoute)); }

// A prefix test on the lowered address, with or without a leading slash, so "/Login?x=1" matches
// too.
bool ApplicationService::IsLoginPage() const {
  const std::string url = Lowered(CurrentUrl());
  return url.starts_with("/" + std::string(LoginRoute)) || url.starts_with(LoginRoute);
}

bool ApplicationService::IsInboxPage() const {
  const std::string url = Lowered(CurrentUrl());
  return url.starts_with("/" + std::string(InboxRoute)) || url.starts_with(InboxRoute);
}

bool ApplicationService::IsSentboxPage() const {
  const std::string url = Lowered(CurrentUrl());
  return url.starts_with(SentboxAltRoute) || url.starts_with(SentboxRoute);
}

bool ApplicationService::IsInboxOrSentPage() const { return IsInboxPage() || IsSentboxPage(); }

void ApplicationService::SetTunnelServiceUri(const std::string& tunnelServiceUri) {
  LogInfo("Relay address: " + tunnelServiceUri + ".");
}

QCoro::Task<> ApplicationService::ShowQrCodeWindowAsync(std::string /*title*/, std::string qrText) {
  // A cancel left over from an earlier request must not be blamed for a failure of this one.
  cancelledByUser_ = false;
  ComponentParameters parameters;
  parameters[std::string(QrCommandDialog::QrCodeStringParameter)] = std::move(qrText);
  // The dialog may close only through its own Cancel or the session's hide: both end a pending wait.
  DialogOptions options;
  options.CloseOnEscapeOrOutsideClick = false;
  options.MaxWidth = QrDialogWidth;
  // GetUserInputAsync finds the dialog through this reference, so await this method before asking
  // for input.
  qrDialogReference_ = co_await dialogService_.ShowAsync<Components::QrCommandDialog>(
      std::string(QrDialogTitle), std::move(parameters), options);
}

void ApplicationService::ShowQrCodeWindow(const std::string& title, const std::string& qrText) {
  ComponentParameters parameters;
  parameters[std::string(QrCommandDialog::QrCodeStringParameter)] = qrText;
  DialogOptions options;
  options.CloseOnEscapeOrOutsideClick = false;
  options.MaxWidth = QrDialogWidth;
  (void)title;
  cancelledByUser_ = false;
  // The dialog service adds the dialog before its task first suspends, so the reference is known at once.
  auto show = [](ApplicationService& service, ComponentParameters parameters,
                 DialogOptions options) -> QCoro::Task<> {
    // The lambda captures nothing on purpose: coroutine parameters live in the coroutine's frame
    // across the suspension, whereas captures would go away with the lambda when this method
    // returns.
    service.qrDialogReference_ = co_await service.dialogService_.ShowAsync<Components::QrCommandDialog>(
        std::string(QrDialogTitle), std::move(parameters), options);
  };
  QCoro::Task<> task = show(*this, std::move(parameters), options);
  (void)task;
}

QCoro::Task<ApplicationService::StringResult> ApplicationService::GetUserInputAsync(std::string /*prompt*/) {
  Components::QrCommandDialog* dialog = QrCommandDialog();
  // The reference is kept after the dialog closes, so a non-null dialog alone doesn't prove that
  // it can still take input.
  if (dialog == nullptr || qrDialogReference_->IsClosed()) {
    // An error result rather than an exception: the session then ends its request like any failed one.
    pendingUserInput_.Cancel();
    co_return CommonContext::ErrorStringResponse(std::string(NoQrDialogText));
  }
  // The wait is created before the dialog enters input mode, so that a Continue from the dialog
  // has a wait to complete.
  QCoro::Task<StringResult> wait = pendingUserInput_.WaitAsync();
  dialog->StartUserInputMode();
  StringResult result = co_await std::move(wait);
  // Whatever ended the wait, Cancel, hide or Dispose, the session gets the same fixed text.
  if (result.IsError()) {
    co_return CommonContext::ErrorStringResponse(std::string(InputCancelledText));
  }
  co_return result;
}

// Leaves cancelledByUser_ untouched: a hide by the session isn't a user's cancel, so a later
// failure keeps its own message.
void ApplicationService::HideQrCodeWindow(const std::string& /*text*/) {
  if (qrDialogReference_) {
    qrDialogReference_->Close(DialogResult::Ok(true));
  }
  pendingUserInput_.Cancel();
}

void ApplicationService::ContinueWithUserInput(const std::string& text) { pendingUserInput_.Continue(text); }

void ApplicationService::PerformCancelQrCodePolling() {
  // Set before the wait is cancelled, because that may resume the session, whose failure then has
  // to be reported as the user's cancel.
  cancelledByUser_ = true;
  // A wait for the pairing code ends too, so that the session finishes instead of waiting for ever.
  pendingUserInput_.Cancel();
  if (context_->TunnelClient()) {
    context_->CancelQrCodePolling();
  }
}

std::string ApplicationService::FailureMessage(std::string message, std::string_view notDone) {
  // Reads and clears in one step, so the flag explains one failure only. With notDone "the item
  // was not saved." the first call gives "You cancelled the request, so the item was not saved.";
  // a second call returns its own message.
  const bool cancelled = std::exchange(cancelledByUser_, false);
  if (!cancelled) return message;
  return std::string(UserCancelledText) + std::string(notDone);
}

void ApplicationService::ShowUsernameWindow(const std::function<void(std::string)>& /*callback*/) {
  throw NotImplementedError(std::string(NotImplementedText));
}

void ApplicationService::SetDescription(const std::string& /*text*/, const std::string& /*description*/) {
  // Only this fixed line is logged; neither argument is stored or written out.
  LogInfo("Description set.");
}

void ApplicationService::ShowMessageWindow(const std::string& title) {
  if (popover_ == nullptr) {
    return;
  }
  // Message is not touched, so an earlier text stays in the pop-over until ShowMessage replaces
  // it.
  popover_->Title = title;
  popover_->IsVisible = true;
  popover_->StateChanged();
}

void ApplicationService::HideMessageWindow() {
  if (popover_ == nullptr) {
    return;
  }
  popover_->IsVisible = false;
  popover_->StateChanged();
}

void ApplicationService::ShowMessage(const std::string& text) {
  if (popover_ == nullptr) {
    return;
  }
  popover_->Message = text;
  popover_->StateChanged();
}

void ApplicationService::ShowError(const std::string& text) {
  ShowMessageWindow(std::string(ErrorTitle));
  ShowMessage(text);
}

void ApplicationService::ShowProcessing() {
  LogInfo("Processing started.");
  ShowMessageWindow("");
  ShowMessage(std::string(ProcessingText));
}

// Calls are not counted: one HideProcessing hides the pop-over however many ShowProcessing calls
// came before, and also when ShowError filled it last. The log lines are written even without a
// pop-over.
void ApplicationService::HideProcessing() {
  HideMessageWindow();
  LogInfo("Processing ended.");
}

QCoro::Task<> ApplicationService::ShowErrorAsync(std::string message) {
  DialogOptions options;
  options.MaxWidth = BoxWidth;
  co_await dialogService_.ShowMessageBox(std::string(ErrorTitle), std::move(message), std::string(OkText),
                                         std::nullopt, std::nullopt, options);
}

QCoro::Task<> ApplicationService::ShowFailureAsync(std::string message, std::string notDone) {
  // Copied first because FailureMessage clears the flag; read afterwards, the box would carry the
  // error title above the cancel text.
  const bool cancelled = cancelledByUser_;
  std::string text = FailureMessage(std::move(message), notDone);
  DialogOptions options;
  options.MaxWidth = BoxWidth;
  co_await dialogService_.ShowMessageBox(std::string(cancelled ? CancelledTitle : ErrorTitle),
                                         std::move(text), std::string(OkText), std::nullopt, std::nullopt,
                                         options);
}

QCoro::Task<bool> ApplicationService::ShowConfirmationAsync(std::string message) {
  DialogOptions options;
  options.MaxWidth = BoxWidth;
  const std::optional<bool> answer = co_await dialogService_.ShowMessageBox(
      std::string(ConfirmationTitle), std::move(message), std::string(YesText), std::string(NoText),
      std::nullopt, options);
  // A box closed without an answer counts as No, so the caller goes ahead only on an explicit Yes.
  co_return answer.value_or(false);
}

QCoro::Task<bool> ApplicationService::ShowMessageBoxAsync(std::string title, ViewNode markup) {
  DialogOptions options;
  options.MaxWidth = MessageBoxWidth;
  const std::optional<bool> answer = co_await dialogService_.ShowMessageBox(
      std::move(title), std::move(markup), std::string(OkText), std::nullopt, std::nullopt, options);
  // With OK as the only button, false means that the box was closed some other way.
  co_return answer.value_or(false);
}

QCoro::Task<bool> ApplicationService::ShowMessageBoxAsync(std::string title, std::string message) {
  co_return co_await ShowMessageBoxAsync(std::move(title), MessageBoxContent::FromText(message));
}

void ApplicationService::PerformTest() {
  // The text is updated even when no root is registered; it then shows at the next render that
  // reads it.
  TestText = QLocale().toString(QTime::currentTime(), QLocale::LongFormat).toStdString();
  if (appRoot_ != nullptr) {
    appRoot_->StateChanged();
  }
}

}  // namespace Tavri::App::PasswordManager::Components
