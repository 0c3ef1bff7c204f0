#pragma once

#include <optional>
#include <string>

#include "common/client/ResponseModel.h"
#include "common/proto/Base64.h"
#include "common/proto/Keys.pb.h"
#include "common/proto/TypedContainers.pb.h"
#include "proto/AssociatedData2.pb.h"
#include "proto/IdentityData.pb.h"
#include "proto/TavriEnvelope.pb.h"

namespace Tavri::Client::Context {

// One protected item in memory: its stored envelope, the records that the envelope operations decode from it
// and compare, its plaintext data key while it is open, and the outcome of the last envelope operation on it.
// The payload itself lives in Wrapper<TPayload>.
class WrapperBase {
 public:
  explicit WrapperBase(std::string appName);
  virtual ~WrapperBase();
  WrapperBase(const WrapperBase&) = delete;
  WrapperBase& operator=(const WrapperBase&) = delete;

  const std::string& AppName() const { return appName_; }
  void SetAppName(std::string appName) { appName_ = std::move(appName); }

  const std::optional<Proto::TavriEnvelope>& GetTavriEnvelope() const { return envelope_; }
  Proto::TavriEnvelope* MutableTavriEnvelope() { return envelope_ ? &*envelope_ : nullptr; }
  void SetTavriEnvelope(std::optional<Proto::TavriEnvelope> envelope) { envelope_ = std::move(envelope); }

  // The data key in plain, as the phone returned it; replacing or clearing it wipes the old key bytes.
  const std::optional<Vorkel::Common::Proto::CryptoKey>& Dek() const { return dek_; }
  void SetDek(Vorkel::Common::Proto::CryptoKey dek);
  void ClearDek();

  const std::optional<Proto::AssociatedData2>& EnvelopeAssociatedData() const {
    return envelopeAssociatedData_;
  }
  void SetEnvelopeAssociatedData(std::optional<Proto::AssociatedData2> value) {
    envelopeAssociatedData_ = std::move(value);
  }
  const std::optional<Proto::AssociatedData2>& ExpectedAssociatedData() const {
    return expectedAssociatedData_;
  }
  void SetExpectedAssociatedData(std::optional<Proto::AssociatedData2> value) {
    expectedAssociatedData_ = std::move(value);
  }
  const std::optional<Proto::IdentityData>& CurrentIdentityData() const { return currentIdentityData_; }
  void SetCurrentIdentityData(std::optional<Proto::IdentityData> value) {
    currentIdentityData_ = std::move(value);
  }

  // The outcome of the last envelope operation that reached this item. A new result has no status and reads
  // as success.
  const Vorkel::Common::Http::ResponseModel<>& Result() const { return result_; }
  void SetResult(Vorkel::Common::Http::ResponseModel<> result) { result_ = std::move(result); }

  // Set by the owner when the payload changed since it was unwrapped.
  bool IsPayloadModified() const { return isPayloadModified_; }
  void SetIsPayloadModified(bool value) { isPayloadModified_ = value; }
  // Set by the update: the stored associated data differ from what the item requires now.
  bool IsAssociatedDataChanged() const { return isAssociatedDataChanged_; }
  void SetIsAssociatedDataChanged(bool value) { isAssociatedDataChanged_ = value; }

  // The associated data that the item's envelope must carry now.
  virtual Proto::AssociatedData2 GetAssociatedData2() const = 0;
  virtual bool GetImmutableTopLevelKey() const { return false; }
  // A data-key id that the identity data must carry; empty sets no requirement.
  virtual std::string GetImmutableDekId() const { return {}; }
  virtual bool GenerateNewDekOnModifiedPayload() const { return true; }
  // Takes a decrypted typed message as the payload; an empty text on success, else why it was refused.
  virtual std::string SetPayload(const Vorkel::Common::Proto::TypedMessage& message) = 0;
  virtual Vorkel::Common::Proto::TypedMessage GetPayloadMessage() const;
  virtual Vorkel::Common::Bytes GetPayloadBytes() const = 0;
  virtual std::string GetPayloadType() const = 0;
  virtual bool HasPayload() const = 0;

  // The plaintext that the envelope operations encrypt; the caller wipes it after use.
  Vorkel::Common::Bytes GetPayloadMessageBytes() const;

  // Tests CurrentIdentityData against what this item requires; on failure `error` says why.
  bool IsValidIdentityData(std::string& error) const;
  // The same test for any identity data, such as the one the phone made for a new key. Empty when it passes.
  std::string IdentityDataError(const std::optional<Proto::IdentityData>& identityData) const;

 protected:
  static std::string PayloadTypeMismatchText(const std::string& received, const std::string& expected);

 private:
  std::string appName_;
  std::optional<Proto::TavriEnvelope> envelope_;
  std::optional<Vorkel::Common::Proto::CryptoKey> dek_;
  std::optional<Proto::AssociatedData2> envelopeAssociatedData_;
  std::optional<Proto::AssociatedData2> expectedAssociatedData_;
  std::optional<Proto::IdentityData> currentIdentityData_;
  Vorkel::Common::Http::ResponseModel<> result_;
  bool isPayloadModified_ = false;
  bool isAssociatedDataChanged_ = false;
};

}  // namespace Tavri::Client::Context
