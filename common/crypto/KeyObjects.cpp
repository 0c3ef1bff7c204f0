/*
 * Allocates OpenSSL big integers and contexts into owning pointers, and turns a null result into
 * std::bad_alloc.
 */
#include "common/crypto/KeyObjects.h"

#include <new>

namespace Vorkel::Common::Crypto::OpenSsl {

BigNum NewBigNum() {
  BigNum number(BN_new());
  if (!number) throw std::bad_alloc();
  return number;
}

BigNumContext NewBigNumContext() {
  BigNumContext context(BN_CTX_new());
  if (!context) throw std::bad_alloc();
  return context;
}

}  // namespace Vorkel::Common::Crypto::OpenSsl
