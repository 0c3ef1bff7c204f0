/*
 * Proposes a file path and a random password when the page opens, lets the user edit both, and
 * exports the data folder to that file under that password. The click handler takes its own
 * copies, runs the export under a busy scope and then reports the outcome in exactly one box.
 * After the export it uses only locals and the application, so it needs no Alive() check even if
 * the user has left the page.
 */
#include "app/pages/Export.h"

#include <exception>
#include <filesystem>
#include <optional>

#include "app/pages/PageFrame.h"
#include "app/pages/PageTexts.h"
#include "app/service/ApplicationService.h"
#include "common/crypto/RandomValues.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// The time is a parameter, so the result depends on the arguments alone.
std::string Export::ProposedFile(const std::string& appRootPath, const QDateTime& localNow) {
  const std::string name = std::string(FilePrefix) +
                           localNow.toString(QString::fromLatin1(FileDateFormat)).toStdString() +
                           std::string(FileSuffix);
  return (std::filesystem::path(appRootPath) / name).string();
}

QCoro::Task<> Export::OnInitializedAsync() {
  ExportFile = ProposedFile(App().AppRootPath(), QDateTime::currentDateTime());
  ExportPassword = Vorkel::Common::Crypto::CryptoUtils::GetRandomPassword(PasswordLength);
  co_return;
}

QCoro::Task<> Export::ExportClick() {
  // Nothing between this check and the busy scope awaits, so a second click cannot slip in
  // between.
  if (IsBusy()) co_return;
  ApplicationService& app = App();
  // The values as they stand at the click: the box must name the password that the file really has.
  const std::string file = ExportFile;
  const std::string password = ExportPassword;
  std::optional<Client::PwmContext::Result> result;
  std::string failure;
  {
    // The scope closes before any box is shown, so the pop-over is gone and the page is usable
    // again by then.
    BusyScope busy(*this);
    try {
      auto exporting = app.Context().ExportFolder(file, password);
      result = co_await std::move(exporting);
    } catch (const std::exception& error) {
      // The text is only kept here, because co_await is not allowed inside a catch handler.
      failure = error.what();
    }
  }
  // An empty result means that the export threw; a result with an error is the vault's own
  // refusal.
  if (!result) {
    co_await app.ShowMessageBoxAsync(std::string(PageTexts::ErrorTitle), failure);
  } else if (result->IsError()) {
    co_await app.ShowMessageBoxAsync(std::string(PageTexts::ErrorTitle), result->Message().value_or(""));
  } else {
    co_await app.ShowMessageBoxAsync(std::string(PageTexts::InformationTitle),
                                     std::string(SuccessText) + password);
  }
}

QCoro::Task<> Export::CancelClick() {
  App().NavigateToInbox();
  co_return;
}

ViewNode Export::Render(RenderContext& /*context*/) {
  ViewNode page = PageFrame::Surface("export-page", Title);
  page.Child(PageFrame::Explanation({ViewNode("p").Class("mb-2").Child(std::string(ExplanationText)),
                                     ViewNode("p").Child(std::string(SecondExplanationText))}));
  page.Child(PageFrame::TextField(PageTexts::FileLabel, "export-file", ExportFile,
                                  [this](std::string text) { ExportFile = std::move(text); }));
  page.Child(PageFrame::TextField(PageTexts::PasswordLabel, "export-password", ExportPassword,
                                  [this](std::string text) { ExportPassword = std::move(text); }));
  // Export is given the busy state but Cancel a fixed false, so leaving the page does not depend
  // on a running export.
  page.Child(PageFrame::Buttons({
      {std::string(PageTexts::Export), std::string(Icon), "secondary", "export-action", IsBusy(),
       [this]() -> QCoro::Task<> { co_await ExportClick(); }},
      {std::string(PageTexts::Cancel), std::string(PageTexts::CancelIcon), "", "export-cancel", false,
       [this]() -> QCoro::Task<> { co_await CancelClick(); }},
  }));
  return page;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
