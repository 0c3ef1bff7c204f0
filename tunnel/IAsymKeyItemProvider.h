#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tunnel/AsymKeyItem.h"

namespace Tavri::Tunnel::Client {

// The store of the phone's public keys, as the approval session sees it.
class IAsymKeyItemProvider {
 public:
  virtual ~IAsymKeyItemProvider() = default;

  // None when no key of that id is stored.
  virtual std::optional<AsymKeyItem> Get(std::string_view keyId) = 0;
  virtual void SaveAsymKeyItem(const AsymKeyItem& item) = 0;
  // The empty text when none has been recorded.
  virtual std::string GetMostRecentKeyId() = 0;
  virtual void SetMostRecentKeyId(std::string_view keyId) = 0;
};

}  // namespace Tavri::Tunnel::Client
