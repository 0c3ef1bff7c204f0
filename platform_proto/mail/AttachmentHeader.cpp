/*
 * Turns a file size into short display text by integer division in the largest unit that it fills
 * at least once: 1535 / 1024 gives "1 KB".
 */
#include "platform_proto/mail/AttachmentHeader.h"

namespace Vorkel::Proto::Mail::Records {

std::string AttachmentHeader::SizeStr(const Mail::AttachmentHeader& header) {
  constexpr int32_t kKilobyte = 1024;
  constexpr int32_t kMegabyte = 1024 * 1024;
  const int32_t size = header.file_size();
  // Negative sizes also end here, so -5 gives "-5 B".
  if (size < kKilobyte) return std::to_string(size) + std::string(kByteUnit);
  if (size < kMegabyte) return std::to_string(size / kKilobyte) + std::string(kKilobyteUnit);
  return std::to_string(size / kMegabyte) + std::string(kMegabyteUnit);
}

}  // namespace Vorkel::Proto::Mail::Records
