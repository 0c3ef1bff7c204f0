#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/crypto/Secret.h"
#include "common/proto/CanonicalKeys.h"
#include "common/proto/Keys.h"

namespace Tavri::Tunnel::Client {

// A public key with its id and text form and, for this end's own keys, the whole key pair. Immutable.
class AsymKeyItem {
 public:
  static constexpr std::size_t KeyIdLength = 52;

  // The pair must hold a public key.
  explicit AsymKeyItem(const Vorkel::Common::Proto::CryptoKeyPair& keyPair);
  explicit AsymKeyItem(const Vorkel::Common::Proto::EccKeyPair& keyPair);
  // A public-key-only item; a key that is not public is refused.
  explicit AsymKeyItem(const Vorkel::Common::Proto::CryptoKey& publicKey);
  // From the standard base64 of a key's encoding; blank text is refused.
  explicit AsymKeyItem(std::string_view publicKeyText);

  const std::optional<Vorkel::Common::Proto::CryptoKeyPair>& KeyPair() const { return *keyPair_; }
  const Vorkel::Common::Proto::CryptoKey& PublicKey() const { return publicKey_; }
  const std::string& PublicKeyText() const { return publicKeyText_; }
  const std::string& KeyId() const { return keyId_; }

  // None for a public-key-only item.
  const Vorkel::Common::Proto::CryptoKey* GetPairsPrivateKey() const;
  const Vorkel::Common::Proto::CryptoKey* GetPairsPublicKey() const;

  // Whether the text has the form of every key id: 52 characters of URL-safe base64 ending in "==". Such a
  // text can name a file without leaving its folder.
  static bool HasKeyIdForm(std::string_view text);

 private:
  void DescribePublicKey();

  // The private half is wiped with the item.
  Vorkel::Common::Crypto::Secret<std::optional<Vorkel::Common::Proto::CryptoKeyPair>> keyPair_;
  Vorkel::Common::Proto::CryptoKey publicKey_;
  std::string publicKeyText_;
  std::string keyId_;
};

}  // namespace Tavri::Tunnel::Client
