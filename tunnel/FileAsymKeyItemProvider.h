#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tunnel/IAsymKeyItemProvider.h"
#include "tunnel/TunnelProtocol.h"

namespace Tavri::Tunnel::Client {

// The phone's public keys in a folder: one file per key, named by a fixed prefix and the key id and holding
// the standard base64 of the key's encoding, and one file holding the most recently used key id. Nothing is
// kept in memory: every read goes to the files. Private keys are never written. The files are 0600 and the
// folders the store creates 0700, whatever the umask; a folder that exists already keeps its mode.
//
// A key file that is damaged (not base64, not a public key, a key of another id, not a regular file) counts
// as no key, so that pairing is offered again instead of every command failing: it is renamed aside under
// DamagedFilePrefix and the reason is reported (DamagedKeyReports, and the log). A most-recent-key-id file
// that cannot be read (not a regular file, too large) is handled the same way: no key counts as the most
// recent one.
class FileAsymKeyItemProvider : public IAsymKeyItemProvider {
 public:
  static constexpr std::string_view FilePrefix = Shared::TunnelProtocol::PhoneKeyFilePrefix;
  static constexpr std::string_view SearchPattern = Shared::TunnelProtocol::PhoneKeySearchPattern;
  static constexpr std::string_view MostRecentKeyIdFile = Shared::TunnelProtocol::MostRecentKeyIdFile;
  // A damaged key file is kept under this prefix followed by its own name and a time stamp.
  static constexpr std::string_view DamagedFilePrefix = "damaged-";

  FileAsymKeyItemProvider() = default;
  explicit FileAsymKeyItemProvider(const std::filesystem::path& folder);

  // The folder must be set before any file operation. Setting it creates it, with its parents.
  const std::optional<std::filesystem::path>& Folder() const { return folder_; }
  void SetFolder(const std::filesystem::path& folder);

  // The most recent key id as last read from or written to its file.
  const std::string& MostRecentKeyId() const { return mostRecentKeyId_; }

  // Only a text of the key-id form names a key file; any other is refused, so no id reaches outside the
  // folder.
  std::filesystem::path GetFileName(std::string_view keyId) const;
  std::filesystem::path GetMostRecentKeyIdFileName() const;

  // None when there is no file. A file that does not hold a public key fails.
  std::optional<AsymKeyItem> GetByFileName(const std::filesystem::path& path) const;
  // None for a text that is no key id, for an id without a file, and for a damaged file (set aside).
  std::optional<AsymKeyItem> Get(std::string_view keyId) override;
  // Every readable key; names after the prefix that are no key id are skipped, damaged files set aside.
  std::vector<AsymKeyItem> GetAllAsymKeyItems();
  // An item with a key pair is refused, and nothing is written.
  void SaveAsymKeyItem(const AsymKeyItem& item) override;

  // Why each damaged key file (or most-recent-key-id file) met since the store was made was set aside, oldest
  // first.
  const std::vector<std::string>& DamagedKeyReports() const { return damagedKeyReports_; }

  std::string GetMostRecentKeyId() override;
  // The id is trimmed; an id equal to the one last read or written is not written again.
  void SetMostRecentKeyId(std::string_view keyId) override;

 private:
  const std::filesystem::path& RequireFolder() const;
  std::optional<AsymKeyItem> ReadKeyFile(const std::filesystem::path& path, std::string_view expectedKeyId);
  void SetAside(const std::filesystem::path& path, const std::string& reason);
  // report: why the file counts as nothing; where it was kept is added.
  void SetAsideWithReport(const std::filesystem::path& path, std::string report);

  std::optional<std::filesystem::path> folder_;
  std::string mostRecentKeyId_;
  std::vector<std::string> damagedKeyReports_;
};

}  // namespace Tavri::Tunnel::Client
