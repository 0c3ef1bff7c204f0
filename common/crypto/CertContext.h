#pragma once

#include <optional>
#include <string>

#include "common/crypto/CertCache.h"
#include "common/crypto/SubjectsList.h"
#include "common/proto/Certificates.h"

// One validation (or explanation) of a certificate chain and its result.
namespace Vorkel::Common::Crypto::Certificate {

class CertContext {
 public:
  // Validate with the process-wide cache, whatever the outcome.
  static CertContext CreateAndVerify(const Proto::Certificate* certificate);

  // Walks from the leaf up to the root of trust, or to the first certificate the cache holds, checking issuer
  // roles, signatures, subject types and validity at `now`; then gathers the subjects and the key-role path
  // and caches every certificate it checked. A failed check leaves IsValid false with the reason in Error
  // and caches nothing. A certificate whose data cannot be read is no failed check: its accessor's error
  // (ApplicationError for another tag, ParseError for a broken encoding) and the signature check's own errors
  // are raised, and nothing is cached.
  void Validate(const Proto::Certificate* certificate, CertCache& cache, Proto::Instant now = Proto::Now());

  // The same checks without the cache, each reported as a line of Explanation; only the last failure stays in
  // Error. Raises as Validate does.
  void Explain(const Proto::Certificate* certificate, Proto::Instant now = Proto::Now());

  std::string ToShortStr() const { return {}; }

  static bool Overwriting(const std::optional<std::string>& existing, std::string_view newName) {
    return SubjectsList::Overwriting(existing, newName);
  }

  SubjectsList Subjects;
  std::optional<std::string> KeyRole;
  std::optional<std::string> KeyRolePath;
  std::string Error;
  std::string Explanation;
  bool IsValid = false;

 private:
  void ValidateChain(const Proto::Certificate& leaf, CertCache& cache, Proto::Instant now);
  void ExplainChain(const Proto::Certificate& leaf, Proto::Instant now, std::string& report);
};

}  // namespace Vorkel::Common::Crypto::Certificate
