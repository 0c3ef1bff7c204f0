#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tunnel/AsymKeyItem.h"
#include "tunnel/IAsymKeyItemProvider.h"

namespace Tavri::Client::Context::TestDoubles {

// The phone-key store in memory, recording what the session asked of it.
class RecordingKeyStore : public Tunnel::Client::IAsymKeyItemProvider {
 public:
  using AsymKeyItem = Tunnel::Client::AsymKeyItem;

  // Stores the public half under a name of the test's choice, which need not be the key's id.
  void Put(const std::string& name, const AsymKeyItem& item) {
    keys_.insert_or_assign(name, AsymKeyItem(item.PublicKey()));
  }
  bool Holds(const std::string& name) const { return keys_.contains(name); }
  std::size_t Size() const { return keys_.size(); }

  std::optional<AsymKeyItem> Get(std::string_view keyId) override {
    getCalls.emplace_back(keyId);
    const auto found = keys_.find(std::string(keyId));
    return found == keys_.end() ? std::nullopt : std::optional<AsymKeyItem>(found->second);
  }
  void SaveAsymKeyItem(const AsymKeyItem& item) override {
    ++saveCalls;
    if (failSaving) {
      throw std::runtime_error("The key file could not be written.");
    }
    Put(item.KeyId(), item);
  }
  std::string GetMostRecentKeyId() override {
    ++mostRecentReads;
    return mostRecentKeyId;
  }
  void SetMostRecentKeyId(std::string_view keyId) override { mostRecentKeyId = keyId; }

  std::string mostRecentKeyId;
  std::vector<std::string> getCalls;
  int saveCalls = 0;
  bool failSaving = false;
  int mostRecentReads = 0;

 private:
  std::map<std::string, AsymKeyItem> keys_;
};

}  // namespace Tavri::Client::Context::TestDoubles
