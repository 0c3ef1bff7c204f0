/*
 * Maps two named fields onto the parameters of the key/value base class, which does the parsing
 * and holds the values.
 */
#include "tunnel/KeyString.h"

#include <utility>

namespace Tavri::Shared::Data {

namespace QrKey = Tunnel::Shared::TunnelProtocol::QrKey;

// Returns the object without judging the text; callers ask IsValidCmd() for that.
KeyString KeyString::Create(std::string_view text) {
  KeyString keyString;
  keyString.Parse(text);
  return keyString;
}

std::string KeyString::KeyType() const { return GetParam(QrKey::KeyType); }
void KeyString::SetKeyType(std::string value) { SetParam(QrKey::KeyType, std::move(value)); }
std::string KeyString::WrappedKey() const { return GetParam(QrKey::WrappedKey); }
void KeyString::SetWrappedKey(std::string value) { SetParam(QrKey::WrappedKey, std::move(value)); }

}  // namespace Tavri::Shared::Data
