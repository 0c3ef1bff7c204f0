#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "common/client/CommonContext.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/SharedUtils.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/Utils.h"
#include "proto/IdentityData.pb.h"
#include "proto/KeyOpRequestItem.h"
#include "proto/KeyOpResponse.pb.h"
#include "session/IKeyOperationRunner.h"

namespace Tavri::Client::Context::TestDoubles {

// The phone's side of the key operations, for tests: it wraps data keys under a key-encryption key of its
// own, bound to the item's associated data and identity data, and unwraps them only under the same two. Every
// request counts as one approval. Switches make it fail a whole command, refuse single items or change its
// reply before it goes back. As PhoneDouble's key-operation handler it answers through the relay instead.
class KeyOperationFake : public IKeyOperationRunner {
 public:
  KeyOperationFake() : kek_(Vorkel::Common::Crypto::CryptoUtils::GetRandomSymKey()) {}
  // With the key-encryption key of an earlier run, so that keys wrapped then still unwrap.
  explicit KeyOperationFake(Vorkel::Common::Proto::CryptoKey kek) : kek_(std::move(kek)) {}

  const Vorkel::Common::Proto::CryptoKey& Kek() const { return kek_; }

  QCoro::Task<KeyOpResult> KeyOpAsync(Tavri::Proto::KeyOpRequest request) override {
    requests_.push_back(request);
    // A real approval takes a while; the caller must not depend on an answer in the same turn.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    if (failWith) {
      co_return Vorkel::Common::Client::Api::CommonContext::ErrorResponse<Tavri::Proto::KeyOpResponse>(
          *failWith);
    }
    auto response = Answer(request);
    if (tamper) tamper(response);
    co_return Vorkel::Common::Client::Api::CommonContext::SuccessResponse<Tavri::Proto::KeyOpResponse>(
        response);
  }

  Tavri::Proto::KeyOpResponse Answer(const Tavri::Proto::KeyOpRequest& request) const {
    Tavri::Proto::KeyOpResponse response;
    for (const auto& item : request.items()) *response.add_items() = AnswerItem(request.app_name(), item);
    return response;
  }

  // The approvals given so far, one per request.
  int RequestCount() const { return static_cast<int>(requests_.size()); }
  const std::vector<Tavri::Proto::KeyOpRequest>& Requests() const { return requests_; }

  // Fails every command with this message, as a refused or timed-out QR command does.
  std::optional<std::string> failWith;
  // Items by index that the phone refuses with the message.
  std::map<int32_t, std::string> refuseItems;
  // Changes each reply before it goes back.
  std::function<void(Tavri::Proto::KeyOpResponse&)> tamper;

 private:
  using Bytes = Vorkel::Common::Bytes;

  Tavri::Proto::KeyOpResponseItem AnswerItem(const std::string& appName,
                                             const Tavri::Proto::KeyOpRequestItem& item) const {
    namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
    namespace Records = Tavri::Proto::Records;
    using Vorkel::Common::Proto::ProtoBase;
    Tavri::Proto::KeyOpResponseItem answer;
    answer.set_index(item.index());
    answer.set_key_op(item.key_op());
    if (const auto refused = refuseItems.find(item.index()); refused != refuseItems.end()) {
      answer.set_error_message(refused->second);
      return answer;
    }
    try {
      if (item.key_op() == Tavri::Proto::KEY_OP_NEW_KEY) {
        Tavri::Proto::IdentityData identity;
        identity.set_dek_id(CryptoUtils::GetRandomBytesToByteString(16));
        identity.set_app_name(appName);
        identity.set_top_level_key(item.new_top_level_key());
        *identity.mutable_created() = Vorkel::Common::Utils::SharedUtils::GetTimestampNowTruncatedToMinutes();
        answer.set_identity_data_bytes(ProtoBase::GetByteString(identity));
        answer.set_new_associated_data_bytes(item.new_associated_data_bytes());
        const auto dek = CryptoUtils::GetRandomSymKey();
        *answer.mutable_new_wrapped_key() =
            Wrap(dek, answer.new_associated_data_bytes(), answer.identity_data_bytes());
        *answer.mutable_new_unwrapped_key() = dek;
        return answer;
      }
      const auto old = Unwrap(item.old_wrapped_key(), Records::KeyOpRequestItem::OldAdIdBytes(item));
      if (item.key_op() == Tavri::Proto::KEY_OP_UNWRAP_KEY) {
        *answer.mutable_old_unwrapped_key() = old;
        return answer;
      }
      const auto dek = item.new_key_request() ? CryptoUtils::GetRandomSymKey() : old;
      answer.set_new_associated_data_bytes(item.new_associated_data_bytes());
      *answer.mutable_new_wrapped_key() =
          Wrap(dek, item.new_associated_data_bytes(), item.identity_data_bytes());
      if (item.new_key_request()) *answer.mutable_new_unwrapped_key() = dek;
      if (item.old_key_request()) *answer.mutable_old_unwrapped_key() = old;
    } catch (const std::exception& failure) {
      answer.set_error_message(std::string("cannot unwrap: ") + failure.what());
    }
    return answer;
  }

  Vorkel::Common::Proto::SymEncryptedBytes Wrap(const Vorkel::Common::Proto::CryptoKey& dek,
                                                const std::string& associatedData,
                                                const std::string& identityData) const {
    const Bytes bound = Vorkel::Common::Proto::Utils::Combine(Vorkel::Common::AsBytes(associatedData),
                                                              Vorkel::Common::AsBytes(identityData));
    return Vorkel::Common::Crypto::CryptoUtils::SymEncrypt(
        Vorkel::Common::Proto::ProtoBase::GetByteArray(dek), kek_, bound);
  }

  Vorkel::Common::Proto::CryptoKey Unwrap(const Vorkel::Common::Proto::SymEncryptedBytes& wrapped,
                                          const Bytes& bound) const {
    const Bytes plain = Vorkel::Common::Crypto::CryptoUtils::SymDecrypt(wrapped, kek_, bound);
    return Vorkel::Common::Proto::Create<Vorkel::Common::Proto::CryptoKey>(plain);
  }

  Vorkel::Common::Proto::CryptoKey kek_;
  std::vector<Tavri::Proto::KeyOpRequest> requests_;
};

}  // namespace Tavri::Client::Context::TestDoubles
