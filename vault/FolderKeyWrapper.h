#pragma once

#include "common/proto/Keys.pb.h"
#include "session/Wrapper.h"

namespace Tavri::App::PasswordManager::Client {

class Folder;

// The envelope holder of a folder's key. The key is bound to the folder's path (relative to the application's
// root), so a key file copied into another folder does not open there.
class FolderKeyWrapper : public Tavri::Client::Context::Wrapper<Vorkel::Common::Proto::CryptoKey> {
 public:
  FolderKeyWrapper(std::string appName, const Client::Folder& folder);

  const Client::Folder& Folder() const { return *folder_; }

  std::string GetPayloadType() const override;
  bool GetImmutableTopLevelKey() const override { return true; }
  Tavri::Proto::AssociatedData2 GetAssociatedData2() const override;

 private:
  const Client::Folder* folder_;
};

}  // namespace Tavri::App::PasswordManager::Client
