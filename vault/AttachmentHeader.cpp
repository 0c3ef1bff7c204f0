/*
 * Turns an attachment's byte count into short display text, with 1024-based units and integer
 * division.
 */
#include "vault/AttachmentHeader.h"

namespace Tavri::App::PasswordManager::Client::Proto::Records {

std::string AttachmentHeader::SizeStr(const Proto::AttachmentHeader& header) {
  constexpr int32_t kKilo = 1024;
  constexpr int32_t kMega = 1024 * 1024;
  const int32_t size = header.file_size();
  // The limits are exclusive: 1023 gives "1023 B", 1024 gives "1 KB" and 1048575 still gives "1023
  // KB".
  if (size < kKilo) return std::to_string(size) + " B";
  if (size < kMega) return std::to_string(size / kKilo) + " KB";
  return std::to_string(size / kMega) + " MB";
}

}  // namespace Tavri::App::PasswordManager::Client::Proto::Records
