#pragma once

#include <google/protobuf/message.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/proto/Base64.h"

namespace Vorkel::Common::Crypto {

// Keys, seeds and decrypted payloads are overwritten before their memory is given back, so that a later
// reader of freed memory (or a core dump) finds no secret.
struct SecretMemory {
  // Every text and byte field, nested records and unknown fields included, then the record is cleared.
  static void Wipe(google::protobuf::Message& message);
  static void Wipe(Bytes& bytes);
  static void Wipe(std::string& text);
  template <std::size_t Size>
  static void Wipe(std::array<std::uint8_t, Size>& bytes) {
    WipeRaw(bytes.data(), bytes.size());
  }
  template <class T>
  static void Wipe(std::optional<T>& value) {
    if (value) Wipe(*value);
    value.reset();
  }

 private:
  static void WipeRaw(void* data, std::size_t size);
};

// Wipes secret bytes, a secret record or an optional one on every way out of a scope.
template <class Buffer>
class WipedOnExit {
 public:
  explicit WipedOnExit(Buffer& buffer) : buffer_(buffer) {}
  WipedOnExit(const WipedOnExit&) = delete;
  WipedOnExit& operator=(const WipedOnExit&) = delete;
  ~WipedOnExit() { SecretMemory::Wipe(buffer_); }

 private:
  Buffer& buffer_;
};

}  // namespace Vorkel::Common::Crypto
