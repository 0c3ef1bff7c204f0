/*
 * Carries one optional text, moved in by the setter and stored unchecked, with unset kept distinct
 * from empty.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Vorkel::Common::Http {

class CommandRequest {
 public:
  const std::optional<std::string>& CertSignedBytes() const { return certSignedBytes_; }
  void SetCertSignedBytes(std::optional<std::string> certSignedBytes) {
    certSignedBytes_ = std::move(certSignedBytes);
  }

 private:
  std::optional<std::string> certSignedBytes_;
};

}  // namespace Vorkel::Common::Http
