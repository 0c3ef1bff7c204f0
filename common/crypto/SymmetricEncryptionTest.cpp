/*
 * Exercises symmetric encryption and decryption in three ways: round trips under random keys,
 * byte-level checks of the encoded containers, and fixed vectors whose plaintext is known in
 * advance. The fixture tests start from a random key and a short plaintext, seal it, then change
 * one thing (key, associated data, a record field or a raw byte) and check which exception type
 * comes back. The vector tests load a JSON file and decrypt containers that were not produced
 * here, which a round trip alone could not cover. The counter-mode tests build their containers by
 * hand, because that cipher has no authentication to report a wrong key.
 */
#include "common/crypto/SymmetricEncryption.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <set>

#include "common/crypto/KeyGeneration.h"
#include "common/crypto/testdata/VectorGroup.h"
#include "common/proto/Errors.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Hex;
using Testing::ToBytes;

// The macro must expand to a string literal, since it is joined to the path at compile time. A
// file that cannot be opened or is not valid JSON makes parse throw, so the calling test fails
// instead of running without vectors.
nlohmann::json LoadVectors() {
  std::ifstream file(TAVRI_SOURCE_DIR "/common/crypto/testdata/crypto-vectors.json");
  return nlohmann::json::parse(file);
}

// Shared by the three tests that use the "obsolete" group. Two of them also pick cases by
// position, so reordering the JSON matters: case 0 is opened through the current container and
// needs a 32-byte key, while case 1 must have a 16-byte key.
constexpr size_t kObsoleteCases = 3;

// The key length is whatever the hex gives, so 16-byte keys can be built here as well as 32-byte
// ones.
Proto::CryptoKey KeyFromHex(const std::string& hex) { return Proto::Records::CryptoKey::CreateAes(Hex(hex)); }

// GoogleTest constructs a new fixture object for every test, so no key is shared between tests.
// The plaintext is 16 bytes, which makes its sealed form 32 bytes with the tag; the tests that cut
// the sealed field or write its length as a single byte rely on that size.
class SymmetricEncryptionTest : public ::testing::Test {
 protected:
  const Proto::CryptoKey key_ = GetRandomSymKey();
  const Bytes plaintext_ = ToBytes("folder key bytes");
};

// Builds the expected bytes by hand instead of using the record encoder, so a change of field
// number, order or length encoding shows up. Length 0 gives an inner record of 34 bytes and 38 in
// total; length 200 gives 235 and 240, with two-byte length prefixes both inside and outside.
TEST_F(SymmetricEncryptionTest, ContainerHasTheFixedLayout) {
  for (size_t length : {0u, 1u, 200u}) {
    const Bytes data(length, 0x5A);
    const Bytes encoded = Proto::ProtoBase::GetByteArray(SymEncrypt(data, key_));

    // Ciphertext is as long as the plaintext, plus the 16-byte tag. For 200 bytes that is 216,
    // which needs a two-byte varint: D8 holds the low seven bits with the continuation bit set,
    // and 01 the rest.
    const size_t sealed = length + 16;
    const Bytes lengthVarint =
        sealed < 128 ? Bytes{uint8_t(sealed)} : Bytes{uint8_t(sealed | 0x80), uint8_t(sealed >> 7)};
    // In order: nonce header and nonce (2 + 12), tag length field (2), then the ciphertext field's
    // own tag byte, length and contents.
    const size_t innerLength = 2 + 12 + 2 + 1 + lengthVarint.size() + sealed;
    // The prefix built below has at most two varint bytes, which hold 14 bits, so the length must
    // stay under 16384.
    ASSERT_LT(innerLength, 0x80u * 0x80u);
    const Bytes innerVarint = innerLength < 128
                                  ? Bytes{uint8_t(innerLength)}
                                  : Bytes{uint8_t(innerLength | 0x80), uint8_t(innerLength >> 7)};

    // Field 1 as a varint with value 2 (AES-GCM), then the tag byte of length-delimited field 2,
    // which carries the inner record.
    Bytes expectedHead = {0x08, 0x02, 0x12};
    expectedHead.insert(expectedHead.end(), innerVarint.begin(), innerVarint.end());
    expectedHead.insert(expectedHead.end(), {0x12, 0x0C});
    // The size has to be asserted before the comparisons: std::equal takes its length from the
    // expected bytes and would read past the end of a shorter encoding.
    ASSERT_EQ(encoded.size(), 3 + innerVarint.size() + innerLength) << length;
    EXPECT_TRUE(std::equal(expectedHead.begin(), expectedHead.end(), encoded.begin())) << length;

    // The nonce is random, so its 12 bytes are stepped over. For empty data the head is 6 bytes
    // and the comparison resumes at offset 18.
    const size_t afterNonce = expectedHead.size() + 12;
    Bytes expectedMiddle = {0x18, 0x10, 0x52};
    expectedMiddle.insert(expectedMiddle.end(), lengthVarint.begin(), lengthVarint.end());
    EXPECT_TRUE(std::equal(expectedMiddle.begin(), expectedMiddle.end(), encoded.begin() + afterNonce))
        << length;

    // Parsing the inner record and encoding it again must reproduce the same bytes, so the output
    // matches what the record's own encoder would write.
    const auto container = Proto::Create<Proto::SymEncryptedBytes>(encoded);
    const auto inner = Proto::CreateFromByteString<Proto::AesGcmBytes>(container.bytes());
    EXPECT_EQ(Proto::ProtoBase::GetByteString(inner), container.bytes()) << "not the record's own encoding";
    EXPECT_EQ(SymDecrypt(container, key_), data);
  }
}

// Key and plaintext are the same both times, so only the nonce can make the ciphertexts differ.
// Repeating a nonce under one GCM key would expose the relation between plaintexts and undermine
// authentication.
TEST_F(SymmetricEncryptionTest, EveryEncryptionDrawsAFreshNonce) {
  const auto first = Proto::Records::SymEncryptedBytes::GetAesGcmBytes(SymEncrypt(plaintext_, key_));
  const auto second = Proto::Records::SymEncryptedBytes::GetAesGcmBytes(SymEncrypt(plaintext_, key_));
  EXPECT_NE(first.nonce(), second.nonce());
  EXPECT_NE(first.bytes_with_mac(), second.bytes_with_mac());
}

TEST_F(SymmetricEncryptionTest, AssociatedDataIsBoundAndNoneEqualsEmpty) {
  // The last two values differ in a single bit of their final letter, so a check of length or
  // prefix alone would not tell them apart.
  const Bytes none, empty{}, header = ToBytes("header"), other = ToBytes("headeR");
  // Holds references, so the buffers declared above must outlive the table.
  struct Case {
    const Bytes& encryptedWith;
    const Bytes& decryptedWith;
    bool opens;
  };
  const Case cases[] = {{none, empty, true},   {empty, none, true},   {header, header, true},
                        {header, none, false}, {none, header, false}, {header, other, false}};
  for (const auto& [encryptedWith, decryptedWith, opens] : cases) {
    const auto container = SymEncrypt(plaintext_, key_, encryptedWith);
    if (opens) {
      EXPECT_EQ(SymDecrypt(container, key_, decryptedWith), plaintext_);
    } else {
      EXPECT_THROW(SymDecrypt(container, key_, decryptedWith), CryptographicError);
    }
  }
}

// The message overloads are opened with the byte overload, which shows that both payload and
// associated data are used as their plain encodings, with nothing added around them.
TEST_F(SymmetricEncryptionTest, MessageFormsEncryptTheEncodings) {
  const auto payload = Proto::Records::StringObject::CreateWithString("secret note");
  const auto header = Proto::Records::StringObject::CreateWithString("item 7");
  const auto container = SymEncrypt(payload, key_, header);
  EXPECT_EQ(SymDecrypt(container, key_, Proto::ProtoBase::GetByteArray(header)),
            Proto::ProtoBase::GetByteArray(payload));
  EXPECT_EQ(SymDecrypt(SymEncrypt(payload, key_), key_), Proto::ProtoBase::GetByteArray(payload));
}

TEST_F(SymmetricEncryptionTest, AlteringAnyByteIsRefused) {
  const Bytes encoded = Proto::ProtoBase::GetByteArray(SymEncrypt(ToBytes("pin 1234"), key_, ToBytes("ad")));
  for (size_t i = 0; i < encoded.size(); ++i) {
    // The lowest and the highest bit are tried separately because the highest is the continuation
    // bit in a varint: the algorithm byte 02 becomes 03 with one flip, and with the other 82,
    // which runs on into the next byte.
    for (uint8_t flip : {0x01, 0x80}) {
      Bytes altered = encoded;
      altered[i] ^= flip;
      // The exception type is left open since it depends on the byte hit: framing bytes can fail
      // in parsing or in a field check, nonce and ciphertext bytes in authentication. Parsing is
      // inside the block because it may be the step that throws.
      EXPECT_ANY_THROW({
        const auto container = Proto::Create<Proto::SymEncryptedBytes>(altered);
        SymDecrypt(container, key_, ToBytes("ad"));
      }) << "byte "
         << i << " flipped by " << int(flip);
    }
  }
  // Dropping the last byte leaves the outer length prefix promising one byte more than is there.
  Bytes truncated(encoded.begin(), encoded.end() - 1);
  EXPECT_ANY_THROW(SymDecrypt(Proto::Create<Proto::SymEncryptedBytes>(truncated), key_, ToBytes("ad")));
}

TEST_F(SymmetricEncryptionTest, OnlyThirtyTwoByteKeysEncryptAndDecryptTheContainer) {
  const auto shortKey = Proto::Records::CryptoKey::CreateAes(Bytes(16, 1));
  EXPECT_THROW(SymEncrypt(plaintext_, shortKey), ApplicationError);
  // The inner encryption uses the valid key, so the exception can only come from decrypting with
  // the short one.
  EXPECT_THROW(SymDecrypt(SymEncrypt(plaintext_, key_), shortKey), ApplicationError);
}

// The cast allows algorithm numbers that the enum does not name, so a genuine record can be
// wrapped under any number.
Proto::SymEncryptedBytes Container(int algo, const Proto::AesGcmBytes& record) {
  Proto::SymEncryptedBytes container;
  container.set_encryption_algo(static_cast<Proto::EncryptionAlgo>(algo));
  container.set_bytes(Proto::ProtoBase::GetByteString(record));
  return container;
}

TEST_F(SymmetricEncryptionTest, AlgorithmsOtherThanTwoAndZeroAreRefused) {
  const auto record = Proto::Records::SymEncryptedBytes::GetAesGcmBytes(SymEncrypt(plaintext_, key_));
  for (int algo : {1, 3, 1000, -1}) {
    const auto container = Container(algo, record);
    EXPECT_THROW(SymDecrypt(container, key_), ApplicationError) << algo;
  }
  // The same record under algorithm 2 opens, which proves that the refusals above were caused by
  // the number and not by the record.
  EXPECT_EQ(SymDecrypt(Container(2, record), key_), plaintext_);
}

// Each helper copies a valid record and spoils one field, so the exception type can be tied to
// that field. The calls go straight to DecryptWithAesGcm, past the algorithm dispatch.
TEST_F(SymmetricEncryptionTest, MalformedRecordsAreRefusedBeforeDecryption) {
  const auto good = Proto::Records::SymEncryptedBytes::GetAesGcmBytes(SymEncrypt(plaintext_, key_));
  auto withNonce = [&](size_t length) {
    auto record = good;
    record.set_nonce(std::string(length, 'n'));
    return record;
  };
  auto withMacLength = [&](int length) {
    auto record = good;
    record.set_mac_length(length);
    return record;
  };
  auto withSealed = [&](size_t length) {
    auto record = good;
    record.set_bytes_with_mac(record.bytes_with_mac().substr(0, length));
    return record;
  };
  EXPECT_THROW(DecryptWithAesGcm(Container(2, withNonce(11)), key_), ApplicationError);
  EXPECT_THROW(DecryptWithAesGcm(Container(2, withNonce(0)), key_), ApplicationError);
  EXPECT_THROW(DecryptWithAesGcm(Container(2, withMacLength(12)), key_), ApplicationError);
  EXPECT_THROW(DecryptWithAesGcm(Container(2, withMacLength(0)), key_), ApplicationError);
  // A tag length above 16 is a different error type from one that is too short: 12 and 0 give
  // ApplicationError, 17 gives ArgumentError.
  EXPECT_THROW(DecryptWithAesGcm(Container(2, withMacLength(17)), key_), ArgumentError);
  // One byte less than the tag itself, so there is no complete tag to verify.
  EXPECT_THROW(DecryptWithAesGcm(Container(2, withSealed(15)), key_), CryptographicError);
  EXPECT_THROW(DecryptWithAesGcm(Container(2, withSealed(0)), key_), CryptographicError);
  // 200 bytes satisfy the minimum of 12, so this one is not stopped as an ApplicationError but
  // ends as a CryptographicError.
  EXPECT_THROW(DecryptWithAesGcm(Container(2, withNonce(200)), key_), CryptographicError);

  Proto::SymEncryptedBytes empty;
  empty.set_encryption_algo(Proto::ENCRYPTION_ALGO_AES_GCM);
  EXPECT_THROW(SymDecrypt(empty, key_), ArgumentError);
  Proto::SymEncryptedBytes garbage = empty;
  // Every byte has its continuation bit set, so the first field tag never ends and parsing fails.
  garbage.set_bytes("\xFF\xFF\xFF");
  EXPECT_THROW(SymDecrypt(garbage, key_), ParseError);
}

// Decryption reads the inner record in place rather than through the record parser; both must read every
// encoding the same way. The outcome of each odd encoding is compared with that of the parser's reading of
// it.
std::string Outcome(const std::function<Bytes()>& decrypt) {
  // Reduces a call to a comparable string: the plaintext behind a prefix, or the exception type
  // without its message. An exception of a type not listed here escapes and fails the test.
  try {
    return "plaintext " + std::string(AsStringView(decrypt()));
  } catch (const ParseError&) {
    return "ParseError";
  } catch (const CryptographicError&) {
    return "CryptographicError";
  } catch (const ApplicationError&) {
    return "ApplicationError";
  } catch (const ArgumentError&) {
    return "ArgumentError";
  }
}

TEST_F(SymmetricEncryptionTest, InnerRecordIsReadAsTheRecordParserReadsIt) {
  const auto inner = Proto::Records::SymEncryptedBytes::GetAesGcmBytes(SymEncrypt(plaintext_, key_));
  // Each piece is a complete field with its header, so the cases can reorder, repeat or omit them
  // freely. The sealed field's length fits one byte because the fixture's plaintext seals to 32.
  const Bytes nonce = Testing::Concat({Hex("12 0C"), ToBytes(inner.nonce())});
  const Bytes otherNonce = Testing::Concat({Hex("12 0C"), Bytes(12, 0)});
  const Bytes mac = Hex("18 10");
  const Bytes sealed = Testing::Concat(
      {Hex("52"), Bytes{uint8_t(inner.bytes_with_mac().size())}, ToBytes(inner.bytes_with_mac())});
  // Some encodings worth decoding: 18 90 80 80 80 10 is 2^32 + 16, whose low 32 bits are 16; 1A 01
  // 10 gives field 3 as bytes instead of a varint; 52 7F 00 promises 127 bytes and supplies one;
  // 24 closes a group never opened; 0F carries wire type 7, which does not exist.
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"fields in reverse order", Testing::Concat({sealed, mac, nonce})},
      {"unknown varint field", Testing::Concat({Hex("08 05"), nonce, mac, sealed})},
      {"unknown bytes and fixed fields",
       Testing::Concat({nonce, Hex("22 02 AB CD 0D 01 02 03 04"), mac, sealed})},
      {"unknown group", Testing::Concat({nonce, Hex("23 08 01 24"), mac, sealed})},
      {"last nonce wins", Testing::Concat({otherNonce, mac, sealed, nonce})},
      {"last nonce wins and is wrong", Testing::Concat({nonce, mac, sealed, otherNonce})},
      {"tag length as ten-byte negative varint",
       Testing::Concat({nonce, Hex("18 FF FF FF FF FF FF FF FF FF 01"), sealed})},
      {"tag length with another wire type", Testing::Concat({nonce, Hex("1A 01 10"), sealed})},
      {"tag length above 32 bits", Testing::Concat({nonce, Hex("18 90 80 80 80 10"), sealed})},
      {"truncated ciphertext field", Testing::Concat({nonce, mac, Bytes(sealed.begin(), sealed.end() - 1)})},
      {"length past the end", Testing::Concat({nonce, mac, Hex("52 7F 00")})},
      {"field number zero", Testing::Concat({nonce, mac, sealed, Hex("00 00")})},
      {"stray end of group", Testing::Concat({nonce, mac, sealed, Hex("24")})},
      {"unfinished varint", Testing::Concat({nonce, mac, sealed, Hex("18 80")})},
      {"invalid wire type", Testing::Concat({nonce, mac, sealed, Hex("0F")})},
  };
  for (const auto& [name, encoding] : cases) {
    Proto::SymEncryptedBytes container;
    container.set_encryption_algo(Proto::ENCRYPTION_ALGO_AES_GCM);
    container.set_bytes(std::string(AsStringView(encoding)));
    // The expectation is computed, not written down: the parser reads the odd encoding and its
    // result is encoded again in regular form, so a repeated nonce collapses to one. If parsing
    // itself throws, that exception becomes the expected outcome.
    const std::string expected = Outcome([&] {
      const auto parsed = Proto::Create<Proto::AesGcmBytes>(encoding);
      Proto::SymEncryptedBytes canonical = container;
      canonical.set_bytes(Proto::ProtoBase::GetByteString(parsed));
      return SymDecrypt(canonical, key_);
    });
    EXPECT_EQ(Outcome([&] { return SymDecrypt(container, key_); }), expected) << name;
  }
}

TEST(SymmetricVectorsTest, OlderFramingFromAnIndependentImplementationDecrypts) {
  const auto vectors = LoadVectors();
  ASSERT_TRUE(Testing::HoldsCases(vectors, "obsolete", kObsoleteCases));
  for (const auto& vector : vectors.at("obsolete")) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    const auto container =
        Proto::ProtoBase::CreateFromBase64<Proto::SymEncryptedBytes>(vector["container"].get<std::string>());
    ASSERT_TRUE(container.has_value());
    ASSERT_EQ(container->encryption_algo(), Proto::ENCRYPTION_ALGO_OBSOLETE);
    const auto key = KeyFromHex(vector["key"]);
    const Bytes expected = Hex(vector["plaintext"].get<std::string>());
    // This also covers a 16-byte key, which case 1 of the group has: under algorithm 0 the 32-byte
    // rule of the current container does not apply.
    EXPECT_EQ(SymDecrypt(*container, key), expected);
    // This framing takes no associated data, so whatever the caller passes is ignored.
    EXPECT_EQ(SymDecrypt(*container, key, ToBytes("ignored")), expected);

    // The framing ends with the tag, so changing its last byte damages the tag and leaves nonce
    // and ciphertext intact.
    auto altered = *container;
    altered.mutable_bytes()->back() ^= 1;
    EXPECT_THROW(SymDecrypt(altered, key), CryptographicError);
  }
}

TEST(SymmetricVectorsTest, OlderFramingSkipsAsManyBytesAsTheAssociatedDataAndAuthenticatesIt) {
  const auto vectors = LoadVectors();
  ASSERT_TRUE(Testing::HoldsCases(vectors, "obsoleteWithAssociatedData", 1));
  for (const auto& vector : vectors.at("obsoleteWithAssociatedData")) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    const Bytes framing = Hex(vector["framing"].get<std::string>());
    const Bytes key = Hex(vector["key"].get<std::string>());
    const Bytes associatedData = Hex(vector["associatedData"].get<std::string>());
    EXPECT_EQ(DecryptWithKey_Obsolete(framing, key, associatedData),
              Hex(vector["plaintext"].get<std::string>()));
    // The changed data keeps its length, so the same number of bytes is skipped and nonce and
    // ciphertext are still found in the right place. Only authentication can fail. The vector's
    // associated data must not be empty, as its first byte is altered.
    Bytes otherData = associatedData;
    otherData[0] ^= 1;
    EXPECT_THROW(DecryptWithKey_Obsolete(framing, key, otherData), CryptographicError);
  }
}

TEST(SymmetricVectorsTest, ContainersFromAnIndependentImplementationDecrypt) {
  const auto vectors = LoadVectors();
  ASSERT_TRUE(Testing::HoldsCases(vectors, "current", 2));
  for (const auto& vector : vectors.at("current")) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    const auto key = KeyFromHex(vector["key"]);
    const Bytes associatedData = Hex(vector["associatedData"].get<std::string>());
    const std::string base64 = vector["container"];
    EXPECT_EQ(SymDecrypt(base64, key, associatedData), Hex(vector["plaintext"].get<std::string>()));
    // With empty associated data the call without any is the same call and would succeed, so the
    // refusal is expected only for the other vectors.
    if (!associatedData.empty()) {
      EXPECT_THROW(SymDecrypt(base64, key), CryptographicError);
    }
  }
}

TEST(SymmetricVectorsTest, SixteenByteNonceIsAcceptedInTheCurrentContainer) {
  const auto vectors = LoadVectors();
  ASSERT_TRUE(Testing::HoldsCases(vectors, "obsolete", kObsoleteCases));
  const auto& vector = vectors.at("obsolete")[0];
  const auto older =
      Proto::ProtoBase::CreateFromBase64<Proto::SymEncryptedBytes>(vector["container"].get<std::string>());
  // The older framing is split into its 16-byte nonce and the remaining ciphertext with tag, then
  // repacked as a current record. Both forms use the same cipher without associated data here, so
  // the plaintext must be unchanged.
  const Bytes framing(older->bytes().begin(), older->bytes().end());
  const auto record = Proto::Records::AesGcmBytes::CreateWith(std::span(framing).first(16), 16,
                                                              std::span(framing).subspan(16));
  EXPECT_EQ(SymDecrypt(Container(2, record), KeyFromHex(vector["key"])),
            Hex(vector["plaintext"].get<std::string>()));
}

TEST(SymmetricVectorsTest, OlderFramingTakesAnyAesKeyLengthButNeedsNonceAndTag) {
  const auto vectors = LoadVectors();
  ASSERT_TRUE(Testing::HoldsCases(vectors, "obsolete", kObsoleteCases));
  const auto& vector = vectors.at("obsolete")[1];
  const auto older =
      Proto::ProtoBase::CreateFromBase64<Proto::SymEncryptedBytes>(vector["container"].get<std::string>());
  const Bytes key = Hex(vector["key"].get<std::string>());
  ASSERT_EQ(key.size(), 16u);
  const Bytes framing(older->bytes().begin(), older->bytes().end());
  EXPECT_EQ(DecryptWithKey_Obsolete(framing, key), Hex(vector["plaintext"].get<std::string>()));

  EXPECT_THROW(DecryptWithKey_Obsolete({}, key), ArgumentError);
  // Nonce and tag need 32 bytes together; 31 is one short, and the 10 below do not even fill the
  // nonce.
  EXPECT_THROW(DecryptWithKey_Obsolete(std::span(framing).first(31), key), CryptographicError);
  EXPECT_THROW(DecryptWithKey_Obsolete(std::span(framing).first(10), key), CryptographicError);
  // Four bytes of associated data ask for four bytes to be skipped, but the framing holds three.
  // That is an ArgumentError, unlike a framing that is merely too short for nonce and tag.
  EXPECT_THROW(DecryptWithKey_Obsolete(std::span(framing).first(3), key, Bytes(4, 0)), ArgumentError);
  // 20 bytes is no AES key size; the cipher refuses it, hence the CryptographicError.
  EXPECT_THROW(DecryptWithKey_Obsolete(framing, Bytes(20, 1)), CryptographicError);
}

TEST_F(SymmetricEncryptionTest, WritingTheOlderFramingIsRefused) {
  EXPECT_THROW(EncryptWithKey(plaintext_, Bytes(32, 1), {}), ApplicationError);
}

TEST_F(SymmetricEncryptionTest, TryFormsReportInsteadOfThrowing) {
  const auto container = SymEncrypt(plaintext_, key_);

  const auto opened = TrySymDecrypt(&container, key_);
  EXPECT_TRUE(opened.IsSuccess());
  EXPECT_FALSE(opened.Status().has_value());
  EXPECT_FALSE(opened.Message().has_value());
  ASSERT_TRUE(opened.Data() && opened.Data()->Bytes());
  EXPECT_EQ(*opened.Data()->Bytes(), plaintext_);

  // Decryption is never attempted for a null container, so there is no payload object at all. The
  // wrong key below does leave one, with its bytes unset.
  const auto none = TrySymDecrypt(nullptr, key_);
  EXPECT_TRUE(none.IsError());
  EXPECT_FALSE(none.Message().value_or("").empty());
  EXPECT_FALSE(none.Data().has_value());

  const auto wrongKey = TrySymDecrypt(&container, GetRandomSymKey());
  EXPECT_TRUE(wrongKey.IsError());
  EXPECT_NE(wrongKey.Message().value_or("").find("authentication"), std::string::npos) << *wrongKey.Message();
  ASSERT_TRUE(wrongKey.Data().has_value());
  EXPECT_FALSE(wrongKey.Data()->Bytes().has_value());

  const std::string base64 = Proto::ProtoBase::GetBase64String(container);
  EXPECT_EQ(*TrySymDecrypt(base64, key_).Data()->Bytes(), plaintext_);
  for (std::string_view bad : {"", "   ", "not base64!"}) {
    const auto failed = TrySymDecrypt(bad, key_);
    EXPECT_TRUE(failed.IsError()) << bad;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(failed.Message()->rfind("Decryption failed: ", 0), 0u) << *failed.Message();
  }
  EXPECT_THROW(SymDecrypt(std::string_view(" "), key_), ArgumentNullError);
}

TEST_F(SymmetricEncryptionTest, PaddedStringsHideTheLengthAndRoundTrip) {
  std::set<size_t> lengths;
  // The value never changes, so differences in sealed length come from the padding alone. Forty
  // rounds make it very unlikely that all of them draw the same amount.
  for (int i = 0; i < 40; ++i) {
    const auto container = SymEncryptPaddedString("hunter2", key_, ToBytes("ad"));
    lengths.insert(Proto::Records::SymEncryptedBytes::GetAesGcmBytes(container).bytes_with_mac().size());
    EXPECT_EQ(SymDecryptPaddedString(container, key_, ToBytes("ad")), "hunter2");
  }
  EXPECT_GT(lengths.size(), 1u);
  // 0 to 49 padding characters, plus the padding field's own two bytes, which an empty padding leaves out.
  EXPECT_LE(*lengths.rbegin() - *lengths.begin(), 51u);

  const auto header = Proto::Records::StringObject::CreateWithString("h");
  const std::string base64 = Proto::ProtoBase::GetBase64String(SymEncryptPaddedString("", key_, header));
  const auto opened = TrySymDecryptPaddedString(base64, key_, Proto::ProtoBase::GetByteArray(header));
  ASSERT_TRUE(opened.IsSuccess());
  // An empty value comes back as an empty string, while the failure below leaves it unset, so
  // callers can tell the two apart.
  EXPECT_EQ(opened.Data()->StringValue(), "");
  const auto failed = TrySymDecryptPaddedString(base64, key_);
  EXPECT_TRUE(failed.IsError());
  EXPECT_FALSE(failed.Data()->StringValue().has_value());
}

TEST(AesCtrTest, DecryptsTheNistCounterModeVector) {
  // SP 800-38A F.5.5: the full 16-byte initial counter block is given as the nonce.
  Proto::AesCtrNonAuthBytes record;
  // The counter block ends in FE FF, so the step to the second block must carry into the next
  // byte, giving FF 00. The 64 bytes of data span four blocks and would show a missing carry.
  record.set_nonce(std::string(AsStringView(Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"))));
  record.set_bytes(
      std::string(AsStringView(Hex("601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                                   "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6"))));
  Proto::SymEncryptedBytes container;
  container.set_bytes(Proto::ProtoBase::GetByteString(record));
  const auto key = KeyFromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  EXPECT_EQ(DecryptWithAesCtr(container, key),
            Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710"));
}

TEST(AesCtrTest, RoundTripsWithoutAuthentication) {
  const auto key = GetRandomSymKey();
  // 41 bytes are two full blocks and 9 bytes more, so the equal length checked below shows that a
  // partial block is not padded.
  const Bytes data = ToBytes("forty-one bytes of counter-mode plaintext");
  Proto::SymEncryptedBytes container;
  // EncryptWithAesCtr returns the encoded record only, so it is placed in a container by hand. The
  // algorithm field stays at its default, and DecryptWithAesCtr accepts that.
  container.set_bytes(std::string(AsStringView(EncryptWithAesCtr(data, AsBytes(key.key_bytes())))));
  const auto record = Proto::CreateFromByteString<Proto::AesCtrNonAuthBytes>(container.bytes());
  EXPECT_EQ(record.nonce().size(), 12u);
  EXPECT_EQ(record.bytes().size(), data.size());
  EXPECT_EQ(DecryptWithAesCtr(container, key), data);

  // With no tag to check, the wrong key goes unnoticed and the result has the right length.
  // Callers cannot treat a normal return as proof of the key.
  const Bytes garbage = DecryptWithAesCtr(container, GetRandomSymKey());
  EXPECT_EQ(garbage.size(), data.size());
  EXPECT_NE(garbage, data);
}

TEST(AesCtrTest, RefusesBadNoncesAndKeys) {
  auto withNonce = [](size_t length) {
    Proto::AesCtrNonAuthBytes record;
    record.set_nonce(std::string(length, 'n'));
    record.set_bytes("x");
    Proto::SymEncryptedBytes container;
    container.set_bytes(Proto::ProtoBase::GetByteString(record));
    return container;
  };
  const auto key = GetRandomSymKey();
  EXPECT_THROW(DecryptWithAesCtr(withNonce(11), key), ApplicationError);
  // The nonce must fit the 16-byte counter block. Too long is an ArgumentError, too short an
  // ApplicationError; lengths 12 and 16 are accepted in the tests above.
  EXPECT_THROW(DecryptWithAesCtr(withNonce(17), key), ArgumentError);
  // The nonce is valid here, so the refusal comes from the 16-byte key.
  EXPECT_THROW(DecryptWithAesCtr(withNonce(12), Proto::Records::CryptoKey::CreateAes(Bytes(16, 1))),
               ApplicationError);
  EXPECT_THROW(DecryptWithAesCtr(Proto::SymEncryptedBytes{}, key), ArgumentError);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
