/*
 * Encrypts bytes, protobuf messages and padded text with AES-GCM, and decrypts these as well as an
 * older framing. The SymEncrypt overloads and SymEncryptPaddedString reduce their input to bytes
 * and end in AppendAesGcmRecord, which writes nonce, tag length and ciphertext into the container.
 * SymDecrypt picks the routine by the container's algorithm field; the base64, padded-text and
 * TrySym variants build on it. The AES-CTR pair stands apart, as SymDecrypt has no case for it.
 * For AES-GCM, decryption needs the same key and associated data as encryption.
 */
#include "common/crypto/SymmetricEncryption.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <array>
#include <climits>
#include <exception>

#include "common/crypto/AesGcm.h"
#include "common/crypto/OpenSslHelpers.h"
#include "common/crypto/RandomValues.h"
#include "common/proto/Errors.h"
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using google::protobuf::internal::WireFormatLite;

using AesGcm::AesCipher;
using AesGcm::CipherUpdate;
using AesGcm::kNonceLength;
using AesGcm::kTagLength;
using AesGcm::OpenGcm;
using AesGcm::SealGcm;
constexpr size_t kAesKeyLength = 32;
// The older framing carries longer nonces than the records written now, which use kNonceLength.
constexpr size_t kObsoleteNonceLength = 16;
constexpr size_t kCounterBlockLength = 16;
// Must match the ciphertext's field number in the record definition, since AppendAesGcmRecord and
// ReadAesGcmFields handle that field by hand.
constexpr int kBytesWithMacField = 10;
constexpr int kPaddingLimit = 50;

const std::string kNoCiphertextBytes = "The container holds no ciphertext bytes (parameter 'container').";
const std::string kDecryptFailedPrefix = "Decryption failed: ";
const std::string kPaddedStringFailedPrefix = "Decryption of the text failed: ";

std::string Count(size_t value) { return std::to_string(value); }

void RequireEncryptableLength(size_t length, std::string_view mode) {
  // A 12-byte nonce leaves 4 bytes of the 16-byte block for the counter, and 2^32 blocks of 16
  // bytes are 64 GiB. Beyond that the key stream would repeat.
  if (length >= kMaxPlaintextLength) {
    throw ArgumentError(std::string(mode) + " cannot encrypt 64 GiB or more under one nonce.");
  }
}

// Appends the encoding of an AesGcmBytes record (nonce, tag length, ciphertext with tag), encrypting straight
// into the output: the ciphertext is never copied. Fields are written in number order, as the record encoding
// does.
template <class Buffer>
void AppendAesGcmRecord(Buffer& out, std::span<const uint8_t> data, std::span<const uint8_t> key,
                        std::span<const uint8_t> associatedData) {
  RequireEncryptableLength(data.size(), "AES-GCM");
  // Drawn anew for each record, because GCM must not use a nonce twice under the same key.
  const Bytes nonce = GetRandomBytes(kNonceLength);

  Proto::AesGcmBytes head;
  head.set_nonce(std::string(AsStringView(nonce)));
  head.set_mac_length(kTagLength);
  // ByteSizeLong also caches the sizes that SerializeWithCachedSizesToArray relies on, so it has
  // to run first.
  const size_t headLength = head.ByteSizeLong();
  const uint64_t sealedLength = data.size() + kTagLength;
  // For 100 bytes of data the head takes 16 bytes (nonce field 14, tag length field 2),
  // sealedLength is 116 and the field head takes 2, so the output grows by 134. From 112 bytes of
  // data on, sealedLength reaches 128 and its varint needs a second byte.
  const size_t fieldHeadLength = WireFormatLite::TagSize(kBytesWithMacField, WireFormatLite::TYPE_BYTES) +
                                 google::protobuf::io::CodedOutputStream::VarintSize64(sealedLength);

  const size_t start = out.size();
  // Sized once for the whole record, so the cursor stays valid through the writes below. The input
  // spans must not point into out, as the resize may move its buffer.
  out.resize(start + headLength + fieldHeadLength + sealedLength);
  auto* cursor = reinterpret_cast<uint8_t*>(out.data()) + start;
  cursor = head.SerializeWithCachedSizesToArray(cursor);
  cursor =
      WireFormatLite::WriteTagToArray(kBytesWithMacField, WireFormatLite::WIRETYPE_LENGTH_DELIMITED, cursor);
  cursor = google::protobuf::io::CodedOutputStream::WriteVarint64ToArray(sealedLength, cursor);
  // The space left at the cursor is exactly sealedLength: the ciphertext, as long as the data, and
  // the tag.
  SealGcm(key, nonce, associatedData, data, cursor);
}

// The fields of an encoded AesGcmBytes record, read in place: the ciphertext, which can be large, is not
// copied out of the container as a parsed record would copy it. Reads as the record parser does: the last
// occurrence of a field wins, unknown fields and known numbers with another wire type are skipped, malformed
// input is a ParseError.
struct AesGcmFields {
  // Both spans point into the encoded bytes and must not outlive them. A field missing from the
  // record leaves its span empty, or the tag length at 0.
  std::span<const uint8_t> nonce;
  int32_t macLength = 0;
  std::span<const uint8_t> bytesWithMac;
};

AesGcmFields ReadAesGcmFields(std::span<const uint8_t> encoded) {
  // CodedInputStream takes its size as an int, so a longer input would not survive the cast below.
  if (encoded.size() > static_cast<size_t>(INT_MAX)) throw ParseError("The AesGcmBytes record is too large.");
  google::protobuf::io::CodedInputStream input(encoded.data(), static_cast<int>(encoded.size()));
  auto readBytes = [&](std::span<const uint8_t>& field) {
    uint32_t length = 0;
    if (!input.ReadVarint32(&length)) return false;
    const int position = input.CurrentPosition();
    // Skip fails when the length runs past the input or becomes negative as an int, so the subspan
    // below stays within range. The position is read before the skip because it has to mark the
    // first content byte.
    if (!input.Skip(static_cast<int>(length))) return false;
    field = encoded.subspan(static_cast<size_t>(position), length);
    return true;
  };
  constexpr uint32_t kNonceTag = WireFormatLite::MakeTag(2, WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
  constexpr uint32_t kMacLengthTag = WireFormatLite::MakeTag(3, WireFormatLite::WIRETYPE_VARINT);
  constexpr uint32_t kBytesWithMacTag =
      WireFormatLite::MakeTag(kBytesWithMacField, WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
  AesGcmFields fields;
  bool ok = true;
  while (ok) {
    const uint32_t tag = input.ReadTag();
    if (tag == 0) break;
    if (tag == kNonceTag) {
      ok = readBytes(fields.nonce);
    } else if (tag == kMacLengthTag) {
      uint64_t value = 0;
      ok = input.ReadVarint64(&value);
      // Keeps the low 32 bits, as protobuf does when it parses an int32 field.
      fields.macLength = static_cast<int32_t>(value);
    } else if (tag == kBytesWithMacTag) {
      ok = readBytes(fields.bytesWithMac);
    } else {
      ok = WireFormatLite::SkipField(&input, tag);
    }
  }
  // ReadTag returns 0 at the end of the input but also for an unreadable or zero tag;
  // ConsumedEntireMessage tells these apart.
  if (!ok || !input.ConsumedEntireMessage())
    throw ParseError("The bytes are not a valid AesGcmBytes record.");
  return fields;
}

std::span<const uint8_t> KeyBytesOf(const Proto::CryptoKey& key) { return AsBytes(key.key_bytes()); }

// Sets a lower limit alone: longer nonces pass here, and DecryptWithAesCtr adds an upper limit of
// its own.
void RequireNonceLength(size_t length) {
  if (length < kNonceLength) {
    throw ApplicationError("The nonce must be at least 12 bytes long, but it has " + Count(length) +
                           " bytes.");
  }
}

void RequireCiphertextBytes(const Proto::SymEncryptedBytes& container) {
  if (container.bytes().empty()) throw ArgumentError(kNoCiphertextBytes);
}

Proto::SymEncryptedBytes ContainerFromBase64(std::string_view base64) {
  auto container = Proto::CreateFromBase64<Proto::SymEncryptedBytes>(base64);
  if (!container) throw ArgumentNullError("There is no ciphertext to decrypt: the text is blank.");
  return *std::move(container);
}

template <class Payload, class Decrypt>
Http::HttpResponseModel<Payload> TryDecrypt(const std::string& failurePrefix, Decrypt decrypt) {
  Http::HttpResponseModel<Payload> result;
  result.SetData(Payload{});
  try {
    // Filled as a local and handed over after decrypt returns, so an exception midway cannot put a
    // half-filled payload into the result. Exceptions not derived from std::exception pass through
    // to the caller.
    Payload payload;
    decrypt(payload);
    result.SetData(std::move(payload));
  } catch (const std::exception& failure) {
    result.SetError(failurePrefix + failure.what());
  }
  return result;
}

}  // namespace

Proto::SymEncryptedBytes SymEncrypt(std::span<const uint8_t> data, const Proto::CryptoKey& key,
                                    std::span<const uint8_t> associatedData) {
  const auto keyBytes = KeyBytesOf(key);
  // AppendAesGcmRecord does not check the key length itself, so this has to come before it.
  if (keyBytes.size() != kAesKeyLength) {
    throw ApplicationError("Encryption needs a 32-byte AES key; this key has " + Count(keyBytes.size()) +
                           " bytes.");
  }
  Proto::SymEncryptedBytes container;
  container.set_encryption_algo(Proto::ENCRYPTION_ALGO_AES_GCM);
  AppendAesGcmRecord(*container.mutable_bytes(), data, keyBytes, associatedData);
  return container;
}

Proto::SymEncryptedBytes SymEncrypt(const google::protobuf::MessageLite& message, const Proto::CryptoKey& key,
                                    const google::protobuf::MessageLite& associatedData) {
  // The serialized associated data is a temporary that lives until the call returns, long enough
  // for the span that refers to it.
  return SymEncrypt(message, key, Proto::ProtoBase::GetByteArray(associatedData));
}

Proto::SymEncryptedBytes SymEncrypt(const google::protobuf::MessageLite& message, const Proto::CryptoKey& key,
                                    std::span<const uint8_t> associatedData) {
  Bytes plaintext = Proto::ProtoBase::GetByteArray(message);
  // Declared after plaintext and therefore destroyed before it, so the wipe reaches the buffer
  // while it still exists, also when SymEncrypt throws.
  OpenSsl::WipeOnExit wipe(plaintext);
  return SymEncrypt(plaintext, key, associatedData);
}

Proto::SymEncryptedBytes SymEncryptPaddedString(std::string_view value, const Proto::CryptoKey& key,
                                                std::span<const uint8_t> associatedData) {
  // GCM ciphertext is exactly as long as its plaintext, so a random amount of padding keeps the
  // length from giving away the exact size of the text.
  const auto paddingLength = static_cast<size_t>(GetRandomInteger(0, kPaddingLimit));
  Proto::PaddedData padded = Proto::Records::PaddedData::CreateWith(value, std::string(paddingLength, 'p'));
  Bytes plaintext = Proto::ProtoBase::GetByteArray(padded);
  // Has to follow the serialization above, which still reads the text. The serialized copy is
  // needed until the encryption is done and is wiped on exit.
  OpenSsl::Wipe(*padded.mutable_data());
  OpenSsl::WipeOnExit wipe(plaintext);
  return SymEncrypt(plaintext, key, associatedData);
}

Proto::SymEncryptedBytes SymEncryptPaddedString(std::string_view value, const Proto::CryptoKey& key,
                                                const google::protobuf::MessageLite& associatedData) {
  return SymEncryptPaddedString(value, key, Proto::ProtoBase::GetByteArray(associatedData));
}

Bytes SymDecrypt(const Proto::SymEncryptedBytes& container, const Proto::CryptoKey& key,
                 std::span<const uint8_t> associatedData) {
  const int algo = container.encryption_algo();
  // A value without a case, negative ones included, reaches default and is refused.
  switch (static_cast<unsigned>(algo)) {
    case Proto::ENCRYPTION_ALGO_OBSOLETE:
      return DecryptWithKey_Obsolete(AsBytes(container.bytes()), KeyBytesOf(key));
    case Proto::ENCRYPTION_ALGO_AES_GCM_UNSUPPORTED:
      throw ApplicationError("The ciphertext uses an AES-GCM form that is no longer accepted (algorithm 1).");
    case Proto::ENCRYPTION_ALGO_AES_GCM:
      return DecryptWithAesGcm(container, key, associatedData);
    default:
      throw ApplicationError("The encryption algorithm " + Proto::EnumText(container.encryption_algo()) +
                             " is not supported.");
  }
}

Bytes SymDecrypt(std::string_view base64, const Proto::CryptoKey& key,
                 std::span<const uint8_t> associatedData) {
  return SymDecrypt(ContainerFromBase64(base64), key, associatedData);
}

std::string SymDecryptPaddedString(const Proto::SymEncryptedBytes& container, const Proto::CryptoKey& key,
                                   std::span<const uint8_t> associatedData) {
  Bytes plaintext = SymDecrypt(container, key, associatedData);
  OpenSsl::WipeOnExit wipePlaintext(plaintext);
  Proto::PaddedData padded = Proto::Create<Proto::PaddedData>(plaintext);
  // Covers the parsed copy of the text, as the wipe above covers the serialized one. The returned
  // string is built before either runs and belongs to the caller.
  OpenSsl::WipeOnExit wipeData(*padded.mutable_data());
  return Proto::Records::PaddedData::AsString(padded);
}

std::string SymDecryptPaddedString(std::string_view base64, const Proto::CryptoKey& key,
                                   std::span<const uint8_t> associatedData) {
  return SymDecryptPaddedString(ContainerFromBase64(base64), key, associatedData);
}

Http::HttpResponseModel<Http::BytesResponse> TrySymDecrypt(const Proto::SymEncryptedBytes* container,
                                                           const Proto::CryptoKey& key,
                                                           std::span<const uint8_t> associatedData) {
  // Answered before the lambda below, which dereferences the pointer.
  if (container == nullptr) {
    Http::HttpResponseModel<Http::BytesResponse> result;
    result.SetError("There is no ciphertext to decrypt.");
    return result;
  }
  return TryDecrypt<Http::BytesResponse>(kDecryptFailedPrefix, [&](Http::BytesResponse& payload) {
    payload.SetBytes(SymDecrypt(*container, key, associatedData));
  });
}

Http::HttpResponseModel<Http::BytesResponse> TrySymDecrypt(std::string_view base64,
                                                           const Proto::CryptoKey& key,
                                                           std::span<const uint8_t> associatedData) {
  // The base64 text is decoded inside the lambda, so blank or malformed text also becomes an error
  // in the result instead of an exception.
  return TryDecrypt<Http::BytesResponse>(kDecryptFailedPrefix, [&](Http::BytesResponse& payload) {
    payload.SetBytes(SymDecrypt(base64, key, associatedData));
  });
}

Http::HttpResponseModel<Http::StringResponse> TrySymDecryptPaddedString(
    std::string_view base64, const Proto::CryptoKey& key, std::span<const uint8_t> associatedData) {
  return TryDecrypt<Http::StringResponse>(kPaddedStringFailedPrefix, [&](Http::StringResponse& payload) {
    payload.SetStringValue(SymDecryptPaddedString(base64, key, associatedData));
  });
}

// Returns the bare record, without the container that names the algorithm. DecryptWithAesGcm
// expects such a record in a container's bytes field.
Bytes EncryptWithAesGcm(std::span<const uint8_t> data, std::span<const uint8_t> key,
                        std::span<const uint8_t> associatedData) {
  Bytes record;
  AppendAesGcmRecord(record, data, key, associatedData);
  return record;
}

Bytes DecryptWithAesGcm(const Proto::SymEncryptedBytes& container, const Proto::CryptoKey& key,
                        std::span<const uint8_t> associatedData) {
  RequireCiphertextBytes(container);
  // The fields refer to the container's own bytes, so the container must stay unchanged until
  // OpenGcm returns.
  const AesGcmFields record = ReadAesGcmFields(AsBytes(container.bytes()));
  RequireNonceLength(record.nonce.size());
  const auto keyBytes = KeyBytesOf(key);
  if (keyBytes.size() != kAesKeyLength) {
    throw ApplicationError("AES-GCM decryption needs a 32-byte key, but the key has " +
                           Count(keyBytes.size()) + " bytes.");
  }
  // A record without a tag length reads as 0 and is refused here, as are negative values. After
  // this check and the next one the length is exactly 16, which is why the constant can be passed
  // to OpenGcm.
  if (record.macLength < static_cast<int32_t>(kTagLength)) {
    throw ApplicationError("The tag must be 16 bytes long, but the record names " +
                           std::to_string(record.macLength) + " bytes.");
  }
  if (record.macLength > static_cast<int32_t>(kTagLength)) {
    throw ArgumentError("AES-GCM tags are at most 16 bytes long; the record names " +
                        std::to_string(record.macLength) + " bytes.");
  }
  return OpenGcm(keyBytes, record.nonce, associatedData, record.bytesWithMac, kTagLength);
}

Bytes DecryptWithKey_Obsolete(std::span<const uint8_t> framing, std::span<const uint8_t> key,
                              std::span<const uint8_t> associatedData) {
  if (framing.empty()) throw ArgumentError("The older ciphertext framing is empty (parameter 'framing').");
  if (framing.size() < associatedData.size()) {
    throw ArgumentError(
        "The older ciphertext framing is shorter than the associated data it should start with.");
  }
  // The layout is associated data, 16-byte nonce, ciphertext, 16-byte tag. With 4 bytes of
  // associated data, a framing of 40 bytes leaves 36: the nonce takes 16, and sealed gets 20,
  // which is 4 bytes of ciphertext and the tag.
  const auto rest = framing.subspan(associatedData.size());
  // first() must not ask for more than the span holds, so a short input yields a short nonce that
  // the check below refuses.
  const auto nonce = rest.first(std::min(kObsoleteNonceLength, rest.size()));
  const auto sealed = rest.subspan(nonce.size());
  if (nonce.size() < kObsoleteNonceLength || sealed.size() < kTagLength) {
    throw CryptographicError("The older ciphertext framing is too short to hold a nonce and a tag.");
  }
  return OpenGcm(key, nonce, associatedData, sealed, kTagLength);
}

void EncryptWithKey(std::span<const uint8_t>, std::span<const uint8_t>, std::span<const uint8_t>) {
  throw ApplicationError("The older ciphertext framing can only be decrypted; it is no longer written.");
}

Bytes EncryptWithAesCtr(std::span<const uint8_t> data, std::span<const uint8_t> key) {
  RequireEncryptableLength(data.size(), "AES-CTR");
  const Bytes nonce = GetRandomBytes(kNonceLength);
  // The nonce fills the first 12 bytes. The last 4 stay zero and hold the block counter, which
  // OpenSSL counts up in big-endian order.
  std::array<uint8_t, kCounterBlockLength> counterBlock{};
  std::copy(nonce.begin(), nonce.end(), counterBlock.begin());

  OpenSsl::CipherContext context = OpenSsl::NewCipherContext();
  // The cipher is chosen by the key's length here, whereas DecryptWithAesCtr accepts 32-byte keys
  // alone; data it is to read must be encrypted with such a key.
  OpenSsl::Check(EVP_EncryptInit_ex(context.get(), AesCipher(key.size(), true), nullptr, key.data(),
                                    counterBlock.data()),
                 "starting AES-CTR");
  Proto::AesCtrNonAuthBytes record;
  record.set_nonce(std::string(AsStringView(nonce)));
  std::string& ciphertext = *record.mutable_bytes();
  // CTR works as a stream without padding, so the ciphertext is as long as the data and one update
  // completes it.
  ciphertext.resize(data.size());
  CipherUpdate(context.get(), data, reinterpret_cast<uint8_t*>(ciphertext.data()));
  return Proto::ProtoBase::GetByteArray(record);
}

Bytes DecryptWithAesCtr(const Proto::SymEncryptedBytes& container, const Proto::CryptoKey& key) {
  RequireCiphertextBytes(container);
  const auto record = Proto::CreateFromByteString<Proto::AesCtrNonAuthBytes>(container.bytes());
  RequireNonceLength(record.nonce().size());
  // A longer nonce would overrun the counter block in the copy below. Lengths from 12 to 16 pass:
  // 12 bytes leave the last 4 at zero, as EncryptWithAesCtr does, while 16 set the whole starting
  // block.
  if (record.nonce().size() > kCounterBlockLength) {
    throw ArgumentError("A nonce of " + Count(record.nonce().size()) +
                        " bytes does not fit the 16-byte AES-CTR counter block.");
  }
  std::array<uint8_t, kCounterBlockLength> counterBlock{};
  std::copy(record.nonce().begin(), record.nonce().end(), counterBlock.begin());
  const auto keyBytes = KeyBytesOf(key);
  if (keyBytes.size() != kAesKeyLength) {
    throw ApplicationError("AES-CTR decryption needs a 32-byte key, but the key has " +
                           Count(keyBytes.size()) + " bytes.");
  }
  OpenSsl::CipherContext context = OpenSsl::NewCipherContext();
  OpenSsl::Check(
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, keyBytes.data(), counterBlock.data()),
      "starting AES-CTR");
  // CTR carries no tag, so a wrong key gives wrong bytes here rather than an exception.
  Bytes plaintext(record.bytes().size());
  CipherUpdate(context.get(), AsBytes(record.bytes()), plaintext.data());
  return plaintext;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
