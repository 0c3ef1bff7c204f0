#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/proto/Keys.h"
#include "common/proto/PasswordEncryption.h"
#include "common/proto/TypedContainers.h"

// Keys derived from passwords with Argon2 (RFC 9106, version 0x13) and data encrypted under them into a
// PasswordEncryptedBytes record, whose ciphertext is the AES-GCM container of SymEncrypt.
namespace Vorkel::Common::Crypto::CryptoUtils {

// The variant codes are those of libargon2.
enum class Argon2Variant : int32_t { D = 0, I = 1, Id = 2 };

// Parameters come from records that other machines wrote, so they are bounded before any memory is taken: a
// hostile import file must not make the application allocate gigabytes or run for minutes before the password
// is even checked. The work of Argon2 grows with passes times memory (lanes share the memory and run one
// after the other), so that product is bounded to 3.5 times that of the parameter set this system writes (20
// passes over 64 MiB, 2 lanes), and memory to 256 MiB: at worst 17 passes over 256 MiB, which takes about
// four times as long as the written set, larger memory being slower per byte.
inline constexpr int64_t kMaxArgon2Passes = 32;
inline constexpr uint64_t kMaxArgon2MemoryKiB = uint64_t{1} << 18;
inline constexpr int64_t kMaxArgon2Lanes = 16;
inline constexpr uint64_t kMaxArgon2PassKiB = 70 * (uint64_t{1} << 16);

struct Argon2Parameters {
  Argon2Variant variant = Argon2Variant::Id;
  std::span<const uint8_t> password;
  std::span<const uint8_t> salt;
  std::span<const uint8_t> secret;
  std::span<const uint8_t> associatedData;
  int64_t passes = 0;
  uint64_t memoryKiB = 0;
  int64_t lanes = 0;
  size_t tagLength = 0;
};

// The Argon2 tag. Passes, memory and lanes above the bounds, or below one pass or lane, are an ArgumentError
// raised before anything is allocated; what else RFC 9106 forbids (too little memory for the lanes, a salt
// under 8 bytes, a tag under 4 bytes) is refused by the library with an ArgumentError.
Bytes Argon2(const Argon2Parameters& parameters);

// Type 6 (the default) selects Argon2id, type 4 (legacy) Argon2i; any other type is an ArgumentError.
Argon2Variant GetArgon2Variant(Proto::KdfType type);

// The Argon2 associated data of records written without key-derivation parameters.
const Bytes& LegacyArgon2AssociatedData();

// input is the whole Argon2 password text; the salt is standard base64 (FormatError otherwise); memory is
// 2^(MemoryPowerOf2 mod 32) KiB, computed in 64 bits.
Bytes DeriveBytesArgon2(int32_t length, std::string_view input, std::string_view saltBase64,
                        const Proto::KdfParamsArgon2& parameters, Argon2Variant variant);
// The Argon2 password is the prefix followed by the password.
Bytes DeriveBytes(int32_t length, std::string_view password, std::string_view saltBase64,
                  const Proto::KdfParams& kdfParams, std::string_view prefix = {});
Proto::CryptoKey DeriveAesKey(std::string_view password, std::string_view saltBase64,
                              const Proto::KdfParams& kdfParams, std::string_view prefix = {});
// 128 bytes; not an extension of DeriveAesKey's output, since Argon2's output depends on its length.
Bytes GetPasswordHash(std::string_view password, std::string_view saltBase64,
                      const Proto::KdfParams& kdfParams, std::string_view prefix = {});

// Type 6 when none is given; a type without a default set is an ArgumentNullError.
Proto::KdfParams GetKdfParamsDefaults(std::optional<Proto::KdfType> type = std::nullopt);
// The encoded default KdfParamsArgon2 of type 4 or 6; none for other types.
std::optional<std::string> GetKdfParamsDefaultsInternal(Proto::KdfType type);

// A fresh 64-byte salt and the default parameters unless others are given; associatedData is the GCM
// associated data (none when null).
Proto::PasswordEncryptedBytes PasswordEncrypt(std::span<const uint8_t> data, std::string_view password,
                                              const google::protobuf::MessageLite* associatedData = nullptr,
                                              const Proto::KdfParams* kdfParams = nullptr,
                                              std::string_view prefix = {});
// A record without parameters is read with the legacy profile, which is then stored in the record. A wrong
// password fails authentication with a CryptographicError.
Bytes PasswordDecrypt(Proto::PasswordEncryptedBytes& record, std::string_view password,
                      std::span<const uint8_t> associatedData = {}, std::string_view prefix = {});

Proto::PasswordEncryptedBytes PasswordEncryptString(
    std::string_view value, std::string_view password,
    const google::protobuf::MessageLite* associatedData = nullptr);
std::string PasswordDecryptString(Proto::PasswordEncryptedBytes& record, std::string_view password,
                                  std::span<const uint8_t> associatedData = {});

Proto::PasswordEncryptedBytes PasswordEncryptTypedData(
    const Proto::TypedDataList& list, std::string_view password,
    const google::protobuf::MessageLite* associatedData = nullptr);
Proto::TypedDataList PasswordDecryptTypedData(Proto::PasswordEncryptedBytes& record,
                                              std::string_view password,
                                              std::span<const uint8_t> associatedData = {});

Proto::PasswordEncryptedBytes PasswordEncryptCryptoKey(
    const Proto::CryptoKey& key, std::string_view password,
    const google::protobuf::MessageLite* associatedData = nullptr);
Proto::PasswordEncryptedBytes PasswordEncryptCryptoKeyPair(
    const Proto::CryptoKeyPair& pair, std::string_view password,
    const google::protobuf::MessageLite* associatedData = nullptr);
// The first element of the decrypted list: an empty list is std::out_of_range, another data type an
// ApplicationError.
Proto::CryptoKey PasswordDecryptCryptoKey(Proto::PasswordEncryptedBytes& record, std::string_view password,
                                          std::span<const uint8_t> associatedData = {});
Proto::CryptoKeyPair PasswordDecryptCryptoKeyPair(Proto::PasswordEncryptedBytes& record,
                                                  std::string_view password,
                                                  std::span<const uint8_t> associatedData = {});

}  // namespace Vorkel::Common::Crypto::CryptoUtils
