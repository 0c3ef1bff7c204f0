/*
 * Runs the unwrap, create and update operations on lists of items whose data keys are held by a
 * phone. Each operation makes a first pass that checks the wrappers and fills one Exchange with
 * request items, awaits the runner, and then makes a second pass that checks each answer and
 * encrypts or decrypts on a worker. An item's position in the caller's list is its index in the
 * request and ties the answer back to its wrapper. Failures before or during the exchange end the
 * whole operation, while an unusable answer fails its own item and the loop goes on. Buffers and
 * keys handled on the way are wiped when their scope ends.
 */
#include "session/EnvelopeOperations.h"

#include <map>
#include <optional>

#include "common/client/OutsideText.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "proto/AssociatedData2.h"
#include "proto/Decoders.h"
#include "proto/KeyOpRequestItem.h"
#include "proto/KeyOpResponseItem.h"
#include "proto/TavriEnvelope.h"
#include "session/RequestHelper.h"
#include "session/SecretMemory.h"
#include "session/WorkerTask.h"

namespace Tavri::Client::Context {

namespace {

using Tavri::Proto::KeyOpRequest;
using Tavri::Proto::KeyOpRequestItem;
using Tavri::Proto::KeyOpResponse;
using Tavri::Proto::KeyOpResponseItem;
using Vorkel::Common::Bytes;
using Vorkel::Common::Proto::CryptoKey;
using Vorkel::Common::Proto::SymEncryptedBytes;
using Vorkel::Common::Proto::TypedMessage;
using Result = EnvelopeOperations::Result;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
namespace Records = Tavri::Proto::Records;

// Length in bytes that a data key from the phone must have exactly; HasUsableKey refuses shorter
// and longer ones alike.
constexpr size_t kDataKeyLength = 32;

Result Success() { return Result::SuccessResponse(); }
Result Failure(std::string message) { return Result::ErrorResponse(std::move(message)); }

// The phone's reason is outside text of any bytes: shown as UTF-8, and only its start.
std::string ItemErrorText(const KeyOpResponseItem& item) {
  const std::string reason =
      CryptoUtils::GetUtfStringFromBytes(Vorkel::Common::AsBytes(item.error_message()));
  return "The phone could not complete the key operation: " +
         Vorkel::Common::Client::OutsideText::Prefix(reason) + " (item " + std::to_string(item.index()) +
         ").";
}

// The reason is a sentence ending that the ...Problem functions return in lower case, giving for
// example "The phone's answer for item 2 is not usable: it carries no usable data key."
std::string UnusableAnswerText(int32_t index, const std::string& why) {
  return "The phone's answer for item " + std::to_string(index) + " is not usable: " + why;
}

std::string MissingAnswerText(int32_t index) {
  return "The phone's reply has no answer for item " + std::to_string(index) + ".";
}

// The total is the length of the caller's list, not the number of items sent to the phone: two
// failures in a list of five read "2 of 5 items failed in the key operation."
std::string CountErrorText(int errors, size_t processed) {
  return std::to_string(errors) + " of " + std::to_string(processed) + " items failed in the key operation.";
}

// Throws instead of returning a failed Result, because a missing envelope is a caller's mistake.
// The first passes call it, so the exception comes before the phone is asked.
const Tavri::Proto::TavriEnvelope& RequireEnvelope(const WrapperBase& wrapper) {
  if (!wrapper.GetTavriEnvelope()) {
    throw Vorkel::Common::InvalidOperationError("The item has no envelope to open or update.");
  }
  return *wrapper.GetTavriEnvelope();
}

// Empty associated-data bytes hold an empty record, not none, so that they compare as "no items".
Tavri::Proto::AssociatedData2 DecodeAssociatedData(const std::string& bytes) {
  return Tavri::Proto::CreateFromByteString<Tavri::Proto::AssociatedData2>(bytes).value_or(
      Tavri::Proto::AssociatedData2{});
}

// Tests presence as well as length, so an absent key and a key of, say, 16 bytes are refused in
// the same way.
bool HasUsableKey(bool present, const CryptoKey& key) {
  return present && key.key_bytes().size() == kDataKeyLength;
}

// Why the associated data that the phone bound the key to are not the ones asked for; none when they are.
// The records are compared, not their bytes, so that the phone may encode them its own way.
std::optional<std::string> AssociatedDataProblem(const KeyOpRequestItem& asked,
                                                 const KeyOpResponseItem& answer) {
  // Both records are decoded inside the try, so bytes that cannot be parsed become this item's
  // failure text. Without it, one bad answer would end the operation for the rest of the list.
  try {
    const auto requested = DecodeAssociatedData(asked.new_associated_data_bytes());
    const auto returned = DecodeAssociatedData(answer.new_associated_data_bytes());
    const auto difference = Records::AssociatedData2::DifferenceWith(requested, returned);
    if (!difference.empty()) return "its associated data differ from the ones asked for: " + difference;
  } catch (const std::exception& failure) {
    return std::string("its associated data cannot be read: ") + failure.what();
  }
  return std::nullopt;
}

// One request to the phone: its items by position in the caller's list, and the phone's answers to them.
class Exchange {
 public:
  explicit Exchange(std::string appName) { request_.set_app_name(std::move(appName)); }
  // The reply carries unwrapped data keys, so it is wiped however the operation ends, including by
  // an exception or an early return.
  ~Exchange() { SecretMemory::Wipe(reply_); }
  // A copy's answers_ would still point into the reply of the exchange it was copied from, so
  // copying is ruled out.
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  void Add(KeyOpRequestItem item) {
    // Runs before the item is added, so items_size() is the position it is about to take, and
    // before the move, while its index can still be read. If just item 3 of a list is sent, the
    // map holds 3 -> 0.
    itemOf_.emplace(item.index(), request_.items_size());
    *request_.add_items() = std::move(item);
  }
  bool IsEmpty() const { return request_.items_size() == 0; }
  bool WasSent(int32_t index) const { return itemOf_.contains(index); }
  // at() throws for an index that was not added, so callers either check WasSent first or have
  // sent their whole list.
  const KeyOpRequestItem& Asked(int32_t index) const { return request_.items(itemOf_.at(index)); }

  // None when the phone answered; else why the operation ends without any item changed.
  QCoro::Task<std::optional<std::string>> RunAsync(IKeyOperationRunner& runner) {
    auto result = co_await runner.KeyOpAsync(request_);
    // An error without a message yields an empty text, which is still a present value, so the
    // caller treats it as a failure.
    if (result.IsError()) co_return result.Message().value_or("");
    // Taken out of the result so that the data keys in it are wiped with this exchange.
    if (auto data = result.TakeData()) reply_ = std::move(*data);
    // Checks the whole reply before any wrapper is changed. A sent item without an answer is not
    // an error here; AnswerOrFailure reports it for that item alone.
    for (const auto& answer : reply_.items()) {
      if (!WasSent(answer.index())) {
        co_return "The phone's reply answers item " + std::to_string(answer.index()) +
            ", which was not in the request.";
      }
      // emplace leaves an existing entry alone and returns false, which is how a second answer for
      // the same index is noticed.
      if (!answers_.emplace(answer.index(), &answer).second) {
        co_return "The phone's reply answers item " + std::to_string(answer.index()) + " more than once.";
      }
    }
    co_return std::nullopt;
  }

  // None when no answer came for the item.
  const KeyOpResponseItem* Answer(int32_t index) const {
    const auto found = answers_.find(index);
    return found == answers_.end() ? nullptr : found->second;
  }

 private:
  KeyOpRequest request_;
  // Maps an item's index in the caller's list to its position in request_. The two differ when an
  // update sends just some of the items.
  std::map<int32_t, int> itemOf_;
  KeyOpResponse reply_;
  // Points at items inside reply_, so reply_ must not be changed once RunAsync has filled this
  // map.
  std::map<int32_t, const KeyOpResponseItem*> answers_;
};

// The answer for a sent item, or the item's failure text when it has none or reports an error.
const KeyOpResponseItem* AnswerOrFailure(const Exchange& exchange, int32_t index, WrapperBase& wrapper) {
  const auto* answer = exchange.Answer(index);
  if (!answer) {
    wrapper.SetResult(Failure(MissingAnswerText(index)));
  } else if (Records::KeyOpResponseItem::IsError(*answer)) {
    wrapper.SetResult(Failure(ItemErrorText(*answer)));
    // Makes a reported error look like a missing answer to the caller, which then just counts the
    // failure, since the wrapper's Result is already set.
    answer = nullptr;
  }
  return answer;
}

// Plain functions, not coroutines: the worker's function takes the arguments over before anything is
// awaited.
QCoro::Task<SymEncryptedBytes> EncryptOnWorker(Bytes plaintext, CryptoKey key, Bytes associatedData) {
  // The lambda owns its copies and is mutable, so the guards can wipe the plaintext and the key in
  // place on the worker, also when the encryption throws.
  return RunOnWorker([plaintext = std::move(plaintext), key = std::move(key),
                      associatedData = std::move(associatedData)]() mutable {
    WipedOnExit wipePlaintext(plaintext);
    WipedOnExit wipeKey(key);
    return CryptoUtils::SymEncrypt(plaintext, key, associatedData);
  });
}

QCoro::Task<TypedMessage> DecryptOnWorker(SymEncryptedBytes encrypted, CryptoKey key, Bytes associatedData) {
  return RunOnWorker([encrypted = std::move(encrypted), key = std::move(key),
                      associatedData = std::move(associatedData)]() mutable {
    WipedOnExit wipeKey(key);
    // The decrypted bytes are needed only until they are parsed, and their guard wipes them
    // afterwards. The returned message is a separate object that the caller must guard itself.
    Bytes plaintext = CryptoUtils::SymDecrypt(encrypted, key, associatedData);
    WipedOnExit wipePlaintext(plaintext);
    return Vorkel::Common::Proto::Create<TypedMessage>(plaintext);
  });
}

// The old fields describe the stored envelope and the new ones the state to be saved. The helper
// must have been calculated first, because it supplies the operation and tells which unwrapped
// keys the reply has to bring.
KeyOpRequestItem UpdateRequestItem(int32_t index, const Tavri::Proto::TavriEnvelope& envelope,
                                   const Tavri::Proto::AssociatedData2& expected,
                                   const RequestHelper& helper) {
  KeyOpRequestItem item;
  item.set_index(index);
  item.set_key_op(helper.KeyOp());
  item.set_identity_data_bytes(envelope.identity_data_bytes());
  item.set_old_associated_data_bytes(envelope.associated_data_bytes());
  if (envelope.has_encrypted_dek()) *item.mutable_old_wrapped_key() = envelope.encrypted_dek();
  item.set_old_key_request(helper.NeedsDekUnwrap);
  item.set_new_associated_data_bytes(Vorkel::Common::Proto::ProtoBase::GetByteString(expected));
  item.set_new_key_request(helper.NeedsNewDek);
  return item;
}

// An unwrap request has a fixed operation, so the answer is compared with that constant and the
// asked item is not needed.
std::optional<std::string> UnwrapAnswerProblem(const KeyOpResponseItem& answer) {
  if (answer.key_op() != Tavri::Proto::KEY_OP_UNWRAP_KEY) return "it answers another key operation.";
  if (!HasUsableKey(answer.has_old_unwrapped_key(), answer.old_unwrapped_key())) {
    return "it carries no usable data key.";
  }
  return std::nullopt;
}

// Returns the first problem found, or none. Both forms of the new key are required: the unwrapped
// one to encrypt the payload now, and the wrapped one to store in the envelope so that it can be
// opened later.
std::optional<std::string> NewKeyAnswerProblem(const KeyOpRequestItem& asked, const KeyOpResponseItem& answer,
                                               const WrapperBase& wrapper) {
  if (answer.key_op() != asked.key_op()) return "it answers another key operation.";
  if (!HasUsableKey(answer.has_new_unwrapped_key(), answer.new_unwrapped_key())) {
    return "it carries no usable data key.";
  }
  if (!answer.has_new_wrapped_key()) return "it carries no wrapped data key.";
  if (auto problem = AssociatedDataProblem(asked, answer)) return problem;
  try {
    // The identity data come from the phone for a new item, so the wrapper itself decides whether
    // they suit it; an empty text means that it accepts them.
    const std::string error = wrapper.IdentityDataError(
        Tavri::Proto::CreateFromByteString<Tavri::Proto::IdentityData>(answer.identity_data_bytes()));
    if (!error.empty()) return error;
  } catch (const Vorkel::Common::ParseError& failure) {
    return std::string("its identity data cannot be read: ") + failure.what();
  }
  return std::nullopt;
}

std::optional<std::string> UpdateAnswerProblem(const KeyOpRequestItem& asked,
                                               const KeyOpResponseItem& answer) {
  if (answer.key_op() != asked.key_op()) return "it answers another key operation.";
  if (!answer.has_new_wrapped_key()) return "it carries no wrapped data key.";
  // The keys demanded follow the request. If a new key was asked for, that one must be usable; the
  // old one is checked only when it was asked for alone; if neither was asked for, the wrapped key
  // is enough.
  if (asked.new_key_request() && !HasUsableKey(answer.has_new_unwrapped_key(), answer.new_unwrapped_key())) {
    return "it carries no usable new data key.";
  }
  if (!asked.new_key_request() && asked.old_key_request() &&
      !HasUsableKey(answer.has_old_unwrapped_key(), answer.old_unwrapped_key())) {
    return "it carries no usable data key.";
  }
  return AssociatedDataProblem(asked, answer);
}

}  // namespace

// The runner is kept by reference, so it must outlive this object and the operations started on
// it.
EnvelopeOperations::EnvelopeOperations(IKeyOperationRunner& runner, std::string appName)
    : runner_(runner), appName_(std::move(appName)) {}

// Runs the list version with one entry. A failed answer therefore returns "1 of 1 items failed in
// the key operation.", and the actual reason is in the wrapper's Result.
QCoro::Task<Result> EnvelopeOperations::UnwrapPayload(WrapperBase& wrapper) {
  std::vector<WrapperBase*> list;
  list.push_back(&wrapper);
  co_return co_await UnwrapPayload(std::move(list));
}

QCoro::Task<Result> EnvelopeOperations::WrapNewPayload(WrapperBase& wrapper) {
  std::vector<WrapperBase*> list;
  list.push_back(&wrapper);
  co_return co_await WrapNewPayload(std::move(list));
}

QCoro::Task<Result> EnvelopeOperations::WrapUpdatedPayload(WrapperBase& wrapper) {
  std::vector<WrapperBase*> list;
  list.push_back(&wrapper);
  co_return co_await WrapUpdatedPayload(std::move(list));
}

QCoro::Task<Result> EnvelopeOperations::UnwrapPayload(std::vector<WrapperBase*> wrappers) {
  Exchange exchange(appName_);
  for (size_t i = 0; i < wrappers.size(); ++i) {
    WrapperBase& wrapper = *wrappers[i];
    const auto& envelope = RequireEnvelope(wrapper);
    // The associated data expected now and those stored in the envelope are kept apart on the
    // wrapper, so that they can be compared below before the phone is asked.
    wrapper.SetExpectedAssociatedData(wrapper.GetAssociatedData2());
    wrapper.SetEnvelopeAssociatedData(DecodeAssociatedData(envelope.associated_data_bytes()));
    wrapper.SetCurrentIdentityData(Records::TavriEnvelope::GetIdentityData(envelope));
    std::string error;
    // A failure here is returned for the whole list and is not written to the wrapper's Result,
    // unlike the failures in the second pass.
    if (!wrapper.IsValidIdentityData(error)) co_return Failure(error);
    const auto difference = Records::AssociatedData2::DifferenceInItemsWith(*wrapper.EnvelopeAssociatedData(),
                                                                            wrapper.ExpectedAssociatedData());
    if (!difference.empty()) {
      co_return Failure("The item's associated data do not match its envelope: " + difference);
    }
    // The position in the list becomes the item's index, and the second pass uses the same number
    // to find the answer.
    exchange.Add(Records::KeyOpRequestItem::CreateUnwrapKey(static_cast<int32_t>(i), envelope));
  }

  if (auto failure = co_await exchange.RunAsync(runner_)) co_return Failure(*failure);

  int errors = 0;
  for (size_t i = 0; i < wrappers.size(); ++i) {
    WrapperBase& wrapper = *wrappers[i];
    const auto index = static_cast<int32_t>(i);
    const auto* answer = AnswerOrFailure(exchange, index, wrapper);
    if (!answer) {
      ++errors;
      continue;
    }
    if (const auto problem = UnwrapAnswerProblem(*answer)) {
      wrapper.SetResult(Failure(UnusableAnswerText(index, *problem)));
      ++errors;
      continue;
    }
    const auto& envelope = RequireEnvelope(wrapper);
    // The associated data passed here must equal those used at encryption, so both sides compute
    // them with IdBytes from the envelope; authenticated decryption fails on a mismatch.
    auto decryption = DecryptOnWorker(envelope.encrypted_payload(), answer->old_unwrapped_key(),
                                      Records::TavriEnvelope::IdBytes(envelope));
    auto message = co_await std::move(decryption);
    // The guard stands right after the await, so the decrypted message is wiped on the rejected
    // path as well as on success.
    WipedOnExit wipeMessage(message);
    wrapper.SetDek(answer->old_unwrapped_key());
    // SetPayload reports a message it cannot take through its returned text; an empty text means
    // that the payload was set.
    const std::string error = wrapper.SetPayload(message);
    if (!error.empty()) {
      wrapper.SetResult(Failure(error));
      ++errors;
    } else {
      wrapper.SetResult(Success());
    }
  }
  co_return errors == 0 ? Success() : Failure(CountErrorText(errors, wrappers.size()));
}

QCoro::Task<Result> EnvelopeOperations::WrapNewPayload(std::vector<WrapperBase*> wrappers) {
  Exchange exchange(appName_);
  for (size_t i = 0; i < wrappers.size(); ++i) {
    const WrapperBase& wrapper = *wrappers[i];
    // Found before the phone is asked, so that no approval is spent on an item that cannot be stored.
    if (!wrapper.HasPayload()) throw Vorkel::Common::InvalidOperationError("A new item has no payload.");
    // The item's own data key id and top-level key setting go into the request.
    const std::string dekId = wrapper.GetImmutableDekId();
    exchange.Add(Records::KeyOpRequestItem::CreateNewKey(
        static_cast<int32_t>(i), wrapper.GetAssociatedData2(), wrapper.GetImmutableTopLevelKey(),
        Vorkel::Common::AsBytes(dekId)));
  }

  if (auto failure = co_await exchange.RunAsync(runner_)) co_return Failure(*failure);

  int errors = 0;
  for (size_t i = 0; i < wrappers.size(); ++i) {
    WrapperBase& wrapper = *wrappers[i];
    const auto index = static_cast<int32_t>(i);
    const auto* answer = AnswerOrFailure(exchange, index, wrapper);
    if (!answer) {
      ++errors;
      continue;
    }
    if (const auto problem = NewKeyAnswerProblem(exchange.Asked(index), *answer, wrapper)) {
      wrapper.SetResult(Failure(UnusableAnswerText(index, *problem)));
      ++errors;
      continue;
    }
    // The envelope is built locally, and the wrapper receives it only after encryption has
    // finished. An exception from the worker therefore leaves the wrapper without a half-filled
    // envelope.
    Tavri::Proto::TavriEnvelope envelope;
    envelope.set_identity_data_bytes(answer->identity_data_bytes());
    // Stores the phone's bytes as they came instead of encoding the record again: the check above
    // compares records, so the phone's encoding may differ from the one sent.
    envelope.set_associated_data_bytes(answer->new_associated_data_bytes());
    *envelope.mutable_encrypted_dek() = answer->new_wrapped_key();
    // IdBytes reads the envelope as it stands, so the identity data, associated data and wrapped
    // key are filled in before this call.
    auto encryption = EncryptOnWorker(wrapper.GetPayloadMessageBytes(), answer->new_unwrapped_key(),
                                      Records::TavriEnvelope::IdBytes(envelope));
    *envelope.mutable_encrypted_payload() = co_await std::move(encryption);
    wrapper.SetDek(answer->new_unwrapped_key());
    wrapper.SetTavriEnvelope(std::move(envelope));
    wrapper.SetResult(Success());
  }
  co_return errors == 0 ? Success() : Failure(CountErrorText(errors, wrappers.size()));
}

QCoro::Task<Result> EnvelopeOperations::WrapUpdatedPayload(std::vector<WrapperBase*> wrappers) {
  Exchange exchange(appName_);
  for (size_t i = 0; i < wrappers.size(); ++i) {
    WrapperBase& wrapper = *wrappers[i];
    const auto& envelope = RequireEnvelope(wrapper);
    // The envelope's own records are put on the wrapper first, because the identity check and the
    // comparison of associated data below work from them.
    wrapper.SetCurrentIdentityData(Records::TavriEnvelope::GetIdentityData(envelope));
    wrapper.SetEnvelopeAssociatedData(DecodeAssociatedData(envelope.associated_data_bytes()));
    auto expected = wrapper.GetAssociatedData2();
    // Takes over fields from the stored record before the comparison below. Done later, those
    // fields could count as a change and cost the user an approval.
    Records::AssociatedData2::CopyCarriedOverFields(expected, *wrapper.EnvelopeAssociatedData());
    wrapper.SetExpectedAssociatedData(expected);
    std::string error;
    if (!wrapper.IsValidIdentityData(error)) co_return Failure(error);
    // Checked before the exchange, so that no approval is spent on an item with nothing to
    // encrypt.
    if (wrapper.IsPayloadModified() && !wrapper.HasPayload()) {
      throw Vorkel::Common::InvalidOperationError("A changed item has no payload.");
    }
    wrapper.SetIsAssociatedDataChanged(
        !Records::AssociatedData2::DifferenceWith(*wrapper.EnvelopeAssociatedData(), expected).empty());

    // The four inputs must be set before Calculate, whose outcome decides whether the phone is
    // needed and what UpdateRequestItem asks for.
    RequestHelper helper;
    helper.PayloadModified = wrapper.IsPayloadModified();
    helper.AssociatedDataChanged = wrapper.IsAssociatedDataChanged();
    helper.GenerateNewDek = wrapper.GenerateNewDekOnModifiedPayload();
    helper.HasDek = wrapper.Dek().has_value();
    helper.Calculate();
    // Items that can be handled locally are left out but keep their numbers. In a list of three
    // where just the last needs the phone, the request has one item, with index 2.
    if (helper.NeedsMobileApp()) {
      exchange.Add(UpdateRequestItem(static_cast<int32_t>(i), envelope, expected, helper));
    }
  }

  // When no item needs the phone, as with changed payloads whose data keys are held and may be
  // reused, no request is made and the second pass works locally.
  if (!exchange.IsEmpty()) {
    if (auto failure = co_await exchange.RunAsync(runner_)) co_return Failure(*failure);
  }

  int errors = 0;
  for (size_t i = 0; i < wrappers.size(); ++i) {
    WrapperBase& wrapper = *wrappers[i];
    const auto index = static_cast<int32_t>(i);
    // Changes are made on copies and kept only when the whole item succeeds, so that a failure never leaves a
    // new wrapped key beside a payload encrypted under another key.
    auto envelope = RequireEnvelope(wrapper);
    // Starts from the key already held, if there is one; an answer may replace this copy below.
    // The guard wipes the copy at the end of each round, including rounds that end with continue.
    std::optional<CryptoKey> dek = wrapper.Dek();
    WipedOnExit wipeDek(dek);
    if (exchange.WasSent(index)) {
      const auto* answer = AnswerOrFailure(exchange, index, wrapper);
      if (!answer) {
        ++errors;
        continue;
      }
      if (const auto problem = UpdateAnswerProblem(exchange.Asked(index), *answer)) {
        wrapper.SetResult(Failure(UnusableAnswerText(index, *problem)));
        ++errors;
        continue;
      }
      *envelope.mutable_encrypted_dek() = answer->new_wrapped_key();
      envelope.set_associated_data_bytes(answer->new_associated_data_bytes());
      // UpdateAnswerProblem has already matched this operation with the one requested. A new key
      // is preferred to the old one, since new_wrapped_key then belongs to it; for any other
      // operation the key already held stays in use.
      if (answer->key_op() == Tavri::Proto::KEY_OP_REPLACE_KEY) {
        if (answer->has_new_unwrapped_key()) {
          dek = answer->new_unwrapped_key();
        } else if (answer->has_old_unwrapped_key()) {
          dek = answer->old_unwrapped_key();
        }
      }
    }
    // An unchanged payload keeps its existing ciphertext, which came along with the copied
    // envelope.
    if (wrapper.IsPayloadModified()) {
      // Reached when the wrapper held no key and no answer supplied one. Leaving here drops the
      // copied envelope, so the wrapper keeps its previous one.
      if (!dek) {
        wrapper.SetResult(
            Failure("The item's data key is not held, so its changed payload cannot be encrypted."));
        ++errors;
        continue;
      }
      // Computed from the updated copy, so that a payload encrypted again is bound to the envelope
      // it will be stored in and not to the earlier one.
      auto encryption =
          EncryptOnWorker(wrapper.GetPayloadMessageBytes(), *dek, Records::TavriEnvelope::IdBytes(envelope));
      *envelope.mutable_encrypted_payload() = co_await std::move(encryption);
    }
    // From here on the item's changes are kept: each way to fail has either continued or thrown
    // before this line.
    wrapper.SetTavriEnvelope(std::move(envelope));
    // The key may still be absent when the payload was not modified; the item then succeeds and
    // the wrapper's key is left as it was.
    if (dek) wrapper.SetDek(*dek);
    wrapper.SetResult(Success());
  }
  co_return errors == 0 ? Success() : Failure(CountErrorText(errors, wrappers.size()));
}

}  // namespace Tavri::Client::Context
