/*
 * Joins symmetric encryption to certified signing: one function encodes the ciphertext container
 * into a record and has it signed, the other verifies the record and then decodes and decrypts
 * those same bytes.
 */
#include "common/crypto/SignedSymmetricEncryption.h"

#include "common/crypto/CertificateVerification.h"
#include "common/crypto/CertifiedSigning.h"
#include "common/crypto/SymmetricEncryption.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

Proto::CertSignedBytes SymEncryptThenSign(std::span<const uint8_t> data,
                                          std::span<const uint8_t> associatedData,
                                          const Proto::CryptoKey& key,
                                          const Proto::CertifiedKeyPair& signer) {
  Proto::CertSignedBytes record;
  // The container goes in before the signing, because its bytes are what the signature covers.
  record.set_bytes(Proto::ProtoBase::GetByteString(SymEncrypt(data, key, associatedData)));
  SignCertified(record, signer);
  return record;
}

bool SymDecryptAndVerifySig(const Proto::CertSignedBytes& record, std::span<const uint8_t> associatedData,
                            const Proto::CryptoKey& key, std::optional<Bytes>& data, std::string& error) {
  Certificate::CertContext context;
  if (!VerifyCertSignedBytes(record, context)) {
    data.reset();
    error = "The encrypted data is not signed by a trusted key (" + context.Error + ")";
    return false;
  }
  // If this throws, data and error keep what the caller passed in, since neither is assigned
  // before the decryption returns.
  data =
      SymDecrypt(Proto::CreateFromByteString<Proto::SymEncryptedBytes>(record.bytes()), key, associatedData);
  error.clear();
  return true;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
