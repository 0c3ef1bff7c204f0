/*
 * Runs one import of an export file and tells the user how it ended. The rendered text fields
 * write straight into ExportFile and ExportPassword, and the click handler passes both to the
 * vault context. The page is held busy only while the vault works; one message box then shows
 * either the caught error's text or the message of the returned result.
 */
#include "app/pages/Import.h"

#include <exception>
#include <optional>

#include "app/pages/PageFrame.h"
#include "app/pages/PageTexts.h"
#include "app/service/ApplicationService.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components::Pages {

QCoro::Task<> Import::ImportClick() {
  // A click that arrives while the page is busy is dropped before the vault is called.
  if (IsBusy()) co_return;
  ApplicationService& app = App();
  std::optional<Client::PwmContext::Result> result;
  // C++ does not allow co_await inside a catch handler, so the error text is carried out of the
  // block and shown afterwards.
  std::string failure;
  {
    BusyScope busy(*this);
    try {
      auto importing = app.Context().ImportFolder(ExportFile, ExportPassword, app.AppRootPath());
      result = co_await std::move(importing);
    } catch (const std::exception& error) {
      // An unreadable file or a wrong password: the vault changed nothing.
      failure = error.what();
    }
  }
  // The result is empty only when the import threw; a failure the vault reports without throwing
  // takes the other branch, where IsError picks the title.
  if (!result) {
    co_await app.ShowMessageBoxAsync(std::string(PageTexts::ErrorTitle), failure);
  } else {
    co_await app.ShowMessageBoxAsync(
        std::string(result->IsError() ? PageTexts::ErrorTitle : PageTexts::InformationTitle),
        result->Message().value_or(""));
  }
}

QCoro::Task<> Import::CancelClick() {
  App().NavigateToInbox();
  co_return;
}

ViewNode Import::Render(RenderContext& /*context*/) {
  ViewNode page = PageFrame::Surface("import-page", Title);
  page.Child(PageFrame::Explanation({ViewNode("p").Child(std::string(ExplanationText))}));
  page.Child(PageFrame::TextField(PageTexts::FileLabel, "import-file", ExportFile,
                                  [this](std::string text) { ExportFile = std::move(text); }));
  page.Child(PageFrame::TextField(PageTexts::PasswordLabel, "import-password", ExportPassword,
                                  [this](std::string text) { ExportPassword = std::move(text); }));
  page.Child(PageFrame::Buttons({
      {std::string(PageTexts::Import), std::string(Icon), "secondary", "import-action", IsBusy(),
       [this]() -> QCoro::Task<> { co_await ImportClick(); }},
      {std::string(PageTexts::Cancel), std::string(PageTexts::CancelIcon), "", "import-cancel", false,
       [this]() -> QCoro::Task<> { co_await CancelClick(); }},
  }));
  return page;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
