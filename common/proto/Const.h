#pragma once

#include <string_view>

// The texts that certificates carry as key role and subject type, and the key-role paths of valid chains.
// They are compared exactly, wherever they occur, so each lives only here.
namespace Vorkel::Common::Proto::Const {

namespace SubjectType {
// The same text as the key of the application entry of the QR command.
inline constexpr std::string_view App = "app";
inline constexpr std::string_view User = "user";
inline constexpr std::string_view Server = "server";
inline constexpr std::string_view Domain = "domain";
inline constexpr std::string_view CertificateAuthority = "ca";
}  // namespace SubjectType

namespace KeyRole {
// The role of a root-of-trust certificate; it issues the two certificate authorities.
inline constexpr std::string_view Root = "root";
inline constexpr std::string_view PlatformCa = "platform-ca";
inline constexpr std::string_view ReputationToken = "reputation-token";
inline constexpr std::string_view DomainCa = "domain-ca";
inline constexpr std::string_view Domain = "domain";
// Signs the domain's service configuration and issues its server keys.
inline constexpr std::string_view DomainServices = "domain-services";
inline constexpr std::string_view DomainAccounts = "domain-accounts";
// A user's account key, certified by the domain's enclave.
inline constexpr std::string_view Account = "account";
inline constexpr std::string_view MobileAsymKeyWrap = "mobile-key-wrap";
inline constexpr std::string_view MobileTunnelReceiver = "mobile-tunnel-receiver";
inline constexpr std::string_view MobileApiAccess = "mobile-api-access";
inline constexpr std::string_view ClientApiAccess = "client-api-access";
inline constexpr std::string_view ClientDataSign = "client-data-sign";
inline constexpr std::string_view ClientMessageRead = "client-message-read";
inline constexpr std::string_view ClientMessageSign = "client-message-sign";
inline constexpr std::string_view ClientApp = "client-app";
inline constexpr std::string_view EnclaveRead = "enclave-read";
inline constexpr std::string_view EmailerRead = "emailer-read";
inline constexpr std::string_view TunnelServer = "tunnel-server";
inline constexpr std::string_view KeyServer = "key-server";
inline constexpr std::string_view DirServer = "dir-server";
inline constexpr std::string_view MessagingServer = "messaging-server";
inline constexpr std::string_view StorageServer = "storage-server";
inline constexpr std::string_view AdminServer = "admin-server";
// Issued by the platform authority, but no subject type is allowed for it, so it never validates below a
// root.
inline constexpr std::string_view PlatformReserved = "platform-reserved";
inline constexpr std::string_view MobileApp = "mobile-app";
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

}  // namespace Vorkel::Common::Proto::Const
