/*
 * Moves settings and window state between memory and two JSON files. A load reads the whole file,
 * parses it into a fresh object and only then hands it over; a save builds the whole text first
 * and then replaces the file. File errors and parse errors are both turned into SettingsFileError,
 * while a file that does not exist is a normal result. Loading the settings also sweeps out what
 * interrupted saves of either file left behind.
 */
#include "app/settings/SettingsStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <filesystem>
#include <span>
#include <utility>

#include "app/settings/SettingsFileError.h"
#include "app/settings/SettingsJson.h"
#include "common/crypto/DurableFiles.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
using Vorkel::Common::Utils::DurableFiles;
using Vorkel::Common::Utils::FileError;

// Where the settings file lies the user's account may not be the only writer: it is read as outside input.
std::optional<std::string> ReadFileIfAny(const std::string& path) {
  try {
    const Vorkel::Common::Bytes content =
        DurableFiles::ReadRegularFile(path, SettingsStore::MaxFileBytes, "a settings file");
    return std::string(content.begin(), content.end());
  } catch (const FileError& failure) {
    // Only a missing file means "nothing saved yet". Any other failure must surface, or an
    // unreadable file would pass for a first start.
    if (failure.Error() == ENOENT) return std::nullopt;
    throw SettingsFileError(failure.what());
  }
}

void ReplaceWholeFile(const std::string& path, const std::string& text,
                      const DurableFiles::ReplaceSteps& steps) {
  try {
    // The span views the bytes of text without copying them; text outlives the call.
    DurableFiles::ReplaceFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                              steps);
  } catch (const FileError& failure) {
    throw SettingsFileError(failure.what());
  }
}

bool IsSaveTemporaryName(std::string_view name) {
  for (const std::string_view target : {AppPaths::SettingsFileName, AppPaths::PersistentStateFileName}) {
    if (DurableFiles::IsTemporaryFileName(name, target)) return true;
  }
  return false;
}

// Another instance of the application may be saving into the same folder right now: a temporary file is only
// taken for a killed save's when no save, however slow its disk, could still be writing it.
bool IsInterruptedSave(const fs::directory_entry& entry) {
  if (!IsSaveTemporaryName(entry.path().filename().string())) return false;
  struct stat status {};
  // lstat looks at the entry itself, so a link with a matching name is not a regular file and
  // stays.
  if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // With a limit of 600 seconds, a file aged exactly 600 is kept and one aged 601 goes. A
  // modification time in the future gives a negative age and is kept as well.
  return std::time(nullptr) - status.st_mtime > SettingsStore::InterruptedSaveAgeSeconds;
}

// A template because the two parsers return different types. The parser's message does not know
// the file, so the path is added here.
template <typename Parse>
auto ParseFile(const std::string& path, const std::string& text, Parse parse) {
  try {
    return parse(text);
  } catch (const std::exception& failure) {
    throw SettingsFileError("The file " + path + " could not be read: " + failure.what());
  }
}

}  // namespace

SettingsStore::SettingsStore(AppPaths paths) : paths_(std::move(paths)) {}

void SettingsStore::RemoveInterruptedSaves() const {
  const fs::path root = paths_.AppRootPath();
  std::error_code error;
  bool removed = false;
  // Errors go into the error code: a missing folder or a failed step ends the sweep quietly and
  // the load goes on.
  for (fs::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    // unlink stands first in the condition; with removed in front, short-circuiting would skip
    // every deletion after the first success.
    if (IsInterruptedSave(*entry)) removed = ::unlink(entry->path().c_str()) == 0 || removed;
  }
  if (removed) DurableFiles::SyncFolder(root);
}

std::optional<Settings> SettingsStore::LoadSettings() const {
  RemoveInterruptedSaves();
  const std::string path = paths_.SettingsFilePath();
  const std::optional<std::string> text = ReadFileIfAny(path);
  if (!text) return std::nullopt;
  // The file's own IsConfirmed is still parsed, so a wrong type there fails the load, but its
  // value is then overridden.
  Settings settings = ParseFile(path, *text, SettingsJson::ReadSettings);
  settings.SetIsConfirmed(true);
  return settings;
}

Settings SettingsStore::LoadDefaultSettings() const {
  Settings settings;
  settings.SetDataPath(paths_.DefaultDataPath());
  settings.SetTunnelServerDomain("");
  settings.SetTunnelServerUri(std::string(BuiltInRelayAddress));
  settings.SetIsConfirmed(false);
  return settings;
}

void SettingsStore::SaveSettings(const Settings& settings) const {
  ReplaceWholeFile(paths_.SettingsFilePath(), SettingsJson::Write(settings), SettingsSaveSteps);
}

void SettingsStore::LoadPersistentState(PersistentState& state) const {
  const std::string path = paths_.PersistentStateFilePath();
  const std::optional<std::string> text = ReadFileIfAny(path);
  if (!text) return;
  // Parsing finishes before the assignment, so a broken file throws with the caller's state
  // untouched.
  state = ParseFile(path, *text, SettingsJson::ReadPersistentState);
}

void SettingsStore::SavePersistentState(PersistentState& state, bool folderOpened,
                                        const std::optional<std::string>& keywords,
                                        std::int32_t sortBy) const {
  if (folderOpened) {
    state.SetSearchKeywords(keywords);
    state.SetSortOrder(sortBy);
  }
  // Write runs before the file is touched: a width that is not finite throws here and the old file
  // remains.
  ReplaceWholeFile(paths_.PersistentStateFilePath(), SettingsJson::Write(state), StateSaveSteps);
}

}  // namespace Tavri::App::PasswordManager::Components
