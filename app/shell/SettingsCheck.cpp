#include "app/shell/SettingsCheck.h"

#include <climits>
#include <filesystem>

#include "app/dialogs/QrCodeImage.h"
#include "common/client/OutsideText.h"
#include "session/SessionProtocol.h"
#include "tunnel/TunnelClient.h"
#include "vault/VaultFiles.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

bool IsBlank(const std::optional<std::string>& text) {
  return !text || text->find_first_not_of(" \t") == std::string::npos;
}

// The placeholder is replaced by the machine's address before a request goes out: the longest one counts.
std::string WithLongestLocalAddress(std::string address) {
  constexpr std::string_view Placeholder = ::Tavri::Client::Context::SessionProtocol::LocalAddressPlaceholder;
  constexpr std::string_view LongestAddress = "255.255.255.255";
  for (size_t at = address.find(Placeholder); at != std::string::npos;
       at = address.find(Placeholder, at + LongestAddress.size())) {
    address.replace(at, Placeholder.size(), LongestAddress);
  }
  return address;
}

// Found here, before any folder is made: the system would cut a path at a NUL and make the folders of the
// part before it, and would make every folder of a long path that fits before refusing the one that does not.
// Every file the vault makes lies directly in the data folder under a name of at most NAME_MAX bytes, so the
// path must leave room for a separator, such a name and the terminating NUL within PATH_MAX.
std::optional<std::string> PathProblem(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::string(SettingsCheck::DataPathNulText);
  constexpr size_t LongestPath = PATH_MAX - 1 - NAME_MAX - 1;
  if (path.size() > LongestPath) {
    return std::string(SettingsCheck::DataPathTooLongLead) + std::to_string(path.size()) +
           std::string(SettingsCheck::DataPathTooLongEnd);
  }
  for (const auto& name : std::filesystem::path(path)) {
    if (name.native().size() > NAME_MAX) {
      return std::string(SettingsCheck::DataPathNameTooLongLead) +
             Vorkel::Common::Client::OutsideText::Prefix(name.native()) +
             std::string(SettingsCheck::DataPathNameTooLongEnd);
    }
  }
  return std::nullopt;
}

}  // namespace

bool SettingsCheck::QrCodeCanCarry(const std::string& relayAddress) {
  // The request is drawn as the session draws it, with keys of the real sizes, so the rule cannot drift from
  // what the QR dialog later has to show.
  ::Tavri::Tunnel::Client::TunnelClient client(WithLongestLocalAddress(relayAddress), std::nullopt,
                                               std::nullopt, nullptr);
  client.InitClientApplication();
  return QrCodeImage::Fits(client.GetQrString(::Tavri::Client::Context::SessionProtocol::KeyOpCommand));
}

std::optional<std::string> SettingsCheck::Problem(const Settings& settings) {
  if (!IsBlank(settings.DataPath())) {
    if (std::optional<std::string> problem = PathProblem(*settings.DataPath())) return problem;
    if (std::filesystem::path(*settings.DataPath()).is_relative()) return std::string(RelativeDataPathText);
    // Refused here too, so that the welcome page makes no folder where no vault will ever open.
    if (std::optional<std::string> refusal = Client::VaultFiles::DataFolderRefusal(*settings.DataPath())) {
      return refusal;
    }
  }
  const std::optional<std::string>& relay = settings.TunnelServerUri();
  if (!IsBlank(relay) && !QrCodeCanCarry(*relay)) {
    return std::string(RelayTooLongLead) + Vorkel::Common::Client::OutsideText::Prefix(*relay) +
           std::string(RelayTooLongEnd);
  }
  return std::nullopt;
}

}  // namespace Tavri::App::PasswordManager::Components
