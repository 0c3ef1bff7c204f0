#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Vorkel::Common::Crypto::OpenSsl {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

CipherContext NewCipherContext();
DigestContext NewDigestContext();

// The library's queued error texts for the failed call, oldest first; the queue is left empty so that a later
// failure does not report this one's reasons.
std::string TakeErrorText();

// CryptographicError naming the failed step and the library's reasons.
[[noreturn]] void ThrowError(std::string_view step);

// OpenSSL's one-call status: 1 is success.
inline void Check(int status, std::string_view step) {
  if (status != 1) ThrowError(step);
}

// OpenSSL takes lengths as int; longer inputs go through in chunks of this size.
inline constexpr size_t kMaxChunk = size_t{1} << 30;

// Wipes a buffer of secret bytes when the scope ends, on every path out of it.
template <class Buffer>
class WipeOnExit {
 public:
  explicit WipeOnExit(Buffer& buffer) : buffer_(buffer) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() { OPENSSL_cleanse(buffer_.data(), buffer_.size()); }

 private:
  Buffer& buffer_;
};

template <class Buffer>
void Wipe(Buffer& buffer) {
  OPENSSL_cleanse(buffer.data(), buffer.size());
}

}  // namespace Vorkel::Common::Crypto::OpenSsl
