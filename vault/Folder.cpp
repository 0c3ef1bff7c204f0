/*
 * Sets up a folder's in-memory state and answers questions about its key by forwarding to the
 * FolderKeyWrapper, so the envelope, key and data key are held in one place.
 */
#include "vault/Folder.h"

#include <filesystem>

#include "common/crypto/SharedUtils.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {

// The invariant path is computed from the member folderPath_, because the parameter has already
// been moved from. The wrapper keeps this folder's address, so the folder must not move.
Folder::Folder(std::string folderPath, std::string rootPath)
    : searchedList_(std::make_unique<Client::SearchedList>()),
      folderPath_(std::move(folderPath)),
      invariantFolderPath_(Vorkel::Common::Utils::SharedUtils::GetInvariantFolderPath(folderPath_, rootPath)),
      folderKeyWrapper_(
          std::make_unique<Client::FolderKeyWrapper>(std::string(VaultNames::kAppName), *this)) {}

const std::optional<Tavri::Proto::TavriEnvelope>& Folder::FolderKeyEnvelope() const {
  return folderKeyWrapper_->GetTavriEnvelope();
}

const std::optional<Vorkel::Common::Proto::CryptoKey>& Folder::FolderKey() const {
  return folderKeyWrapper_->Payload();
}

const std::optional<Vorkel::Common::Proto::CryptoKey>& Folder::FolderKeyDek() const {
  return folderKeyWrapper_->Dek();
}

// Joins onto the path as given, not the invariant one, which is lowercased and cut at the root.
std::string Folder::GetFolderKeyFileName() const {
  return (std::filesystem::path(folderPath_) / VaultNames::kFolderKeyFileName).string();
}

}  // namespace Tavri::App::PasswordManager::Client
