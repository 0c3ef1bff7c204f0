/*
 * Reads and writes the settings and the window state as JSON files. Loading goes through
 * ReadWholeFile, which tells a missing file from an unreadable one, and then ParseFile, which adds
 * the file's path to a parser's complaint. Saving turns the object into text first and hands it to
 * ReplaceWholeFile. Callers therefore deal with one exception type for disk and format errors
 * alike.
 */
#include "app/SettingsStore.h"

#include <exception>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include "app/SettingsFileError.h"
#include "app/SettingsJson.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

QString ToQString(const std::string& path) { return QString::fromStdString(path); }

// No value means that the file does not exist, which is normal on a first start. An existing file
// that cannot be read throws, so it is never mistaken for a missing one.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  QFile file(ToQString(path));
  if (!QFileInfo::exists(file.fileName())) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    throw SettingsFileError("The file " + path + " could not be read: " + file.errorString().toStdString());
  }
  const QByteArray content = file.readAll();
  // readAll has no way to signal a failure and returns whatever it got, so the error state must be
  // asked for separately.
  if (file.error() != QFileDevice::NoError) {
    throw SettingsFileError("The file " + path + " could not be read: " + file.errorString().toStdString());
  }
  return content.toStdString();
}

// QSaveFile writes a temporary file beside the target, syncs it to disk and renames it over the target, so a
// failed or interrupted save leaves the previous file whole. Its folder is never created. The explicit flush
// matters: commit() does not notice a buffered write that the disk cut short, and would put the truncated
// file in place.
void ReplaceWholeFile(const std::string& path, const std::string& text) {
  QSaveFile file(ToQString(path));
  const auto size = static_cast<qint64>(text.size());
  // The chain stops at the first step that fails. Without a commit, QSaveFile discards its
  // temporary file when it is destroyed.
  const bool written = file.open(QIODevice::WriteOnly) && file.write(text.data(), size) == size &&
                       file.flush() && file.commit();
  if (!written) {
    throw SettingsFileError("The file " + path +
                            " could not be written: " + file.errorString().toStdString());
  }
}

// Returns what the parser returns and converts any standard exception from it into a
// SettingsFileError.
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

std::optional<Settings> SettingsStore::LoadSettings() const {
  const std::string path = paths_.SettingsFilePath();
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  Settings settings = ParseFile(path, *text, SettingsJson::ReadSettings);
  settings.SetIsConfirmed(true);
  return settings;
}

Settings SettingsStore::LoadDefaultSettings() const {
  Settings settings;
  settings.SetDataPath(paths_.DefaultDataPath());
  settings.SetTunnelServerDomain("");
  settings.SetTunnelServerUri(std::string(BuiltInRelayAddress));
  // This flag is what sends the start-up to the confirmation page.
  settings.SetIsConfirmed(false);
  return settings;
}

void SettingsStore::SaveSettings(const Settings& settings) const {
  ReplaceWholeFile(paths_.SettingsFilePath(), SettingsJson::Write(settings));
}

void SettingsStore::LoadPersistentState(PersistentState& state) const {
  const std::string path = paths_.PersistentStateFilePath();
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return;
  // The assignment happens only after the whole file has been parsed, so a broken file leaves the
  // caller's state untouched.
  state = ParseFile(path, *text, SettingsJson::ReadPersistentState);
}

void SettingsStore::SavePersistentState(PersistentState& state, bool folderOpened,
                                        const std::optional<std::string>& keywords,
                                        std::int32_t sortBy) const {
  if (folderOpened) {
    state.SetSearchKeywords(keywords);
    state.SetSortOrder(sortBy);
  }
  ReplaceWholeFile(paths_.PersistentStateFilePath(), SettingsJson::Write(state));
}

}  // namespace Tavri::App::PasswordManager::Components
