#pragma once

#include <string>
#include <string_view>

#include "tunnel/QrKeyValueBase.h"

namespace Tavri::Shared::Data {

// A wrapped key with its type, in the QR key/value text form.
class KeyString : public Vorkel::Common::Data::QrKeyValueBase {
 public:
  static KeyString Create(std::string_view text);

  bool IsValidCmd() const { return IsValid(); }

  std::string KeyType() const;
  void SetKeyType(std::string value);
  std::string WrappedKey() const;
  void SetWrappedKey(std::string value);
};

}  // namespace Tavri::Shared::Data
