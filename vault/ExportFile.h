#pragma once

#include "vault/ExportFile.pb.h"
#include "vault/UtcDateTime.h"

namespace Tavri::App::PasswordManager::Client::Proto::Records {

struct ExportFile {
  // The time of the export, or kDefaultCreateDate when the record has none.
  static UtcDateTime CreateDate(const Proto::ExportFile& file);
};

}  // namespace Tavri::App::PasswordManager::Client::Proto::Records
