#include "tunnel/FileAsymKeyItemProvider.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include "common/proto/Errors.h"

namespace Tavri::Tunnel::Client {

namespace {

QString ToQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

void WriteWholeFile(const std::filesystem::path& path, const std::string& content) {
  QSaveFile file(ToQString(path));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(content.data(), static_cast<qint64>(content.size())) !=
          static_cast<qint64>(content.size()) ||
      !file.commit()) {
    throw std::runtime_error("Could not write " + path.string() + ": " + file.errorString().toStdString());
  }
}

// None when there is no file at the path.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  QFile file(ToQString(path));
  if (!file.exists()) {
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Could not read " + path.string() + ": " + file.errorString().toStdString());
  }
  return file.readAll().toStdString();
}

std::string Trimmed(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

}  // namespace

FileAsymKeyItemProvider::FileAsymKeyItemProvider(const std::filesystem::path& folder) { SetFolder(folder); }

void FileAsymKeyItemProvider::SetFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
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
                                                                std::string_view expectedKeyId) const {
  std::optional<AsymKeyItem> item = GetByFileName(path);
  if (item && item->KeyId() != expectedKeyId) {
    throw Vorkel::Common::ApplicationError("The key file " + path.string() +
                                           " holds a key whose id does not match the file's name.");
  }
  return item;
}

std::optional<AsymKeyItem> FileAsymKeyItemProvider::Get(std::string_view keyId) {
  if (!AsymKeyItem::HasKeyIdForm(keyId)) {
    return std::nullopt;
  }
  return ReadKeyFile(GetFileName(keyId), keyId);
}

std::vector<AsymKeyItem> FileAsymKeyItemProvider::GetAllAsymKeyItems() const {
  const QDir folder(ToQString(RequireFolder()));
  const QStringList names = folder.entryList({QString::fromUtf8(SearchPattern.data(), SearchPattern.size())},
                                             QDir::Files, QDir::Unsorted);
  std::vector<AsymKeyItem> items;
  for (const QString& name : names) {
    const std::string fileName = name.toStdString();
    const std::string keyId = fileName.substr(FilePrefix.size());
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
  const std::optional<std::string> text = ReadWholeFile(GetMostRecentKeyIdFileName());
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
