#pragma once

#include <string>
#include <string_view>

// A random 40-character pass kept encrypted under a password.
namespace Vorkel::Common::Crypto {

struct QrPassHelper {
  static constexpr int kPassLength = 40;

  // Standard base64 of the PasswordEncryptedBytes of a fresh pass (default key derivation, no associated
  // data).
  static std::string GenerateAndEncrypt(std::string_view password);
  // The same, handing out the pass.
  static std::string GenerateAndEncrypt(std::string_view password, std::string& pass);
  // A wrong password or damaged text raises the decryption's error; blank text is an ArgumentNullError.
  static std::string Decrypt(std::string_view encrypted, std::string_view password);
};

}  // namespace Vorkel::Common::Crypto
