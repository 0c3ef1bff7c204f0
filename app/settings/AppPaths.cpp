/*
 * Builds the application's file locations by appending fixed names to a documents folder that a
 * stored function supplies. The public getters all go through Root(), which calls that function
 * and checks its answer, so construction succeeds even when a later read throws.
 */
#include "app/settings/AppPaths.h"

#include <stdexcept>
#include <utility>

#include <QStandardPaths>
#include <QString>

namespace Tavri::App::PasswordManager::Components {

namespace fs = std::filesystem;

AppPaths::AppPaths()
    : AppPaths([] {
        // Qt returns an empty string when it cannot determine the location, and Root() turns that
        // into an exception.
        return fs::path(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
      }) {}

AppPaths::AppPaths(DocumentsFolderSource documentsFolder) : documentsFolder_(std::move(documentsFolder)) {}

fs::path AppPaths::Root() const {
  // An empty std::function passes the constructor but throws std::bad_function_call here.
  const fs::path documents = documentsFolder_();
  if (documents.empty() || documents.is_relative()) {
    throw std::runtime_error(
        "The user's documents folder is unknown, so the application folder cannot be found.");
  }
  return documents / MakerFolderName / AppFolderName;
}

std::string AppPaths::AppRootPath() const { return Root().string(); }

std::string AppPaths::SettingsFilePath() const { return (Root() / SettingsFileName).string(); }

std::string AppPaths::PersistentStateFilePath() const { return (Root() / PersistentStateFileName).string(); }

std::string AppPaths::DefaultDataPath() const { return (Root() / DefaultDataFolderName).string(); }

std::string AppPaths::CookieFolderPath() const { return AppRootPath(); }

}  // namespace Tavri::App::PasswordManager::Components
