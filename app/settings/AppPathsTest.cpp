/*
 * Checks the application's paths against documents folders supplied by lambdas, so no case depends
 * on the real user's folders. The cases cover the composed paths, a source whose answer changes
 * between reads, and answers that must be refused.
 */
#include "app/settings/AppPaths.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;

TEST(AppPathsTest, EveryPathLiesInTheApplicationFolderBelowTheDocumentsFolder) {
  const AppPaths paths([] { return fs::path("/home/ann/Documents"); });

  EXPECT_EQ(paths.AppRootPath(), "/home/ann/Documents/Tavri/PasswordManager");
  EXPECT_EQ(paths.SettingsFilePath(), "/home/ann/Documents/Tavri/PasswordManager/settings.json");
  EXPECT_EQ(paths.PersistentStateFilePath(), "/home/ann/Documents/Tavri/PasswordManager/state.json");
  EXPECT_EQ(paths.DefaultDataPath(), "/home/ann/Documents/Tavri/PasswordManager/Data");
  EXPECT_EQ(paths.CookieFolderPath(), paths.AppRootPath());
}

TEST(AppPathsTest, PathsFollowTheDocumentsFolderOnEveryRead) {
  fs::path documents = "/first";
  // Captured by reference, so the assignment below reaches the existing object; a copy would keep
  // answering "/first".
  const AppPaths paths([&documents] { return documents; });
  EXPECT_EQ(paths.SettingsFilePath(), "/first/Tavri/PasswordManager/settings.json");

  documents = "/second";
  EXPECT_EQ(paths.SettingsFilePath(), "/second/Tavri/PasswordManager/settings.json");
}

TEST(AppPathsTest, AnUnknownDocumentsFolderIsAnErrorRatherThanAFolderBesideTheProcess) {
  // The empty path stands for an unknown folder, and "Documents" is a non-empty path that is still
  // relative.
  for (const fs::path& documents : {fs::path(), fs::path("Documents")}) {
    const AppPaths paths([documents] { return documents; });
    // The throw is expected from the read, since the constructor only stores the function.
    EXPECT_THROW(paths.AppRootPath(), std::runtime_error) << documents;
    EXPECT_THROW(paths.SettingsFilePath(), std::runtime_error) << documents;
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
