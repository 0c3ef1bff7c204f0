#pragma once

#include <utility>

#include "common/crypto/SecretMemory.h"

namespace Vorkel::Common::Crypto {

// A secret value (bytes, text, a key record, or an optional one of these) that is wiped whenever it is
// dropped: when its holder goes, when a new value replaces it, and when it is moved from. Holding a key in
// one of these, instead of wiping at each place where it might go, leaves no way out unwiped.
template <class T>
class Secret {
 public:
  Secret() = default;
  // Implicit, so that a freshly made key can be assigned as it is.
  Secret(T value) : value_(std::move(value)) {}
  Secret(const Secret& other) : value_(other.value_) {}
  Secret(Secret&& other) noexcept : value_(std::move(other.value_)) { SecretMemory::Wipe(other.value_); }
  Secret& operator=(const Secret& other) {
    if (this != &other) {
      SecretMemory::Wipe(value_);
      value_ = other.value_;
    }
    return *this;
  }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      SecretMemory::Wipe(value_);
      value_ = std::move(other.value_);
      SecretMemory::Wipe(other.value_);
    }
    return *this;
  }
  Secret& operator=(T value) {
    SecretMemory::Wipe(value_);
    value_ = std::move(value);
    return *this;
  }
  ~Secret() { SecretMemory::Wipe(value_); }

  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
};

}  // namespace Vorkel::Common::Crypto
