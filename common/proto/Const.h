#pragma once

#include <string_view>

// The texts that certificates carry as key role and subject type, the key-role paths of valid chains and the
// names of a domain's services. They are compared exactly, wherever they occur, so each lives only here.
namespace Vorkel::Common::Proto::Const {

namespace SubjectType {
// The same text as the key of the application entry of the QR command.
inline constexpr std::string_view App = "app";
inline constexpr std::string_view User = "user";
inline constexpr std::string_view Server = "server";
inline constexpr std::string_view Domain = "domain";
inline constexpr std::string_view CertificateAuthority = "ca";
}  // namespace SubjectType

// Grouped by the party that holds the key.
namespace KeyRole {
// Keys by which one server reads what another server or a client sealed for it.
namespace Server2Server {
inline constexpr std::string_view EnclaveRead = "enclave-read";
inline constexpr std::string_view EmailerRead = "emailer-read";
}  // namespace Server2Server

namespace Server {
inline constexpr std::string_view Tunnel = "tunnel-server";
inline constexpr std::string_view Key = "key-server";
inline constexpr std::string_view Dir = "dir-server";
inline constexpr std::string_view Messaging = "messaging-server";
inline constexpr std::string_view Storage = "storage-server";
inline constexpr std::string_view Admin = "admin-server";
}  // namespace Server

// Keys that several holders share: all services of a domain, its enclaves, or all devices of one user.
namespace SharedKeyName {
// Signs the domain's service configuration and issues its server keys.
inline constexpr std::string_view DomainServices = "domain-services";
inline constexpr std::string_view DomainAccounts = "domain-accounts";
// A user's account key, certified by the domain's enclave.
inline constexpr std::string_view Account = "account";
}  // namespace SharedKeyName

namespace MobileApp {
inline constexpr std::string_view AsymKeyWrap = "mobile-key-wrap";
inline constexpr std::string_view TunnelReceiver = "mobile-tunnel-receiver";
inline constexpr std::string_view ApiAccess = "mobile-api-access";
inline constexpr std::string_view App = "mobile-app";
}  // namespace MobileApp

namespace ClientApp {
inline constexpr std::string_view ApiAccess = "client-api-access";
inline constexpr std::string_view DataSign = "client-data-sign";
inline constexpr std::string_view MessageRead = "client-message-read";
inline constexpr std::string_view MessageSign = "client-message-sign";
inline constexpr std::string_view App = "client-app";
}  // namespace ClientApp

namespace CA {
// The role of a root-of-trust certificate; it issues the two certificate authorities.
inline constexpr std::string_view Root = "root";
inline constexpr std::string_view PlatformCa = "platform-ca";
inline constexpr std::string_view DomainCa = "domain-ca";
inline constexpr std::string_view Domain = "domain";
// Issued by the platform authority, but no subject type is allowed for it, so it never validates below a
// root.
inline constexpr std::string_view PlatformReserved = "platform-reserved";
}  // namespace CA

namespace ReputationToken {
inline constexpr std::string_view Signer = "reputation-token";
}  // namespace ReputationToken
}  // namespace KeyRole

// A key-role path: each role of a chain from the top down, each preceded by the separator.
namespace KeyRolePath {
inline constexpr std::string_view Separator = "/";
inline constexpr std::string_view ReputationTokenSigner = "/root/platform-ca/reputation-token";
inline constexpr std::string_view EnclaveRead = "/root/domain-ca/domain/domain-services/enclave-read";
inline constexpr std::string_view EmailerRead = "/root/domain-ca/domain/domain-services/emailer-read";
inline constexpr std::string_view DomainAccounts = "/root/domain-ca/domain/domain-accounts";
inline constexpr std::string_view Account = "/root/domain-ca/domain/domain-accounts/account";
inline constexpr std::string_view MobileTunnelReceiver =
    "/root/domain-ca/domain/domain-accounts/account/mobile-tunnel-receiver";
inline constexpr std::string_view MobileApiAccess =
    "/root/domain-ca/domain/domain-accounts/account/mobile-api-access";
inline constexpr std::string_view MobileAsymKeyWrap =
    "/root/domain-ca/domain/domain-accounts/account/mobile-key-wrap";
inline constexpr std::string_view ClientApiAccess =
    "/root/domain-ca/domain/domain-accounts/account/client-api-access";
inline constexpr std::string_view ClientDataSign =
    "/root/domain-ca/domain/domain-accounts/account/client-data-sign";
inline constexpr std::string_view ClientMessageRead =
    "/root/domain-ca/domain/domain-accounts/account/client-message-read";
inline constexpr std::string_view ClientMessageSign =
    "/root/domain-ca/domain/domain-accounts/account/client-message-sign";
}  // namespace KeyRolePath

// The names under which a domain's service configuration lists its services.
namespace ServiceType {
inline constexpr std::string_view TunnelService = "TunnelService";
inline constexpr std::string_view KeyService = "KeyService";
inline constexpr std::string_view DirService = "DirService";
inline constexpr std::string_view MessagingService = "MessagingService";
inline constexpr std::string_view MobileService = "MobileService";
inline constexpr std::string_view StorageService = "StorageService";
inline constexpr std::string_view AdminService = "AdminService";
}  // namespace ServiceType

}  // namespace Vorkel::Common::Proto::Const

namespace Vorkel::Common::Proto {

// An earlier set of role texts, kept beside KeyRole and grouped by party as it is. The hierarchy names none
// of them, so a certificate that carries one never validates below a root.
namespace KeyRole_Obsolete {
namespace MobileApp {
inline constexpr std::string_view App = "MobileApp";
}  // namespace MobileApp

namespace ClientApp {
inline constexpr std::string_view App = "ClientApp";
}  // namespace ClientApp

namespace CertificateAuthority {
inline constexpr std::string_view Ca = "CertificateAuthority";
}  // namespace CertificateAuthority
}  // namespace KeyRole_Obsolete

}  // namespace Vorkel::Common::Proto
