/*
 * Makes item ids, checks their form and converts between ids and item file names. FileName does
 * not check its argument, so an id from elsewhere must pass IsValid first.
 */
#include "vault/ItemId.h"

#include "common/crypto/RandomValues.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool ItemId::IsValid(std::string_view id) {
  // With the length fixed, the hyphens can be tested by index: groups of 8, 4, 4, 4 and 12 digits
  // put them at 8, 13, 18 and 23.
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphenPlace ? id[i] != '-' : !IsHexDigit(id[i])) return false;
  }
  return true;
}

std::string ItemId::New() { return Vorkel::Common::Crypto::CryptoUtils::GetRandomGuid(); }

std::string ItemId::FileName(std::string_view id) {
  return std::string(id) + std::string(VaultNames::kItemFileExtension);
}

// Requiring more than the extension's length refuses a bare extension and keeps the subtraction
// from wrapping below zero.
bool ItemId::IsItemFileName(std::string_view fileName) {
  const auto extension = VaultNames::kItemFileExtension;
  return fileName.size() > extension.size() && fileName.ends_with(extension) &&
         IsValid(fileName.substr(0, fileName.size() - extension.size()));
}

}  // namespace Tavri::App::PasswordManager::Client
