/*
 * Gives the envelope its payload type and the associated data that ties an item's secret to the
 * item. That data is built anew on each call from the record behind the info pointer, so it
 * follows later changes to the record.
 */
#include "vault/SecretWrapper.h"

#include <QString>

#include "vault/ResourceInfo.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

bool IsBlank(const std::string& text) {
  // Decoding as UTF-8 first lets trimmed() drop Unicode spaces such as U+00A0 too.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().isEmpty();
}

void AddItemUnlessBlank(Tavri::Proto::AssociatedData2& associatedData, std::string_view key,
                        const std::string& value) {
  if (IsBlank(value)) return;
  auto* item = associatedData.add_associated_data_items();
  item->set_key(std::string(key));
  item->set_value(value);
}

}  // namespace

// Only the address of info is kept, so info must outlive the wrapper.
SecretWrapper::SecretWrapper(std::string appName, const Client::ResourceInfo& info)
    : Wrapper(std::move(appName)), info_(&info) {}

std::string SecretWrapper::GetPayloadType() const { return std::string(VaultNames::kSecretPayloadType); }

Tavri::Proto::AssociatedData2 SecretWrapper::GetAssociatedData2() const {
  const auto& data = info_->ResourceData();
  Tavri::Proto::AssociatedData2 associatedData;
  AddItemUnlessBlank(associatedData, VaultNames::kResourceNameKey, data.resource_name());
  AddItemUnlessBlank(associatedData, VaultNames::kUsernameKey, data.username());
  AddItemUnlessBlank(associatedData, VaultNames::kFilePathKey, data.file_path());
  return associatedData;
}

}  // namespace Tavri::App::PasswordManager::Client
