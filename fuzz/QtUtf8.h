#pragma once

#include <string_view>

#include <QByteArray>
#include <QString>

namespace Vorkel::Common::Fuzz {

// UTF-8 as Qt reads it: bytes that survive a decode and encode unchanged. The QR texts only promise to read
// back unchanged for such input, since anything else is written as an escape.
inline bool IsQtUtf8(std::string_view text) {
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace Vorkel::Common::Fuzz
