#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/proto/Certificates.pb.h"
#include "common/proto/Keys.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/Signatures.h"
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Proto {

template <>
struct DataTypeOf<CertifiedPublicKey> {
  static constexpr DataType value = DATA_TYPE_CERTIFIED_PUBLIC_KEY;
};

template <>
struct DataTypeOf<CertifiedKeyPair> {
  static constexpr DataType value = DATA_TYPE_CERTIFIED_KEY_PAIR;
};

// A UTC instant as certificates hold it. Microseconds keep every Timestamp of years 1 to 9999 in range.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

Instant Now();
// A Timestamp whose value lies outside what an Instant holds is clamped to the nearest end.
Instant ToInstant(const google::protobuf::Timestamp& timestamp);
google::protobuf::Timestamp ToTimestamp(Instant instant);
// Date and time in the default text form, for messages.
std::string InstantText(Instant instant);

namespace Records {

struct CertifiedPublicKey {
  // The key must be public (KeyType 3); anything else is an ArgumentError naming the key parameter.
  static Proto::CertifiedPublicKey Create(const Proto::CryptoKey& publicKey, Instant notBefore,
                                          Instant notAfter);
  // The default window: from one day before now for ten calendar years from that start (29 February
  // becomes 28 February in a year that is not a leap year).
  static std::pair<Instant, Instant> DefaultValidity(Instant now);
  static Proto::CertifiedPublicKey Create(const Proto::CryptoKey& publicKey);
  static Proto::CertifiedPublicKey Create(const Proto::CryptoKey& publicKey, std::string_view keyRole,
                                          std::string_view subjectName, std::string_view subjectType);
  // Valid from five minutes before now until the given end.
  static Proto::CertifiedPublicKey Create(const Proto::CryptoKey& publicKey, std::string_view keyRole,
                                          std::string_view subjectName, std::string_view subjectType,
                                          Instant notAfter);

  template <CanonicalKey T>
  static Proto::CertifiedPublicKey Create(const T& key) {
    return Create(CryptoKey::FromCanonicalKey(key));
  }
  template <CanonicalKey T>
  static Proto::CertifiedPublicKey Create(const T& key, Instant notBefore, Instant notAfter) {
    return Create(CryptoKey::FromCanonicalKey(key), notBefore, notAfter);
  }

  // A statement without a window is never inside it: an unset end reads as the earliest instant and an unset
  // start as the latest.
  static Instant NotAfterOrMin(const Proto::CertifiedPublicKey& statement);
  static Instant NotBeforeOrMax(const Proto::CertifiedPublicKey& statement);

  static std::string Explain(const Proto::CertifiedPublicKey& statement);
};

struct Certificate {
  // Unsigned: the statement wrapped as typed data (tag 1), no certifying signature.
  static Proto::Certificate Create(const Proto::CertifiedPublicKey& statement);
  static Proto::Certificate Create(const Proto::CryptoKey& publicKey);
  static Proto::Certificate Create(const Proto::CryptoKey& publicKey, std::string_view keyRole,
                                   std::string_view subjectName, std::string_view subjectType);
  static Proto::Certificate Create(const Proto::CryptoKey& publicKey, Instant notBefore, Instant notAfter);
  template <CanonicalKey T>
  static Proto::Certificate Create(const T& key) {
    return Create(CertifiedPublicKey::Create(key));
  }
  template <CanonicalKey T>
  static Proto::Certificate Create(const T& key, Instant notBefore, Instant notAfter) {
    return Create(CertifiedPublicKey::Create(key, notBefore, notAfter));
  }

  // Decoded afresh on every call. Data that is not typed data of tag 1 is an ApplicationError, bytes that do
  // not decode a ParseError.
  static Proto::CertifiedPublicKey AsCertifiedPublicKey(const Proto::Certificate& certificate);
  static Proto::CryptoKey PublicKey(const Proto::Certificate& certificate);
  static std::optional<Proto::Certificate> IssuerCertificate(const Proto::Certificate& certificate);
  // No signature, or a signature that names no issuer (a self-signature).
  static bool IsRootOfChain(const Proto::Certificate& certificate);
  static int32_t GetCertificateDataHash(const Proto::Certificate& certificate);
  // Nests the description of every issuer above, so a leaf describes its whole chain.
  static std::string Explain(const Proto::Certificate& certificate);
};

struct CertifiedSig {
  static std::optional<Proto::CertifiedSig> Create(std::string_view base64);
  // No issuer certificate makes a self-signature.
  static Proto::CertifiedSig Create(const Proto::HashSig& hashSig,
                                    const std::optional<Proto::Certificate>& sigCertificate);
  static std::string Explain(const Proto::CertifiedSig& sig);
};

struct CertifiedKeyPair {
  // Neither part is checked.
  static Proto::CertifiedKeyPair Create(const std::optional<Proto::CryptoKeyPair>& keyPair,
                                        const std::optional<Proto::Certificate>& certificate);
  // An unsigned certificate of the pair's public key with the default window and no role or subject.
  static Proto::CertifiedKeyPair CreateNonCertified(const Proto::CryptoKeyPair& keyPair);
};

struct CertificateTypedData {
  static Proto::CertifiedPublicKey AsCertifiedPublicKey(const Proto::TypedData& typed);
  static Proto::CertifiedKeyPair AsCertifiedKeyPair(const Proto::TypedData& typed);
};

// Certificates by key role.
using CertificatesByRole = std::map<std::string, Proto::Certificate, std::less<>>;

struct DictionaryStringCertificateExtensions {
  // Blank text adds nothing. A role already present is an ArgumentError and leaves the stored certificate.
  static void AddCertificateFromString(CertificatesByRole& certificates, std::string_view base64);
};

}  // namespace Records
}  // namespace Vorkel::Common::Proto
