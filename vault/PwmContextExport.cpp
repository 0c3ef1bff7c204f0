/*
 * Carries vault items out to, and in from, one password-encrypted file. An export checks that each
 * secret is in memory, turns the items into records, encrypts them on a worker and writes the
 * file. An import reads the file on a worker, sorts its records into held and new ones, and has a
 * new folder key and then new secret envelopes wrapped. It writes the result into a staging
 * folder, commits that, and updates the open folder's objects last. That order matters: the
 * folder's own key, items and list are touched only after the commit.
 */
#include <exception>
#include <filesystem>
#include <unordered_map>

#include "common/crypto/FileUtils.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/PasswordEncryption.h"
#include "common/crypto/SharedUtils.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "session/SecretMemory.h"
#include "session/WorkerTask.h"
#include "vault/ExportFile.pb.h"
#include "vault/ExportedData.pb.h"
#include "vault/FileSteps.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultNames.h"
#include "vault/VaultStaging.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

namespace fs = std::filesystem;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
using Tavri::Client::Context::RunOnWorker;
using Tavri::Client::Context::SecretMemory;
using Tavri::Client::Context::WipedOnExit;
using Tavri::Client::Context::WrapperBase;
using Vorkel::Common::Bytes;
using Vorkel::Common::Proto::ProtoBase;

PwmContext::Result Failure(std::string message) {
  return PwmContext::Result::ErrorResponse(std::move(message));
}

// Asks for both the flag and the payload, because they can differ: an item that an import added
// has its secret in memory but is not flagged open. Such an item must be opened before the next
// export or import.
bool IsSecretInMemory(const ResourceInfo& info) { return info.IsSecretOpen() && info.Secret().has_value(); }

std::string ExportClosedSecretText(const ResourceInfo& info) {
  return "Open the secret of '" + info.Name() + "' (user name '" + info.Username() +
         "') first: nothing was exported.";
}

std::string ImportClosedSecretText(const ResourceInfo& info) {
  return "Open every secret of the folder before importing: the secret of '" + info.Name() +
         "' (user name '" + info.Username() + "') is not open. Nothing was imported.";
}

// Tallies the records of the export file, not the items of the folder: existing + added is the
// number of records, and existing is always equal + different. Five records of which two are new,
// one matches and two differ give "3 existing, 2 new, 1 equal, 2 different".
struct ImportCounts {
  int32_t existing = 0;
  int32_t added = 0;
  int32_t equal = 0;
  int32_t different = 0;

  std::string Text() const {
    return "Import done: " + std::to_string(existing) + " existing, " + std::to_string(added) + " new, " +
           std::to_string(equal) + " equal, " + std::to_string(different) + " different items.";
  }
};

// Ids of items that this system makes are lower-case. A new item whose id differs from a held one only in
// case would name the same file on a disk that ignores case, so such an id is not taken.
bool IsCanonicalId(const std::string& id) {
  return ItemId::IsValid(id) && id.find_first_of("ABCDEF") == std::string::npos;
}

// Marked noreturn so that ReadExportedData can end its catch blocks with this call and needs no
// dummy return value after it.
[[noreturn]] void ThrowUnreadable(const std::string& path, const std::string& why) {
  throw VaultFileError(path, "Could not import the file '" + path + "': " + why + " Nothing was imported.");
}

// Reads, decrypts and parses an export file; runs on a worker, since the key derivation takes a while.
Proto::ExportedData ReadExportedData(const std::string& path, const std::string& password) {
  Bytes content;
  try {
    // A read failure is thrown again under the import's own wording, so that the user also learns
    // that nothing was imported.
    content = VaultFiles::ReadWholeFile(path);
  } catch (const VaultFileError& failure) {
    ThrowUnreadable(path, failure.what());
  }
  Vorkel::Common::Proto::PasswordEncryptedBytes record;
  try {
    // The file has two layers: a readable ExportFile, and in its encrypted_data a serialized
    // PasswordEncryptedBytes with the ciphertext. Both must parse before the password is tried.
    const auto file = Vorkel::Common::Proto::Create<Proto::ExportFile>(content);
    record = Vorkel::Common::Proto::CreateFromByteString<Vorkel::Common::Proto::PasswordEncryptedBytes>(
        file.encrypted_data());
  } catch (const std::exception& failure) {
    ThrowUnreadable(path, std::string("it is not an export file (") + failure.what() + ").");
  }
  // Empty bytes are a valid protobuf message with no field set, so parsing alone does not rule out
  // an empty file or one without data.
  if (!record.has_bytes()) ThrowUnreadable(path, "it is not an export file (it holds no exported data).");
  Bytes plaintext;
  try {
    plaintext = CryptoUtils::PasswordDecrypt(record, password);
  } catch (const Vorkel::Common::CryptographicError&) {
    // Handlers are tried in order, so this one stands before the general one. A failed decryption
    // does not tell a wrong password from changed bytes, hence the text names both.
    ThrowUnreadable(path, "the password is wrong or the file is damaged.");
  } catch (const std::exception& failure) {
    ThrowUnreadable(path, std::string("it cannot be decrypted (") + failure.what() + ").");
  }
  // Declared after the buffer and so destroyed before it: the wipe still finds the bytes, also
  // when the parse below throws. The parsed message that is returned holds the same secrets, and
  // ImportFolder wipes that one.
  WipedOnExit wipePlaintext(plaintext);
  try {
    return Vorkel::Common::Proto::Create<Proto::ExportedData>(plaintext);
  } catch (const std::exception& failure) {
    ThrowUnreadable(path, std::string("its content is damaged (") + failure.what() + ").");
  }
}

// A copy of an item whose secret can be wrapped anew without touching the item itself.
std::shared_ptr<ResourceInfo> StagedCopy(const ResourceInfo& info) {
  auto copy = std::make_shared<ResourceInfo>();
  copy->SetId(info.Id());
  copy->SetTavriFile(info.TavriFile());
  // The record still carries the old secret envelope bytes. ImportFolder overwrites them once the
  // new envelope exists and before the record is encrypted.
  copy->SetResourceData(info.ResourceData());
  copy->SecretWrapper().SetPayloadRecord(info.Secret());
  return copy;
}

// The new envelope, its data key and what the envelope operation decoded from it; the payload stays.
void TakeEnvelope(WrapperBase& target, const WrapperBase& source) {
  target.SetTavriEnvelope(source.GetTavriEnvelope());
  if (source.Dek()) target.SetDek(*source.Dek());
  target.SetCurrentIdentityData(source.CurrentIdentityData());
  target.SetEnvelopeAssociatedData(source.EnvelopeAssociatedData());
  target.SetExpectedAssociatedData(source.ExpectedAssociatedData());
  // The envelope taken over has only just been made, so no change of the associated data is
  // outstanding.
  target.SetIsAssociatedDataChanged(false);
  target.SetResult(source.Result());
}

}  // namespace

QCoro::Task<PwmContext::Result> PwmContext::ExportFolder(std::string exportPath, std::string password) {
  WipedOnExit wipePassword(password);
  // The local pointer keeps this folder alive and in use for the whole export, even if SetFolder
  // puts another one into the context while the coroutine is suspended.
  const auto folder = folder_;
  // The password is passed as a copy, because each of the two coroutines wipes its own.
  auto exporting = ExportList(folder->SearchedList().SourceAsResourceInfos(), folder->FolderPath(),
                              std::move(exportPath), password);
  co_return co_await std::move(exporting);
}

QCoro::Task<PwmContext::Result> PwmContext::ExportList(std::vector<std::shared_ptr<ResourceInfo>> items,
                                                       std::string folderPath, std::string exportPath,
                                                       std::string password) {
  WipedOnExit wipePassword(password);
  // A path given in quotation marks loses them here; otherwise the marks would become part of the
  // file name.
  exportPath = Vorkel::Common::Utils::FileUtils::RemoveQuotes(exportPath);
  for (const auto& info : items) {
    // The first item without its secret ends the export before anything is encrypted or written,
    // so an export file never lacks a secret without notice.
    if (!IsSecretInMemory(*info)) co_return Failure(ExportClosedSecretText(*info));
  }
  // Shared with the worker's lambda instead of copied into it, so that there is one plaintext
  // buffer and one guard that wipes it. The same holds for sharedPassword.
  auto plaintext = std::make_shared<Bytes>();
  {
    // The block ends the life of the message, and wipes it, before the slow key derivation starts.
    // Only the serialized bytes live on.
    Proto::ExportedData exported;
    WipedOnExit wipeExported(exported);
    for (const auto& info : items) *exported.add_resources() = GetExportedResource(*info);
    *plaintext = ProtoBase::GetByteArray(exported);
  }
  auto sharedPassword = std::make_shared<std::string>(password);
  WipedOnExit wipePlaintext(*plaintext);
  WipedOnExit wipeSharedPassword(*sharedPassword);
  auto encrypting = RunOnWorker([plaintext, sharedPassword] {
    return ProtoBase::GetByteString(CryptoUtils::PasswordEncrypt(*plaintext, *sharedPassword));
  });
  Proto::ExportFile file;
  // The folder path and the time stay outside the encryption and can be read without the password.
  // An import uses neither of them.
  file.set_folder_path(std::move(folderPath));
  *file.mutable_created() = Vorkel::Common::Utils::SharedUtils::GetTimestampNowTruncatedToMinutes();
  file.set_encrypted_data(co_await std::move(encrypting));
  // Reached only after the encryption succeeded, so a failure before this point leaves an earlier
  // export at the same path as it was.
  VaultFiles::ReplaceFile(exportPath, ProtoBase::GetByteArray(file));
  co_return Result::SuccessResponse();
}

QCoro::Task<PwmContext::Result> PwmContext::ImportFolder(std::string importPath, std::string password,
                                                         std::string) {
  WipedOnExit wipePassword(password);
  // Every step below works on this one folder, whatever SetFolder does to the context during the
  // waits for the worker and the phone.
  const auto folder = folder_;
  if (const auto refusal = WriteRefusal(*folder)) co_return Failure(*refusal);
  // Comparing held items and wrapping every secret anew both need every secret in memory.
  const auto held = folder->SearchedList().SourceAsResourceInfos();
  for (const auto& info : held) {
    if (!IsSecretInMemory(*info)) co_return Failure(ImportClosedSecretText(*info));
  }

  importPath = Vorkel::Common::Utils::FileUtils::RemoveQuotes(importPath);
  auto sharedPassword = std::make_shared<std::string>(password);
  WipedOnExit wipeSharedPassword(*sharedPassword);
  auto reading =
      RunOnWorker([importPath, sharedPassword] { return ReadExportedData(importPath, *sharedPassword); });
  Proto::ExportedData exported = co_await std::move(reading);
  WipedOnExit wipeExported(exported);

  // Everything below works on copies until the new folder is in place: a refusal or failure on the way
  // leaves the folder on disk and in memory as it was.
  ImportCounts counts;
  std::vector<std::shared_ptr<ResourceInfo>> added;
  // Finds records that repeat an id within the file. The raw pointers stay valid when the shared
  // pointers move into the vector, because the items themselves do not move.
  std::unordered_map<std::string, const ResourceInfo*> addedById;
  for (const auto& resource : exported.resources()) {
    auto info = GetResourceInfo(resource);
    const ResourceInfo* listed = nullptr;
    // The open folder is asked first, then the records already taken from this file. In either
    // case the item found stays as it is and the record is only counted, so the first of two
    // records with the same id wins.
    if (const auto entry = folder->SearchedList().FindItem(info->Id()); entry && entry->ResourceInfo()) {
      listed = entry->ResourceInfo().get();
    } else if (const auto found = addedById.find(info->Id()); found != addedById.end()) {
      listed = found->second;
    }
    if (listed) {
      ++counts.existing;
      ++(IsEqual(*info, *listed) ? counts.equal : counts.different);
      continue;
    }
    // GetResourceInfo has already replaced invalid ids, so this catches valid ones with upper-case
    // letters. It must come before the file path is set, as the file is named after the id.
    if (!IsCanonicalId(info->Id())) info->SetId(ItemId::New());
    info->SetTavriFile((fs::path(folder->FolderPath()) / info->TavriFileName()).string());
    ++counts.added;
    // Must stand before the move in the next statement, which leaves info empty.
    addedById.emplace(info->Id(), info.get());
    added.push_back(std::move(info));
  }

  // Held items come first and in the order of held, so staged[i] belongs to held[i] for every i
  // below held.size(); the write loop and the update after the commit rely on this. The added
  // items are not copied: staged and added share the same objects, which therefore receive their
  // envelopes directly.
  std::vector<std::shared_ptr<ResourceInfo>> staged;
  for (const auto& info : held) staged.push_back(StagedCopy(*info));
  staged.insert(staged.end(), added.begin(), added.end());

  // A separate wrapper takes the new key, so the folder keeps its old one until the commit, and a
  // refusal has nothing to undo.
  Client::FolderKeyWrapper newKey(std::string(VaultNames::kAppName), *folder);
  newKey.SetPayloadRecord(CryptoUtils::GetRandomSymKey());
  auto keyWrapping = envelopes_.WrapNewPayload(newKey);
  const Result keyResult = co_await std::move(keyWrapping);
  if (keyResult.IsError()) {
    const auto& own = newKey.Result();
    // The wrapper's own error goes before the general one of the request, being closer to the
    // cause.
    co_return Failure("Could not make a new key for the folder '" + folder->FolderPath() +
                      "': " + (own.IsError() ? own.Message() : keyResult.Message()).value_or("") +
                      " Nothing was imported.");
  }

  // All secrets go to the phone in one request, so one approval covers them, and an error for a
  // single secret ends the whole import.
  std::vector<WrapperBase*> wrappers;
  for (const auto& info : staged) wrappers.push_back(&info->SecretWrapper());
  auto secretWrapping = envelopes_.WrapNewPayload(std::move(wrappers));
  const Result secretResult = co_await std::move(secretWrapping);
  if (secretResult.IsError()) co_return secretResult;

  VaultStaging staging(folder->FolderPath());
  VaultFiles::ReplaceFile(staging.PathFor(folder->GetFolderKeyFileName()),
                          ProtoBase::GetByteArray(*newKey.GetTavriEnvelope()));
  FileSteps::Reach("import.key-written");
  for (size_t i = 0; i < staged.size(); ++i) {
    auto& info = *staged[i];
    // The envelope has to be in the record before the next statement encrypts the record, or the
    // file would keep the old envelope.
    info.SetSecretEnvelopeBytes(ProtoBase::GetByteString(*info.SecretWrapper().GetTavriEnvelope()));
    const Bytes encrypted =
        ProtoBase::GetByteArray(CryptoUtils::SymEncrypt(info.ResourceData(), *newKey.Payload()));
    const fs::path target = staging.PathFor(info.TavriFile() ? *info.TavriFile() : info.TavriFileName());
    // A file that an added item would take must not exist: it belongs to no item of the list.
    if (i < held.size()) {
      VaultFiles::ReplaceFile(target, encrypted);
    } else {
      VaultFiles::CreateNewFile(target, encrypted);
    }
    FileSteps::Reach("import.item-written");
  }
  // An item file that the list does not know (put there after the folder was opened) would stay under the
  // old key, and the folder would no longer open.
  if (VaultFiles::ListItemFiles(staging.Path()).size() != staged.size()) {
    co_return Failure("The folder '" + folder->FolderPath() +
                      "' holds item files that were not there when it was opened. Open it again, then "
                      "import. Nothing was imported.");
  }
  staging.Commit();

  // The existing objects are updated in place, so whoever holds the folder or one of its items
  // sees the new key. The key itself is set separately, since TakeEnvelope leaves the payload
  // alone; the held secrets have not changed and need no such step.
  auto& folderKey = folder->FolderKeyWrapper();
  folderKey.SetPayloadRecord(newKey.Payload());
  TakeEnvelope(folderKey, newKey);
  for (size_t i = 0; i < held.size(); ++i) {
    // Without the new envelope bytes, a later save that wraps nothing would write the old envelope
    // back.
    held[i]->SetSecretEnvelopeBytes(staged[i]->ResourceData().secret_envelope_bytes());
    TakeEnvelope(held[i]->SecretWrapper(), staged[i]->SecretWrapper());
  }
  for (auto& info : added) folder->SearchedList().AddResourceInfo(std::move(info));
  co_return SuccessResponse(counts.Text());
}

Proto::ExportedResource PwmContext::GetExportedResource(const ResourceInfo& info) {
  const auto& secret = info.Secret();
  // Looks at the payload only, not at the open flag, so an item made by GetResourceInfo can be
  // turned back into a record at once.
  if (!secret) {
    throw Vorkel::Common::InvalidOperationError("An item can be exported only with its secret open.");
  }
  const auto& data = info.ResourceData();
  Proto::ExportedResource record;
  record.set_tavri_file_name(info.TavriFileName());
  record.set_resource_id(data.resource_id());
  record.set_resource_type(data.resource_type());
  record.set_resource_name(data.resource_name());
  record.set_username(data.username());
  record.set_resource_notes(data.resource_notes());
  record.set_secret_password(secret->password());
  record.set_secret_notes(secret->secret_notes());
  record.set_secret_file_content(secret->file_content());
  record.set_secret_padding(secret->padding());
  record.set_file_path(data.file_path());
  // Copied only when set: mutable_created would otherwise create an empty time, and an item
  // without one would come back with one.
  if (data.has_created()) *record.mutable_created() = data.created();
  return record;
}

std::shared_ptr<ResourceInfo> PwmContext::GetResourceInfo(const Proto::ExportedResource& record) {
  auto info = std::make_shared<ResourceInfo>();
  info->SetIdFromTavriFileName(record.tavri_file_name());
  if (!ItemId::IsValid(info->Id())) info->SetId(ItemId::New());
  Proto::ResourceData data;
  data.set_resource_id(record.resource_id());
  data.set_resource_type(record.resource_type());
  data.set_resource_name(record.resource_name());
  data.set_username(record.username());
  data.set_resource_notes(record.resource_notes());
  data.set_file_path(record.file_path());
  if (record.has_created()) *data.mutable_created() = record.created();
  info->SetResourceData(std::move(data));
  auto& wrapper = info->SecretWrapper();
  // Creates the payload first, since the pointer from MutablePayload is dereferenced straight
  // away.
  wrapper.CreatePayload();
  auto& secret = *wrapper.MutablePayload();
  secret.set_password(record.secret_password());
  secret.set_secret_notes(record.secret_notes());
  secret.set_file_content(record.secret_file_content());
  secret.set_padding(record.secret_padding());
  return info;
}

bool PwmContext::IsEqual(const ResourceInfo& a, const ResourceInfo& b) {
  if (!a.Secret() || !b.Secret()) {
    throw Vorkel::Common::InvalidOperationError("Items can be compared only with their secrets in memory.");
  }
  const auto& x = a.ResourceData();
  const auto& y = b.ResourceData();
  // Two absent times are equal and one absent time differs from any set one. Of two set times both
  // parts count: 600 s and 600 s + 1 ns differ.
  const bool sameCreated = x.has_created() == y.has_created() &&
                           (!x.has_created() || (x.created().seconds() == y.created().seconds() &&
                                                 x.created().nanos() == y.created().nanos()));
  return x.resource_id() == y.resource_id() && x.resource_type() == y.resource_type() &&
         x.resource_name() == y.resource_name() && x.username() == y.username() &&
         x.resource_notes() == y.resource_notes() && x.file_path() == y.file_path() && sameCreated &&
         a.Secret()->password() == b.Secret()->password() &&
         a.Secret()->secret_notes() == b.Secret()->secret_notes() &&
         a.Secret()->file_content() == b.Secret()->file_content() && a.Id() == b.Id();
}

}  // namespace Tavri::App::PasswordManager::Client
