#pragma once

#include "session/Wrapper.h"
#include "vault/Secret.pb.h"

namespace Tavri::App::PasswordManager::Client {

class ResourceInfo;

// The envelope holder of an item's secret. The secret is bound to the item's name, user name and file path,
// and keeps its data key when it changes.
class SecretWrapper : public Tavri::Client::Context::Wrapper<Proto::Secret> {
 public:
  SecretWrapper(std::string appName, const Client::ResourceInfo& info);

  const Client::ResourceInfo& ResourceInfo() const { return *info_; }

  std::string GetPayloadType() const override;
  bool GenerateNewDekOnModifiedPayload() const override { return false; }
  // One item per value that is not blank: name, user name, file path, in this order, values as stored.
  Tavri::Proto::AssociatedData2 GetAssociatedData2() const override;

 private:
  const Client::ResourceInfo* info_;
};

}  // namespace Tavri::App::PasswordManager::Client
