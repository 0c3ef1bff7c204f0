#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/client/BytesResponse.h"
#include "common/client/HttpResponseModel.h"
#include "common/client/StringResponse.h"
#include "common/proto/Keys.h"
#include "common/proto/SymmetricCiphertexts.h"

// Authenticated encryption under a 32-byte AES key (AES-256-GCM, 12-byte random nonce, 16-byte tag) into the
// SymEncryptedBytes container; decryption of that container, of the older 16-byte-nonce framing, and of the
// unauthenticated AES-CTR record. Absent associated data is the same as empty associated data.
//
// Failures: ApplicationError for our own checks (key, nonce or tag length, container algorithm),
// ArgumentError for missing input, ParseError for malformed records, CryptographicError when the library
// refuses (failed authentication above all). Only the Try forms turn failures into results.
namespace Vorkel::Common::Crypto::CryptoUtils {

// Neither AES-GCM nor AES-CTR may encrypt this many bytes or more under one nonce.
inline constexpr uint64_t kMaxPlaintextLength = uint64_t{1} << 36;

Proto::SymEncryptedBytes SymEncrypt(std::span<const uint8_t> data, const Proto::CryptoKey& key,
                                    std::span<const uint8_t> associatedData = {});
Proto::SymEncryptedBytes SymEncrypt(const google::protobuf::MessageLite& message, const Proto::CryptoKey& key,
                                    const google::protobuf::MessageLite& associatedData);
Proto::SymEncryptedBytes SymEncrypt(const google::protobuf::MessageLite& message, const Proto::CryptoKey& key,
                                    std::span<const uint8_t> associatedData = {});

// The value inside a PaddedData record with 0 to 49 'p' characters of padding, so that equal values do not
// give ciphertexts of equal length.
Proto::SymEncryptedBytes SymEncryptPaddedString(std::string_view value, const Proto::CryptoKey& key,
                                                std::span<const uint8_t> associatedData = {});
Proto::SymEncryptedBytes SymEncryptPaddedString(std::string_view value, const Proto::CryptoKey& key,
                                                const google::protobuf::MessageLite& associatedData);

// Dispatches on EncryptionAlgo: 2 is AES-GCM with the given associated data, 0 the older framing (which takes
// no associated data, so the given one is ignored), 1 and every other value are refused.
Bytes SymDecrypt(const Proto::SymEncryptedBytes& container, const Proto::CryptoKey& key,
                 std::span<const uint8_t> associatedData = {});
// Blank text holds no container and is an ArgumentNullError.
Bytes SymDecrypt(std::string_view base64, const Proto::CryptoKey& key,
                 std::span<const uint8_t> associatedData = {});

// The padding is neither returned nor checked.
std::string SymDecryptPaddedString(const Proto::SymEncryptedBytes& container, const Proto::CryptoKey& key,
                                   std::span<const uint8_t> associatedData = {});
std::string SymDecryptPaddedString(std::string_view base64, const Proto::CryptoKey& key,
                                   std::span<const uint8_t> associatedData = {});

// Never throw. A success leaves the status and texts unset; a failure sets the error status and a message,
// and keeps an empty payload object when decryption was attempted. A null container is reported as a failure.
Http::HttpResponseModel<Http::BytesResponse> TrySymDecrypt(const Proto::SymEncryptedBytes* container,
                                                           const Proto::CryptoKey& key,
                                                           std::span<const uint8_t> associatedData = {});
Http::HttpResponseModel<Http::BytesResponse> TrySymDecrypt(std::string_view base64,
                                                           const Proto::CryptoKey& key,
                                                           std::span<const uint8_t> associatedData = {});
Http::HttpResponseModel<Http::StringResponse> TrySymDecryptPaddedString(
    std::string_view base64, const Proto::CryptoKey& key, std::span<const uint8_t> associatedData = {});

// The encoded AesGcmBytes record; the key length is left to the cipher (16, 24 or 32 bytes).
Bytes EncryptWithAesGcm(std::span<const uint8_t> data, std::span<const uint8_t> key,
                        std::span<const uint8_t> associatedData = {});
// Decrypts the container's AesGcmBytes without looking at its EncryptionAlgo. Accepts nonces of 12 bytes or
// more.
Bytes DecryptWithAesGcm(const Proto::SymEncryptedBytes& container, const Proto::CryptoKey& key,
                        std::span<const uint8_t> associatedData = {});
// The older framing: as many leading bytes as the associated data is long are skipped, then a 16-byte nonce,
// then ciphertext and 16-byte tag. The key length is left to the cipher.
Bytes DecryptWithKey_Obsolete(std::span<const uint8_t> framing, std::span<const uint8_t> key,
                              std::span<const uint8_t> associatedData = {});
// The older framing is no longer written: always an ApplicationError.
[[noreturn]] void EncryptWithKey(std::span<const uint8_t> data, std::span<const uint8_t> key,
                                 std::span<const uint8_t> associatedData);

// Unauthenticated: a wrong key gives garbage of the right length, not an error.
Bytes EncryptWithAesCtr(std::span<const uint8_t> data, std::span<const uint8_t> key);
Bytes DecryptWithAesCtr(const Proto::SymEncryptedBytes& container, const Proto::CryptoKey& key);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
