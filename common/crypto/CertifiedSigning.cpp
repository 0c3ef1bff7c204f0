/*
 * Signs bytes and joins the signature with the signer's certificate. The overloads lead to the
 * first one, which does the signing: text is viewed as bytes, a certified pair is split into
 * private key and certificate, and a message is encoded first.
 */
#include "common/crypto/CertifiedSigning.h"

#include "common/crypto/Signing.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

Proto::CertifiedSig SignCertified(std::span<const uint8_t> data, const Proto::CryptoKey& privateKey,
                                  const std::optional<Proto::Certificate>& certificate) {
  return Proto::Records::CertifiedSig::Create(Sign(data, privateKey), certificate);
}

Proto::CertifiedSig SignCertified(std::string_view byteString, const Proto::CryptoKey& privateKey,
                                  const std::optional<Proto::Certificate>& certificate) {
  return SignCertified(AsBytes(byteString), privateKey, certificate);
}

Proto::CertifiedSig SignCertified(std::span<const uint8_t> data, const Proto::CertifiedKeyPair& signer) {
  // An unset certificate must become nullopt. The getter would return an empty default object, and
  // the signature would then carry that instead of being a self-signature.
  const std::optional<Proto::Certificate> certificate =
      signer.has_certificate() ? std::optional(signer.certificate()) : std::nullopt;
  return SignCertified(data, signer.key_pair().private_key(), certificate);
}

Proto::CertifiedSig SignCertified(std::string_view byteString, const Proto::CertifiedKeyPair& signer) {
  return SignCertified(AsBytes(byteString), signer);
}

void SignCertified(Proto::CertSignedBytes& record, const Proto::CertifiedKeyPair& signer) {
  *record.mutable_sig() = SignCertified(record.bytes(), signer);
}

Proto::CertSignedBytes SignCertified(const google::protobuf::MessageLite& message,
                                     const Proto::CertifiedKeyPair& signer) {
  Proto::CertSignedBytes record;
  // The signature is made over these stored bytes, so a receiver can check it without encoding the
  // message again.
  record.set_bytes(Proto::ProtoBase::GetByteString(message));
  SignCertified(record, signer);
  return record;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
