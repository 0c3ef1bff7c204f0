#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/dialogs/IDialogHost.h"
#include "app/dialogs/IDialogService.h"
#include "app/runtime/IComponentHost.h"
#include "app/runtime/IPageScript.h"
#include "app/runtime/NavigationManager.h"
#include "app/runtime/ViewNode.h"
#include "app/service/ApplicationState.h"
#include "app/settings/AppPaths.h"
#include "app/settings/BackupOption.h"
#include "app/settings/BackupService.h"
#include "app/settings/Settings.h"
#include "app/settings/SettingsStore.h"
#include "app/viewmodels/ApplicationVm.h"
#include "common/client/FileCookieProvider.h"
#include "session/ClientContextServices.h"
#include "session/IKeyOperationRunner.h"
#include "session/IUserInteraction.h"
#include "session/UserInputCompletion.h"
#include "tunnel/FileAsymKeyItemProvider.h"
#include "vault/Attachment.pb.h"
#include "vault/ResourceInfo.h"
#include "vault/SearchCriteria.h"
#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Client {
class PwmContext;
}

namespace Tavri::App::PasswordManager::Components {

class ApplicationSingleton;
class AuthStateProvider;
class Popover;
class QrCommandDialog;

// A file that the user picked in the page: its name, its size and a way to read it with a size cap (reading
// more than maxAllowedSize bytes fails).
struct PickedFile {
  std::optional<std::string> Name;
  std::int64_t Size = 0;
  std::function<std::string(std::int64_t maxAllowedSize)> ReadAll;
};

// The facade through which the window's components reach the rest of the system: it owns the vault context,
// the UI state, the settings and the two file stores, answers the approval session's user-interaction calls
// through the QR command dialog, and offers navigation, message boxes, the busy pop-over and the page's
// fixed script functions. One per window; everything runs on the Qt event loop.
//
// The view models and the vault operations of the main screen live in ApplicationServiceVault.cpp.
class ApplicationService : public Vorkel::Common::Client::UI::IUserInteraction,
                           public IComponentHost,
                           public IDialogHost {
 public:
  using StringResult = IUserInteraction::InputResult;

  static constexpr std::string_view AppTitle = AppPaths::AppFolderName;

  // Routes of the pages (relative addresses).
  static constexpr std::string_view InitRoute = "";
  static constexpr std::string_view ConfirmSettingsRoute = "confirm-settings";
  static constexpr std::string_view InboxRoute = "inbox";
  static constexpr std::string_view LoginRoute = "login";
  static constexpr std::string_view SettingsRoute = "settings";
  static constexpr std::string_view ExportRoute = "export";
  static constexpr std::string_view ImportRoute = "import";
  static constexpr std::string_view BackupRoute = "backup";
  static constexpr std::string_view RestoreRoute = "restore";
  static constexpr std::string_view AboutRoute = "about";
  static constexpr std::string_view SentboxRoute = "sent";
  static constexpr std::string_view SentboxAltRoute = "sentbox";

  // Fixed texts of the boxes and the pop-over.
  static constexpr std::string_view ErrorTitle = "Something went wrong";
  // The title of the box after the user's own Cancel: nothing went wrong.
  static constexpr std::string_view CancelledTitle = "Request cancelled";
  static constexpr std::string_view ConfirmationTitle = "Please confirm";
  // The titles of the boxes that report a whole-folder operation: opening every secret, export, import.
  static constexpr std::string_view OperationErrorTitle = "Error";
  static constexpr std::string_view OperationInformationTitle = "Information";
  static constexpr std::string_view OkText = "OK";
  static constexpr std::string_view YesText = "Yes";
  static constexpr std::string_view NoText = "No";
  static constexpr std::string_view QrDialogTitle = "";
  static constexpr std::string_view ProcessingText = "Working...";
  static constexpr std::string_view NoQrDialogText = "There is no open QR code window to type the code into.";
  static constexpr std::string_view InputCancelledText = "The pairing code was not entered.";
  // The lead of every message about an operation that the user cancelled in the QR dialog; what follows says
  // what did not happen.
  static constexpr std::string_view UserCancelledText = "You cancelled the request, so ";
  static constexpr std::string_view NotImplementedText = "This is not available.";
  static constexpr MaxWidth BoxWidth = MaxWidth::ExtraSmall;
  static constexpr MaxWidth MessageBoxWidth = MaxWidth::Medium;
  // Room for the code and its caption; wider, the dialog is mostly empty white around them.
  static constexpr MaxWidth QrDialogWidth = MaxWidth::Small;
  // Largest file that GetAttachmentAsync reads.
  static constexpr std::int64_t MaxAttachmentSize = 1024000;

  // Registers with the singleton first: a second service in one process throws ApplicationError before
  // anything else is made. paths points the application folder elsewhere (tests); services shorten the
  // session's time-outs (tests); keyOperations answers the vault's requests to the phone in its place (tests;
  // it must outlive the service).
  ApplicationService(IDialogService& dialogService, NavigationManager& navigation, IPageScript& js,
                     ApplicationSingleton& singleton, AppPaths paths = AppPaths(),
                     Tavri::Client::Context::ClientContextServices services = {},
                     Tavri::Client::Context::IKeyOperationRunner* keyOperations = nullptr);
  ~ApplicationService() override;
  ApplicationService(const ApplicationService&) = delete;
  ApplicationService& operator=(const ApplicationService&) = delete;

  ApplicationService& Service() override { return *this; }
  Client::PwmContext& Context() const override { return *context_; }
  ApplicationState& State() override { return state_; }
  const ApplicationState& State() const { return state_; }
  const std::shared_ptr<Tunnel::Client::FileAsymKeyItemProvider>& AsymKeyItemProvider() const {
    return asymKeyItemProvider_;
  }
  const std::shared_ptr<Vorkel::Common::Client::Cookie::FileCookieProvider>& CookieProvider() const {
    return cookieProvider_;
  }
  IPageScript& JS() const { return js_; }
  IDialogService& DialogService() const { return dialogService_; }
  NavigationManager& Navigation() const { return navigation_; }

  // The settings in use; none until loaded or made.
  std::optional<Components::Settings>& Settings() { return settings_; }
  const std::optional<Components::Settings>& Settings() const { return settings_; }

  const std::shared_ptr<IDialogReference>& QrDialogReference() const { return qrDialogReference_; }
  // The QR command dialog of QrDialogReference; none before the first or once it is gone.
  Components::QrCommandDialog* QrCommandDialog() const;

  Components::Popover* Popover() const { return popover_; }
  Components::AuthStateProvider* AuthStateProvider() const { return authStateProvider_; }
  // The root component (the shell's App), known here only as a component to re-render.
  VorkelComponentBase* AppRoot() const { return appRoot_; }
  void RegisterPopover(Components::Popover* popover) override { popover_ = popover; }
  void RegisterAuthStateProvider(Components::AuthStateProvider* provider) { authStateProvider_ = provider; }
  void RegisterAppRoot(VorkelComponentBase* root) { appRoot_ = root; }
  // A registered object that goes away takes itself out (only if it is the registered one).
  void UnregisterPopover(const Components::Popover* popover) override;
  void UnregisterAppRoot(const VorkelComponentBase* root);

  std::int32_t RootParametersSetCount = 0;
  std::int32_t RootParametersSetAsyncCount = 0;
  std::string TestText;
  QDateTime LastWindowSizeUpdate = QDateTime::fromMSecsSinceEpoch(0);

  // Set when the start-up stopped on something this run must not touch (an unreadable settings file, a data
  // folder held by another process): the window then writes nothing, not even the UI state at closing.
  bool ReadOnlyRun() const { return readOnlyRun_; }
  void SetReadOnlyRun(bool readOnly) { readOnlyRun_ = readOnly; }

  // Whether the page is drawn in the dark theme; the page follows the desktop's light theme.
  bool IsDarkTheme() const override { return false; }

  // --- Logging: one console line of local date-time, separator and text. A sink replaces the console in
  // tests.
  void LogInfo(const std::string& text) const override;
  void LogDebug(const std::string& text) const;
  void SetLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }

  // --- Navigation.
  std::string CurrentUrl() const;
  // The address before the last NavigateToInit, NavigateToInbox or NavigateToLogin.
  const std::string& PreviousUrl() const { return previousUrl_; }
  void Navigate(const std::string& url);
  void NavigateToLogin();
  void NavigateToInbox();
  void NavigateToInit();
  void NavigateToConfirmSettings();
  bool IsLoginPage() const;
  bool IsInboxPage() const;
  bool IsSentboxPage() const;
  bool IsInboxOrSentPage() const;
  // Whether the main screen's details hold a new item that has not been saved yet.
  bool IsEditingNewMessage() const { return vm_.IsNew(); }

  // --- The approval session's user interaction.
  void SetTunnelServiceUri(const std::string& tunnelServiceUri) override;
  QCoro::Task<> ShowQrCodeWindowAsync(std::string title, std::string qrText) override;
  QCoro::Task<StringResult> GetUserInputAsync(std::string prompt) override;
  void HideQrCodeWindow(const std::string& text) override;
  // The QR dialog's Continue and Cancel.
  void ContinueWithUserInput(const std::string& text) override;
  void PerformCancelQrCodePolling() override;
  // The message for an operation that failed: when the user pressed Cancel in the QR dialog of its approval,
  // UserCancelledText followed by notDone (what did not happen), since the layers below only see a cancelled
  // request; otherwise the operation's own message. Either way the cancel is forgotten.
  std::string FailureMessage(std::string message, std::string_view notDone);
  // Opens the QR dialog without waiting for it to be on screen.
  void ShowQrCodeWindow(const std::string& title, const std::string& qrText);
  [[noreturn]] void ShowUsernameWindow(const std::function<void(std::string)>& callback);
  void SetDescription(const std::string& text, const std::string& description);

  // --- The busy pop-over; each does nothing while no pop-over is registered.
  void ShowMessageWindow(const std::string& title);
  void HideMessageWindow();
  void ShowMessage(const std::string& text);
  void ShowError(const std::string& text);
  void ShowProcessing();
  void HideProcessing();

  // --- Modal message boxes; each completes when the box closes.
  QCoro::Task<> ShowErrorAsync(std::string message);
  // The box for an operation that failed: the error box with its message, or, after the user's Cancel in the
  // QR dialog, a box titled CancelledTitle with FailureMessage's text.
  QCoro::Task<> ShowFailureAsync(std::string message, std::string notDone);
  QCoro::Task<bool> ShowConfirmationAsync(std::string message);
  // A message built of fixed elements with the data as text nodes.
  QCoro::Task<bool> ShowMessageBoxAsync(std::string title, ViewNode markup);
  // A plain text, shown as text whatever characters it holds.
  QCoro::Task<bool> ShowMessageBoxAsync(std::string title, std::string message);

  void PerformTest();

  // --- Settings, persisted UI state, backup and restore.
  std::string AppRootPath() const;
  std::string SettingsFilePath() const;
  std::string PersistentStateFilePath() const;
  std::string CookieFolderPath() const;
  // Settings stays none when there is no settings file; an unreadable file throws SettingsFileError and
  // changes nothing. A file that names no data folder gets the default data folder (in memory).
  QCoro::Task<> LoadSettings();
  void LoadDefaultSettings();
  QCoro::Task<> SaveSettings();
  QCoro::Task<> LoadPersistentState();
  QCoro::Task<> SavePersistentState();
  std::vector<BackupOption> GetBackupOptions() const;
  void SetBackupOptions(const std::vector<BackupOption>& rows);
  void PerformBackupToAllDestinations(std::vector<BackupOption>& rows) const;
  BackupResults GetBackupResults(const std::vector<BackupOption>& rows) const;
  std::vector<BackupOption> GetRestoreOptions() const;
  std::string PerformRestore(const std::string& folder) const;

  // --- The page's fixed script functions.
  QCoro::Task<> JsMeasureHeight();
  QCoro::Task<> JsMeasureWindowSize();
  QCoro::Task<> JsMarkdownResize();
  QCoro::Task<> JsDelayedMarkdownResize();
  QCoro::Task<> JsAddWindowSizeListener();
  // Called by the page; accepts at most one call per 100 ms.
  void UpdateWindowSize();
  QCoro::Task<bool> CopyToClipboardAsync(std::optional<std::string> text);
  QCoro::Task<> SetCookie(std::string name, std::string value, std::optional<std::int32_t> days = {});
  QCoro::Task<std::string> GetCookie(std::string name, std::string defaultValue);
  QCoro::Task<> SetCookieJs(std::string cookie);
  QCoro::Task<std::string> GetCookieJs();
  static std::string DateToUTC(std::int32_t days);
  static std::string CookieText(const std::string& name, const std::string& value,
                                std::optional<std::int32_t> days);
  // The value of the first piece of the cookie text whose key equals name, ignoring case; none when none.
  static std::optional<std::string> FindCookie(const std::string& cookieText, const std::string& name);
  QCoro::Task<Client::Proto::Attachment> GetAttachmentAsync(PickedFile file);
  Client::Proto::Attachment GetAttachmentWithEmptyBody(const PickedFile& file);

  // --- Vault operations (ApplicationServiceVault.cpp).
  // The root of the view models; its main-screen view model is the one the main page shows.
  ApplicationVm& Vm() { return vm_; }
  const ApplicationVm& Vm() const { return vm_; }
  // Why nothing may be written into the open folder (its open failed); none when items may be written.
  std::optional<std::string> FolderWriteRefusal() const;
  // Opens the vault folder at path (one phone approval) and shows it; a folder error goes to the error box. A
  // folder that may not hold a vault (VaultFiles::DataFolderRefusal) throws before anything is asked.
  QCoro::Task<> PerformReloadAsync(std::string path);
  QCoro::Task<> RegisterMainScreenView(VorkelComponentBase* view, std::optional<std::string> tag);
  // Marks the entry in the list and shows it, in View mode only; none shows no item.
  void SetSelectedItem(std::shared_ptr<Client::SearchedItem> entry);
  void SelectFirstItem();
  static std::string GetSortText(Client::SortBy sortBy);
  static std::string GetSortIcon(Client::SortBy sortBy);
  QCoro::Task<> PerformDataMigration(std::string path);
  QCoro::Task<> PerformNewItemShowClick();
  QCoro::Task<> PerformItemEditClick();
  // A failed save shows why and leaves the item as stored, with the edits still on screen.
  QCoro::Task<> PerformItemSaveClick();
  QCoro::Task<> PerformItemCancelClick();
  // After a confirmation; a failed delete shows why and keeps the item selected.
  QCoro::Task<> PerformItemDeleteClick(std::shared_ptr<Client::ResourceInfo> info);
  QCoro::Task<> DoSortClick(Client::SortBy sortBy);
  void SortRefreshLayout();
  QCoro::Task<> DoSearchClick();
  QCoro::Task<> DoSearchCancelClick();
  void SearchSortRefreshLayout();
  void DoSetMessageListWidth(float width);
  QCoro::Task<> DoOpenAllSecrets();

  void Dispose();

 private:
  // Runs after each reload, to bring the main screen's view models up to date.
  void OnVaultReloaded();
  // Points the phone-key store at the data folder, which holds the keys; a folder that may not hold a vault
  // is refused with a VaultFileError that says why.
  void UseKeyFolder(const std::string& path);

  IDialogService& dialogService_;
  NavigationManager& navigation_;
  IPageScript& js_;
  ApplicationSingleton& singleton_;
  AppPaths paths_;
  SettingsStore store_;
  ApplicationState state_;
  std::shared_ptr<Tunnel::Client::FileAsymKeyItemProvider> asymKeyItemProvider_;
  std::shared_ptr<Vorkel::Common::Client::Cookie::FileCookieProvider> cookieProvider_;
  std::unique_ptr<Client::PwmContext> context_;
  ApplicationVm vm_;
  std::optional<Components::Settings> settings_;
  std::shared_ptr<IDialogReference> qrDialogReference_;
  Vorkel::Common::Client::UI::UserInputCompletion pendingUserInput_;
  // Set by the QR dialog's Cancel, cleared by the next QR dialog and by FailureMessage.
  bool cancelledByUser_ = false;
  Components::Popover* popover_ = nullptr;
  Components::AuthStateProvider* authStateProvider_ = nullptr;
  VorkelComponentBase* appRoot_ = nullptr;
  std::function<void(const std::string&)> logSink_;
  bool readOnlyRun_ = false;
  std::string previousUrl_;
};

}  // namespace Tavri::App::PasswordManager::Components
