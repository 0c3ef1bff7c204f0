#include "tunnel/FileAsymKeyItemProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <QDebug>
#include <QDir>
#include <QSaveFile>
#include <QString>

#include "common/crypto/DurableFiles.h"
#include "common/proto/Errors.h"

namespace Tavri::Tunnel::Client {

namespace {

QString ToQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Key files and the most-recent-id file are the user's alone (0600), whatever the umask.
void WriteWholeFile(const std::filesystem::path& path, const std::string& content) {
  QSaveFile file(ToQString(path));
  if (!file.open(QIODevice::WriteOnly) ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(content.data(), static_cast<qint64>(content.size())) !=
          static_cast<qint64>(content.size()) ||
      !file.flush() || !file.commit()) {
    throw std::runtime_error("Could not write " + path.string() + ": " + file.errorString().toStdString());
  }
}

// Says why the file could not be read, apart from the message that also names it.
class FileReadError : public std::runtime_error {
 public:
  FileReadError(const std::filesystem::path& path, std::string why)
      : std::runtime_error("Could not read " + path.string() + ": " + why), why_(std::move(why)) {}
  const std::string& Why() const { return why_; }

 private:
  std::string why_;
};

// Far above a public key's text.
constexpr off_t MaxKeyFileSize = 64 * 1024;

// None when there is no file at the path. Only a regular file of a bounded size is read (checked on the open
// file): a FIFO, a device or a folder there fails instead of hanging or filling the memory.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw FileReadError(path, std::strerror(errno));
  }
  struct stat status {};
  std::string content;
  std::string failure;
  if (::fstat(fd, &status) != 0) {
    failure = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    failure = "it is not a regular file";
  } else if (status.st_size > MaxKeyFileSize) {
    failure = "it is larger than a key file can be";
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure = std::strerror(errno);
        break;
      }
      if (got == 0) break;
      content.append(buffer, static_cast<size_t>(got));
      if (content.size() > static_cast<size_t>(MaxKeyFileSize)) {
        failure = "it is larger than a key file can be";
        break;
      }
    }
  }
  ::close(fd);
  if (!failure.empty()) throw FileReadError(path, failure);
  return content;
}

// Only the folders made here are the store's own, and they are 0700 whatever the umask; a folder that exists
// already (the user's data folder, perhaps a shared one such as /tmp) keeps its mode.
void CreateMissingFolders(const std::filesystem::path& folder) {
  try {
    Vorkel::Common::Utils::DurableFiles::CreateFolders(folder);
  } catch (const Vorkel::Common::Utils::FileError& failure) {
    // A name that exists but is no folder (error number 0 or EEXIST) is not a place for keys either.
    const int error = failure.Error() == 0 || failure.Error() == EEXIST ? ENOTDIR : failure.Error();
    throw std::filesystem::filesystem_error("Could not create the folder", failure.Path(),
                                            std::error_code(error, std::generic_category()));
  }
}

std::string Trimmed(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

}  // namespace

FileAsymKeyItemProvider::FileAsymKeyItemProvider(const std::filesystem::path& folder) { SetFolder(folder); }

void FileAsymKeyItemProvider::SetFolder(const std::filesystem::path& folder) {
  CreateMissingFolders(folder);
  folder_ = folder;
}

const std::filesystem::path& FileAsymKeyItemProvider::RequireFolder() const {
  if (!folder_) {
    throw Vorkel::Common::InvalidOperationError("The phone key store has no folder yet.");
  }
  return *folder_;
}

std::filesystem::path FileAsymKeyItemProvider::GetFileName(std::string_view keyId) const {
  if (!AsymKeyItem::HasKeyIdForm(keyId)) {
    throw Vorkel::Common::ArgumentError("'" + std::string(keyId) + "' is not a key id.");
  }
  return RequireFolder() / (std::string(FilePrefix) + std::string(keyId));
}

std::filesystem::path FileAsymKeyItemProvider::GetMostRecentKeyIdFileName() const {
  return RequireFolder() / std::string(MostRecentKeyIdFile);
}

std::optional<AsymKeyItem> FileAsymKeyItemProvider::GetByFileName(const std::filesystem::path& path) const {
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    return std::nullopt;
  }
  std::optional<Vorkel::Common::Proto::CryptoKey> key =
      Vorkel::Common::Proto::CreateFromBase64<Vorkel::Common::Proto::CryptoKey>(*text);
  if (!key) {
    throw Vorkel::Common::ArgumentNullError("The key file " + path.string() + " is blank.");
  }
  return AsymKeyItem(*key);
}

std::optional<AsymKeyItem> FileAsymKeyItemProvider::ReadKeyFile(const std::filesystem::path& path,
                                                                std::string_view expectedKeyId) {
  std::string reason;
  try {
    std::optional<AsymKeyItem> item = GetByFileName(path);
    if (!item || item->KeyId() == expectedKeyId) return item;
    reason = "it holds a key whose id does not match the file's name";
  } catch (const std::exception& failure) {
    reason = failure.what();
  }
  SetAside(path, reason);
  return std::nullopt;
}

void FileAsymKeyItemProvider::SetAside(const std::filesystem::path& path, const std::string& reason) {
  SetAsideWithReport(
      path, "The phone key file " + path.string() + " is damaged (" + reason + "), so it counts as no key");
}

void FileAsymKeyItemProvider::SetAsideWithReport(const std::filesystem::path& path, std::string report) {
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const std::filesystem::path aside =
      path.parent_path() /
      (std::string(DamagedFilePrefix) + path.filename().string() + "-" + std::to_string(stamp));
  std::error_code error;
  std::filesystem::rename(path, aside, error);
  report += error ? "; it could not be moved aside (" + error.message() + ")."
                  : " and pairing is offered again; the file was kept as " + aside.string() + ".";
  qWarning().noquote() << QString::fromStdString(report);
  damagedKeyReports_.push_back(std::move(report));
}

std::optional<AsymKeyItem> FileAsymKeyItemProvider::Get(std::string_view keyId) {
  if (!AsymKeyItem::HasKeyIdForm(keyId)) {
    return std::nullopt;
  }
  return ReadKeyFile(GetFileName(keyId), keyId);
}

std::vector<AsymKeyItem> FileAsymKeyItemProvider::GetAllAsymKeyItems() {
  const QDir folder(ToQString(RequireFolder()));
  const QStringList names = folder.entryList({QString::fromUtf8(SearchPattern.data(), SearchPattern.size())},
                                             QDir::Files | QDir::System | QDir::Hidden, QDir::Unsorted);
  std::vector<AsymKeyItem> items;
  for (const QString& name : names) {
    const std::string fileName = name.toStdString();
    const std::string keyId = fileName.substr(FilePrefix.size());
    // A temporary file left by a crash, or anything else that only starts like a key file, is no key file.
    if (!AsymKeyItem::HasKeyIdForm(keyId)) continue;
    if (std::optional<AsymKeyItem> item = ReadKeyFile(RequireFolder() / fileName, keyId)) {
      items.push_back(std::move(*item));
    }
  }
  return items;
}

void FileAsymKeyItemProvider::SaveAsymKeyItem(const AsymKeyItem& item) {
  if (item.KeyPair()) {
    throw Vorkel::Common::InvalidOperationError(
        "The phone key store keeps public keys only; this key item holds a private key.");
  }
  WriteWholeFile(GetFileName(item.KeyId()),
                 Vorkel::Common::Proto::ProtoBase::GetBase64String(item.PublicKey()));
}

std::string FileAsymKeyItemProvider::GetMostRecentKeyId() {
  const std::filesystem::path file = GetMostRecentKeyIdFileName();
  std::optional<std::string> text;
  try {
    text = ReadWholeFile(file);
  } catch (const FileReadError& failure) {
    // Like a damaged key file: no key is known, so pairing is offered again, and the report names this file
    // and not the vault's, whose open asked for the key.
    SetAsideWithReport(file, "The file of the most recent phone key id " + file.string() + " is damaged (" +
                                 failure.Why() + "), so no phone key counts as known");
  }
  mostRecentKeyId_ = text ? Trimmed(*text) : std::string();
  return mostRecentKeyId_;
}

void FileAsymKeyItemProvider::SetMostRecentKeyId(std::string_view keyId) {
  std::string id = Trimmed(keyId);
  if (id == mostRecentKeyId_) {
    return;
  }
  WriteWholeFile(GetMostRecentKeyIdFileName(), id);
  mostRecentKeyId_ = std::move(id);
}

}  // namespace Tavri::Tunnel::Client
