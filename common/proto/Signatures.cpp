/*
 * Builds signature records from base64 text or from their parts, and describes them in words. A
 * signed hash carries its hash record as encoded bytes, so CreateWith encodes it and Explain has
 * to decode it again before describing it.
 */
#include "common/proto/Signatures.h"

#include "common/proto/Keys.h"

namespace Vorkel::Common::Proto::Records {

std::optional<Proto::CryptoSig> CryptoSig::Create(std::string_view base64) {
  return Proto::CreateFromBase64<Proto::CryptoSig>(base64);
}

std::string CryptoSig::Explain(const Proto::CryptoSig& sig) {
  return "Signature of type " + EnumText(sig.sig_type()) + ", byte count " +
         std::to_string(sig.sig_bytes().size()) + std::string(CryptoKey::kExplainClosing);
}

Proto::HashSig HashSig::CreateWith(const Proto::CryptoHash& hash,
                                   const std::optional<Proto::CryptoSig>& sig) {
  Proto::HashSig hashSig;
  hashSig.set_crypto_hash_bytes(ProtoBase::GetByteString(hash));
  // Copied in when present; otherwise the field stays unset, which Explain tells apart through
  // has_sig.
  if (sig) *hashSig.mutable_sig() = *sig;
  return hashSig;
}

std::string HashSig::Explain(const Proto::HashSig& hashSig) {
  // The type's own factory is used because empty bytes must give a default hash record, not an
  // absent one.
  const auto hash = Proto::CreateFromByteString<Proto::CryptoHash>(hashSig.crypto_hash_bytes());
  return "Signed " + CryptoHash::Explain(hash) + " by " +
         (hashSig.has_sig() ? CryptoSig::Explain(hashSig.sig()) : "") +
         std::string(CryptoKey::kExplainClosing);
}

Proto::SigHybridEcDsaMlDsa SigHybridEcDsaMlDsa::CreateWith(const std::optional<Proto::SigEcDsa>& ecDsa,
                                                           const std::optional<Proto::SigMlDsa>& mlDsa) {
  Proto::SigHybridEcDsaMlDsa hybrid;
  // Touching the mutable accessor for an absent half would mark it as set and change the encoding.
  if (ecDsa) *hybrid.mutable_sig_ec_dsa() = *ecDsa;
  if (mlDsa) *hybrid.mutable_sig_ml_dsa() = *mlDsa;
  return hybrid;
}

}  // namespace Vorkel::Common::Proto::Records
