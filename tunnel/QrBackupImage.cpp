/*
 * Gives names to two entries of the key/value text, the backup key and its name, while the base
 * class does the parsing and storing. Nothing is cached here, so every call works on the current
 * pairs.
 */
#include "tunnel/QrBackupImage.h"

#include <algorithm>
#include <utility>

#include <QString>

namespace Tavri::Shared::Data {

namespace QrKey = Tunnel::Shared::TunnelProtocol::QrKey;

QrBackupImage QrBackupImage::Create(std::string_view text) {
  QrBackupImage image;
  image.Parse(text);
  return image;
}

// Needed beside Name(), which returns the empty text both for a missing and for an empty name.
bool QrBackupImage::ContainsName() const {
  return std::any_of(Params().begin(), Params().end(),
                     [](const auto& pair) { return pair.first == QrKey::BackupName; });
}

// A key of blanks only is refused; a name is not required.
bool QrBackupImage::IsValidBackupImage() const {
  return IsValid() && !QString::fromStdString(Key()).trimmed().isEmpty();
}

std::string QrBackupImage::Key() const { return GetParam(QrKey::BackupKey); }
void QrBackupImage::SetKey(std::string value) { SetParam(QrKey::BackupKey, std::move(value)); }
std::string QrBackupImage::Name() const { return GetParam(QrKey::BackupName); }
void QrBackupImage::SetName(std::string value) { SetParam(QrKey::BackupName, std::move(value)); }

}  // namespace Tavri::Shared::Data
