#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "proto/AssociatedDataDek.pb.h"
#include "proto/AssociatedDataPayload.pb.h"
#include "vault/FolderKeyWrapper.h"
#include "vault/SearchedList.h"

namespace Tavri::App::PasswordManager::Client {

// One vault folder in memory: its path, its folder key's envelope holder and its items. A folder whose
// opening failed carries the reason and no usable key.
class Folder {
 public:
  Folder(std::string folderPath, std::string rootPath);
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  Client::SearchedList& SearchedList() { return *searchedList_; }
  const Client::SearchedList& SearchedList() const { return *searchedList_; }
  void SetSearchedList(std::unique_ptr<Client::SearchedList> list) { searchedList_ = std::move(list); }

  const std::string& FolderPath() const { return folderPath_; }
  // The path, normalised and relative to the root path, to which the folder key is bound.
  const std::string& InvariantFolderPath() const { return invariantFolderPath_; }

  Client::FolderKeyWrapper& FolderKeyWrapper() { return *folderKeyWrapper_; }
  const Client::FolderKeyWrapper& FolderKeyWrapper() const { return *folderKeyWrapper_; }

  // The folder key's associated data as a data-key record and a payload record. The key file binds the
  // folder key to FolderKeyWrapper's associated data instead, so no operation of the vault sets or reads
  // them.
  const std::optional<Tavri::Proto::AssociatedDataDek>& FolderKeyAdDek() const { return folderKeyAdDek_; }
  void SetFolderKeyAdDek(std::optional<Tavri::Proto::AssociatedDataDek> value) {
    folderKeyAdDek_ = std::move(value);
  }
  const std::optional<Tavri::Proto::AssociatedDataPayload>& FolderKeyAdPayload() const {
    return folderKeyAdPayload_;
  }
  void SetFolderKeyAdPayload(std::optional<Tavri::Proto::AssociatedDataPayload> value) {
    folderKeyAdPayload_ = std::move(value);
  }

  const std::optional<std::string>& ErrorMessage() const { return errorMessage_; }
  void SetErrorMessage(std::optional<std::string> message) { errorMessage_ = std::move(message); }
  bool IsError() const { return errorMessage_ && !errorMessage_->empty(); }

  const std::optional<Tavri::Proto::TavriEnvelope>& FolderKeyEnvelope() const;
  const std::optional<Vorkel::Common::Proto::CryptoKey>& FolderKey() const;
  const std::optional<Vorkel::Common::Proto::CryptoKey>& FolderKeyDek() const;

  std::string GetFolderKeyFileName() const;

  // The files of the folder that end with the item-file extension but are not named by an item id, as the
  // last open found them; their items are not in the list.
  const std::vector<std::string>& MisnamedItemFiles() const { return misnamedItemFiles_; }
  void SetMisnamedItemFiles(std::vector<std::string> names) { misnamedItemFiles_ = std::move(names); }

 private:
  std::unique_ptr<Client::SearchedList> searchedList_;
  std::string folderPath_;
  std::string invariantFolderPath_;
  std::unique_ptr<Client::FolderKeyWrapper> folderKeyWrapper_;
  std::optional<Tavri::Proto::AssociatedDataDek> folderKeyAdDek_;
  std::optional<Tavri::Proto::AssociatedDataPayload> folderKeyAdPayload_;
  std::optional<std::string> errorMessage_;
  std::vector<std::string> misnamedItemFiles_;
};

}  // namespace Tavri::App::PasswordManager::Client
