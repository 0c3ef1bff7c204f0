// Signs data of several lengths with a fresh P-256 key and prints the public key and the signatures as JSON,
// for verify-our-signatures.mjs to check with an independent implementation.
#include <nlohmann/json.hpp>

#include <iostream>

#include "common/crypto/KeyGeneration.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/Signing.h"

int main() {
  using namespace Vorkel::Common;
  const auto pair = Proto::Records::CryptoKeyPair::Create(Crypto::CryptoUtils::GetRandomEccKeyPair());
  nlohmann::json output;
  output["publicKey"] = Proto::ProtoBase::GetBase64String(pair.public_key());
  output["signatures"] = nlohmann::json::array();
  for (int length : {0, 1, 31, 32, 33, 64, 1000, 65536}) {
    for (int repeat = 0; repeat < 8; ++repeat) {
      const Bytes data = Crypto::CryptoUtils::GetRandomBytes(length);
      std::string hex;
      for (uint8_t byte : data) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
      }
      const auto hashSig = Crypto::CryptoUtils::Sign(data, pair.private_key());
      output["signatures"].push_back(
          {{"data", hex}, {"hashSig", Proto::ProtoBase::GetBase64String(hashSig)}});
    }
  }
  std::cout << output.dump() << '\n';
}
