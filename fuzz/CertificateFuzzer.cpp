// Certificates, certified signatures, signing requests and signed records from outside: the first byte picks
// the record, the rest is its encoding. Chains are walked against the test root, so seeds made under it reach
// the deepest checks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/crypto/CertContext.h"
#include "common/crypto/CertificateIssuing.h"
#include "common/crypto/CertificateVerification.h"
#include "common/crypto/RootOfTrust.h"
#include "common/crypto/Signing.h"
#include "fuzz/RecordFuzzing.h"

using Vorkel::Common::Fuzz::IgnoringDocumentedFailures;
using Vorkel::Common::Fuzz::ReadStableRecord;
using Vorkel::Common::Fuzz::ReportFinding;
namespace Proto = Vorkel::Common::Proto;
namespace Crypto = Vorkel::Common::Crypto;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;

namespace {

// A failed chain check gives its reason; certificate data that cannot be read raises one of the documented
// errors.
void WalkChain(const Proto::Certificate& certificate) {
  Crypto::Certificate::CertCache cache;
  IgnoringDocumentedFailures([&] {
    Crypto::Certificate::CertContext context;
    context.Validate(&certificate, cache);
    if (!context.IsValid && context.Error.empty()) ReportFinding("a failed validation gave no reason");
    Crypto::Certificate::CertContext again;
    again.Validate(&certificate, cache);
    if (again.IsValid != context.IsValid) ReportFinding("the cache changed a validation's outcome");
  });
  IgnoringDocumentedFailures([&] {
    Crypto::Certificate::CertContext explained;
    explained.Explain(&certificate);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The chain walk decodes nested statements, whose invalid UTF-8 protobuf would log on every input.
  const google::protobuf::LogSilencer silencer;
  const auto bytes = std::span(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      if (const auto certificate = ReadStableRecord<Proto::Certificate>(bytes)) {
        WalkChain(*certificate);
        IgnoringDocumentedFailures([&] { Proto::Records::Certificate::Explain(*certificate); });
        IgnoringDocumentedFailures([&] {
          std::string error;
          CryptoUtils::IsRootOfTrust(*certificate, error);
        });
      }
      break;
    case 1:
      if (const auto record = ReadStableRecord<Proto::CertSignedBytes>(bytes)) {
        Crypto::Certificate::CertContext context;
        IgnoringDocumentedFailures([&] { CryptoUtils::VerifyCertSignedBytes(*record, context); });
      }
      break;
    case 2:
      if (const auto request = ReadStableRecord<Proto::CertificateSigningRequest>(bytes)) {
        Proto::CertifiedPublicKey statement;
        std::string error;
        IgnoringDocumentedFailures([&] {
          CryptoUtils::VerifyCertificateSigningRequest(*request, statement, error, std::nullopt, std::nullopt,
                                                       std::nullopt);
        });
      }
      break;
    default:
      if (const auto record = ReadStableRecord<Proto::SignedBytes>(bytes)) {
        IgnoringDocumentedFailures([&] {
          CryptoUtils::VerifyHashSig(record->bytes(), record->sig(), CryptoUtils::RootOfTrustPublicKey());
        });
        IgnoringDocumentedFailures([&] { Proto::Records::HashSig::Explain(record->sig()); });
      }
      break;
  }
  return 0;
}
