#include "vault/ResourceItem.h"

namespace Tavri::App::PasswordManager::Client {

std::shared_ptr<Client::ResourceInfo> ResourceItem::PrepareObjects() {
  info_ = std::make_shared<Client::ResourceInfo>();
  info_->SecretWrapper().CreatePayload();
  return info_;
}

}  // namespace Tavri::App::PasswordManager::Client
