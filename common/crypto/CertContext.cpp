/*
 * Checks a certificate chain from the leaf up to a root of trust, either stopping at the first
 * failure (Validate) or going on and writing down each one (Explain). Both walk upwards through
 * the certificates nested in the signatures, then go back from the top down to gather the
 * subjects. Validate may end its walk early at a cached certificate and adds the newly walked ones
 * once the whole chain holds; Explain does not use the cache. Results are left in the context's
 * fields, with IsValid set last.
 */
#include "common/crypto/CertContext.h"

#include <algorithm>
#include <vector>

#include "common/crypto/CertHierarchy.h"
#include "common/crypto/RootOfTrust.h"
#include "common/crypto/SharedUtils.h"
#include "common/proto/Const.h"

namespace Vorkel::Common::Crypto::Certificate {
namespace {

using Proto::Instant;
using Proto::Records::CertifiedPublicKey;

// Report texts; several share their pieces so that a reader sees one family of messages.
constexpr std::string_view kIssuerOpening = "The issuer role \"";
// The pieces carry the quote marks around the values next to them: this one closes the issuer role
// and opens the key role. They fit together only in the order used below.
constexpr std::string_view kRoleBetween = "\" is not allowed for key role \"";
constexpr std::string_view kAtDepth = "\" at depth ";
constexpr std::string_view kCertificateAtDepth = "The certificate at depth ";
constexpr std::string_view kWithRole = " with key role \"";
constexpr std::string_view kEnd = ".";

std::string Depth(int depth) { return std::to_string(depth); }

// The depth here is the issuer's, while the Explain variant below gives the subject's. For a leaf
// with a wrong issuer, this one says depth 1 and the other depth 0.
std::string IssuerRoleReport(std::string_view issuerRole, std::string_view subjectRole, int issuerDepth) {
  return std::string(kIssuerOpening) + std::string(issuerRole) + std::string(kRoleBetween) +
         std::string(subjectRole) + "\" (issuer at depth " + Depth(issuerDepth) + ")" + std::string(kEnd);
}

std::string IssuerRoleExplainReport(std::string_view issuerRole, std::string_view subjectRole, int depth) {
  return std::string(kIssuerOpening) + std::string(issuerRole) + std::string(kRoleBetween) +
         std::string(subjectRole) + std::string(kAtDepth) + Depth(depth) + std::string(kEnd);
}

// The reason from the root-of-trust check ends the sentence, so no full stop is added.
std::string NotRootReport(int depth, std::string_view reason) {
  return "The top certificate at depth " + Depth(depth) + " is not a root of trust: " + std::string(reason);
}

std::string NotRootExplainReport(std::string_view role, int depth, std::string_view reason) {
  return "The top certificate with key role \"" + std::string(role) + std::string(kAtDepth) + Depth(depth) +
         " is not a root of trust: " + std::string(reason);
}

std::string SignatureReport(int depth, std::string_view role) {
  return std::string(kCertificateAtDepth) + Depth(depth) + std::string(kWithRole) + std::string(role) +
         "\" has a certifying signature that does not verify" + std::string(kEnd);
}

std::string SubjectTypeReport(std::string_view type, std::string_view role, int depth) {
  return "The subject type \"" + std::string(type) + std::string(kRoleBetween) + std::string(role) +
         std::string(kAtDepth) + Depth(depth) + std::string(kEnd);
}

std::string ExpiredReport(int depth, std::string_view role, Instant end) {
  return std::string(kCertificateAtDepth) + Depth(depth) + std::string(kWithRole) + std::string(role) +
         "\" expired at " + Proto::InstantText(end) + std::string(kEnd);
}

std::string NotYetValidReport(int depth, std::string_view role, Instant start) {
  return std::string(kCertificateAtDepth) + Depth(depth) + std::string(kWithRole) + std::string(role) +
         "\" is not valid before " + Proto::InstantText(start) + std::string(kEnd);
}

std::string UserFormReport(std::string_view user) {
  return "The user subject \"" + std::string(user) + "\" is not of the form user@domain" + std::string(kEnd);
}

std::string UserDomainReport(std::string_view user, std::string_view domain) {
  return "The user subject \"" + std::string(user) + "\" does not belong to the domain subject \"" +
         std::string(domain) + "\".";
}

// A signature that does not embed its signer's certificate counts as no issuer. Such a certificate
// is taken as the top of the chain and has to pass the root-of-trust check.
bool HasIssuer(const Proto::Certificate& certificate) {
  return certificate.has_certifying_sig() && certificate.certifying_sig().has_sig_certificate();
}

// Filled in two passes: the bytes, statement and bucket key on the way up, then the subjects, role
// path and validity window on the way down.
struct Walked {
  CertCacheItem item;
  // The top certificate is judged by the root-of-trust check alone; its dates do not bound the chain.
  bool dated = true;
};

// The User/Domain check of a finished subjects list: an empty text when it holds, else the report.
std::optional<std::string> CheckUserDomain(const SubjectsList& subjects, bool reportBoth,
                                           std::string& secondReport) {
  const auto user = subjects.User();
  const auto domain = subjects.Domain();
  // There is nothing to compare unless both subjects are present and not empty, so a chain that
  // names only one of them passes.
  if (!user || user->empty() || !domain || domain->empty()) return std::nullopt;
  std::optional<std::string> name;
  std::optional<std::string> userDomain;
  if (!Utils::SharedUtils::ParseFullUserName(*user, name, userDomain)) {
    // A user name that cannot be split has no domain to compare. The caller that wants the full
    // list gets the mismatch as a second report.
    if (reportBoth) secondReport = UserDomainReport(*user, *domain);
    return UserFormReport(*user);
  }
  if (*userDomain != *domain) return UserDomainReport(*user, *domain);
  return std::nullopt;
}

}  // namespace

// A chain that fails the checks still yields a context; the caller has to look at IsValid, and at
// Error for the cause.
CertContext CertContext::CreateAndVerify(const Proto::Certificate* certificate) {
  CertContext context;
  context.Validate(certificate, CertCache::Instance());
  return context;
}

void CertContext::Validate(const Proto::Certificate* certificate, CertCache& cache, Instant now) {
  // Clearing the results first lets ValidateChain simply return on failure: IsValid is then
  // already false and no subjects of an earlier run remain. A null certificate leaves IsValid
  // false with an empty Error.
  IsValid = false;
  Error.clear();
  Subjects = SubjectsList();
  KeyRolePath = std::string();
  if (certificate == nullptr) return;
  ValidateChain(*certificate, cache, now);
}

void CertContext::ValidateChain(const Proto::Certificate& leaf, CertCache& cache, Instant now) {
  const auto& hierarchy = CertHierarchy::Instance();
  std::vector<Walked> walked;
  walked.reserve(8);
  std::optional<CertCacheItem> cached;
  int depth = 0;
  // Moves from certificate to certificate inside the leaf's own message without copying, so the
  // leaf must stay unchanged during the walk.
  const Proto::Certificate* current = &leaf;
  // The role of the certificate checked just before, which the current one is supposed to have
  // issued.
  std::string belowRole;
  while (current != nullptr) {
    const auto statement = Proto::Records::Certificate::AsCertifiedPublicKey(*current);
    if (depth == 0) {
      KeyRole = statement.key_role();
    } else if (!hierarchy.IsValidIssuerRole(belowRole, statement.key_role())) {
      Error = IssuerRoleReport(statement.key_role(), belowRole, depth);
      return;
    }
    const int32_t key32 = CertCache::BucketKey(AsBytes(current->certificate_data()));
    cached = cache.GetItemCompareAllBytes(key32, current->certificate_data(), now);
    // The hit is not added to the walked list. What lies above it is not checked again, and a
    // known leaf ends the walk with an empty list.
    if (cached) break;

    Walked step;
    // The top certificate goes through the root-of-trust check alone, without the signature,
    // subject type and date checks of the other branch.
    if (!HasIssuer(*current)) {
      std::string reason;
      if (!CryptoUtils::IsRootOfTrust(*current, reason, &statement)) {
        Error = NotRootReport(depth, reason);
        return;
      }
      step.dated = false;
    } else {
      // The signature is checked first, so a subject type or date is reported only for a
      // certificate whose signature verifies.
      if (!CryptoUtils::VerifyCertificateHashSig(*current)) {
        Error = SignatureReport(depth, statement.key_role());
        return;
      }
      if (!hierarchy.IsValidSubjectType(statement.key_role(), statement.subject_type())) {
        Error = SubjectTypeReport(statement.subject_type(), statement.key_role(), depth);
        return;
      }
      const Instant end = CertifiedPublicKey::NotAfterOrMin(statement);
      // Both ends of the period are inclusive: a certificate is accepted at exactly its start and
      // at exactly its end, as in the cache lookup.
      if (now > end) {
        Error = ExpiredReport(depth, statement.key_role(), end);
        return;
      }
      const Instant start = CertifiedPublicKey::NotBeforeOrMax(statement);
      if (now < start) {
        Error = NotYetValidReport(depth, statement.key_role(), start);
        return;
      }
    }
    step.item.CertificateData = current->certificate_data();
    step.item.CertifiedPublicKey = statement;
    step.item.Key32 = key32;
    walked.push_back(std::move(step));
    belowRole = statement.key_role();
    ++depth;
    current = HasIssuer(*current) ? &current->certifying_sig().sig_certificate() : nullptr;
  }

  // A cached item already holds the subjects, role path and window of everything from the top down
  // to itself, so the second pass continues from there. After a walk to the root it starts empty
  // and unbounded.
  SubjectsList subjects = cached ? cached->Subjects : SubjectsList();
  std::string path = cached ? cached->KeyRolePath : std::string();
  Instant validFrom = cached ? cached->ValidFrom : Instant::min();
  Instant validUntil = cached ? cached->ValidUntil : Instant::max();
  // The walk collected leaf first; subjects and role path are built from the top. Leaf,
  // intermediate, root becomes root, intermediate, leaf.
  std::ranges::reverse(walked);
  for (auto& step : walked) {
    const auto& statement = step.item.CertifiedPublicKey;
    if (!subjects.AddSubject(statement.subject_type(), statement.subject_name())) {
      Error = subjects.Error();
      return;
    }
    // The separator goes in front of each role, the first one included, so a path of three roles
    // has three separators.
    path.append(Proto::Const::KeyRolePath::Separator).append(statement.key_role());
    if (step.dated) {
      // The window can only shrink on the way down. An issuer valid on days 1 to 100 and a leaf
      // valid on days 50 to 200 give the leaf 50 to 100, while the issuer's own item keeps 1 to
      // 100.
      validFrom = std::max(validFrom, CertifiedPublicKey::NotBeforeOrMax(statement));
      validUntil = std::min(validUntil, CertifiedPublicKey::NotAfterOrMin(statement));
    }
    // These are copies, since the running list and path go on growing for the certificates below.
    step.item.Subjects = subjects;
    step.item.KeyRolePath = path;
    step.item.ValidFrom = validFrom;
    step.item.ValidUntil = validUntil;
  }
  std::string unused;
  // Runs on the finished list, and also when the leaf came from the cache. The second text is not
  // asked for, so that string stays empty.
  if (auto report = CheckUserDomain(subjects, false, unused)) {
    Error = *report;
    return;
  }
  // Nothing is cached until the last check has passed, so a chain that fails leaves no entries
  // behind, not even for the upper certificates that were fine.
  for (const auto& step : walked) cache.AddItem(step.item);
  Subjects = std::move(subjects);
  KeyRolePath = std::move(path);
  IsValid = true;
}

void CertContext::Explain(const Proto::Certificate* certificate, Instant now) {
  IsValid = false;
  Error.clear();
  Subjects = SubjectsList();
  std::string report;
  report.reserve(1024);
  if (certificate != nullptr) ExplainChain(*certificate, now, report);
  // Written for a null certificate too, so the explanation is not left empty.
  report += "End of the certificate chain.\n";
  Explanation = std::move(report);
  // Validity follows from Error being empty, so each failure in ExplainChain must go through its
  // fail helper. Null is tested separately because it sets no error.
  IsValid = certificate != nullptr && Error.empty();
}

void CertContext::ExplainChain(const Proto::Certificate& leaf, Instant now, std::string& report) {
  const auto& hierarchy = CertHierarchy::Instance();
  // Each failure is appended to the report but replaces Error, which therefore ends up holding the
  // last one.
  auto fail = [&](std::string text) {
    Error = std::move(text);
    report += "Error: " + Error + "\n";
  };
  // Holds the certificates below the top, leaf first. The loop breaks at the top before recording
  // it, so its subject is not in the list built here, unlike in ValidateChain.
  std::vector<Proto::CertifiedPublicKey> recorded;
  int depth = 0;
  const Proto::Certificate* current = &leaf;
  while (current != nullptr) {
    const auto statement = Proto::Records::Certificate::AsCertifiedPublicKey(*current);
    report += "Certificate at depth " + Depth(depth) + ":\n";
    report += Proto::Records::Certificate::Explain(*current) + "\n";
    if (depth == 0) KeyRole = statement.key_role();
    if (!HasIssuer(*current)) {
      std::string reason;
      if (!CryptoUtils::IsRootOfTrust(*current, reason, &statement)) {
        fail(NotRootExplainReport(statement.key_role(), depth, reason));
      }
      // Written even when the root check failed, as it marks where the chain ends and not that the
      // root was accepted.
      report += "Root of the chain.\n";
      break;
    }
    // The checks from here on do not stop at a failure, so one certificate can add several errors
    // to the report.
    if (!CryptoUtils::VerifyCertificateHashSig(*current)) fail(SignatureReport(depth, statement.key_role()));
    if (!hierarchy.IsValidSubjectType(statement.key_role(), statement.subject_type())) {
      fail(SubjectTypeReport(statement.subject_type(), statement.key_role(), depth));
    }
    const Instant end = CertifiedPublicKey::NotAfterOrMin(statement);
    if (now > end) fail(ExpiredReport(depth, statement.key_role(), end));
    const Instant start = CertifiedPublicKey::NotBeforeOrMax(statement);
    if (now < start) fail(NotYetValidReport(depth, statement.key_role(), start));
    recorded.push_back(statement);

    const auto& issuer = current->certifying_sig().sig_certificate();
    // The issuer's role is looked up one step ahead. An issuer with no issuer of its own counts as
    // having the root role, whatever its statement says.
    const std::string issuerRole = HasIssuer(issuer)
                                       ? Proto::Records::Certificate::AsCertifiedPublicKey(issuer).key_role()
                                       : std::string(Proto::Const::KeyRole::CA::Root);
    if (!hierarchy.IsValidIssuerRole(statement.key_role(), issuerRole)) {
      fail(IssuerRoleExplainReport(issuerRole, statement.key_role(), depth));
    }
    ++depth;
    current = &issuer;
  }

  SubjectsList subjects;
  // Backwards through the list, so that subjects are added from the top down as in ValidateChain.
  // A refused subject is reported and the next one is still tried.
  for (auto statement = recorded.rbegin(); statement != recorded.rend(); ++statement) {
    if (!subjects.AddSubject(statement->subject_type(), statement->subject_name())) fail(subjects.Error());
  }
  Subjects = subjects;
  std::string second;
  if (auto userReport = CheckUserDomain(subjects, true, second)) {
    fail(*userReport);
    // Filled only for a malformed user name. That case yields two errors, and the domain mismatch
    // is the one left in Error.
    if (!second.empty()) fail(second);
  }
}

}  // namespace Vorkel::Common::Crypto::Certificate
