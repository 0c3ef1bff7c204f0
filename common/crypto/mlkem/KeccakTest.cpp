/*
 * Checks the sponge aliases against OpenSSL's one-shot digests, which act as the independent
 * reference. A shared template absorbs and squeezes the same message in uneven pieces, so that the
 * result must not depend on how callers cut their buffers. A second test mixes whole-block and
 * bytewise squeezing on one SHAKE128 stream.
 */
#include "common/crypto/mlkem/Keccak.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "common/crypto/mlkem/OpenSslReference.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vorkel::Common::Crypto::MlKem::Detail {
namespace {

using Bytes = std::vector<std::uint8_t>;

using Testing::OpenSslDigest;

// A fresh sponge is built for each input size, because Finalize ends absorbing and nothing resets
// the state.
template <typename Sponge>
void ExpectSpongeMatchesOpenSsl(const EVP_MD* md, std::size_t outSize) {
  Bytes message(700);
  for (std::size_t i = 0; i < message.size(); ++i) {
    message[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  const std::size_t rate = Sponge::kRate;
  // The sizes surround the block edge. At rate - 1 the suffix and the final 0x80 fall into the
  // same byte; at rate, Absorb has already permuted and Finalize pads an otherwise empty block.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{33}, rate - 1, rate, rate + 1,
                           2 * rate, 2 * rate + 5, std::size_t{700}}) {
    const std::span<const std::uint8_t> input(message.data(), size);
    const Bytes expected = OpenSslDigest(md, input, outSize);
    // Absorb in uneven pieces, squeeze in uneven pieces.
    Sponge sponge;
    std::size_t split = size / 3;
    sponge.Absorb(input.first(split));
    sponge.Absorb(input.subspan(split, 0));
    sponge.Absorb(input.subspan(split));
    sponge.Finalize();
    Bytes out(outSize);
    std::size_t done = 0;
    // Pieces grow as 1, 4, 13, 40, 121, 364, so reads start off lane boundaries and cross blocks.
    // For 32 bytes the pieces are 1, 4, 13 and the remaining 14.
    for (std::size_t piece = 1; done < outSize; piece = piece * 3 + 1) {
      const std::size_t n = std::min(piece, outSize - done);
      sponge.Squeeze(std::span(out).subspan(done, n));
      done += n;
    }
    EXPECT_EQ(out, expected) << "input size " << size;
  }
}

TEST(KeccakTest, Sha3AndShakeMatchOpenSsl) {
  ExpectSpongeMatchesOpenSsl<Sha3_256>(EVP_sha3_256(), 32);
  ExpectSpongeMatchesOpenSsl<Sha3_512>(EVP_sha3_512(), 64);
  ExpectSpongeMatchesOpenSsl<Shake128>(EVP_shake128(), 1000);
  ExpectSpongeMatchesOpenSsl<Shake256>(EVP_shake256(), 1000);
}

TEST(KeccakTest, SqueezeBlocksContinuesTheStream) {
  const Bytes expected = OpenSslDigest(EVP_shake128(), {}, 5 * 168);
  Shake128 xof;
  xof.Finalize();
  Bytes out(5 * 168);
  xof.SqueezeBlocks(out.data(), 3);
  xof.SqueezeBlocks(out.data() + 3 * 168, 1);
  // SqueezeBlocks leaves the position at the end of a block, so this Squeeze must permute before
  // its first byte.
  xof.Squeeze(std::span(out).subspan(4 * 168, 168));
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::MlKem::Detail
