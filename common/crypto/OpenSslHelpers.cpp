/*
 * Creates OpenSSL contexts and turns the library's failures into exceptions. A null context
 * becomes std::bad_alloc, so the returned owning pointers are never null.
 */
#include "common/crypto/OpenSslHelpers.h"

#include <openssl/err.h>

#include <new>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::OpenSsl {

CipherContext NewCipherContext() {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) throw std::bad_alloc();
  return context;
}

DigestContext NewDigestContext() {
  DigestContext context(EVP_MD_CTX_new());
  if (!context) throw std::bad_alloc();
  return context;
}

std::string TakeErrorText() {
  std::string text;
  // ERR_get_error removes the entry it returns and gives 0 once the queue is empty, which ends the
  // loop.
  while (unsigned long code = ERR_get_error()) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    if (!text.empty()) text += "; ";
    text += reason;
  }
  return text;
}

void ThrowError(std::string_view step) {
  std::string message = "The cryptography library failed at: " + std::string(step);
  // Without queued reasons the message names the step alone.
  if (std::string reasons = TakeErrorText(); !reasons.empty()) message += " (" + reasons + ")";
  throw CryptographicError(message);
}

}  // namespace Vorkel::Common::Crypto::OpenSsl
