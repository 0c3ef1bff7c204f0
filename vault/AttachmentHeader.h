#pragma once

#include <string>

#include "vault/AttachmentHeader.pb.h"

namespace Tavri::App::PasswordManager::Client::Proto::Records {

struct AttachmentHeader {
  // The file size in whole bytes, kilobytes or megabytes (rounded down), with its unit.
  static std::string SizeStr(const Proto::AttachmentHeader& header);
};

}  // namespace Tavri::App::PasswordManager::Client::Proto::Records
