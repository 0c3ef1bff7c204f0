#pragma once

#include <string>
#include <string_view>

#include "platform_proto/mail/AttachmentHeader.pb.h"

namespace Vorkel::Proto::Mail::Records {

struct AttachmentHeader {
  static constexpr std::string_view kByteUnit = " B";
  static constexpr std::string_view kKilobyteUnit = " KB";
  static constexpr std::string_view kMegabyteUnit = " MB";

  // The file size in whole bytes, kilobytes or megabytes (1024-based, rounded down), with its unit.
  static std::string SizeStr(const Mail::AttachmentHeader& header);
};

}  // namespace Vorkel::Proto::Mail::Records
