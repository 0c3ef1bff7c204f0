#pragma once

#include <string_view>

// Texts that the desktop, the relay service and the phone's application must spell alike.
namespace Tavri::Tunnel::Shared::TunnelProtocol {

// Paths under the relay service's address.
inline constexpr std::string_view SendPollPath = "/api/tunnel/send-poll";
inline constexpr std::string_view ServiceStatusPath = "/api/tunnel/status";
// The port of the relay's default address.
inline constexpr std::string_view DefaultPort = "443";

// The relay's status for a send-and-poll exchange whose polling time-out ran out without a peer message.
inline constexpr std::string_view TimeoutStatus = "timeout";

// The two ends of a tunnel.
inline constexpr std::string_view DirectionClient = "client";
inline constexpr std::string_view DirectionMobile = "mobile";

// Semantic versions: of the message protocol spoken with the phone, and the newest relay protocol understood.
inline constexpr std::string_view CurrentMessageProtocolVersion = "1.0.0";
inline constexpr std::string_view SupportedServerProtocolVersion = "1.0.0";

// Joins direction, message number and protocol version in a message's associated data.
inline constexpr std::string_view AeadSeparator = "|";

// The QR command text: its format version, the separators and the key of each value.
inline constexpr std::string_view QrCommandVersion = "2";
inline constexpr char QrPairSeparator = '&';
inline constexpr char QrKeyValueSeparator = '=';
namespace QrKey {
inline constexpr std::string_view QrVer = "ver";
inline constexpr std::string_view Cmd = "cmd";
inline constexpr std::string_view Server = "server";
inline constexpr std::string_view ClientPubHash = "pubhash";
inline constexpr std::string_view SessionKey = "sessionkey";
inline constexpr std::string_view ClientProtocolVersion = "protocol";
inline constexpr std::string_view App = "app";
inline constexpr std::string_view ClientPub = "pubkey";
inline constexpr std::string_view KeyType = "keytype";
inline constexpr std::string_view WrappedKey = "wrappedkey";
inline constexpr std::string_view BackupKey = "key";
inline constexpr std::string_view BackupName = "name";
}  // namespace QrKey

// The kind of each tunnel message.
namespace MessageKind {
inline constexpr std::string_view Payload = "payload";
inline constexpr std::string_view DoubleEncrypted = "double-encrypted";
inline constexpr std::string_view SwitchRequest = "switch-request";
inline constexpr std::string_view SwitchRejected = "switch-rejected";
inline constexpr std::string_view PairingRequestByMa = "pairing-request-by-mobile";
inline constexpr std::string_view PairingRequestByCa = "pairing-request-by-client";
// The phone takes it, like PairingRequestByCa, as a request to begin pairing; the desktop may use it for a
// second pairing start within one command.
inline constexpr std::string_view SeventhKind = "pairing-restart-by-client";
}  // namespace MessageKind

// The desktop's store of the phone's public keys: one file per key, named by the prefix and the key id, and
// one file naming the key used last.
inline constexpr std::string_view PhoneKeyFilePrefix = "phone-key-";
inline constexpr std::string_view PhoneKeySearchPattern = "phone-key-*";
inline constexpr std::string_view MostRecentKeyIdFile = "most-recent-phone-key-id";

// The command that the QR command names to the phone for a key-operation request.
inline constexpr std::string_view KeyOpCommand = "keyop";

// Stands for this machine's local IPv4 address in a configured relay address, e.g. "http://{local-ip}:8080".
// Matched exactly, letter case included.
inline constexpr std::string_view LocalAddressPlaceholder = "{local-ip}";

}  // namespace Tavri::Tunnel::Shared::TunnelProtocol
