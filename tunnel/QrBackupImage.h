#pragma once

#include <string>
#include <string_view>

#include "tunnel/QrKeyValueBase.h"

namespace Tavri::Shared::Data {

// A named backup key, in the QR key/value text form.
class QrBackupImage : public Vorkel::Common::Data::QrKeyValueBase {
 public:
  static QrBackupImage Create(std::string_view text);

  // Whether a name pair is there at all; an empty name counts.
  bool ContainsName() const;
  bool IsValidBackupImage() const;

  std::string Key() const;
  void SetKey(std::string value);
  std::string Name() const;
  void SetName(std::string value);
};

}  // namespace Tavri::Shared::Data
