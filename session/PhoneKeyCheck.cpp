/*
 * Decides whether a key can serve as the phone's public key and gives the reason when it cannot.
 * FindProblem demands a public key first and then picks the check by algorithm; the hybrid check
 * ends in the EC one, so both kinds meet the same curve rule.
 */
#include "session/PhoneKeyCheck.h"

#include <exception>

#include "common/crypto/KeyExtensions.h"
#include "common/crypto/mlkem/MlKem768.h"
#include "common/proto/CanonicalKeys.h"

namespace Tavri::Client::Context {

namespace Proto = Vorkel::Common::Proto;
namespace Extensions = Vorkel::Common::Crypto::Extensions;

namespace {

std::optional<std::string> EcPublicKeyProblem(const Proto::CryptoKey& key) {
  const Proto::EccPublicKey point = Proto::Records::CryptoKey::ToEccPublicKey(key);
  if (point.ecc_curve() != Proto::ECC_CURVE_P256) {
    return "its EC key is not on the P-256 curve.";
  }
  // Called only for its checks: it throws for an unfit point, and FindProblem turns that into a
  // reason.
  static_cast<void>(Extensions::AsEcPublicKeyParams(point));
  return std::nullopt;
}

std::optional<std::string> HybridPublicKeyProblem(const Proto::CryptoKey& key) {
  const Proto::HybridEcMlKemPublicKey halves = Proto::Records::CryptoKey::ToHybridEcMlKemPublicKey(key);
  // Protobuf returns an empty default for an absent part, so presence has to be asked for
  // explicitly.
  if (!halves.has_ecc_public_key() || !halves.has_ml_kem_public_key()) {
    return "its hybrid key lacks the EC or the ML-KEM part.";
  }
  // A coefficient of q or more would pass the length check, be stored as the phone's key and then fail every
  // later encryption to it.
  const auto mlKem = Extensions::AsMlKemPublicKeyParams(halves.ml_kem_public_key());
  Vorkel::Common::Crypto::MlKem::CheckEncapsulationKey(mlKem.encapsulationKey);
  return EcPublicKeyProblem(halves.ecc_public_key());
}

}  // namespace

std::optional<std::string> PhoneKeyCheck::FindProblem(const Proto::CryptoKey& key) {
  if (key.key_type() != Proto::KEY_TYPE_PUBLIC) {
    return "it is not a public key.";
  }
  // Parsing is inside the try as well, so malformed key bytes become a reason, not an exception.
  try {
    switch (key.key_algo()) {
      case Proto::KEY_ALGO_ECC:
        return EcPublicKeyProblem(key);
      case Proto::KEY_ALGO_HYBRID_EC_ML_KEM:
        return HybridPublicKeyProblem(key);
      default:
        return "it is neither an EC nor a hybrid EC + ML-KEM key.";
    }
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

}  // namespace Tavri::Client::Context
