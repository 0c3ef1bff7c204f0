#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The approval session's own texts: what the user sees in the QR window and the error messages of its flows.
namespace Tavri::Client::Context::SessionTexts {

inline constexpr std::string_view QrWindowTitle = "Approve on your phone";
inline constexpr std::string_view PairingPrompt = "Enter the pairing code that your phone shows.";

inline constexpr std::string_view PayloadAlreadyReceived =
    "The phone's key cannot be taken from the key store once the phone has answered a request in this "
    "session.";
inline constexpr std::string_view NoRelayClient =
    "The session has no relay client; set the relay up before talking to the phone.";
inline constexpr std::string_view NoUserInteraction =
    "The session has no user interface to ask the user through.";
inline constexpr std::string_view NoKeyStore = "The session has no store of the phone's keys.";
inline constexpr std::string_view NoAppName =
    "The session has no application name to bind the data key's associated data to.";

inline constexpr std::string_view NoRelayConfigured =
    "No relay is configured: the settings name neither a relay domain nor a relay address.";
inline constexpr std::string_view NoLocalAddressLead = "The relay address '";
inline constexpr std::string_view NoLocalAddressTail =
    "' needs this machine's local IPv4 address, but no network interface has one.";

inline constexpr std::string_view PairingDecryptionFailedLead =
    "The phone's answer to the pairing request could not be read: ";
inline constexpr std::string_view NotAPairingRequest = "The phone did not answer with a pairing request.";
inline constexpr std::string_view UnreadablePairingRequest = "The phone's pairing request cannot be read.";
inline constexpr std::string_view BadPhoneKeyLead =
    "The phone's pairing request carries no usable public key: ";
inline constexpr std::string_view NoPhonePairingCode = "The phone's pairing request carries no pairing code.";

inline constexpr std::string_view SecondSwitchRequest =
    "The phone asked a second time to switch keys within one request; the request was stopped.";
inline constexpr std::string_view SwitchRequestNotForUs =
    "The phone asked to switch keys in a message that was not encrypted to this desktop's key.";
inline constexpr std::string_view UnexpectedReply =
    "The phone answered with neither a result nor a request to switch keys.";
inline constexpr std::string_view UnreadableKeyOpResponse =
    "The phone's answer is not a key-operation result.";

// Pairing and key switches are allowed only before the phone's first answer in a session, so that a later
// message cannot swap the phone's key under a running session.
inline std::string PairingRefused(std::int32_t payloadCount) {
  return "Pairing with a phone is not possible in this session: the phone has already answered " +
         std::to_string(payloadCount) + " request(s). Restart the application to pair again.";
}

// Names what the user typed so that a slip is easy to see; never the phone's code, which confirms the
// pairing.
inline std::string PairingCodeMismatch(std::string_view typed) {
  return "The code you entered, \"" + std::string(typed) +
         "\", does not match the pairing code that the phone shows.";
}

inline std::string SwitchRefused(std::int32_t payloadCount) {
  return "The phone asked to switch keys after it had already answered " + std::to_string(payloadCount) +
         " request(s) in this session; the request was stopped. Restart the application to use another key.";
}

}  // namespace Tavri::Client::Context::SessionTexts
