/*
 * Holds an optional byte buffer, so that a response without bytes stays distinct from one whose
 * buffer is empty.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Vorkel::Common::Http {

class BytesResponse {
 public:
  const std::optional<std::vector<std::uint8_t>>& Bytes() const { return bytes_; }
  void SetBytes(std::optional<std::vector<std::uint8_t>> bytes) { bytes_ = std::move(bytes); }

 private:
  std::optional<std::vector<std::uint8_t>> bytes_;
};

}  // namespace Vorkel::Common::Http
