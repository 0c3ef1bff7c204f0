#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "RecordFuzzing.h"
#include "common/crypto/AsymmetricEncryption.h"
#include "proto/PairingRequest.pb.h"
#include "session/PhoneKeyCheck.h"

using Tavri::Client::Context::PhoneKeyCheck;
namespace Fuzz = Vorkel::Common::Fuzz;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;

// The input is the phone's pairing request. A key that the pairing check lets through becomes the phone's
// key, which every later request is encrypted to: encrypting to it must work.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto request = Fuzz::ReadStableRecord<Tavri::Proto::PairingRequest>(std::span(data, size));
  if (!request || PhoneKeyCheck::FindProblem(request->pub_key())) return 0;
  try {
    const std::string plaintext = "data key";
    static_cast<void>(CryptoUtils::EncryptAsym(Vorkel::Common::AsBytes(plaintext), request->pub_key()));
  } catch (const std::exception& failure) {
    Fuzz::ReportFinding(std::string("a key that passed the pairing check cannot be encrypted to: ") +
                        failure.what());
  }
  return 0;
}
