#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The subjects named along one certificate chain, one name per subject type.
namespace Vorkel::Common::Crypto::Certificate {

// A subject's name and type; nothing builds one, the chain keeps its subjects in SubjectsList.
struct Subject {
  std::string Name;
  std::string Type;
};

class SubjectsList {
 public:
  // A blank type is ignored (true). A type already holding another name is refused: false, with the reason in
  // Error and IsValid false from then on.
  bool AddSubject(std::string_view subjectType, std::string_view subjectName);
  std::optional<std::string> GetSubject(std::string_view subjectType) const;

  std::optional<std::string> App() const;
  std::optional<std::string> User() const;
  std::optional<std::string> Server() const;
  std::optional<std::string> Domain() const;
  std::optional<std::string> CertificateAuthority() const;

  // True when an existing name is present and differs from the new one.
  static bool Overwriting(const std::optional<std::string>& existing, std::string_view newName);

  std::string ToShortStr() const { return {}; }

  const std::map<std::string, std::string, std::less<>>& Items() const { return items_; }
  const std::string& Error() const { return error_; }
  bool IsValid() const { return isValid_; }

 private:
  std::map<std::string, std::string, std::less<>> items_;
  std::string error_;
  bool isValid_ = true;
};

}  // namespace Vorkel::Common::Crypto::Certificate
