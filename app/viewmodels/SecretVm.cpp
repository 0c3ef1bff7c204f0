/*
 * Holds working copies of an item's decrypted texts and moves them between the item's secret and
 * the screen. UpdateViewFromData loads them, UpdateDataFromView writes back the ones that differ,
 * and CloseSecret takes them away. Whether the secret counts as open depends on the item having a
 * decrypted payload and on the concealed flag, which hides a new item's secret without dropping
 * it.
 */
#include "app/viewmodels/SecretVm.h"

#include "session/SecretMemory.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

using Tavri::Client::Context::SecretMemory;

// The pointer leads into the item's own payload, so writing through it changes the item. Null
// means no item or a closed secret.
Client::Proto::Secret* OpenSecret(Client::ResourceInfo* info) {
  return info ? info->SecretWrapper().MutablePayload() : nullptr;
}

}  // namespace

SecretVm::~SecretVm() { WipeTexts(); }

void SecretVm::SetPassword(std::string value) {
  // Wiped before the assignment, which could otherwise leave the old password in memory that is no
  // longer used.
  SecretMemory::Wipe(password_);
  password_ = std::move(value);
}

void SecretVm::SetSecretNotes(std::string value) {
  SecretMemory::Wipe(secretNotes_);
  secretNotes_ = std::move(value);
}

std::string SecretVm::FileSizeText(size_t bytes) {
  const std::string digits = std::to_string(bytes);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one with 6 left
    // and one with 3 left, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped + (bytes == 1 ? " byte" : " bytes");
}

void SecretVm::FileContentSet(std::optional<std::string> bytes) {
  if (fileContent_ && (!bytes || &*bytes != &*fileContent_)) SecretMemory::Wipe(fileContent_);
  fileContent_ = std::move(bytes);
  // Empty content is stored but counts as unavailable and gets no size note, just like no content.
  isFileContentAvailable_ = fileContent_ && !fileContent_->empty();
  fileContentMessage_ = isFileContentAvailable_ ? FileSizeText(fileContent_->size()) : "";
}

void SecretVm::RevealNewSecret() {
  // Cleared before the refresh, which would otherwise treat the secret as closed and show empty
  // fields.
  concealed_ = false;
  UpdateViewFromData();
}

void SecretVm::WipeTexts() {
  SecretMemory::Wipe(password_);
  SecretMemory::Wipe(secretNotes_);
  SecretMemory::Wipe(fileContent_);
}

void SecretVm::CloseSecret() {
  if (const auto& info = DataModel()) {
    if (info->IsNew()) {
      // Nothing but this view model holds an unsaved secret, and the phone cannot give it back: keep what was
      // typed in the item and only take it off the screen.
      if (auto* secret = OpenSecret(info.get())) {
        secret->set_password(password_);
        secret->set_secret_notes(secretNotes_);
        secret->set_file_content(fileContent_.value_or(""));
        concealed_ = true;
      }
    } else {
      // A stored item's payload is dropped; the refresh below then finds no secret and wipes the
      // copies held here.
      info->SecretWrapper().ClearPayload();
      info->SetIsSecretOpen(false);
    }
  }
  UpdateViewFromData();
}

void SecretVm::DataModelSet(ModelPtr model, EditMode mode) {
  // The flag belongs to the item shown before; left set, it would make the next item's open secret
  // look closed.
  concealed_ = false;
  ViewModel::DataModelSet(std::move(model), mode);
}

void SecretVm::UpdateViewFromData() {
  const Client::Proto::Secret* secret = concealed_ ? nullptr : OpenSecret(DataModel().get());
  isSecretOpen_ = secret != nullptr;
  // Going through the setters wipes the previous item's texts as the new ones arrive.
  SetPassword(secret ? secret->password() : "");
  SetSecretNotes(secret ? secret->secret_notes() : "");
  FileContentSet(secret ? std::optional<std::string>(secret->file_content()) : std::nullopt);
  isFileContentModified_ = false;
  filePath_ = DataModel() ? DataModel()->FilePath() : "";
  isFilePathModified_ = false;
}

void SecretVm::UpdateDataFromView() {
  LogDebug("Copying the secret view into the item.");
  auto& info = *DataModel();
  // Reset first, so the flag stays false when the secret is closed or concealed and the block
  // below is skipped.
  info.SetIsSecretModified(false);
  // A concealed new secret holds its values already; the empty fields on screen are not its values.
  if (auto* secret = concealed_ ? nullptr : OpenSecret(&info)) {
    LogDebug("The secret is open.");
    bool modified = false;
    if (secret->password() != password_) {
      LogDebug("The password changed.");
      secret->set_password(password_);
      modified = true;
    }
    if (secret->secret_notes() != secretNotes_) {
      LogDebug("The secret notes changed.");
      secret->set_secret_notes(secretNotes_);
      modified = true;
    }
    // No content and empty content compare as equal, so a missing file does not mark the secret as
    // modified.
    std::string content = fileContent_.value_or("");
    if (secret->file_content() != content) {
      LogDebug("The file content changed.");
      secret->set_file_content(std::move(content));
      modified = true;
    }
    info.SetIsSecretModified(modified);
  }
  LogDebug(std::string("The secret is ") + (info.IsSecretModified() ? "modified." : "unchanged."));
  LogDebug("Copying the file path.");
  // Outside the block for the open secret, because the path can be edited while the secret is
  // closed.
  info.SetFilePath(filePath_);
}

}  // namespace Tavri::App::PasswordManager::Components
