/*
 * Builds key items from a pair, a public key or base64 text. Every constructor first settles the
 * public key and then derives the text form and the id from it, so the three agree whatever the
 * source was.
 */
#include "tunnel/AsymKeyItem.h"

#include <algorithm>

#include "common/crypto/Hashes.h"
#include "common/proto/Errors.h"

namespace Tavri::Tunnel::Client {

namespace Proto = Vorkel::Common::Proto;

namespace {

// Runs in the initializer list, so a pair without a public key throws before an item exists.
Proto::CryptoKey PublicHalf(const Proto::CryptoKeyPair& keyPair) {
  if (!keyPair.has_public_key()) {
    throw Vorkel::Common::ArgumentNullError("A key item needs a key pair with a public key.");
  }
  return keyPair.public_key();
}

Proto::CryptoKey DecodeKey(std::string_view publicKeyText) {
  std::optional<Proto::CryptoKey> key = Proto::CreateFromBase64<Proto::CryptoKey>(publicKeyText);
  if (!key) {
    throw Vorkel::Common::ArgumentNullError("A key item needs a key, but the key text is blank.");
  }
  return std::move(*key);
}

bool IsUrlSafeBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

AsymKeyItem::AsymKeyItem(const Proto::CryptoKeyPair& keyPair)
    : keyPair_(keyPair), publicKey_(PublicHalf(keyPair)) {
  DescribePublicKey();
}

AsymKeyItem::AsymKeyItem(const Proto::EccKeyPair& keyPair)
    : AsymKeyItem(Proto::Records::CryptoKeyPair::Create(keyPair)) {}

AsymKeyItem::AsymKeyItem(const Proto::CryptoKey& publicKey) : publicKey_(publicKey) { DescribePublicKey(); }

AsymKeyItem::AsymKeyItem(std::string_view publicKeyText) : publicKey_(DecodeKey(publicKeyText)) {
  DescribePublicKey();
}

// Needs publicKey_ to be set already. The text is encoded anew from the key, even when the item
// came from text.
void AsymKeyItem::DescribePublicKey() {
  publicKeyText_ = Proto::ProtoBase::GetBase64String(publicKey_);
  keyId_ = Vorkel::Common::Crypto::CryptoUtils::GetPubKeyHashId(publicKey_);
}

const Proto::CryptoKey* AsymKeyItem::GetPairsPrivateKey() const {
  return *keyPair_ ? &(*keyPair_)->private_key() : nullptr;
}

// Null for a public-key-only item, although PublicKey() still returns its key. The pointer refers
// into this item and must not outlive it.
const Proto::CryptoKey* AsymKeyItem::GetPairsPublicKey() const {
  return *keyPair_ ? &(*keyPair_)->public_key() : nullptr;
}

bool AsymKeyItem::HasKeyIdForm(std::string_view text) {
  constexpr std::string_view Padding = "==";
  // The length test comes first and keeps the iterator arithmetic in range: 52 - 2 leaves 50
  // characters to check, and an "=" among them fails.
  return text.size() == KeyIdLength && text.ends_with(Padding) &&
         std::all_of(text.begin(), text.end() - Padding.size(), IsUrlSafeBase64Character);
}

}  // namespace Tavri::Tunnel::Client
