#include "common/client/FileCookieProvider.h"

#include <filesystem>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace Vorkel::Common::Client::Cookie {

namespace {

bool IsKeptAsIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// Escaping the second of two dots keeps ".." out of every name; '%' itself is escaped, so distinct hosts
// never share a file.
std::string EscapedFileName(std::string_view hostKey) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string name;
  char previous = '\0';
  for (const char c : hostKey) {
    if (IsKeptAsIs(c) && !(c == '.' && previous == '.')) {
      name += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      name += '%';
      name += Hex[byte >> 4];
      name += Hex[byte & 0x0F];
    }
    previous = c;
  }
  return name;
}

QString ToQString(const std::string& path) { return QString::fromStdString(path); }

}  // namespace

FileCookieProvider::FileCookieProvider(std::string folder) : folder_(std::move(folder)) {}

std::string FileCookieProvider::GetHost(const std::optional<std::string>& host) const {
  return cache_.GetHost(host);
}

std::string FileCookieProvider::GetCookieFile(const std::optional<std::string>& host) const {
  const std::string name = std::string(FileNamePrefix) + EscapedFileName(GetHost(host));
  return (std::filesystem::path(folder_) / name).string();
}

std::optional<std::string> FileCookieProvider::GetCookie(const std::optional<std::string>& host) {
  if (auto cached = cache_.GetCookie(host)) {
    return cached;
  }
  const std::string path = GetCookieFile(host);
  if (!QFileInfo::exists(ToQString(path))) {
    return std::nullopt;
  }
  QFile file(ToQString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw CookieFileError("The cookie file " + path +
                          " could not be read: " + file.errorString().toStdString());
  }
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw CookieFileError("The cookie file " + path +
                          " could not be read: " + file.errorString().toStdString());
  }
  std::string cookie = content.toStdString();
  cache_.SetCookie(host, cookie);
  return cookie;
}

void FileCookieProvider::SetCookie(const std::optional<std::string>& host,
                                   const std::optional<std::string>& value) {
  const std::string previous = cache_.GetCookie(host).value_or("");
  const std::string cookie = value.value_or("");
  if (previous == cookie) {
    return;
  }
  cache_.SetCookie(host, cookie);
  const std::string path = GetCookieFile(host);
  // Written beside the old file and then renamed over it, so a cookie file is never half written. The explicit
  // flush surfaces a write that the disk cut short, which commit() alone would not notice.
  // The file is the user's alone (0600), whatever the umask.
  QSaveFile file(ToQString(path));
  const bool written =
      file.open(QIODevice::WriteOnly) &&
      file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
      file.write(cookie.data(), static_cast<qint64>(cookie.size())) == static_cast<qint64>(cookie.size()) &&
      file.flush() && file.commit();
  if (!written) {
    throw CookieFileError("The cookie file " + path +
                          " could not be written: " + file.errorString().toStdString());
  }
}

}  // namespace Vorkel::Common::Client::Cookie
