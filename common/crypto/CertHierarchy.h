#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Which key role may issue which, and which subject type each role may name: the fixed hierarchy below the
// root of trust.
namespace Vorkel::Common::Crypto::Certificate {

class CertHierarchy {
 public:
  using Table = std::unordered_map<std::string, std::vector<std::string>>;

  // Filled once, at first use, and only read after that.
  static const CertHierarchy& Instance();

  bool IsValidIssuerRole(std::string_view subjectKeyRole, std::string_view issuerKeyRole) const;
  bool IsValidSubjectType(std::string_view keyRole, std::string_view subjectType) const;

  std::string ToShortStr() const { return {}; }

  const Table& IssuerKeyRoles() const { return issuerKeyRoles_; }
  const Table& SubjectTypes() const { return subjectTypes_; }

 private:
  CertHierarchy();
  void InitIssuerKeyRoles();
  void InitSubjectTypes();

  Table issuerKeyRoles_;
  Table subjectTypes_;
};

}  // namespace Vorkel::Common::Crypto::Certificate
