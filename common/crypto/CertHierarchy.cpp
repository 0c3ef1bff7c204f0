#include "common/crypto/CertHierarchy.h"

#include <algorithm>

#include "common/proto/Const.h"

namespace Vorkel::Common::Crypto::Certificate {
namespace {

namespace Role = Proto::Const::KeyRole;
namespace Type = Proto::Const::SubjectType;

bool Contains(const CertHierarchy::Table& table, std::string_view key, std::string_view value) {
  const auto entry = table.find(std::string(key));
  return entry != table.end() && std::ranges::find(entry->second, value) != entry->second.end();
}

void Add(CertHierarchy::Table& table, std::string_view key, std::string_view value) {
  table.emplace(std::string(key), std::vector<std::string>{std::string(value)});
}

}  // namespace

const CertHierarchy& CertHierarchy::Instance() {
  static const CertHierarchy instance;
  return instance;
}

CertHierarchy::CertHierarchy() {
  issuerKeyRoles_.reserve(16);
  subjectTypes_.reserve(16);
  InitIssuerKeyRoles();
  InitSubjectTypes();
}

bool CertHierarchy::IsValidIssuerRole(std::string_view subjectKeyRole, std::string_view issuerKeyRole) const {
  return Contains(issuerKeyRoles_, subjectKeyRole, issuerKeyRole);
}

bool CertHierarchy::IsValidSubjectType(std::string_view keyRole, std::string_view subjectType) const {
  return Contains(subjectTypes_, keyRole, subjectType);
}

void CertHierarchy::InitIssuerKeyRoles() {
  Add(issuerKeyRoles_, Role::PlatformCa, Role::Root);
  Add(issuerKeyRoles_, Role::ReputationToken, Role::PlatformCa);
  Add(issuerKeyRoles_, Role::DomainCa, Role::Root);
  Add(issuerKeyRoles_, Role::Domain, Role::DomainCa);
  Add(issuerKeyRoles_, Role::DomainServices, Role::Domain);
  Add(issuerKeyRoles_, Role::DomainAccounts, Role::Domain);
  Add(issuerKeyRoles_, Role::Account, Role::DomainAccounts);
  Add(issuerKeyRoles_, Role::MobileAsymKeyWrap, Role::Account);
  Add(issuerKeyRoles_, Role::MobileTunnelReceiver, Role::Account);
  Add(issuerKeyRoles_, Role::MobileApiAccess, Role::Account);
  Add(issuerKeyRoles_, Role::ClientApiAccess, Role::Account);
  Add(issuerKeyRoles_, Role::ClientDataSign, Role::Account);
  Add(issuerKeyRoles_, Role::ClientMessageRead, Role::Account);
  Add(issuerKeyRoles_, Role::ClientMessageSign, Role::Account);
  Add(issuerKeyRoles_, Role::ClientApp, Role::Account);
  Add(issuerKeyRoles_, Role::EnclaveRead, Role::DomainServices);
  Add(issuerKeyRoles_, Role::EmailerRead, Role::DomainServices);
  Add(issuerKeyRoles_, Role::TunnelServer, Role::DomainServices);
  Add(issuerKeyRoles_, Role::KeyServer, Role::DomainServices);
  Add(issuerKeyRoles_, Role::DirServer, Role::DomainServices);
  Add(issuerKeyRoles_, Role::MessagingServer, Role::DomainServices);
  Add(issuerKeyRoles_, Role::StorageServer, Role::DomainServices);
  Add(issuerKeyRoles_, Role::AdminServer, Role::DomainServices);
  Add(issuerKeyRoles_, Role::PlatformReserved, Role::PlatformCa);
  Add(issuerKeyRoles_, Role::MobileApp, Role::Account);
}

void CertHierarchy::InitSubjectTypes() {
  Add(subjectTypes_, Role::PlatformCa, Type::CertificateAuthority);
  Add(subjectTypes_, Role::ReputationToken, Type::Domain);
  Add(subjectTypes_, Role::DomainCa, Type::CertificateAuthority);
  Add(subjectTypes_, Role::Domain, Type::Domain);
  Add(subjectTypes_, Role::DomainServices, Type::Domain);
  Add(subjectTypes_, Role::DomainAccounts, Type::Domain);
  Add(subjectTypes_, Role::Account, Type::User);
  Add(subjectTypes_, Role::MobileAsymKeyWrap, Type::App);
  Add(subjectTypes_, Role::MobileTunnelReceiver, Type::User);
  Add(subjectTypes_, Role::MobileApiAccess, Type::User);
  Add(subjectTypes_, Role::ClientApiAccess, Type::App);
  Add(subjectTypes_, Role::ClientDataSign, Type::App);
  Add(subjectTypes_, Role::ClientMessageRead, Type::App);
  Add(subjectTypes_, Role::ClientMessageSign, Type::App);
  Add(subjectTypes_, Role::ClientApp, Type::App);
  Add(subjectTypes_, Role::MobileApp, Type::App);
  Add(subjectTypes_, Role::EnclaveRead, Type::Server);
  Add(subjectTypes_, Role::EmailerRead, Type::Server);
  Add(subjectTypes_, Role::TunnelServer, Type::Server);
  Add(subjectTypes_, Role::KeyServer, Type::Server);
  Add(subjectTypes_, Role::DirServer, Type::Server);
  Add(subjectTypes_, Role::MessagingServer, Type::Server);
  Add(subjectTypes_, Role::StorageServer, Type::Server);
  Add(subjectTypes_, Role::AdminServer, Type::Server);
}

}  // namespace Vorkel::Common::Crypto::Certificate
