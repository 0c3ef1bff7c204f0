#pragma once

#include <string>
#include <string_view>

// The pieces that the certificate checks share in their failure texts. A comparison failure reads
// "<check><found><connecting><required><closing>".
namespace Vorkel::Common::Crypto::CertificateTexts {

inline constexpr std::string_view kConnecting = "\", but \"";
inline constexpr std::string_view kUserDomainConnecting = "\" was given, but the domain of the user \"";
inline constexpr std::string_view kConfigurationConnecting = "\", whereas \"";
inline constexpr std::string_view kClosing = "\" is required.";

inline std::string Mismatch(std::string_view check, std::string_view found, std::string_view required,
                            std::string_view connecting = kConnecting) {
  std::string text(check);
  text.append(found).append(connecting).append(required).append(kClosing);
  return text;
}

}  // namespace Vorkel::Common::Crypto::CertificateTexts
