#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/QtUtf8.h"
#include "tunnel/QrBackupImage.h"

using Tavri::Shared::Data::QrBackupImage;

// The input is the text of a backup QR code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const QrBackupImage image = QrBackupImage::Create(text);
  if (!image.IsValidBackupImage() || !Vorkel::Common::Fuzz::IsQtUtf8(text)) return 0;
  // A backup that was read must be written back to the same key and name.
  const QrBackupImage reread = QrBackupImage::Create(image.ToQrString());
  if (!reread.IsValidBackupImage() || reread.Key() != image.Key() || reread.Name() != image.Name()) {
    std::fprintf(stderr, "FINDING: the backup written as %s does not read back\n",
                 image.ToQrString().c_str());
    std::abort();
  }
  return 0;
}
