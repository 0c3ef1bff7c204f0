#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/client/WaitForTask.h"
#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/Hashes.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Errors.h"
#include "testing/RelayDouble.h"
#include "tunnel/TunnelClient.h"
#include "tunnel/TunnelMessageType.h"

namespace Tavri::Tunnel::Client {
namespace {

using namespace std::chrono_literals;
using Shared::Models::MessageSendPollResponse;
using Vorkel::Common::Bytes;
using Vorkel::Common::Client::Api::WaitForTask;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
namespace Proto = Vorkel::Common::Proto;

Proto::TypedMessage Typed(std::string_view kind, std::string_view bytes = "") {
  return Proto::Records::TypedMessage::Create(kind, Vorkel::Common::AsBytes(bytes));
}

Bytes Aead(std::string_view text) { return Bytes(text.begin(), text.end()); }

// AES-256-GCM straight through the library, so that the checks below do not rest on our own decryption.
std::optional<Bytes> OpenSslGcmDecrypt(const std::string& key, const Proto::AesGcmBytes& record,
                                       std::string_view associatedData) {
  const std::string& sealed = record.bytes_with_mac();
  if (record.mac_length() != 16 || sealed.size() < 16) return std::nullopt;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  const auto* nonce = reinterpret_cast<const unsigned char*>(record.nonce().data());
  const auto* input = reinterpret_cast<const unsigned char*>(sealed.data());
  const int length = static_cast<int>(sealed.size() - 16);
  Bytes plain(static_cast<std::size_t>(length) + 16);
  int written = 0;
  int last = 0;
  std::string tag = sealed.substr(sealed.size() - 16);
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(record.nonce().size()),
                          nullptr) != 1 ||
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, keyBytes, nonce) != 1 ||
      EVP_DecryptUpdate(context.get(), nullptr, &written,
                        reinterpret_cast<const unsigned char*>(associatedData.data()),
                        static_cast<int>(associatedData.size())) != 1 ||
      EVP_DecryptUpdate(context.get(), plain.data(), &written, input, length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), plain.data() + written, &last) != 1) {
    return std::nullopt;
  }
  plain.resize(static_cast<std::size_t>(written + last));
  return plain;
}

TEST(TunnelAeadTest, TheAssociatedDataIsDirectionNumberAndVersionJoinedBySeparators) {
  const struct {
    std::string_view direction;
    std::int32_t number;
    std::string_view version;
    std::string_view text;
  } cases[] = {
      {"client", 1, "1.0.0", "client|1|1.0.0"},
      {"mobile", 0, "1.0.0", "mobile|0|1.0.0"},
      {"mobile", -12, "2.1.0-rc.1", "mobile|-12|2.1.0-rc.1"},
      {"client", std::numeric_limits<std::int32_t>::max(), " 1.0.0", "client|2147483647| 1.0.0"},
      {"client", std::numeric_limits<std::int32_t>::min(), "1.0.0", "client|-2147483648|1.0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TunnelClient::GetTunnelAead(c.direction, c.number, c.version), Aead(c.text)) << c.text;
  }
  EXPECT_THROW(TunnelClient::GetTunnelAead("client", 1, "   "), Vorkel::Common::ArgumentError);
  EXPECT_THROW(TunnelClient::GetTunnelAead("client", 1, ""), Vorkel::Common::ArgumentError);
}

TEST(TunnelAeadTest, EachEndBuildsTheOtherEndsAssociatedData) {
  TunnelClient desktop("https://relay.example", "desk", std::nullopt, nullptr);
  desktop.SetMessageNumber(4);
  EXPECT_EQ(desktop.OutgoingAead(), Aead("client|4|1.0.0"));
  EXPECT_EQ(desktop.IncomingAead(9, "1.2.0"), Aead("mobile|9|1.2.0"));
  const TunnelClient phone(std::string(TunnelClient::DirectionMobile), "phone", nullptr);
  EXPECT_EQ(phone.OutgoingAead(), Aead("mobile|0|1.0.0"));
  EXPECT_EQ(phone.IncomingAead(3, "1.0.0"), Aead("client|3|1.0.0"));
}

// The first request after a set-up, byte for byte, and its message opened with the library alone.
TEST(TunnelFirstRequestTest, TheRequestOfTheFirstExchange) {
  Testing::RelayDouble relay;
  TunnelClient desktop(relay.BaseUrl(), "desk", std::nullopt, nullptr, {2s, 1s, 5s});
  Proto::CryptoKey sessionKey = Proto::Records::CryptoKey::CreateAes(Bytes(32, 0x42));
  desktop.SetSessionKey(sessionKey);
  desktop.SetTunnelHashId("tunnel-hash");
  desktop.SetSenderPubKeyBytes(Bytes{1, 2, 3});
  desktop.ResetMessageNumbers();

  WaitForTask(desktop.EncryptSendPollDecryptTypedMessage(Typed(TunnelMessageType::PairingRequestByCa), 0));

  const std::string body = relay.Requests().at(0).body;
  const std::string messageLead = R"("Message":")";
  const std::size_t start = body.find(messageLead) + messageLead.size();
  const std::size_t end = body.find('"', start);
  const std::string message = body.substr(start, end - start);
  EXPECT_EQ(
      body.substr(0, start) + "<message>" + body.substr(end),
      R"({"TunnelHashId":"tunnel-hash","SenderPubKeyBytes":"AQID","AppName":"desk","Message":"<message>",)"
      R"("MessageNumber":1,"MessageProtocolVersion":"1.0.0","Direction":"client","PollingTimeout":0,)"
      R"("ExpectedResponseNumber":1,"ExpectResponse":true})");

  Proto::SymEncryptedBytes container;
  const Bytes containerBytes = Vorkel::Common::Base64::Decode(message);
  ASSERT_TRUE(container.ParseFromArray(containerBytes.data(), static_cast<int>(containerBytes.size())));
  EXPECT_EQ(container.encryption_algo(), Proto::ENCRYPTION_ALGO_AES_GCM);
  Proto::AesGcmBytes record;
  ASSERT_TRUE(record.ParseFromString(container.bytes()));
  EXPECT_EQ(record.nonce().size(), 12u);
  const std::optional<Bytes> plain = OpenSslGcmDecrypt(sessionKey.key_bytes(), record, "client|1|1.0.0");
  ASSERT_TRUE(plain);
  // A TypedMessage of field 1 only: the kind, with no message bytes.
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "\x0A\x19pairing-request-by-client");
  EXPECT_FALSE(OpenSslGcmDecrypt(sessionKey.key_bytes(), record, "client|2|1.0.0"));
  EXPECT_FALSE(OpenSslGcmDecrypt(sessionKey.key_bytes(), record, "mobile|1|1.0.0"));
}

// The classification of a message by its kind and by the layers it came under.
TEST(MsgHelperTest, PayloadsAndPairingRequestsCountOnlyUnderBothLayers) {
  const Proto::CryptoKey key = CryptoUtils::GetRandomSymKey();
  const AsymKeyItem receiver(CryptoUtils::GetRandomAsymCryptoKeyPair(true));
  const Bytes aead = Aead("mobile|1|1.0.0");
  const struct {
    std::string_view kind;
    bool payload, pairingByMa, switchRequested, switchRejected, pairingByCa;
  } kinds[] = {
      {TunnelMessageType::Payload, true, false, false, false, false},
      {TunnelMessageType::PairingRequestByMa, false, true, false, false, false},
      {TunnelMessageType::SwitchRequest, false, false, true, false, false},
      {TunnelMessageType::SwitchRejected, false, false, false, true, false},
      {TunnelMessageType::PairingRequestByCa, false, false, false, false, true},
      {TunnelMessageType::SeventhKind, false, false, false, false, false},
  };
  for (const bool bothLayers : {false, true}) {
    for (const auto& k : kinds) {
      const auto encrypted = TunnelClient::DoubleEncryptTypedMessage(Typed(k.kind, "abc"), key,
                                                                     bothLayers ? &receiver : nullptr, aead);
      const MsgHelper helper = TunnelClient::DoubleDecrypt(&encrypted, key, &receiver, aead);
      SCOPED_TRACE(std::string(k.kind) + (bothLayers ? " under both layers" : " under the session key"));
      EXPECT_FALSE(helper.IsError());
      EXPECT_EQ(helper.IsDoubleEncrypted(), bothLayers);
      EXPECT_EQ(helper.InnerMessage().has_value(), bothLayers);
      EXPECT_EQ(helper.AsymWrapper().has_value(), bothLayers);
      EXPECT_FALSE(helper.IsKeyIdDifferent());
      ASSERT_NE(helper.TypedMessage(), nullptr);
      EXPECT_EQ(helper.TypedMessage()->message_type(), k.kind);
      EXPECT_EQ(helper.TypedMessage()->message_bytes(), "abc");
      EXPECT_EQ(helper.IsPayload(), k.payload && bothLayers);
      EXPECT_EQ(helper.IsPairingRequestedByMa(), k.pairingByMa && bothLayers);
      EXPECT_EQ(helper.IsSwitchRequested(), k.switchRequested);
      EXPECT_EQ(helper.IsSwitchRejected(), k.switchRejected);
      EXPECT_EQ(helper.IsPairingRequestedByCa(), k.pairingByCa);
    }
  }
  const MsgHelper empty;
  EXPECT_EQ(empty.TypedMessage(), nullptr);
  EXPECT_FALSE(empty.IsError() || empty.IsPayload() || empty.IsSwitchRequested() ||
               empty.IsPairingRequestedByCa());
  MsgHelper blanks;
  blanks.SetError("  ");
  EXPECT_TRUE(blanks.IsError());
}

TEST(MsgHelperTest, RequestsAreReadFromTheInnerMessageOnly) {
  MsgHelper helper;
  helper.SetOuterMessage(Proto::Records::TypedMessage::Create(
      TunnelMessageType::SwitchRequest, Proto::Records::StringObject::CreateWithString("id-1")));
  EXPECT_TRUE(helper.IsSwitchRequested());
  EXPECT_EQ(helper.GetSwitchPubKeyRequest(), "");
  EXPECT_FALSE(helper.GetPairingRequest());

  helper.SetInnerMessage(*helper.OuterMessage());
  EXPECT_EQ(helper.GetSwitchPubKeyRequest(), "id-1");
  helper.SetInnerMessage(Typed(TunnelMessageType::SwitchRequest, "\xFF\xFF"));
  EXPECT_EQ(helper.GetSwitchPubKeyRequest(), "");
  helper.SetInnerMessage(Typed(TunnelMessageType::PairingRequestByMa, "\x0A\x05"));
  EXPECT_FALSE(helper.GetPairingRequest());
}

// Replies as a broken or hostile peer or relay might send them, each to a desktop just set up.
struct IncomingCase {
  const char* name;
  // Makes the reply for the desktop.
  std::function<MessageSendPollResponse(const TunnelClient& desktop)> reply;
  // For an error result: part of its message. Otherwise part of the MsgHelper's error, or empty for none.
  std::optional<std::string> resultError;
  std::string messageError;
  bool hasOuter;
  bool keyIdDifferent;
  bool pins;
};

void PrintTo(const IncomingCase& c, std::ostream* out) { *out << c.name; }

struct PhoneSide {
  AsymKeyItem key{CryptoUtils::GetRandomAsymCryptoKeyPair(true)};
};

MessageSendPollResponse Reply(std::optional<std::string> message, std::int32_t number = 2,
                              std::optional<std::string> version = "1.0.0") {
  MessageSendPollResponse reply;
  reply.SetMessage(std::move(message));
  reply.SetMessageNumber(number);
  reply.SetMessageProtocolVersion(std::move(version));
  return reply;
}

// As the phone would answer: to the desktop's key, under the session key, for the given number and version.
std::string PhoneMessage(const TunnelClient& desktop, const Proto::TypedMessage& message,
                         std::int32_t number = 2, std::string_view version = "1.0.0",
                         const AsymKeyItem* to = nullptr) {
  const AsymKeyItem desktopKey(desktop.SenderAsym()->PublicKey());
  return Proto::ProtoBase::GetBase64String(
      TunnelClient::DoubleEncryptTypedMessage(message, *desktop.SessionKey(), to ? to : &desktopKey,
                                              TunnelClient::GetTunnelAead("mobile", number, version)));
}

std::string SessionLayerOnly(const TunnelClient& desktop, std::span<const uint8_t> plaintext,
                             std::int32_t number = 2) {
  return Proto::ProtoBase::GetBase64String(CryptoUtils::SymEncrypt(
      plaintext, *desktop.SessionKey(), TunnelClient::GetTunnelAead("mobile", number, "1.0.0")));
}

const IncomingCase IncomingCases[] = {
    {"Payload",
     [](const TunnelClient& d) { return Reply(PhoneMessage(d, Typed(TunnelMessageType::Payload, "x"))); },
     std::nullopt, "", true, false, true},
    {"NoMessageText", [](const TunnelClient&) { return Reply(std::nullopt); }, std::nullopt,
     "There is no ciphertext to decrypt.", false, false, false},
    {"NotBase64", [](const TunnelClient&) { return Reply("***"); }, std::nullopt,
     "The message text cannot be read", false, false, false},
    {"NotAContainer", [](const TunnelClient&) { return Reply("AAEC"); }, std::nullopt,
     "The message text cannot be read", false, false, false},
    {"OtherSessionKey",
     [](const TunnelClient&) {
       return Reply(Proto::ProtoBase::GetBase64String(CryptoUtils::SymEncrypt(
           Typed(TunnelMessageType::Payload), CryptoUtils::GetRandomSymKey(), Aead("mobile|2|1.0.0"))));
     },
     std::nullopt, "?", false, false, false},
    {"NumberChangedOnTheWay",
     [](const TunnelClient& d) { return Reply(PhoneMessage(d, Typed(TunnelMessageType::Payload), 2), 3); },
     std::nullopt, "?", false, false, false},
    {"VersionChangedOnTheWay",
     [](const TunnelClient& d) {
       return Reply(PhoneMessage(d, Typed(TunnelMessageType::Payload), 2, "1.0.0"), 2, "1.0.1");
     },
     std::nullopt, "?", false, false, false},
    {"OwnMessageReflected",
     [](const TunnelClient& d) {
       return Reply(Proto::ProtoBase::GetBase64String(
           CryptoUtils::SymEncrypt(Typed(TunnelMessageType::Payload), *d.SessionKey(),
                                   TunnelClient::GetTunnelAead("client", 2, "1.0.0"))));
     },
     std::nullopt, "?", false, false, false},
    {"PlaintextNotATypedMessage",
     [](const TunnelClient& d) {
       return Reply(SessionLayerOnly(d, Bytes{0xFF, 0xFF, 0xFF}));
     },
     std::nullopt, "The decrypted message is not a tunnel message", false, false, false},
    {"WrapperUnreadable",
     [](const TunnelClient& d) {
       const std::string typed =
           Proto::ProtoBase::GetByteString(Typed(TunnelMessageType::DoubleEncrypted, "\xFF\x01"));
       return Reply(SessionLayerOnly(d, Vorkel::Common::AsBytes(typed)));
     },
     std::nullopt, "The message's public-key layer cannot be read", true, false, true},
    {"ToAnotherKey",
     [](const TunnelClient& d) {
       static const PhoneSide other;
       return Reply(PhoneMessage(d, Typed(TunnelMessageType::Payload), 2, "1.0.0", &other.key));
     },
     std::nullopt, "The message is encrypted to the key '", true, true, true},
    {"InnerLayerDamaged",
     [](const TunnelClient& d) {
       const AsymKeyItem desktopKey(d.SenderAsym()->PublicKey());
       auto wrapper = CryptoUtils::EncryptAsymWithKeyId(Bytes{1, 2, 3}, desktopKey.PublicKey());
       std::string& sealed = *wrapper.mutable_asym_encrypted_bytes()->mutable_bytes();
       sealed[sealed.size() - 3] ^= 0x01;
       const auto outer = Proto::Records::TypedMessage::Create(TunnelMessageType::DoubleEncrypted, wrapper);
       return Reply(SessionLayerOnly(d, Proto::ProtoBase::GetByteArray(outer)));
     },
     std::nullopt, "The message's public-key layer could not be decrypted", true, false, true},
    {"NoVersion", [](const TunnelClient& d) { return Reply(PhoneMessage(d, Typed("x")), 2, std::nullopt); },
     "The message protocol version is missing.", "", false, false, false},
    {"NoVersionNoMessage", [](const TunnelClient&) { return Reply(std::nullopt, 2, "  "); },
     "The message protocol version is missing.", "", false, false, false},
    {"NewerMajorVersion",
     [](const TunnelClient& d) { return Reply(PhoneMessage(d, Typed("x"), 2, "2.0.0"), 2, "2.0.0"); },
     "message protocol version 2.0.0 is newer", "", false, false, false},
};

class DecryptIncomingTest : public ::testing::TestWithParam<IncomingCase> {
 protected:
  void SetUp() override { desktop_.InitClientApplication(); }
  TunnelClient desktop_{"https://relay.example", "desk", std::nullopt, nullptr};
};

TEST_P(DecryptIncomingTest, NeverThrowsAndNeverUsesAPartOfABrokenMessage) {
  const IncomingCase& c = GetParam();
  const auto result = desktop_.DecryptIncoming(c.reply(desktop_));
  EXPECT_EQ(desktop_.IsPeerMessageProtocolVersionPinned(), c.pins);
  if (c.resultError) {
    ASSERT_TRUE(result.IsError());
    EXPECT_NE(result.Message().value_or("").find(*c.resultError), std::string::npos)
        << result.Message().value_or("");
    return;
  }
  ASSERT_TRUE(result.IsSuccess());
  const MsgHelper& helper = *result.Data();
  EXPECT_EQ(helper.OuterMessage().has_value(), c.hasOuter);
  EXPECT_EQ(helper.IsKeyIdDifferent(), c.keyIdDifferent);
  if (c.messageError.empty()) {
    EXPECT_FALSE(helper.IsError()) << helper.Error().value_or("");
    EXPECT_TRUE(helper.IsPayload());
    return;
  }
  EXPECT_TRUE(helper.IsError());
  EXPECT_FALSE(helper.InnerMessage());
  EXPECT_FALSE(helper.IsPayload());
  if (c.messageError != "?") {
    EXPECT_NE(helper.Error()->find(c.messageError), std::string::npos) << *helper.Error();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecryptIncomingTest, ::testing::ValuesIn(IncomingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecryptIncomingKeyTest, TheKeyIdErrorNamesBothKeysAndTheMissingOwnKeyIsNamedToo) {
  TunnelClient desktop("https://relay.example", "desk", std::nullopt, nullptr);
  desktop.InitClientApplication();
  const PhoneSide other;
  const auto result = desktop.DecryptIncoming(
      Reply(PhoneMessage(desktop, Typed(TunnelMessageType::Payload), 2, "1.0.0", &other.key)));
  EXPECT_EQ(result.Data()->Error(), "The message is encrypted to the key '" + other.key.KeyId() +
                                        "', not to this end's key '" + desktop.SenderAsym()->KeyId() + "'.");

  const std::string message = PhoneMessage(desktop, Typed(TunnelMessageType::Payload));
  desktop.SetSenderAsym(std::nullopt);
  const auto withoutKey = desktop.DecryptIncoming(Reply(message));
  EXPECT_TRUE(withoutKey.Data()->IsKeyIdDifferent());
  EXPECT_EQ(withoutKey.Data()->Error(),
            "The message is encrypted to a public key, but this end holds no key pair to decrypt it.");
}

TEST(DecryptIncomingPinTest, TheFirstDecryptableReplyPinsItsVersionExactly) {
  TunnelClient desktop("https://relay.example", "desk", std::nullopt, nullptr);
  desktop.InitClientApplication();
  // A reply that fails its session-key layer pins nothing.
  EXPECT_TRUE(desktop.DecryptIncoming(Reply("AAEC", 2, "1.5.0")).Data()->IsError());
  EXPECT_FALSE(desktop.IsPeerMessageProtocolVersionPinned());

  const auto first = desktop.DecryptIncoming(
      Reply(PhoneMessage(desktop, Typed(TunnelMessageType::Payload), 3, "1.2.0"), 3, "1.2.0"));
  ASSERT_TRUE(first.IsSuccess());
  EXPECT_EQ(desktop.PeerMessageProtocolVersion(), "1.2.0");

  const auto other = desktop.DecryptIncoming(
      Reply(PhoneMessage(desktop, Typed(TunnelMessageType::Payload), 4, "1.3.0"), 4, "1.3.0"));
  ASSERT_TRUE(other.IsError());
  EXPECT_EQ(
      other.Message(),
      "message protocol version of the peer is fixed at '1.2.0' for this QR command, but the reply carries "
      "'1.3.0'.");
  const std::string longVersion = "1.2.0-" + std::string(70, 'a');
  EXPECT_TRUE(desktop.DecryptIncoming(Reply(std::nullopt, 5, longVersion)).IsError());

  EXPECT_TRUE(desktop
                  .DecryptIncoming(
                      Reply(PhoneMessage(desktop, Typed(TunnelMessageType::Payload), 6, "1.2.0"), 6, "1.2.0"))
                  .Data()
                  ->IsPayload());
  desktop.InitClientApplication();
  EXPECT_FALSE(desktop.IsPeerMessageProtocolVersionPinned());
}

TEST(DecryptIncomingPinTest, AnEmptyMessageWithAnAcceptedVersionIsASuccessCarryingTheError) {
  TunnelClient desktop("https://relay.example", "desk", std::nullopt, nullptr);
  desktop.InitClientApplication();
  const auto result = desktop.DecryptIncoming(Reply(std::nullopt));
  ASSERT_TRUE(result.IsSuccess());
  EXPECT_EQ(result.Data()->Error(), "There is no ciphertext to decrypt.");
  EXPECT_FALSE(result.Data()->OuterMessage());
}

// The phone learns the desktop's key from the relay's replies, checked against the hash in the QR command.
TEST(EnsureReceiverPublicKeyTest, ThePhoneAdoptsOnlyTheKeyThatMatchesTheQrCommand) {
  const AsymKeyItem desktopKey(CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key());
  const AsymKeyItem strangerKey(CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key());
  const auto replyWithKey = [](std::optional<Bytes> key) {
    MessageSendPollResponse reply;
    reply.SetSenderPubKeyBytes(std::move(key));
    return reply;
  };
  const Bytes desktopBytes = Proto::ProtoBase::GetByteArray(desktopKey.PublicKey());
  const Bytes strangerBytes = Proto::ProtoBase::GetByteArray(strangerKey.PublicKey());

  TunnelClient desktop("https://relay.example", "desk", std::nullopt, nullptr);
  EXPECT_EQ(desktop.EnsureReceiverPublicKeyForQrV2(replyWithKey(strangerBytes)), std::nullopt);
  EXPECT_EQ(desktop.EnsureReceiverPublicKeyForQrV2(replyWithKey(std::nullopt)), std::nullopt);
  EXPECT_FALSE(desktop.ReceiverAsym());

  TunnelClient phone(std::string(TunnelClient::DirectionMobile), "phone", nullptr);
  EXPECT_EQ(phone.EnsureReceiverPublicKeyForQrV2(replyWithKey(Bytes{})),
            "The relay's reply carries no sender key, and the peer's key is not known yet.");
  EXPECT_EQ(phone.EnsureReceiverPublicKeyForQrV2(replyWithKey(desktopBytes)),
            "The tunnel has no hash id to check the sender's key against.");

  phone.SetTunnelHashId(desktopKey.KeyId());
  EXPECT_EQ(phone.EnsureReceiverPublicKeyForQrV2(replyWithKey(strangerBytes)),
            "The sender's key in the relay's reply does not match the QR command.");
  EXPECT_FALSE(phone.ReceiverAsym());
  EXPECT_EQ(phone.EnsureReceiverPublicKeyForQrV2(replyWithKey(desktopBytes)), std::nullopt);
  ASSERT_TRUE(phone.ReceiverAsym());
  EXPECT_EQ(phone.ReceiverAsym()->KeyId(), desktopKey.KeyId());
  EXPECT_EQ(phone.EnsureReceiverPublicKeyForQrV2(replyWithKey(std::nullopt)), std::nullopt);

  // Once adopted, the key stays, even if a later reply's key matches a changed tunnel id.
  phone.SetTunnelHashId(strangerKey.KeyId());
  EXPECT_EQ(phone.EnsureReceiverPublicKeyForQrV2(replyWithKey(strangerBytes)), std::nullopt);
  EXPECT_EQ(phone.ReceiverAsym()->KeyId(), desktopKey.KeyId());

  const Bytes garbage{0xFF, 0xFF};
  TunnelClient fresh(std::string(TunnelClient::DirectionMobile), "phone", nullptr);
  fresh.SetTunnelHashId(CryptoUtils::GetTunnelHashId(garbage));
  const auto error = fresh.EnsureReceiverPublicKeyForQrV2(replyWithKey(garbage));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("The sender's key in the relay's reply could not be used: ", 0), 0u) << *error;
  EXPECT_FALSE(fresh.ReceiverAsym());
}

TEST(TunnelExchangeGuardTest, AnExchangeBeforeASetUpOrWithNumbersUsedUpIsAnErrorResult) {
  Testing::RelayDouble relay;
  TunnelClient desktop(relay.BaseUrl(), "desk", std::nullopt, nullptr, {2s, 1s, 5s});
  const auto noKeys = WaitForTask(desktop.EncryptSendPollDecrypt(Proto::StringObject(), 0));
  ASSERT_TRUE(noKeys.IsError());
  EXPECT_EQ(noKeys.Message(), "The tunnel has no session key yet; set it up for a QR command first.");

  desktop.InitClientApplication();
  desktop.SetMessageNumber(TunnelClient::MaxMessageNumber);
  const auto usedUp = WaitForTask(desktop.EncryptSend(Proto::StringObject()));
  ASSERT_TRUE(usedUp.IsError());
  EXPECT_EQ(desktop.MessageNumber(), TunnelClient::MaxMessageNumber);
  EXPECT_TRUE(relay.Requests().empty());
}

}  // namespace
}  // namespace Tavri::Tunnel::Client
