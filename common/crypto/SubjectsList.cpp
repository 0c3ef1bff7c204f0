/*
 * Collects the names found along a certificate chain under their subject types and records a
 * conflict when one type is given two names. AddSubject looks the type up through GetSubject and
 * lets Overwriting decide before it stores; the named getters are lookups with fixed type keys. A
 * conflict changes the error text and the validity flag but not the stored names.
 */
#include "common/crypto/SubjectsList.h"

#include <algorithm>
#include <cctype>

#include "common/proto/Const.h"

namespace Vorkel::Common::Crypto::Certificate {

bool SubjectsList::AddSubject(std::string_view subjectType, std::string_view subjectName) {
  // all_of is true for an empty range, so an empty type counts as blank too.
  if (std::ranges::all_of(subjectType, [](unsigned char c) { return std::isspace(c) != 0; })) return true;
  const auto existing = GetSubject(subjectType);
  if (Overwriting(existing, subjectName)) {
    error_ = "The subject type \"" + std::string(subjectType) + "\" names both \"" + *existing + "\" and \"" +
             std::string(subjectName) + "\" in one chain.";
    isValid_ = false;
    return false;
  }
  items_.insert_or_assign(std::string(subjectType), std::string(subjectName));
  return true;
}

std::optional<std::string> SubjectsList::GetSubject(std::string_view subjectType) const {
  const auto item = items_.find(subjectType);
  if (item == items_.end()) return std::nullopt;
  return item->second;
}

std::optional<std::string> SubjectsList::App() const { return GetSubject(Proto::Const::SubjectType::App); }
std::optional<std::string> SubjectsList::User() const { return GetSubject(Proto::Const::SubjectType::User); }
std::optional<std::string> SubjectsList::Server() const {
  return GetSubject(Proto::Const::SubjectType::Server);
}
std::optional<std::string> SubjectsList::Domain() const {
  return GetSubject(Proto::Const::SubjectType::Domain);
}
std::optional<std::string> SubjectsList::CertificateAuthority() const {
  return GetSubject(Proto::Const::SubjectType::CertificateAuthority);
}

bool SubjectsList::Overwriting(const std::optional<std::string>& existing, std::string_view newName) {
  // An empty stored name still counts as present, so a different name after it is a conflict.
  return existing.has_value() && *existing != newName;
}

}  // namespace Vorkel::Common::Crypto::Certificate
