#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>

#include <nlohmann/json.hpp>

#include "common/crypto/AsymmetricEncryption.h"
#include "common/proto/AsymmetricCiphertexts.h"
#include "fuzz/RecordFuzzing.h"

namespace Proto = Vorkel::Common::Proto;
using Vorkel::Common::Fuzz::IgnoringDocumentedFailures;
using Vorkel::Common::Fuzz::ReadStableRecord;
using Vorkel::Common::Fuzz::ReportFinding;

namespace {

// The recipients of the golden vectors, so that the seed records decrypt and the fuzzer starts from the
// paths behind a verified MAC or tag.
struct GoldenRecipients {
  Proto::CryptoKey ies;
  Proto::CryptoKey hybrid;
};

Proto::CryptoKey ReadPrivateKey(const nlohmann::json& scheme) {
  const auto key =
      Proto::CreateFromBase64<Proto::CryptoKey>(scheme.at("recipient").at("privateKey").get<std::string>());
  if (!key) ReportFinding("the golden vectors hold no private key");
  return *key;
}

const GoldenRecipients& Recipients() {
  static const GoldenRecipients recipients = [] {
    std::ifstream file(TAVRI_SOURCE_DIR "/common/crypto/testdata/golden/asymmetric-vectors.json");
    const auto vectors = nlohmann::json::parse(file);
    return GoldenRecipients{ReadPrivateKey(vectors.at("ies")), ReadPrivateKey(vectors.at("hybrid"))};
  }();
  return recipients;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto tagged = ReadStableRecord<Proto::AsymEncryptedBytesWithKeyId>(std::span(data, size));
  if (!tagged) return 0;
  namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
  const GoldenRecipients& recipients = Recipients();
  // The record's scheme, not the key, picks the path; both keys reach every path that reads the record.
  IgnoringDocumentedFailures(
      [&] { CryptoUtils::DecryptAsym(tagged->asym_encrypted_bytes(), recipients.ies); });
  IgnoringDocumentedFailures(
      [&] { CryptoUtils::DecryptAsym(tagged->asym_encrypted_bytes(), recipients.hybrid); });
  return 0;
}
