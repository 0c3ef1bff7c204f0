/*
 * Checks certificate chain validation from the leaf up to the root, together with the cache, role
 * tables, subject list and bucket hash behind it. Ordinary certificates come from Issue; Forge
 * signs a hand-made Statement with a chosen key and attaches a chosen issuer, which gives chains
 * that break a given rule. The leaf then goes through Validate, Explain or a path-specific helper,
 * and the test reads the verdict, error text, key-role path and cache count. The count matters as
 * much as the verdict, because it shows whether a walk stopped at a cached certificate and whether
 * a failed one left anything behind.
 */
#include "common/crypto/CertContext.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/crypto/CertHierarchy.h"
#include "common/crypto/CertificateVerification.h"
#include "common/crypto/CertifiedSigning.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/RootOfTrust.h"
#include "common/crypto/testdata/roots/TestHierarchy.h"

namespace Vorkel::Common::Crypto::Certificate {
namespace {

using namespace std::chrono_literals;
using Proto::Instant;
using Testing::Issue;
namespace Role = Proto::Const::KeyRole;
namespace Type = Proto::Const::SubjectType;
namespace Path = Proto::Const::KeyRolePath;

// Signs the statement with the key of `signer` and attaches `issuer` as the issuer certificate, so that a
// test can build chains the issuing operations would not.
Proto::Certificate Forge(const Proto::CertifiedPublicKey& statement, const Proto::CryptoKey& signer,
                         const std::optional<Proto::Certificate>& issuer) {
  // The signature is made over certificate_data(), so the certificate has to be built from the
  // statement before it can be signed.
  auto certificate = Proto::Records::Certificate::Create(statement);
  *certificate.mutable_certifying_sig() =
      CryptoUtils::SignCertified(certificate.certificate_data(), signer, issuer);
  return certificate;
}

// Builds an unsigned statement around a fresh random public key. The private half is dropped, so a
// certificate made from it can serve as a leaf but cannot sign another one. The default window
// runs from one hour ago to 24 hours ahead, worked out anew at each call. Passing nullopt leaves
// that date unset, which is reported as "(no date)" and not as some early or late instant.
Proto::CertifiedPublicKey Statement(std::string_view role, std::string_view type, std::string_view name,
                                    std::optional<Instant> start = Proto::Now() - 1h,
                                    std::optional<Instant> end = Proto::Now() + 24h) {
  Proto::CertifiedPublicKey statement;
  *statement.mutable_public_key() = CryptoUtils::GetRandomAsymCryptoKeyPair(false).public_key();
  statement.set_key_role(std::string(role));
  statement.set_subject_type(std::string(type));
  statement.set_subject_name(std::string(name));
  if (start) *statement.mutable_not_before() = Proto::ToTimestamp(*start);
  if (end) *statement.mutable_not_after() = Proto::ToTimestamp(*end);
  return statement;
}

// GoogleTest constructs the fixture anew for each TEST_F, so cache counts can be asserted as
// absolute numbers. CreateAndVerify uses the process-wide cache instead and does not touch cache_.
class CertContextTest : public ::testing::Test {
 protected:
  Testing::AccountChain chain_;
  CertCache cache_;
};

TEST_F(CertContextTest, EveryNamedPathValidates) {
  const auto& c = chain_;
  // The account chain covers one branch of the hierarchy. Server keys need domain services under
  // the domain, and the reputation signer needs a platform CA under the root, so both are issued
  // here.
  const auto services = Issue(c.domain, Role::SharedKeyName::DomainServices, Type::Domain, "example.org");
  const auto platformCa = Issue(c.root, Role::CA::PlatformCa, Type::CertificateAuthority, "Platform CA");
  const std::string user = "alice@example.org";
  const std::string app = "desktop";
  // The subject type has to match the CertHierarchy table for the role: App for the client roles
  // and asymmetric key wrap, User for the mobile tunnel and API access. An app key names just the
  // app, and the user its check asks for stands in the account certificate above it.
  auto appKey = [&](std::string_view role) { return Issue(c.account, role, Type::App, app); };
  auto userKey = [&](std::string_view role) { return Issue(c.account, role, Type::User, user); };

  // The helpers differ in their arguments, some also taking an app name, so each is wrapped in a
  // callable that needs nothing but the context.
  struct Case {
    std::string_view path;
    std::function<bool(CertContext&)> check;
  };
  const auto reputation = Issue(platformCa, Role::ReputationToken::Signer, Type::Domain, "rep.example.org");
  const auto enclave = Issue(services, Role::Server2Server::EnclaveRead, Type::Server, "enclave.example.org");
  const auto emailer = Issue(services, Role::Server2Server::EmailerRead, Type::Server, "mail.example.org");
  const auto tunnel = userKey(Role::MobileApp::TunnelReceiver);
  const auto mobileApi = userKey(Role::MobileApp::ApiAccess);
  const auto keyWrap = appKey(Role::MobileApp::AsymKeyWrap);
  const auto clientApi = appKey(Role::ClientApp::ApiAccess);
  const auto dataSign = appKey(Role::ClientApp::DataSign);
  const auto messageRead = appKey(Role::ClientApp::MessageRead);
  const auto messageSign = appKey(Role::ClientApp::MessageSign);
  using namespace CryptoUtils;
  // The lambdas capture by reference, so the key pairs above must outlive the loop that runs them.
  const std::vector<Case> cases = {
      {Path::ReputationTokenSigner,
       [&](CertContext& x) { return IsValidReputationTokenSigner(reputation, x); }},
      {Path::EnclaveRead, [&](CertContext& x) { return IsValidEnclaveRead(enclave, "example.org", x); }},
      {Path::EmailerRead,
       [&](CertContext& x) { return IsValidEmailerRead(emailer.certificate(), "example.org", x); }},
      {Path::DomainAccounts,
       [&](CertContext& x) { return IsValidDomainAccounts(c.domainAccounts, "example.org", x); }},
      {Path::Account, [&](CertContext& x) { return IsValidAccountCertificate(c.account, user, x); }},
      {Path::MobileTunnelReceiver,
       [&](CertContext& x) { return IsValidMobileTunnelReceiver(tunnel, user, x); }},
      {Path::MobileApiAccess,
       [&](CertContext& x) { return IsValidMobileApiAccess(mobileApi.certificate(), user, x); }},
      {Path::MobileAsymKeyWrap,
       [&](CertContext& x) { return IsValidMobileAsymKeyWrap(keyWrap, user, app, x); }},
      {Path::ClientApiAccess,
       [&](CertContext& x) { return IsValidClientApiAccess(clientApi, user, app, x); }},
      {Path::ClientDataSign, [&](CertContext& x) { return IsValidClientDataSign(dataSign, user, app, x); }},
      {Path::ClientMessageRead,
       [&](CertContext& x) { return IsValidClientMessageRead(messageRead, user, app, x); }},
      {Path::ClientMessageSign,
       [&](CertContext& x) { return IsValidClientMessageSign(messageSign, user, app, x); }},
  };
  // A new context for each case keeps the subjects and path of one chain from showing up in the
  // next. A missing path compares as an empty string and so fails as a plain mismatch.
  for (const auto& testCase : cases) {
    CertContext context;
    EXPECT_TRUE(testCase.check(context)) << testCase.path << ": " << context.Error;
    EXPECT_EQ(context.KeyRolePath.value_or(""), testCase.path);
  }
  // A check of one path refuses a chain of another.
  CertContext context;
  // The same chain passed its own check in the loop, so what is refused here is the path alone.
  // The error names the path that was asked for.
  EXPECT_FALSE(IsValidClientDataSign(messageSign, user, app, context));
  EXPECT_NE(context.Error.find(Path::ClientDataSign), std::string::npos);
}

TEST_F(CertContextTest, ValidChainGathersSubjectsAndCaches) {
  CertContext context;
  context.Validate(&chain_.account.certificate(), cache_);
  ASSERT_TRUE(context.IsValid) << context.Error;
  // KeyRole is the role of the leaf alone, while the subjects below are gathered along the chain:
  // the user from the account, the domain from the certificates above it and the authority from
  // the domain CA.
  EXPECT_EQ(context.KeyRole, std::string(Role::SharedKeyName::Account));
  EXPECT_EQ(context.KeyRolePath, std::string(Path::Account));
  EXPECT_EQ(context.Subjects.User(), "alice@example.org");
  EXPECT_EQ(context.Subjects.Domain(), "example.org");
  EXPECT_EQ(context.Subjects.CertificateAuthority(), "Domain CA");
  // One item for each certificate from the account to the root.
  EXPECT_EQ(cache_.Count(), 5u);

  CertContext again;
  // This walk ends at once on the cached leaf, so the path must come from its cache item and the
  // count stays at 5.
  again.Validate(&chain_.account.certificate(), cache_);
  EXPECT_TRUE(again.IsValid);
  EXPECT_EQ(again.KeyRolePath, context.KeyRolePath);
  EXPECT_EQ(cache_.Count(), 5u);

  // A sibling stops at its cached issuer and gets the path from there.
  const auto sibling = Issue(chain_.account, Role::ClientApp::App, Type::App, "desktop");
  CertContext siblingContext;
  siblingContext.Validate(&sibling.certificate(), cache_);
  EXPECT_TRUE(siblingContext.IsValid) << siblingContext.Error;
  // The path is the cached issuer's path plus one segment for the leaf. Only the leaf is new to
  // the cache, hence 5 + 1 = 6 below.
  EXPECT_EQ(siblingContext.KeyRolePath, std::string(Path::Account) + "/" + std::string(Role::ClientApp::App));
  EXPECT_EQ(siblingContext.Subjects.App(), "desktop");
  EXPECT_EQ(cache_.Count(), 6u);
}

TEST_F(CertContextTest, TheCacheItemsCanBeReadAndReplaced) {
  CertContext context;
  context.Validate(&chain_.account.certificate(), cache_);
  ASSERT_TRUE(context.IsValid) << context.Error;
  // Declared with plain auto, this is a copy, so later changes to it or to `replaced` reach the
  // cache only through SetItems.
  const auto items = cache_.Items();
  const auto& leafData = chain_.account.certificate().certificate_data();
  // The map key is just a 32-bit hash, which different certificates can share. A bucket is
  // therefore a list, and the full certificate data identifies the item.
  const auto bucket = items.find(CertCache::BucketKey(AsBytes(leafData)));
  ASSERT_NE(bucket, items.end());
  ASSERT_FALSE(bucket->second.empty());
  EXPECT_EQ(bucket->second.front().CertificateData, leafData);
  EXPECT_EQ(bucket->second.front().KeyRolePath, std::string(Path::Account));

  // A certificate that no root vouches for is trusted once the replaced items hold it, and no longer once
  // they are replaced by none.
  const auto statement = Statement(Role::ClientApp::App, Type::App, "desktop");
  // Signed with a throwaway key and carrying no issuer, so there is nothing above it to walk to
  // and only a cache hit can make it valid.
  const auto stray =
      Forge(statement, CryptoUtils::GetRandomAsymCryptoKeyPair(false).private_key(), std::nullopt);
  CertCacheItem planted;
  planted.CertificateData = stray.certificate_data();
  planted.CertifiedPublicKey = statement;
  planted.KeyRolePath = "/planted";
  // The item is filed under the hash of its own certificate data, the same rule by which the
  // account's item was found above.
  planted.Key32 = CertCache::BucketKey(AsBytes(stray.certificate_data()));
  auto replaced = items;
  replaced[planted.Key32].push_back(planted);
  cache_.SetItems(replaced);
  EXPECT_EQ(cache_.Count(), 6u);
  CertContext trusted;
  trusted.Validate(&stray, cache_);
  EXPECT_TRUE(trusted.IsValid) << trusted.Error;
  // No real role path reads "/planted", which proves that the result was taken from the planted
  // item.
  EXPECT_EQ(trusted.KeyRolePath, "/planted");

  // SetItems replaces the whole content and does not merge, so an empty map clears the cache.
  cache_.SetItems({});
  EXPECT_EQ(cache_.Count(), 0u);
  CertContext refused;
  refused.Validate(&stray, cache_);
  EXPECT_FALSE(refused.IsValid);
}

TEST_F(CertContextTest, ExpiredCertificateNeverValidatesFromTheCache) {
  const Instant now = Proto::Now();
  const auto shortLived =
      Issue(chain_.domainAccounts, Role::SharedKeyName::Account, Type::User, "bob@example.org", now + 1h);
  // The leaf outlives its issuer by 47 hours. At `now` both are valid; at now + 2h the leaf has 46
  // hours left while the issuer ran out an hour earlier.
  const auto leaf = Issue(shortLived, Role::ClientApp::App, Type::App, "desktop", now + 48h);
  CertContext context;
  context.Validate(&leaf.certificate(), cache_, now);
  ASSERT_TRUE(context.IsValid) << context.Error;

  // The leaf itself is still within its own window, but its issuer expired: the cached leaf must not vouch.
  CertContext later;
  later.Validate(&leaf.certificate(), cache_, now + 2h);
  EXPECT_FALSE(later.IsValid);
  EXPECT_NE(later.Error.find("expired"), std::string::npos) << later.Error;
  // Depth counts from the leaf at 0, so depth 1 is the account that issued it.
  EXPECT_NE(later.Error.find("depth 1"), std::string::npos) << later.Error;
}

// Runs a table of refused leaves through Validate and compares the wording of each error. `now` is
// taken once, so the windows built from it and the instant of validation agree.
TEST_F(CertContextTest, FailureReports) {
  const auto& c = chain_;
  const Instant now = Proto::Now();
  const auto rootCert = c.root.certificate();
  const auto rootKey = c.root.key_pair().private_key();
  const auto caCert = c.domainCa.certificate();
  const auto caKey = c.domainCa.key_pair().private_key();
  // Self-signed in the root role, so its role and signature are in order and only its key tells it
  // apart from the real root.
  const auto stranger = CryptoUtils::GetRandomSelfSignedKeyPair(Role::CA::Root);
  // Each of the two certificates is acceptable alone. The conflict appears only when the subjects
  // are gathered, as both have the type Domain but different names.
  auto twoNames = [&] {
    const auto domain = Issue(c.domainCa, Role::CA::Domain, Type::Domain, "example.org");
    const auto accounts = Issue(domain, Role::SharedKeyName::DomainAccounts, Type::Domain, "other.org");
    return accounts.certificate();
  };
  auto userIs = [&](std::string_view user) {
    return Issue(c.domainAccounts, Role::SharedKeyName::Account, Type::User, user).certificate();
  };
  // `expected` is a fragment looked for anywhere in Error, so a row can stop before a varying part
  // such as the expiry instant.
  struct Case {
    const char* report;
    Proto::Certificate leaf;
    std::string expected;
  };
  // The first row has a correct signature by the root key, but a domain must be issued by a domain
  // CA. The third has the right issuer attached and the wrong key behind the signature. A missing
  // date fails as well: no end counts as expired, no start as not yet valid.
  const std::vector<Case> cases = {
      {"1 issuer role", Forge(Statement(Role::CA::Domain, Type::Domain, "example.org"), rootKey, rootCert),
       "The issuer role \"root\" is not allowed for key role \"domain\" (issuer at depth 1)"},
      {"2 not a root of trust",
       Forge(Statement(Role::CA::DomainCa, Type::CertificateAuthority, "CA"),
             stranger.key_pair().private_key(), stranger.certificate()),
       "The top certificate at depth 1 is not a root of trust: The top certificate's key is not the root"},
      {"3 signature", Forge(Statement(Role::CA::Domain, Type::Domain, "example.org"), rootKey, caCert),
       "The certificate at depth 0 with key role \"domain\" has a certifying signature that does not verify"},
      {"4 subject type", Forge(Statement(Role::CA::Domain, Type::User, "x"), caKey, caCert),
       "The subject type \"user\" is not allowed for key role \"domain\" at depth 0"},
      {"4 role without subject types",
       Forge(Statement(Role::CA::PlatformReserved, "", "x"), rootKey, rootCert),
       "The subject type \"\" is not allowed for key role \"platform-reserved\" at depth 0"},
      {"5 expired", Forge(Statement(Role::CA::Domain, Type::Domain, "e", now - 2h, now - 1h), caKey, caCert),
       "The certificate at depth 0 with key role \"domain\" expired at"},
      {"5 no end",
       Forge(Statement(Role::CA::Domain, Type::Domain, "e", now - 2h, std::nullopt), caKey, caCert),
       "expired at (no date)"},
      {"6 not yet valid",
       Forge(Statement(Role::CA::Domain, Type::Domain, "e", now + 1h, now + 2h), caKey, caCert),
       "The certificate at depth 0 with key role \"domain\" is not valid before"},
      {"6 no start",
       Forge(Statement(Role::CA::Domain, Type::Domain, "e", std::nullopt, now + 2h), caKey, caCert),
       "is not valid before (no date)"},
      {"7 two names", twoNames(), "The subject type \"domain\" names both \"example.org\" and \"other.org\""},
      {"8 user without at sign", userIs("alice"),
       "The user subject \"alice\" is not of the form user@domain"},
      {"8 user with two at signs", userIs("a@b@example.org"), "is not of the form user@domain"},
      {"9 user of another domain", userIs("alice@other.org"),
       "The user subject \"alice@other.org\" does not belong to the domain subject \"example.org\""},
      {"9 letter case counts", userIs("alice@Example.org"), "does not belong to the domain subject"},
  };
  for (const auto& testCase : cases) {
    // Counted again for each case, because the rule is that a failed chain adds nothing, not even
    // the valid issuers above the bad leaf.
    const size_t cachedBefore = cache_.Count();
    CertContext context;
    context.Validate(&testCase.leaf, cache_, now);
    EXPECT_FALSE(context.IsValid) << testCase.report;
    EXPECT_NE(context.Error.find(testCase.expected), std::string::npos)
        << testCase.report << ": " << context.Error;
    EXPECT_EQ(cache_.Count(), cachedBefore) << testCase.report;
  }
}

// The root has no entry in either CertHierarchy table, so it must be accepted as the root of trust
// and not through a role or subject-type lookup.
TEST_F(CertContextTest, RootPassesWithoutDatesAndSameNameTwiceIsFine) {
  CertContext rootContext;
  rootContext.Validate(&chain_.root.certificate(), cache_);
  EXPECT_TRUE(rootContext.IsValid) << rootContext.Error;
  EXPECT_EQ(rootContext.KeyRolePath, "/root");
  // domain and domain-accounts both name example.org.
  EXPECT_TRUE(CertContext::CreateAndVerify(&chain_.domainAccounts.certificate()).IsValid);
}

// A null certificate is an ordinary refusal at all three entry points, seen in IsValid, whereas
// unreadable data raises. Callers have to be ready for both.
TEST_F(CertContextTest, AbsentCertificateNeverValidatesAndUnreadableOneRaises) {
  CertContext context;
  context.Validate(nullptr, cache_);
  EXPECT_FALSE(context.IsValid);
  context.Explain(nullptr);
  EXPECT_FALSE(context.IsValid);
  EXPECT_FALSE(CertContext::CreateAndVerify(nullptr).IsValid);

  // A readable leaf under an issuer tagged as a key: the walk raises at the issuer and caches nothing.
  auto unreadableIssuer = chain_.account.certificate();
  unreadableIssuer.mutable_certifying_sig()->mutable_sig_certificate()->set_certificate_data(
      "\x08\x03\x12\x01\xFF");
  EXPECT_THROW(context.Validate(&unreadableIssuer, cache_), ApplicationError);
  EXPECT_FALSE(context.IsValid);
  EXPECT_EQ(cache_.Count(), 0u);
}

TEST_F(CertContextTest, ExplainReportsEveryCertificate) {
  CertContext context;
  context.Explain(&chain_.account.certificate());
  EXPECT_TRUE(context.IsValid) << context.Explanation;
  for (int depth = 0; depth < 5; ++depth) {
    // The colon is part of the search text so that depth 1 cannot match a longer number such as
    // 10.
    EXPECT_NE(context.Explanation.find("Certificate at depth " + std::to_string(depth) + ":"),
              std::string::npos);
  }
  EXPECT_NE(context.Explanation.find("Root of the chain."), std::string::npos);
  // Explain fills in the report and the verdict but gathers neither path nor subjects, even for a
  // valid chain.
  EXPECT_FALSE(context.KeyRolePath.has_value());
  EXPECT_FALSE(context.Subjects.GetSubject("").has_value());
  EXPECT_EQ(cache_.Count(), 0u);

  // Every failed check is reported, and the walk goes on: an expired certificate with a bad signature.
  const auto broken =
      Forge(Statement(Role::CA::Domain, Type::Domain, "e", Proto::Now() - 2h, Proto::Now() - 1h),
            chain_.root.key_pair().private_key(), chain_.domainCa.certificate());
  // The leaf carries two faults: the root key signed it although the domain CA is attached, and
  // its window closed an hour ago. Both must appear in Explanation, since Error keeps only the
  // last.
  CertContext report;
  EXPECT_FALSE(CryptoUtils::ExplainCertificate(&broken, report));
  EXPECT_NE(report.Explanation.find("does not verify"), std::string::npos);
  EXPECT_NE(report.Explanation.find("expired"), std::string::npos);
}

TEST_F(CertContextTest, ConcurrentValidationsShareOneCache) {
  std::vector<Proto::CertifiedKeyPair> leaves;
  for (int i = 0; i < 8; ++i) {
    leaves.push_back(Issue(chain_.account, Role::ClientApp::App, Type::App, "app" + std::to_string(i)));
  }
  // Each thread writes only its own element and the vector keeps its size while they run, so the
  // counters need no lock.
  std::vector<int> valid(leaves.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < leaves.size(); ++i) {
    // `i` is captured by value because the loop goes on changing it. Everything else is shared by
    // reference and must live until the threads are joined.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 4; ++round) {
        CertContext context;
        context.Validate(&leaves[i].certificate(), cache_);
        valid[i] += context.IsValid ? 1 : 0;
      }
    });
  }
  // Joining comes before the counters are read; without it the reads would race with the threads
  // still adding to them.
  for (auto& thread : threads) thread.join();
  for (int count : valid) EXPECT_EQ(count, 4);
  // Each leaf is cached at least once; its issuers may be cached by several walks that ran at the same time.
  EXPECT_GE(cache_.Count(), 5u + leaves.size());
}

TEST(CertHierarchyTest, TablesFollowTheHierarchy) {
  const auto& hierarchy = CertHierarchy::Instance();
  // The sizes are pinned, so adding a role means changing them too. The issuer table has one entry
  // more because PlatformReserved has an issuer but no subject type.
  EXPECT_EQ(hierarchy.IssuerKeyRoles().size(), 25u);
  EXPECT_EQ(hierarchy.SubjectTypes().size(), 24u);
  EXPECT_TRUE(hierarchy.IsValidIssuerRole(Role::CA::Domain, Role::CA::DomainCa));
  // A level cannot be skipped: the root stands above the domain CA but may not issue a domain
  // directly.
  EXPECT_FALSE(hierarchy.IsValidIssuerRole(Role::CA::Domain, Role::CA::Root));
  EXPECT_FALSE(hierarchy.IsValidIssuerRole(Role::CA::Root, Role::CA::Root));
  EXPECT_TRUE(hierarchy.IsValidSubjectType(Role::SharedKeyName::Account, Type::User));
  EXPECT_FALSE(hierarchy.IsValidSubjectType(Role::CA::PlatformReserved, ""));
}

// A blank type is accepted and stores nothing, and repeating a name is harmless. A second name for
// the same type returns false and makes the whole list invalid, while the first name stays.
TEST(SubjectsListTest, AddSubject) {
  SubjectsList subjects;
  EXPECT_TRUE(subjects.AddSubject(" ", "ignored"));
  EXPECT_TRUE(subjects.Items().empty());
  EXPECT_TRUE(subjects.AddSubject(Type::User, "a@b"));
  EXPECT_TRUE(subjects.AddSubject(Type::User, "a@b"));
  EXPECT_FALSE(subjects.AddSubject(Type::User, "c@d"));
  EXPECT_FALSE(subjects.IsValid());
  EXPECT_EQ(subjects.User(), "a@b");
}

// The hash starts at 23 and takes each byte as hash * 31 + byte, so no bytes give 23 and the
// single byte 1 gives 23 * 31 + 1 = 714.
TEST(CertCacheTest, BucketKeyWrapsIn32Bits) {
  EXPECT_EQ(CertCache::BucketKey({}), 23);
  const Bytes one = {1};
  EXPECT_EQ(CertCache::BucketKey(one), 23 * 31 + 1);
  const Bytes many(64, 0xFF);
  // Computed unsigned because that overflow wraps modulo 2^32, whereas signed overflow is
  // undefined. The final cast keeps the bits, so a bucket key may be negative.
  uint32_t expected = 23;
  for (uint8_t byte : many) expected = expected * 31 + byte;
  EXPECT_EQ(CertCache::BucketKey(many), static_cast<int32_t>(expected));
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::Certificate
