/*
 * Holds one vault item and allocates its less common parts, the secret wrapper, error message and
 * attachments, only when first needed. Readers get a shared empty value while a part is absent, so
 * looking at an item costs no allocation. The item's file is kept either as a full path or as a
 * folder prefix completed with the id, and changing the id first turns the second form into the
 * first.
 */
#include "vault/ResourceInfo.h"

#include "common/crypto/SharedUtils.h"
#include "vault/ResourceData.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

// Gives getters that return a reference something lasting to refer to when there is no value.
// There is one empty object per type, shared by all items.
template <class T>
const std::optional<T>& None() {
  static const std::optional<T> none;
  return none;
}

}  // namespace

ResourceInfo::ResourceInfo() = default;

// The first call creates the wrapper, although the method is const. The type is written
// Client::SecretWrapper because inside the class the bare name means this method.
Client::SecretWrapper& ResourceInfo::SecretWrapper() const {
  if (!secretWrapper_) {
    secretWrapper_ = std::make_unique<Client::SecretWrapper>(std::string(VaultNames::kAppName), *this);
  }
  return *secretWrapper_;
}

const std::optional<std::string>& ResourceInfo::ErrorMessage() const {
  return errorMessage_ ? *errorMessage_ : None<std::string>();
}

void ResourceInfo::SetErrorMessage(std::optional<std::string> message) {
  if (!errorMessage_) {
    // Clearing a message that was never set allocates nothing. Once allocated, the holder stays
    // and is merely emptied.
    if (!message) return;
    errorMessage_ = std::make_unique<std::optional<std::string>>();
  }
  *errorMessage_ = std::move(message);
}

// Allocates even if the caller only reads; the const overload does not.
std::vector<Proto::Attachment>& ResourceInfo::Attachments() {
  if (!attachments_) attachments_ = std::make_unique<std::vector<Proto::Attachment>>();
  return *attachments_;
}

const std::vector<Proto::Attachment>& ResourceInfo::Attachments() const {
  static const std::vector<Proto::Attachment> none;
  return attachments_ ? *attachments_ : none;
}

void ResourceInfo::SetId(std::string id) {
  // Must come before id_ changes, since the path is still built from the old id. With prefix
  // "docs/" and id "a", a change to "b" leaves TavriFile at "docs/a" plus the extension, while
  // TavriFileName follows "b".
  KeepTavriFile();
  id_ = std::move(id);
}

void ResourceInfo::SetIdFromTavriFileName(std::string_view fileName) {
  KeepTavriFile();
  // A name without the extension becomes the id unchanged.
  if (fileName.ends_with(VaultNames::kItemFileExtension)) {
    fileName.remove_suffix(VaultNames::kItemFileExtension.size());
  }
  id_ = std::string(fileName);
}

std::optional<std::string> ResourceInfo::TavriFile() const {
  if (!tavriPlace_) return std::nullopt;
  if (!tavriInFolder_) return *tavriPlace_;
  // Nothing is put between prefix and id, so the prefix must bring its own separator.
  std::string path = *tavriPlace_;
  path += id_;
  path += VaultNames::kItemFileExtension;
  return path;
}

void ResourceInfo::SetTavriFile(std::optional<std::string> path) {
  tavriPlace_ = path ? std::make_shared<const std::string>(std::move(*path)) : nullptr;
  tavriInFolder_ = false;
}

void ResourceInfo::SetTavriFolder(std::shared_ptr<const std::string> folderPrefix) {
  tavriPlace_ = std::move(folderPrefix);
  // Tests the member, because the parameter is empty after the move. A null prefix means no file,
  // so the flag is set only when there is a place.
  tavriInFolder_ = tavriPlace_ != nullptr;
}

void ResourceInfo::KeepTavriFile() {
  // A new id names another file; the item's file stays the one it was read from.
  if (tavriInFolder_) SetTavriFile(TavriFile());
}

std::string ResourceInfo::TavriFileName() const { return id_ + std::string(VaultNames::kItemFileExtension); }

// No secret gives nullopt, while an empty password gives an empty view. The view points into the
// payload, so it must not be kept past a change to it.
std::optional<std::string_view> ResourceInfo::Password() const {
  const auto& secret = Secret();
  return secret ? std::optional<std::string_view>(secret->password()) : std::nullopt;
}

// Without a wrapper or a payload to change, the value is dropped and nothing is created.
void ResourceInfo::SetPassword(std::string value) {
  if (auto* secret = secretWrapper_ ? secretWrapper_->MutablePayload() : nullptr)
    secret->set_password(std::move(value));
}

std::optional<std::string_view> ResourceInfo::SecretNotes() const {
  const auto& secret = Secret();
  return secret ? std::optional<std::string_view>(secret->secret_notes()) : std::nullopt;
}

void ResourceInfo::SetSecretNotes(std::string value) {
  if (auto* secret = secretWrapper_ ? secretWrapper_->MutablePayload() : nullptr)
    secret->set_secret_notes(std::move(value));
}

// Tests the pointer instead of calling SecretWrapper(), which would create the wrapper just to
// read from it.
const std::optional<Tavri::Proto::TavriEnvelope>& ResourceInfo::SecretEnvelope() const {
  return secretWrapper_ ? secretWrapper_->GetTavriEnvelope() : None<Tavri::Proto::TavriEnvelope>();
}

const std::optional<Vorkel::Common::Proto::CryptoKey>& ResourceInfo::SecretDek() const {
  return secretWrapper_ ? secretWrapper_->Dek() : None<Vorkel::Common::Proto::CryptoKey>();
}

const std::optional<Proto::Secret>& ResourceInfo::Secret() const {
  return secretWrapper_ ? secretWrapper_->Payload() : None<Proto::Secret>();
}

std::string ResourceInfo::CreatedString() const {
  // Without this test CreateDate would supply kDefaultCreateDate, and the item would show that
  // date instead of empty text.
  if (!resourceData_.has_created()) return {};
  return Vorkel::Common::Utils::SharedUtils::GetCreateDateString(
      ToLocalDateTime(Proto::Records::ResourceData::CreateDate(resourceData_)));
}

}  // namespace Tavri::App::PasswordManager::Client
