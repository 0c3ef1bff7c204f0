#pragma once

#include "vault/ResourceData.pb.h"
#include "vault/UtcDateTime.h"

namespace Tavri::App::PasswordManager::Client::Proto::Records {

struct ResourceData {
  // The creation time, or kDefaultCreateDate when the record has none.
  static UtcDateTime CreateDate(const Proto::ResourceData& data);
};

}  // namespace Tavri::App::PasswordManager::Client::Proto::Records
