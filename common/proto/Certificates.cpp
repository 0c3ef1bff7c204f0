/*
 * Builds, reads and describes certificates and the statements, signatures and key pairs around
 * them, and converts their times. A statement ties a public key to a validity window, role and
 * subject; it is serialized as typed data into the certificate's data bytes, and readers decode it
 * from there again. A certifying signature may hold the issuer's certificate, which in turn holds
 * its own signature, so a chain is a nested message that ends where no issuer is set. Nothing here
 * verifies a signature or compares a window with the clock.
 */
#include "common/proto/Certificates.h"

#include <ctime>

#include "common/proto/Utils.h"

namespace Vorkel::Common::Proto {
namespace {

using std::chrono::days;
using std::chrono::seconds;

}  // namespace

Instant Now() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// Compares in whole seconds first, because scaling a hostile value to microseconds could overflow.
// The limit stays a little inside the range to leave room for the nanoseconds part, whose digits
// below a microsecond are dropped.
Instant ToInstant(const google::protobuf::Timestamp& timestamp) {
  constexpr int64_t kLimit = Instant::max().time_since_epoch().count() / 1'000'000 - 1;
  if (timestamp.seconds() >= kLimit) return Instant::max();
  if (timestamp.seconds() <= -kLimit) return Instant::min();
  return Instant(seconds(timestamp.seconds()) + std::chrono::microseconds(timestamp.nanos() / 1000));
}

google::protobuf::Timestamp ToTimestamp(Instant instant) {
  // Rounding down rather than toward zero keeps the nanoseconds non-negative, as Timestamp
  // requires. Half a second before 1970 becomes seconds -1 and nanos 500,000,000.
  const auto wholeSeconds = std::chrono::floor<seconds>(instant);
  google::protobuf::Timestamp timestamp;
  timestamp.set_seconds(wholeSeconds.time_since_epoch().count());
  timestamp.set_nanos(static_cast<int32_t>((instant - wholeSeconds).count() * 1000));
  return timestamp;
}

std::string InstantText(Instant instant) {
  // The two ends stand for a missing or clamped date and would print as meaningless years.
  if (instant == Instant::min() || instant == Instant::max()) return "(no date)";
  const std::time_t time = std::chrono::floor<seconds>(instant).time_since_epoch().count();
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return "(no date)";
  // The usual text, such as "2024-02-29 12:00:00 UTC", takes 23 characters and a terminator, which
  // leaves room for the longer years an Instant can hold.
  char text[32];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return std::string(text, length);
}

namespace Records {
namespace {

// Every Create overload of the statement ends in the one that calls this check, so a new overload
// should go through it too.
void RequirePublicKey(const Proto::CryptoKey& key) {
  if (key.key_type() != KEY_TYPE_PUBLIC) {
    throw ArgumentError("The key to certify must be a public key, not key type " + EnumText(key.key_type()) +
                        " (parameter publicKey).");
  }
}

}  // namespace

std::pair<Instant, Instant> CertifiedPublicKey::DefaultValidity(Instant now) {
  using namespace std::chrono;
  // The window starts a day back. For a now of 1 March 2024 12:00 the start is 29 February 2024
  // 12:00.
  const Instant start = now - days(1);
  const auto startDay = floor<days>(start);
  const year_month_day date(startDay);
  year_month_day endDate = date + years(10);
  // Adding years keeps month and day even when that date does not exist. Only 29 February can
  // fail, so 29 February 2034 becomes the last day of that month, the 28th.
  if (!endDate.ok()) endDate = year_month_day_last(endDate.year(), month_day_last(endDate.month()));
  // The calendar sum works on dates alone, so the time of day of the start is added back: the
  // example ends on 28 February 2034 at 12:00.
  return {start, sys_days(endDate) + (start - startDay)};
}

Proto::CertifiedPublicKey CertifiedPublicKey::Create(const Proto::CryptoKey& publicKey, Instant notBefore,
                                                     Instant notAfter) {
  RequirePublicKey(publicKey);
  Proto::CertifiedPublicKey statement;
  *statement.mutable_public_key() = publicKey;
  *statement.mutable_not_before() = ToTimestamp(notBefore);
  *statement.mutable_not_after() = ToTimestamp(notAfter);
  return statement;
}

Proto::CertifiedPublicKey CertifiedPublicKey::Create(const Proto::CryptoKey& publicKey) {
  // Both ends derive from one clock reading, so the window's length does not depend on when each
  // is computed.
  const auto [start, end] = DefaultValidity(Now());
  return Create(publicKey, start, end);
}

Proto::CertifiedPublicKey CertifiedPublicKey::Create(const Proto::CryptoKey& publicKey,
                                                     std::string_view keyRole, std::string_view subjectName,
                                                     std::string_view subjectType) {
  auto statement = Create(publicKey);
  statement.set_key_role(std::string(keyRole));
  statement.set_subject_name(std::string(subjectName));
  statement.set_subject_type(std::string(subjectType));
  return statement;
}

Proto::CertifiedPublicKey CertifiedPublicKey::Create(const Proto::CryptoKey& publicKey,
                                                     std::string_view keyRole, std::string_view subjectName,
                                                     std::string_view subjectType, Instant notAfter) {
  // The shorter overload checks the key and fills in role, subject and the default window; both
  // ends of that window are then replaced below.
  auto statement = Create(publicKey, keyRole, subjectName, subjectType);
  *statement.mutable_not_before() = ToTimestamp(Now() - std::chrono::minutes(5));
  *statement.mutable_not_after() = ToTimestamp(notAfter);
  return statement;
}

Instant CertifiedPublicKey::NotAfterOrMin(const Proto::CertifiedPublicKey& statement) {
  // The presence test matters: an unset Timestamp reads as second 0, which would pass for a real
  // date in 1970.
  return statement.has_not_after() ? ToInstant(statement.not_after()) : Instant::min();
}

Instant CertifiedPublicKey::NotBeforeOrMax(const Proto::CertifiedPublicKey& statement) {
  return statement.has_not_before() ? ToInstant(statement.not_before()) : Instant::max();
}

std::string CertifiedPublicKey::Explain(const Proto::CertifiedPublicKey& statement) {
  return "Key role " + statement.key_role() + " for subject " + statement.subject_name() + ": " +
         (statement.has_public_key() ? CryptoKey::Explain(statement.public_key()) : "") +
         std::string(CryptoKey::kExplainClosing);
}

Proto::Certificate Certificate::Create(const Proto::CertifiedPublicKey& statement) {
  Proto::Certificate certificate;
  // The statement is stored as serialized bytes, not as a nested message, so later readers and
  // GetCertificateDataHash work on exactly these bytes.
  certificate.set_certificate_data(ProtoBase::GetByteString(TypedData::Create(statement)));
  return certificate;
}

Proto::Certificate Certificate::Create(const Proto::CryptoKey& publicKey) {
  return Create(CertifiedPublicKey::Create(publicKey));
}

Proto::Certificate Certificate::Create(const Proto::CryptoKey& publicKey, std::string_view keyRole,
                                       std::string_view subjectName, std::string_view subjectType) {
  return Create(CertifiedPublicKey::Create(publicKey, keyRole, subjectName, subjectType));
}

Proto::Certificate Certificate::Create(const Proto::CryptoKey& publicKey, Instant notBefore,
                                       Instant notAfter) {
  return Create(CertifiedPublicKey::Create(publicKey, notBefore, notAfter));
}

// Decodes in two steps, first the typed wrapper and then, once its tag matches, the statement
// inside. Empty certificate data decodes to an empty wrapper and so fails at the tag, not at
// parsing.
Proto::CertifiedPublicKey Certificate::AsCertifiedPublicKey(const Proto::Certificate& certificate) {
  return CertificateTypedData::AsCertifiedPublicKey(
      Proto::CreateFromByteString<Proto::TypedData>(certificate.certificate_data()));
}

Proto::CryptoKey Certificate::PublicKey(const Proto::Certificate& certificate) {
  // The decoded statement is a temporary, so the key has to leave by value; a reference would
  // dangle. A statement without a key yields a default CryptoKey.
  return AsCertifiedPublicKey(certificate).public_key();
}

// Gives no value exactly when IsRootOfChain is true; keep the two conditions in step, since a walk
// up the chain may use either one.
std::optional<Proto::Certificate> Certificate::IssuerCertificate(const Proto::Certificate& certificate) {
  if (!certificate.has_certifying_sig() || !certificate.certifying_sig().has_sig_certificate()) {
    return std::nullopt;
  }
  return certificate.certifying_sig().sig_certificate();
}

bool Certificate::IsRootOfChain(const Proto::Certificate& certificate) {
  return !certificate.has_certifying_sig() || !certificate.certifying_sig().has_sig_certificate();
}

// Covers only the statement bytes, so the same statement signed by two issuers gives the same
// number. With 32 bits, different certificates can also share a value; use it for lookup, not as
// proof of identity.
int32_t Certificate::GetCertificateDataHash(const Proto::Certificate& certificate) {
  return Utils::GetHashCode(AsBytes(certificate.certificate_data()));
}

// Calls CertifiedSig::Explain, which calls back here for the issuer; the recursion ends at a
// signature without one. Each level decodes its own statement, so undecodable data anywhere in the
// chain makes the whole call throw.
std::string Certificate::Explain(const Proto::Certificate& certificate) {
  return "Certificate: " + CertifiedPublicKey::Explain(AsCertifiedPublicKey(certificate)) +
         " Certified by: " +
         (certificate.has_certifying_sig() ? CertifiedSig::Explain(certificate.certifying_sig()) : "") +
         std::string(CryptoKey::kExplainClosing);
}

std::optional<Proto::CertifiedSig> CertifiedSig::Create(std::string_view base64) {
  return Proto::CreateFromBase64<Proto::CertifiedSig>(base64);
}

Proto::CertifiedSig CertifiedSig::Create(const Proto::HashSig& hashSig,
                                         const std::optional<Proto::Certificate>& sigCertificate) {
  Proto::CertifiedSig sig;
  *sig.mutable_hash_sig() = hashSig;
  // Leaving the field unset, rather than setting an empty certificate, is what marks the signature
  // as a self-signature for IsRootOfChain.
  if (sigCertificate) *sig.mutable_sig_certificate() = *sigCertificate;
  return sig;
}

std::string CertifiedSig::Explain(const Proto::CertifiedSig& sig) {
  return "[" + (sig.has_hash_sig() ? HashSig::Explain(sig.hash_sig()) : std::string()) + " Signer: " +
         (sig.has_sig_certificate() ? Certificate::Explain(sig.sig_certificate()) : std::string("none")) +
         "]";
}

Proto::CertifiedKeyPair CertifiedKeyPair::Create(const std::optional<Proto::CryptoKeyPair>& keyPair,
                                                 const std::optional<Proto::Certificate>& certificate) {
  Proto::CertifiedKeyPair pair;
  if (keyPair) *pair.mutable_key_pair() = *keyPair;
  if (certificate) *pair.mutable_certificate() = *certificate;
  return pair;
}

Proto::CertifiedKeyPair CertifiedKeyPair::CreateNonCertified(const Proto::CryptoKeyPair& keyPair) {
  // A pair without a public key reads as a default key, which is not of the public type, so this
  // throws an ArgumentError.
  return Create(keyPair, Certificate::Create(keyPair.public_key()));
}

Proto::CertifiedPublicKey CertificateTypedData::AsCertifiedPublicKey(const Proto::TypedData& typed) {
  // The tag must be checked before parsing: protobuf bytes do not name their message type, and
  // those of one type can parse as another without an error.
  if (typed.data_type() != DATA_TYPE_CERTIFIED_PUBLIC_KEY) {
    ThrowWrongDataType(typed.data_type(), "a certified public key");
  }
  return Proto::CreateFromByteString<Proto::CertifiedPublicKey>(typed.data_bytes());
}

Proto::CertifiedKeyPair CertificateTypedData::AsCertifiedKeyPair(const Proto::TypedData& typed) {
  if (typed.data_type() != DATA_TYPE_CERTIFIED_KEY_PAIR) {
    ThrowWrongDataType(typed.data_type(), "a certified key pair");
  }
  return Proto::CreateFromByteString<Proto::CertifiedKeyPair>(typed.data_bytes());
}

void DictionaryStringCertificateExtensions::AddCertificateFromString(CertificatesByRole& certificates,
                                                                     std::string_view base64) {
  const auto certificate = Proto::CreateFromBase64<Proto::Certificate>(base64);
  if (!certificate) return;
  // Decoding comes before any change to the map, so bad text or a bad statement throws and leaves
  // the map as it was. A certificate without a role is filed under the empty string, and a second
  // one counts as a duplicate.
  const std::string role = Certificate::AsCertifiedPublicKey(*certificate).key_role();
  // Without this test, emplace would silently keep the old certificate and the caller would not
  // learn that the new one was dropped.
  if (certificates.contains(role)) {
    throw ArgumentError("A certificate for key role " + role + " is already present.");
  }
  certificates.emplace(role, *certificate);
}

}  // namespace Records
}  // namespace Vorkel::Common::Proto
