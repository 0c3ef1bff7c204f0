/*
 * Builds certificate chains for tests by starting from a self-signed root and letting each key
 * pair sign the next. Issue makes one link, and AccountChain strings the links together when it is
 * constructed. Keys below the root are random, so two chains share the root key pair but not the
 * keys under it.
 */
#pragma once

#include <chrono>
#include <string_view>

#include "common/crypto/CertificateIssuing.h"
#include "common/crypto/testdata/roots/TestRootOfTrust.h"
#include "common/proto/Const.h"

// Certified key pairs issued under the test root, for tests and benchmarks of chain validation.
namespace Vorkel::Common::Testing {

inline Proto::CertifiedKeyPair TestRoot() {
  return Crypto::CryptoUtils::GetSelfSignedKeyPair(TestRootKeyPair(), Proto::Const::KeyRole::CA::Root);
}

// The issuer must carry its private key as well as its certificate, since both go into the new
// one. The default expiry is worked out anew at each call, 365 days ahead.
inline Proto::CertifiedKeyPair Issue(const Proto::CertifiedKeyPair& issuer, std::string_view keyRole,
                                     std::string_view subjectType, std::string_view subjectName,
                                     Proto::Instant notAfter = Proto::Now() + std::chrono::days(365)) {
  return Crypto::CryptoUtils::GetRandomCertifiedKeyPair(issuer.key_pair().private_key(), issuer.certificate(),
                                                        subjectName, subjectType, keyRole, notAfter, false);
}

// Root, domain authority, domain, domain accounts and an account: five levels.
struct AccountChain {
  // Members are initialized in the order of declaration and each one reads the one above it, so
  // the order must stay from root to account.
  Proto::CertifiedKeyPair root = TestRoot();
  Proto::CertifiedKeyPair domainCa = Issue(root, Proto::Const::KeyRole::CA::DomainCa,
                                           Proto::Const::SubjectType::CertificateAuthority, "Domain CA");
  Proto::CertifiedKeyPair domain =
      Issue(domainCa, Proto::Const::KeyRole::CA::Domain, Proto::Const::SubjectType::Domain, "example.org");
  Proto::CertifiedKeyPair domainAccounts = Issue(domain, Proto::Const::KeyRole::SharedKeyName::DomainAccounts,
                                                 Proto::Const::SubjectType::Domain, "example.org");
  Proto::CertifiedKeyPair account = Issue(domainAccounts, Proto::Const::KeyRole::SharedKeyName::Account,
                                          Proto::Const::SubjectType::User, "alice@example.org");
};

}  // namespace Vorkel::Common::Testing
