#pragma once

#include <optional>
#include <string>

#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "session/SecretMemory.h"
#include "session/WrapperBase.h"

namespace Tavri::Client::Context {

// A protected item whose payload is a record of type TPayload.
template <Vorkel::Common::Proto::Message TPayload>
class Wrapper : public WrapperBase {
 public:
  using WrapperBase::WrapperBase;
  ~Wrapper() override { WipePayload(); }

  const std::optional<TPayload>& Payload() const { return payload_; }
  // None while the payload is absent.
  TPayload* MutablePayload() { return payload_ ? &*payload_ : nullptr; }
  // The payload held before is wiped.
  void SetPayloadRecord(std::optional<TPayload> payload) {
    WipePayload();
    payload_ = std::move(payload);
  }

  // A new, empty payload, for an item that the user starts.
  void CreatePayload() { SetPayloadRecord(TPayload{}); }
  // Closes the item: payload and data key go; the envelope, the decoded records and the flags stay, so the
  // item can be unwrapped again.
  void ClearPayload() {
    WipePayload();
    ClearDek();
  }

  bool HasPayload() const override { return payload_.has_value(); }

  Vorkel::Common::Bytes GetPayloadBytes() const override {
    if (!payload_) {
      throw Vorkel::Common::InvalidOperationError("The item has no payload to encode.");
    }
    return Vorkel::Common::Proto::ProtoBase::GetByteArray(*payload_);
  }

  // Payload bytes whose every field is empty encode to nothing and so come back as no payload.
  std::string SetPayload(const Vorkel::Common::Proto::TypedMessage& message) override {
    const std::string expected = GetPayloadType();
    if (message.message_type() != expected) {
      return PayloadTypeMismatchText(message.message_type(), expected);
    }
    auto parsed = Vorkel::Common::Proto::ProtoBase::CreateFromByteString<TPayload>(message.message_bytes());
    SetPayloadRecord(std::move(parsed));
    return {};
  }

 private:
  void WipePayload() {
    if (payload_) SecretMemory::Wipe(*payload_);
    payload_.reset();
  }

  std::optional<TPayload> payload_;
};

}  // namespace Tavri::Client::Context
