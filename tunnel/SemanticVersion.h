#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tavri::Tunnel::Shared {

// A version as Semantic Versioning 2.0.0 defines it. The numbers are kept as their digit texts, so that any
// length of number compares exactly.
class SemanticVersion {
 public:
  // None for text that is not a semantic version; no white space is allowed anywhere.
  static std::optional<SemanticVersion> Parse(std::string_view text);

  const std::string& Major() const { return major_; }
  // Whether this major number is less than or equal to the other's.
  bool MajorAtMost(const SemanticVersion& other) const;
  // major.minor.patch, then a hyphen and the pre-release labels when there are any; no build metadata.
  std::string ToNormalizedString() const;

 private:
  std::string major_;
  std::string minor_;
  std::string patch_;
  std::string preRelease_;
};

}  // namespace Tavri::Tunnel::Shared
