#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/QtUtf8.h"
#include "tunnel/QrCommand.h"

using Vorkel::Common::Data::QrCommand;

// Create reports unreadable text through ParseError and never throws, so nothing here catches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const QrCommand command = QrCommand::Create(text);
  if (!command.IsValidCmd() || !Vorkel::Common::Fuzz::IsQtUtf8(text)) return 0;
  // A raw byte that is not UTF-8 is written as an escape that reads back as text, so only UTF-8 input has to
  // survive the trip through the QR code unchanged.
  const QrCommand reread = QrCommand::Create(command.ToQrString());
  if (!reread.IsValidCmd() || reread.Params() != command.Params()) {
    std::fprintf(stderr, "FINDING: the command written as %s does not read back\n",
                 command.ToQrString().c_str());
    std::abort();
  }
  return 0;
}
