#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/client/ResponseModel.h"
#include "proto/AssociatedDataDek.pb.h"
#include "session/ClientContext.h"
#include "session/ClientContextKeyOperationRunner.h"
#include "session/EnvelopeOperations.h"
#include "session/WorkerPool.h"
#include "vault/ExportedResource.pb.h"
#include "vault/Folder.h"
#include "vault/ResourceInfo.h"
#include "vault/SearchCriteria.h"

namespace Tavri::App::PasswordManager::Client {

// The vault context: the approval session extended with the operations on a vault folder. A folder on disk
// holds a folder-key file (the folder key in an envelope that only the phone opens) and one file per item
// (the item's record encrypted with the folder key; its secret inside in an envelope of its own).
//
// Phone approvals: opening a folder 1 (its key unwrapped, or a new one made), opening any number of secrets
// 1, saving a new item 1, saving an existing item 0 or 1 (only a changed name, user name or file path needs
// the phone), deleting 0, exporting 0, importing 2.
//
// Once an open has failed, nothing is written (no item saved or deleted) until an open succeeds again, so
// that a folder whose key is unknown never gets items under another key. Every file is written whole (see
// VaultFiles). Unreadable or damaged vault files are VaultFileErrors naming the file.
class VaultLock;

class PwmContext : public Tavri::Client::Context::ClientContext {
 public:
  using Result = Vorkel::Common::Http::ResponseModel<>;

  // The session's collaborators as ClientContext takes them. The key-operation requests go to this session,
  // or to keyOperations when one is given (tests), which must outlive the context.
  PwmContext(UserInteraction* ui, std::shared_ptr<KeyStore> keyStore,
             std::shared_ptr<CookieStore> cookieStore,
             Tavri::Client::Context::ClientContextServices services = {},
             Tavri::Client::Context::IKeyOperationRunner* keyOperations = nullptr);

  // The open folder; a placeholder without key until the first open returns a folder.
  const std::shared_ptr<Client::Folder>& Folder() const { return folder_; }
  void SetFolder(std::shared_ptr<Client::Folder> folder) { folder_ = std::move(folder); }
  // Whether the folder in Folder() opened, so that items may be written into it. False for the placeholder,
  // after a failed open (also once its error text has been shown and cleared) and after an open that threw.
  bool IsFolderOpen() const { return !WriteRefusal(*folder_); }

  // Opens the folder: first its lock (VaultLock: a folder that another process holds, or one that may not
  // hold a vault (VaultFiles::DataFolderRefusal), is a VaultFileError, and a sort order outside 0..5 an
  // invalid_argument, all before any approval), then its key with one approval
  // (a new key when the folder has neither key file nor item files), then every item file. The list holds
  // every item in the given order, whatever the keywords. A refused or failed key operation, or a missing key
  // file beside item files, gives a folder in error with an empty list.
  QCoro::Task<std::shared_ptr<Client::Folder>> FolderOpen(std::string folderPath, std::string keywords,
                                                          SortBy sortBy, std::string rootPath);
  QCoro::Task<void> LoadExistingFolderKey(Client::Folder& folder, std::string keyFileName);
  // Also for import. The key file is created only when none exists.
  QCoro::Task<void> CreateNewFolderKey(Client::Folder& folder, std::string keyFileName);
  // Wraps the key that the folder holds under a new data key (one approval) and replaces the key file with
  // the new envelope. A folder that may not be written into, or a refused wrap, leaves the key file as it
  // was and puts the reason in the folder's ErrorMessage.
  QCoro::Task<void> SaveExistingFolderKey(Client::Folder& folder, std::string keyFileName);

  QCoro::Task<Result> ResourceOpenSecret(Client::Folder& folder, ResourceInfo& info);
  QCoro::Task<Result> ResourceOpenAllSecrets(Client::Folder& folder);
  // One approval for all the items. A secret whose padding the vault did not write is an ApplicationError.
  QCoro::Task<Result> ResourceOpenSecrets(Client::Folder& folder, std::vector<ResourceInfo*> infos);

  // Wraps the secret (new or again) and writes the item file; the caller then puts the item into the list.
  QCoro::Task<Result> ResourceSave(Client::Folder& folder, ResourceInfo& info);
  // Deletes the item file, syncs the folder so that the removal outlives a power cut, and removes the item;
  // empty text on success, else why not.
  QCoro::Task<std::string> ResourceDelete(Client::Folder& folder, ResourceInfo& info);
  // Writes the item file as the item stands, without the phone; empty text on success, else why not.
  QCoro::Task<std::string> ResourceSaveForMigration(Client::Folder& folder, ResourceInfo& info);

  // A new item in the folder's list, created now, with a new id and no secret yet; nothing is written.
  std::shared_ptr<ResourceInfo> ResourceCreate(Client::Folder& folder);
  // Opens the item's secret with a data key that the caller already has, without the phone and without the
  // checks of an unwrap: the payload is the Secret itself, encrypted without associated data. Empty text on
  // success; an envelope or payload that does not parse or decrypt is an exception and leaves the item as it
  // was.
  std::string ResourceOpenForMigration(Client::Folder& folder, ResourceInfo& info,
                                       const Vorkel::Common::Proto::CryptoKey& dataKey);
  // Associated data of a data key that names only this application.
  Tavri::Proto::AssociatedDataDek GetBlankAssociatedData() const;

  // Writes every item of the open folder, secrets included, into one file encrypted with the password; no
  // phone is needed, but every secret must be open. A file that cannot be written is a VaultFileError.
  QCoro::Task<Result> ExportFolder(std::string exportPath, std::string password);
  QCoro::Task<Result> ExportList(std::vector<std::shared_ptr<ResourceInfo>> items, std::string folderPath,
                                 std::string exportPath, std::string password);
  // Adds the export file's items that the open folder does not hold, then gives the whole folder a new key
  // (first approval) and every secret a new data key (second approval); the success message counts the
  // items. Every secret of the folder must be open. Nothing on disk or in memory changes before both
  // approvals succeeded, and then the folder is replaced as a whole (see VaultStaging). An export file that
  // cannot be read, parsed or decrypted with the password is a VaultFileError. rootPath is not used.
  QCoro::Task<Result> ImportFolder(std::string importPath, std::string password, std::string rootPath);

  // The item's secret must be open.
  static Proto::ExportedResource GetExportedResource(const ResourceInfo& info);
  // A new item with its secret in memory and every flag false. Its id is the file name's only when that names
  // a valid item id, otherwise a new one, so that no export file can name a path.
  static std::shared_ptr<ResourceInfo> GetResourceInfo(const Proto::ExportedResource& record);
  // The items' ids, records (without the secret envelopes) and secrets, without the secrets' padding. Both
  // secrets must be in memory.
  static bool IsEqual(const ResourceInfo& a, const ResourceInfo& b);

 private:
  // Why nothing may be written into the folder; none when it may.
  std::optional<std::string> WriteRefusal(const Client::Folder& folder) const;
  // The item's file, or why it has none that may be written.
  std::optional<std::string> ItemFileProblem(const Client::Folder& folder, ResourceInfo& info) const;
  void WriteItemFile(const Client::Folder& folder, ResourceInfo& info) const;

  Tavri::Client::Context::ClientContextKeyOperationRunner sessionRunner_;
  Tavri::Client::Context::EnvelopeOperations envelopes_;
  std::shared_ptr<Client::Folder> folder_;
  // The data folder's lock, taken by FolderOpen and kept while the context lives (see VaultLock).
  std::shared_ptr<VaultLock> lock_;
  // The last open failed; cleared by the next successful one.
  bool openFailed_ = false;
  // Reads the item files of an open, a few shares at a time. Its own few threads, rather than turns on the
  // many of the global pool, so that the items live in the memory pools of those few threads only.
  Tavri::Client::Context::WorkerPool readers_;
};

}  // namespace Tavri::App::PasswordManager::Client
