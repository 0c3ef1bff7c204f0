#pragma once

#include <optional>
#include <string>

#include "app/viewmodels/ViewModel.h"
#include "vault/ResourceInfo.h"

namespace Tavri::App::PasswordManager::Components {

// The secret part of the details pane: the decrypted password, secret notes and file content while the
// user has the secret open, and the item's file path. The decrypted texts are wiped when they leave.
class SecretVm : public ViewModel<Client::ResourceInfo> {
 public:
  ~SecretVm() override;

  bool IsSecretOpen() const { return isSecretOpen_; }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string value);
  const std::string& SecretNotes() const { return secretNotes_; }
  void SetSecretNotes(std::string value);
  // The bytes of the file kept inside the secret; none when there is no content.
  const std::optional<std::string>& FileContent() const { return fileContent_; }
  const std::string& FileContentMessage() const { return fileContentMessage_; }
  const std::string& FilePath() const { return filePath_; }
  void SetFilePath(std::string value) { filePath_ = std::move(value); }
  bool IsFilePathModified() const { return isFilePathModified_; }
  void SetIsFilePathModified(bool value) { isFilePathModified_ = value; }
  bool IsFileContentModified() const { return isFileContentModified_; }
  void SetIsFileContentModified(bool value) { isFileContentModified_ = value; }
  bool IsFileContentAvailable() const { return isFileContentAvailable_; }
  bool IsReadOnly() const { return IsView(); }

  // A new item's secret lives only here until it is saved: hiding it keeps its values for the save and only
  // takes them off the screen; showing it again needs no phone.
  bool IsConcealedNewSecret() const { return concealed_; }
  void RevealNewSecret();

  void FileContentSet(std::optional<std::string> bytes);
  // Drops the decrypted secret from memory (an unsaved new item's is kept, hidden) and shows the closed
  // state.
  void CloseSecret();

  void DataModelSet(ModelPtr model, EditMode mode) override;
  void UpdateViewFromData() override;
  void UpdateDataFromView() override;

  // The size note of a file content of that many bytes.
  static std::string FileSizeText(size_t bytes);

 private:
  void WipeTexts();

  bool isSecretOpen_ = false;
  std::string password_;
  std::string secretNotes_;
  std::optional<std::string> fileContent_;
  std::string fileContentMessage_;
  std::string filePath_;
  bool isFilePathModified_ = false;
  bool isFileContentModified_ = false;
  bool isFileContentAvailable_ = false;
  bool concealed_ = false;
};

}  // namespace Tavri::App::PasswordManager::Components
