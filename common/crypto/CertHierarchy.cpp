/*
 * Decides which key role may issue a certificate for another role, and which subject type a role
 * may name. Both answers come from tables filled once, when the single shared instance is
 * constructed, and read through one common lookup. A role without an entry is refused and raises
 * no error, so a new role needs an entry in both tables before both questions can be answered with
 * true.
 */
#include "common/crypto/CertHierarchy.h"

#include <algorithm>

#include "common/proto/Const.h"

namespace Vorkel::Common::Crypto::Certificate {
namespace {

namespace Role = Proto::Const::KeyRole;
namespace Type = Proto::Const::SubjectType;

// An unknown key and a known key without the value both give false, and the caller cannot tell
// them apart. Root as its own issuer fails because Root has no entry; Root as issuer of Domain
// fails because that entry holds only DomainCa. The comparison is exact, including letter case.
bool Contains(const CertHierarchy::Table& table, std::string_view key, std::string_view value) {
  const auto entry = table.find(std::string(key));
  return entry != table.end() && std::ranges::find(entry->second, value) != entry->second.end();
}

// Creates an entry with a single value. emplace keeps an entry that already exists, so a second
// call for the same key changes nothing and does not append.
void Add(CertHierarchy::Table& table, std::string_view key, std::string_view value) {
  table.emplace(std::string(key), std::vector<std::string>{std::string(value)});
}

}  // namespace

// The language guarantees that a function-local static is constructed once, even when several
// threads arrive first together, and callers get only a const reference to the filled tables.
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

// Each line gives a role and then the one role that may issue it, so chaining the entries yields
// the whole path. ClientApp::DataSign leads to Account, DomainAccounts, Domain, DomainCa and Root:
// five links, six certificates.
void CertHierarchy::InitIssuerKeyRoles() {
  Add(issuerKeyRoles_, Role::CA::PlatformCa, Role::CA::Root);
  Add(issuerKeyRoles_, Role::ReputationToken::Signer, Role::CA::PlatformCa);
  Add(issuerKeyRoles_, Role::CA::DomainCa, Role::CA::Root);
  Add(issuerKeyRoles_, Role::CA::Domain, Role::CA::DomainCa);
  Add(issuerKeyRoles_, Role::SharedKeyName::DomainServices, Role::CA::Domain);
  Add(issuerKeyRoles_, Role::SharedKeyName::DomainAccounts, Role::CA::Domain);
  Add(issuerKeyRoles_, Role::SharedKeyName::Account, Role::SharedKeyName::DomainAccounts);
  Add(issuerKeyRoles_, Role::MobileApp::AsymKeyWrap, Role::SharedKeyName::Account);
  Add(issuerKeyRoles_, Role::MobileApp::TunnelReceiver, Role::SharedKeyName::Account);
  Add(issuerKeyRoles_, Role::MobileApp::ApiAccess, Role::SharedKeyName::Account);
  Add(issuerKeyRoles_, Role::ClientApp::ApiAccess, Role::SharedKeyName::Account);
  Add(issuerKeyRoles_, Role::ClientApp::DataSign, Role::SharedKeyName::Account);
  Add(issuerKeyRoles_, Role::ClientApp::MessageRead, Role::SharedKeyName::Account);
  Add(issuerKeyRoles_, Role::ClientApp::MessageSign, Role::SharedKeyName::Account);
  Add(issuerKeyRoles_, Role::ClientApp::App, Role::SharedKeyName::Account);
  Add(issuerKeyRoles_, Role::Server2Server::EnclaveRead, Role::SharedKeyName::DomainServices);
  Add(issuerKeyRoles_, Role::Server2Server::EmailerRead, Role::SharedKeyName::DomainServices);
  Add(issuerKeyRoles_, Role::Server::Tunnel, Role::SharedKeyName::DomainServices);
  Add(issuerKeyRoles_, Role::Server::Key, Role::SharedKeyName::DomainServices);
  Add(issuerKeyRoles_, Role::Server::Dir, Role::SharedKeyName::DomainServices);
  Add(issuerKeyRoles_, Role::Server::Messaging, Role::SharedKeyName::DomainServices);
  Add(issuerKeyRoles_, Role::Server::Storage, Role::SharedKeyName::DomainServices);
  Add(issuerKeyRoles_, Role::Server::Admin, Role::SharedKeyName::DomainServices);
  Add(issuerKeyRoles_, Role::CA::PlatformReserved, Role::CA::PlatformCa);
  Add(issuerKeyRoles_, Role::MobileApp::App, Role::SharedKeyName::Account);
}

// The subject type belongs to the role and not to its issuer: Account issues both App and User
// keys. PlatformReserved has no entry here, so no subject type matches it, not even an empty one.
void CertHierarchy::InitSubjectTypes() {
  Add(subjectTypes_, Role::CA::PlatformCa, Type::CertificateAuthority);
  Add(subjectTypes_, Role::ReputationToken::Signer, Type::Domain);
  Add(subjectTypes_, Role::CA::DomainCa, Type::CertificateAuthority);
  Add(subjectTypes_, Role::CA::Domain, Type::Domain);
  Add(subjectTypes_, Role::SharedKeyName::DomainServices, Type::Domain);
  Add(subjectTypes_, Role::SharedKeyName::DomainAccounts, Type::Domain);
  Add(subjectTypes_, Role::SharedKeyName::Account, Type::User);
  Add(subjectTypes_, Role::MobileApp::AsymKeyWrap, Type::App);
  Add(subjectTypes_, Role::MobileApp::TunnelReceiver, Type::User);
  Add(subjectTypes_, Role::MobileApp::ApiAccess, Type::User);
  Add(subjectTypes_, Role::ClientApp::ApiAccess, Type::App);
  Add(subjectTypes_, Role::ClientApp::DataSign, Type::App);
  Add(subjectTypes_, Role::ClientApp::MessageRead, Type::App);
  Add(subjectTypes_, Role::ClientApp::MessageSign, Type::App);
  Add(subjectTypes_, Role::ClientApp::App, Type::App);
  Add(subjectTypes_, Role::MobileApp::App, Type::App);
  Add(subjectTypes_, Role::Server2Server::EnclaveRead, Type::Server);
  Add(subjectTypes_, Role::Server2Server::EmailerRead, Type::Server);
  Add(subjectTypes_, Role::Server::Tunnel, Type::Server);
  Add(subjectTypes_, Role::Server::Key, Type::Server);
  Add(subjectTypes_, Role::Server::Dir, Type::Server);
  Add(subjectTypes_, Role::Server::Messaging, Type::Server);
  Add(subjectTypes_, Role::Server::Storage, Type::Server);
  Add(subjectTypes_, Role::Server::Admin, Type::Server);
}

}  // namespace Vorkel::Common::Crypto::Certificate
