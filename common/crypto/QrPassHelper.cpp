/*
 * Makes a random pass and stores it as base64 text encrypted under a password; decryption reverses
 * the two steps in the opposite order.
 */
#include "common/crypto/QrPassHelper.h"

#include "common/crypto/OpenSslHelpers.h"
#include "common/crypto/PasswordEncryption.h"
#include "common/crypto/RandomValues.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto {

std::string QrPassHelper::GenerateAndEncrypt(std::string_view password) {
  std::string pass;
  std::string encrypted = GenerateAndEncrypt(password, pass);
  // This overload doesn't hand the pass out, so its plaintext copy is wiped.
  OpenSsl::Wipe(pass);
  return encrypted;
}

std::string QrPassHelper::GenerateAndEncrypt(std::string_view password, std::string& pass) {
  // `pass` is assigned before encryption, so it's already replaced if encryption throws.
  pass = CryptoUtils::GetRandomPassword(kPassLength);
  return Proto::ProtoBase::GetBase64String(CryptoUtils::PasswordEncryptString(pass, password));
}

std::string QrPassHelper::Decrypt(std::string_view encrypted, std::string_view password) {
  auto record = Proto::CreateFromBase64<Proto::PasswordEncryptedBytes>(encrypted);
  if (!record) throw ArgumentNullError("There is no encrypted pass to decrypt.");
  return CryptoUtils::PasswordDecryptString(*record, password);
}

}  // namespace Vorkel::Common::Crypto
