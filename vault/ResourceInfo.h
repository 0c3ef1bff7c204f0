#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/Attachment.pb.h"
#include "vault/ResourceData.pb.h"
#include "vault/SecretWrapper.h"

namespace Tavri::App::PasswordManager::Client {

// One vault item: its record as stored in its item file, its id (also its file's base name), its secret's
// envelope holder and the flags of an edit in progress.
class ResourceInfo {
 public:
  ResourceInfo();
  ResourceInfo(const ResourceInfo&) = delete;
  ResourceInfo& operator=(const ResourceInfo&) = delete;

  // The record changes only through the setters below, each of which counts as a revision, so that the item
  // list can tell an edited item from one it has read before. A revision is the count of all changes in the
  // process when it was made, so no two records that differ share one, even when one item took the place in
  // memory of another.
  const Proto::ResourceData& ResourceData() const { return resourceData_; }
  void SetResourceData(Proto::ResourceData data) {
    resourceData_ = std::move(data);
    revision_ = CountEdit();
  }
  uint64_t Revision() const { return revision_; }
  // Counts every change to any item's record in this process, and every list entry given another item, so
  // that a list can tell with one read that none of its items changed since it last looked at them all.
  static uint64_t EditCount() { return editCount_.load(std::memory_order_acquire); }
  // Returns the new count.
  static uint64_t CountEdit() { return editCount_.fetch_add(1, std::memory_order_acq_rel) + 1; }

  const std::string& Id() const { return id_; }
  void SetId(std::string id);
  // The id is the name without the item-file extension, or the whole name when it has none.
  void SetIdFromTavriFileName(std::string_view fileName);

  // The full path of the item's file, once known.
  std::optional<std::string> TavriFile() const;
  void SetTavriFile(std::optional<std::string> path);
  // The item's file is its file name (TavriFileName) in this folder, given as a prefix that ends with a
  // separator. The items of a folder share the one prefix instead of each holding its own full path.
  void SetTavriFolder(std::shared_ptr<const std::string> folderPrefix);
  // The id followed by the item-file extension.
  std::string TavriFileName() const;
  std::string GetFileName() const { return TavriFileName(); }

  // Made on first use: a folder holds many items whose secrets are never opened.
  Client::SecretWrapper& SecretWrapper() const;

  const std::optional<std::string>& ErrorMessage() const;
  void SetErrorMessage(std::optional<std::string> message);
  bool IsError() const { return errorMessage_ && *errorMessage_ && !(*errorMessage_)->empty(); }

  std::vector<Proto::Attachment>& Attachments();
  const std::vector<Proto::Attachment>& Attachments() const;

  bool IsNew() const { return isNew_; }
  void SetIsNew(bool value) { isNew_ = value; }
  bool IsModified() const { return isModified_; }
  void SetIsModified(bool value) { isModified_ = value; }
  bool IsSecretOpen() const { return isSecretOpen_; }
  void SetIsSecretOpen(bool value) { isSecretOpen_ = value; }
  bool IsSecretModified() const { return isSecretModified_; }
  void SetIsSecretModified(bool value) { isSecretModified_ = value; }
  bool IsAssociatedDataModified() const { return isAssociatedDataModified_; }
  void SetIsAssociatedDataModified(bool value) { isAssociatedDataModified_ = value; }

  const std::string& Name() const { return resourceData_.resource_name(); }
  void SetName(std::string value) { Change().set_resource_name(std::move(value)); }
  const std::string& Type() const { return resourceData_.resource_type(); }
  void SetType(std::string value) { Change().set_resource_type(std::move(value)); }
  const std::string& Username() const { return resourceData_.username(); }
  void SetUsername(std::string value) { Change().set_username(std::move(value)); }
  const std::string& Notes() const { return resourceData_.resource_notes(); }
  void SetNotes(std::string value) { Change().set_resource_notes(std::move(value)); }

  const std::string& FilePath() const { return resourceData_.file_path(); }
  void SetFilePath(std::string value) { Change().set_file_path(std::move(value)); }
  void SetCreated(const google::protobuf::Timestamp& created) { *Change().mutable_created() = created; }
  void SetSecretEnvelopeBytes(std::string bytes) { Change().set_secret_envelope_bytes(std::move(bytes)); }
  void SetResourceId(std::string value) { Change().set_resource_id(std::move(value)); }

  // The secret's fields: none while the secret is closed, and setting them then changes nothing.
  std::optional<std::string_view> Password() const;
  void SetPassword(std::string value);
  std::optional<std::string_view> SecretNotes() const;
  void SetSecretNotes(std::string value);

  const std::optional<Tavri::Proto::TavriEnvelope>& SecretEnvelope() const;
  const std::optional<Vorkel::Common::Proto::CryptoKey>& SecretDek() const;
  const std::optional<Proto::Secret>& Secret() const;

  // The creation time on the local clock as the item list shows it; empty when the item has none.
  std::string CreatedString() const;

 private:
  void KeepTavriFile();
  Proto::ResourceData& Change() {
    revision_ = CountEdit();
    return resourceData_;
  }

  static inline std::atomic<uint64_t> editCount_{0};

  Proto::ResourceData resourceData_;
  uint64_t revision_ = 0;
  std::string id_;
  // The item file's full path, or with tavriInFolder_ the prefix of its folder; null while unknown.
  std::shared_ptr<const std::string> tavriPlace_;
  mutable std::unique_ptr<Client::SecretWrapper> secretWrapper_;
  // Made when set: a folder holds many items and few have an error or attachments in memory.
  std::unique_ptr<std::optional<std::string>> errorMessage_;
  std::unique_ptr<std::vector<Proto::Attachment>> attachments_;
  bool tavriInFolder_ = false;
  bool isNew_ = false;
  bool isModified_ = false;
  bool isSecretOpen_ = false;
  bool isSecretModified_ = false;
  bool isAssociatedDataModified_ = false;
};

}  // namespace Tavri::App::PasswordManager::Client
