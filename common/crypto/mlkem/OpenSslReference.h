#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// OpenSSL's SHA-3 and SHAKE as the reference that the tests of this folder check against, independent of the
// Keccak written here.
namespace Vorkel::Common::Crypto::MlKem::Testing {

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

inline std::vector<std::uint8_t> OpenSslDigest(const EVP_MD* md, std::span<const std::uint8_t> input,
                                               std::size_t outSize) {
  MdCtx ctx(EVP_MD_CTX_new());
  std::vector<std::uint8_t> out(outSize);
  EXPECT_EQ(EVP_DigestInit_ex(ctx.get(), md, nullptr), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx.get(), input.data(), input.size()), 1);
  if (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) {
    EXPECT_EQ(EVP_DigestFinalXOF(ctx.get(), out.data(), out.size()), 1);
  } else {
    unsigned int size = 0;
    EXPECT_EQ(EVP_DigestFinal_ex(ctx.get(), out.data(), &size), 1);
    EXPECT_EQ(size, outSize);
  }
  return out;
}

}  // namespace Vorkel::Common::Crypto::MlKem::Testing
