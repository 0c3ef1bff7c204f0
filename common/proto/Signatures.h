#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/proto/CanonicalSignatures.pb.h"
#include "common/proto/Hashes.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/Signatures.pb.h"

// Signature records and their canonical ECDSA form. None of them has a data type, so none can be wrapped in a
// TypedData.
namespace Vorkel::Common::Proto::Records {

struct CryptoSig {
  // The only factory of this record: blank text gives none, other text must be standard base64.
  static std::optional<Proto::CryptoSig> Create(std::string_view base64);
  static std::string Explain(const Proto::CryptoSig& sig);
};

struct HashSig {
  static Proto::HashSig CreateWith(const Proto::CryptoHash& hash, const std::optional<Proto::CryptoSig>& sig);
  // A ParseError when the carried hash bytes are not a hash record; empty bytes describe an empty record.
  static std::string Explain(const Proto::HashSig& hashSig);
};

struct SigHybridEcDsaMlDsa {
  // The halves are copied in; an absent half leaves its field unset.
  static Proto::SigHybridEcDsaMlDsa CreateWith(const std::optional<Proto::SigEcDsa>& ecDsa,
                                               const std::optional<Proto::SigMlDsa>& mlDsa);
};

}  // namespace Vorkel::Common::Proto::Records
