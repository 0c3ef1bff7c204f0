#include "vault/PwmContext.h"

#include <QCollator>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "common/crypto/KeyGeneration.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/SharedUtils.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "proto/Decoders.h"
#include "session/SecretMemory.h"
#include "session/WorkerTask.h"
#include "vault/FileSteps.h"
#include "vault/ItemId.h"
#include "vault/Secret.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultLock.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

namespace fs = std::filesystem;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
using Tavri::Client::Context::RunOnWorker;
using Tavri::Client::Context::WipedOnExit;
using Vorkel::Common::Bytes;
using Vorkel::Common::Proto::CryptoKey;
using Vorkel::Common::Proto::ProtoBase;

constexpr size_t kFolderKeyLength = 32;
// Item files are read and decrypted by one worker task per processor, at most this many at a time: reading
// many small files is mostly work in the kernel, where beyond that more workers contend for the same folder
// instead of adding speed.
constexpr size_t kMaxReadTasks = 8;
constexpr size_t kMinReadTasks = 2;

size_t ReadTasks() {
  return std::clamp<size_t>(static_cast<size_t>(std::max(QThread::idealThreadCount(), 1)), kMinReadTasks,
                            kMaxReadTasks);
}
// The files are split into shares of at least this many, up to kSharesPerTask for each task, so that the list
// takes in one share while the workers read the next ones.
constexpr size_t kMinItemsPerShare = 512;
constexpr size_t kSharesPerTask = 4;

PwmContext::Result Failure(std::string message) {
  return PwmContext::Result::ErrorResponse(std::move(message));
}

std::string KeyFileErrorText(const std::string& keyFile, const std::string& why) {
  return "Could not open the folder key file '" + keyFile + "': " + why;
}

// The reason that an envelope operation on one wrapper gives: the wrapper's own error when it has one, which
// says more than the operation's count of failed items.
std::string ReasonOf(const PwmContext::Result& result, const Tavri::Client::Context::WrapperBase& wrapper) {
  const auto& own = wrapper.Result();
  return (own.IsError() ? own.Message() : result.Message()).value_or("");
}

struct ItemRead {
  std::shared_ptr<ResourceInfo> info;
  SortKeys keys;
};

// Reads, decrypts and parses the item files of these names in the folder (its path given as a prefix that
// ends with a separator) into new items, with the keys that the list sorts them by; runs on a worker.
std::vector<ItemRead> ReadItemFiles(const VaultFiles::ItemFileNames& names, size_t begin, size_t end,
                                    const VaultFiles::OpenFolder& folder,
                                    const std::shared_ptr<const std::string>& folderPrefix,
                                    CryptoKey folderKey, QLocale locale) {
  WipedOnExit wipeKey(folderKey);
  const QCollator collator(locale);
  std::vector<ItemRead> items;
  items.reserve(end - begin);
  // One buffer for every file of the share: the files are encrypted, so it holds nothing to wipe.
  Bytes content;
  std::string name;
  for (size_t at = begin; at < end; ++at) {
    name = names[at];
    try {
      folder.ReadFile(name, content);
      const auto encrypted = Vorkel::Common::Proto::Create<Vorkel::Common::Proto::SymEncryptedBytes>(content);
      Bytes plaintext = CryptoUtils::SymDecrypt(encrypted, folderKey);
      WipedOnExit wipePlaintext(plaintext);
      auto info = std::make_shared<ResourceInfo>();
      info->SetIdFromTavriFileName(name);
      info->SetTavriFolder(folderPrefix);
      info->SetResourceData(Vorkel::Common::Proto::Create<Proto::ResourceData>(plaintext));
      auto keys = SearchedList::MakeSortKeys(collator, *info);
      items.push_back({std::move(info), std::move(keys)});
    } catch (const VaultFileError&) {
      throw;
    } catch (const std::exception& failure) {
      const std::string path = *folderPrefix + name;
      throw VaultFileError(path, "Could not open the item file '" + path +
                                     "': it is damaged or not of this folder (" + failure.what() + ").");
    }
  }
  // In the list's name order, so that the list ranks the batches by merging them, which takes a fraction of
  // the comparisons of ranking them all on the thread that shows the list.
  std::sort(items.begin(), items.end(), [](const ItemRead& a, const ItemRead& b) {
    const int name = a.keys.name.compare(b.keys.name);
    return name != 0 ? name < 0 : a.keys.username.compare(b.keys.username) < 0;
  });
  return items;
}

}  // namespace

PwmContext::PwmContext(UserInteraction* ui, std::shared_ptr<KeyStore> keyStore,
                       std::shared_ptr<CookieStore> cookieStore,
                       Tavri::Client::Context::ClientContextServices services,
                       Tavri::Client::Context::IKeyOperationRunner* keyOperations)
    : ClientContext(std::string(VaultNames::kAppName), ui, std::move(keyStore), std::move(cookieStore),
                    std::move(services)),
      sessionRunner_(*this),
      envelopes_(keyOperations ? *keyOperations : sessionRunner_, std::string(VaultNames::kAppName)),
      folder_(std::make_shared<Client::Folder>(std::string(VaultNames::kPlaceholderFolderPath), "")),
      readers_(ReadTasks()) {}

QCoro::Task<std::shared_ptr<Folder>> PwmContext::FolderOpen(std::string folderPath, std::string keywords,
                                                            SortBy sortBy, std::string rootPath) {
  openFailed_ = true;
  // Found before the phone is asked, so that no approval is spent on a folder that cannot be used.
  if (static_cast<int32_t>(sortBy) < static_cast<int32_t>(SortBy::ResourceNameAsc) ||
      static_cast<int32_t>(sortBy) > static_cast<int32_t>(SortBy::ResourceTypeDesc)) {
    throw std::invalid_argument("The sort order " + std::to_string(static_cast<int32_t>(sortBy)) +
                                " is not one of the six orders 0 to 5.");
  }
  auto folder = std::make_shared<Client::Folder>(folderPath, rootPath);
  std::error_code error;
  if (const auto refusal = VaultFiles::DataFolderRefusal(folderPath))
    throw VaultFileError(folderPath, *refusal);
  if (!fs::is_directory(folderPath, error)) {
    throw VaultFileError(folderPath, "The vault folder '" + folderPath + "' does not exist.");
  }
  // Held from here on while the folder is open; a folder that another process holds fails here, before the
  // phone is asked and before anything is written. Leftovers of an interrupted operation are resolved on the
  // way (see VaultLock).
  lock_ = VaultLock::Acquire(folderPath);
  const std::string keyFile = folder->GetFolderKeyFileName();
  // A key-file entry that is a dangling link or not a file at all is read, and refused with its name.
  if (fs::exists(fs::symlink_status(keyFile, error))) {
    auto loading = LoadExistingFolderKey(*folder, keyFile);
    co_await std::move(loading);
  } else if (const auto itemFiles = VaultFiles::ListItemFileNames(folderPath); !itemFiles.Empty()) {
    // A new key could not open these items, and items saved under it would not open with the lost one.
    folder->SetErrorMessage("The folder key file '" + keyFile + "' is missing, but the folder holds " +
                            std::to_string(itemFiles.Size()) +
                            " item files. Restore the key file from a backup; no new key was made.");
  } else {
    auto creation = CreateNewFolderKey(*folder, keyFile);
    co_await std::move(creation);
  }
  if (folder->IsError()) co_return folder;

  auto list = std::make_unique<Client::SearchedList>();
  const auto names = VaultFiles::ListItemFileNames(folderPath);
  folder->SetMisnamedItemFiles(names.Misnamed());
  list->Reserve(names.Size());
  const CryptoKey& folderKey = *folder->FolderKey();
  // As the listing names the files.
  const auto folderPrefix = std::make_shared<const std::string>((fs::path(folderPath) / "").string());
  const VaultFiles::OpenFolder itemFolder(folderPath);
  const size_t shares = std::clamp<size_t>(names.Size() / kMinItemsPerShare, 1, ReadTasks() * kSharesPerTask);
  std::vector<QCoro::Task<std::vector<ItemRead>>> batches;
  // The names and the open folder outlive every task: all of them are awaited below. The pool runs the shares
  // in the order started, ReadTasks() at a time.
  for (size_t share = 0; share < shares; ++share) {
    const size_t start = names.Size() * share / shares;
    const size_t end = names.Size() * (share + 1) / shares;
    batches.push_back(RunOnWorker(
        [&names, &itemFolder, start, end, folderPrefix, folderKey,
         locale = list->CollationLocale()]() mutable {
          return ReadItemFiles(names, start, end, itemFolder, folderPrefix, std::move(folderKey), locale);
        },
        &readers_));
  }
  // Every batch is awaited, also after a failure, so that no worker outlives this operation.
  std::exception_ptr failure;
  for (auto& batch : batches) {
    try {
      auto items = co_await std::move(batch);
      for (auto& item : items) list->AddResourceInfo(std::move(item.info), std::move(item.keys));
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);

  list->SearchCriteria().Keywords = std::move(keywords);
  list->SearchCriteria().SortBy = sortBy;
  list->Sort();
  folder->SetSearchedList(std::move(list));
  openFailed_ = false;
  co_return folder;
}

QCoro::Task<void> PwmContext::LoadExistingFolderKey(Client::Folder& folder, std::string keyFileName) {
  auto& wrapper = folder.FolderKeyWrapper();
  try {
    // Read as the item files are: a key file that is a link is refused, as a backup or a copy refuses it.
    const fs::path keyPath(keyFileName);
    Bytes content;
    VaultFiles::OpenFolder(keyPath.parent_path()).ReadFile(keyPath.filename().string(), content);
    wrapper.SetTavriEnvelope(Vorkel::Common::Proto::Create<Tavri::Proto::TavriEnvelope>(content));
  } catch (const VaultFileError&) {
    throw;
  } catch (const std::exception& failure) {
    throw VaultFileError(
        keyFileName, KeyFileErrorText(keyFileName, std::string("it is damaged (") + failure.what() + ")."));
  }
  Result result;
  try {
    auto unwrapping = envelopes_.UnwrapPayload(wrapper);
    result = co_await std::move(unwrapping);
  } catch (const std::exception& failure) {
    wrapper.ClearPayload();
    throw VaultFileError(
        keyFileName, KeyFileErrorText(keyFileName, std::string("it is damaged (") + failure.what() + ")."));
  }
  if (result.IsError()) {
    folder.SetErrorMessage(KeyFileErrorText(keyFileName, ReasonOf(result, wrapper)));
  } else if (!folder.FolderKey() || folder.FolderKey()->key_bytes().size() != kFolderKeyLength) {
    wrapper.ClearPayload();
    throw VaultFileError(keyFileName, KeyFileErrorText(keyFileName, "it holds no usable folder key."));
  }
}

QCoro::Task<void> PwmContext::CreateNewFolderKey(Client::Folder& folder, std::string keyFileName) {
  auto& wrapper = folder.FolderKeyWrapper();
  wrapper.SetPayloadRecord(CryptoUtils::GetRandomSymKey());
  auto wrapping = envelopes_.WrapNewPayload(wrapper);
  const Result result = co_await std::move(wrapping);
  if (result.IsError()) {
    folder.SetErrorMessage("Could not make a key for the folder '" + folder.FolderPath() +
                           "': " + ReasonOf(result, wrapper));
    co_return;
  }
  VaultFiles::CreateNewFile(keyFileName, ProtoBase::GetByteArray(*wrapper.GetTavriEnvelope()));
}

QCoro::Task<void> PwmContext::SaveExistingFolderKey(Client::Folder& folder, std::string keyFileName) {
  // A folder whose key did not open holds no key, or one that its items are not under: a key file for it
  // would lose them.
  if (const auto refusal = WriteRefusal(folder)) {
    folder.SetErrorMessage(*refusal);
    co_return;
  }
  auto& wrapper = folder.FolderKeyWrapper();
  auto wrapping = envelopes_.WrapNewPayload(wrapper);
  const Result result = co_await std::move(wrapping);
  if (!result.IsSuccess()) {
    folder.SetErrorMessage("Could not wrap the key of the folder '" + folder.FolderPath() +
                           "' again: " + ReasonOf(result, wrapper));
    co_return;
  }
  VaultFiles::ReplaceFile(keyFileName, ProtoBase::GetByteArray(*wrapper.GetTavriEnvelope()));
}

QCoro::Task<PwmContext::Result> PwmContext::ResourceOpenSecret(Client::Folder& folder, ResourceInfo& info) {
  std::vector<ResourceInfo*> infos{&info};
  auto opening = ResourceOpenSecrets(folder, std::move(infos));
  co_return co_await std::move(opening);
}

QCoro::Task<PwmContext::Result> PwmContext::ResourceOpenAllSecrets(Client::Folder& folder) {
  const auto held = folder.SearchedList().SourceAsResourceInfos();
  std::vector<ResourceInfo*> infos;
  for (const auto& info : held) infos.push_back(info.get());
  auto opening = ResourceOpenSecrets(folder, std::move(infos));
  co_return co_await std::move(opening);
}

QCoro::Task<PwmContext::Result> PwmContext::ResourceOpenSecrets(Client::Folder&,
                                                                std::vector<ResourceInfo*> infos) {
  std::vector<Tavri::Client::Context::WrapperBase*> wrappers;
  for (auto* info : infos) {
    auto& wrapper = info->SecretWrapper();
    wrapper.SetTavriEnvelope(Vorkel::Common::Proto::CreateFromByteString<Tavri::Proto::TavriEnvelope>(
        info->ResourceData().secret_envelope_bytes()));
    wrappers.push_back(&wrapper);
  }
  auto unwrapping = envelopes_.UnwrapPayload(std::move(wrappers));
  const Result result = co_await std::move(unwrapping);
  if (result.IsError()) co_return result;

  for (auto* info : infos) {
    auto& wrapper = info->SecretWrapper();
    if (!wrapper.Result().IsSuccess()) {
      info->SetIsSecretOpen(false);
      continue;
    }
    // A secret whose every field is empty encodes to nothing and so comes back as no payload.
    if (!wrapper.HasPayload()) wrapper.CreatePayload();
    if (!Proto::Records::Secret::IsValidPadding(*wrapper.Payload())) {
      const std::string padding = wrapper.Payload()->padding();
      wrapper.ClearPayload();
      throw Vorkel::Common::ApplicationError("The secret's padding '" + padding +
                                             "' is not one that this application writes.");
    }
    info->SetIsSecretOpen(true);
  }
  co_return Result::SuccessResponse();
}

QCoro::Task<PwmContext::Result> PwmContext::ResourceSave(Client::Folder& folder, ResourceInfo& info) {
  if (const auto refusal = WriteRefusal(folder)) co_return Failure(*refusal);
  if (const auto problem = ItemFileProblem(folder, info)) co_return Failure(*problem);
  const auto& data = info.ResourceData();
  auto& wrapper = info.SecretWrapper();
  Result result;
  if (info.IsNew()) {
    // Both are given at the first attempt only, so that a retry after a failed save keeps them; the
    // creation time marks that attempt, since a padding drawn with length 0 looks like none.
    if (!data.has_created()) {
      info.SetCreated(Vorkel::Common::Utils::SharedUtils::GetTimestampNowTruncatedToMinutes());
      if (auto* secret = wrapper.MutablePayload()) {
        secret->set_padding(std::string(static_cast<size_t>(CryptoUtils::GetRandomInteger(0, 50)), 'p'));
      }
    }
    auto wrapping = envelopes_.WrapNewPayload(wrapper);
    result = co_await std::move(wrapping);
  } else {
    wrapper.SetTavriEnvelope(Vorkel::Common::Proto::CreateFromByteString<Tavri::Proto::TavriEnvelope>(
        data.secret_envelope_bytes()));
    wrapper.SetIsPayloadModified(info.IsSecretModified());
    auto wrapping = envelopes_.WrapUpdatedPayload(wrapper);
    result = co_await std::move(wrapping);
  }
  if (result.IsError()) co_return Failure(ReasonOf(result, wrapper));

  info.SetSecretEnvelopeBytes(ProtoBase::GetByteString(*wrapper.GetTavriEnvelope()));
  WriteItemFile(folder, info);
  info.SetIsNew(false);
  info.SetIsModified(false);
  info.SetIsSecretModified(false);
  info.SetIsAssociatedDataModified(false);
  co_return Result::SuccessResponse();
}

QCoro::Task<std::string> PwmContext::ResourceDelete(Client::Folder& folder, ResourceInfo& info) {
  if (const auto refusal = WriteRefusal(folder)) co_return *refusal;
  if (const auto problem = ItemFileProblem(folder, info)) co_return *problem;
  const fs::path file = *info.TavriFile();
  std::error_code error;
  fs::remove(file, error);
  if (error) co_return "Could not delete the item file '" + file.string() + "': " + error.message() + ".";
  FileSteps::Reach("delete.removed");
  // Until the folder is synced a power cut can bring the deleted item back.
  VaultFiles::SyncFolder(file.parent_path());
  FileSteps::Reach("delete.folder-synced");
  if (folder.SearchedList().ExistsId(info.Id())) folder.SearchedList().Delete(info.Id());
  co_return std::string();
}

QCoro::Task<std::string> PwmContext::ResourceSaveForMigration(Client::Folder& folder, ResourceInfo& info) {
  if (const auto refusal = WriteRefusal(folder)) co_return *refusal;
  if (const auto problem = ItemFileProblem(folder, info)) co_return *problem;
  WriteItemFile(folder, info);
  co_return std::string();
}

std::shared_ptr<ResourceInfo> PwmContext::ResourceCreate(Client::Folder& folder) {
  auto info = std::make_shared<ResourceInfo>();
  info->SetIsNew(true);
  info->SetId(ItemId::New());
  info->SetCreated(Vorkel::Common::Utils::SharedUtils::GetTimestampNowTruncatedToMinutes());
  folder.SearchedList().AddResourceInfo(info);
  return info;
}

std::string PwmContext::ResourceOpenForMigration(Client::Folder&, ResourceInfo& info,
                                                 const CryptoKey& dataKey) {
  auto envelope = Vorkel::Common::Proto::CreateFromByteString<Tavri::Proto::TavriEnvelope>(
      info.ResourceData().secret_envelope_bytes());
  Bytes plaintext = CryptoUtils::SymDecrypt(envelope.encrypted_payload(), dataKey);
  WipedOnExit wipePlaintext(plaintext);
  auto secret = Vorkel::Common::Proto::Create<Proto::Secret>(plaintext);
  auto& wrapper = info.SecretWrapper();
  wrapper.SetTavriEnvelope(std::move(envelope));
  wrapper.SetDek(dataKey);
  wrapper.SetPayloadRecord(std::move(secret));
  info.SetIsSecretOpen(true);
  return {};
}

Tavri::Proto::AssociatedDataDek PwmContext::GetBlankAssociatedData() const {
  Tavri::Proto::AssociatedDataDek blank;
  blank.set_app_name(AppName().value_or(""));
  return blank;
}

std::optional<std::string> PwmContext::WriteRefusal(const Client::Folder& folder) const {
  if (openFailed_ || folder.IsError() || !folder.FolderKey() || !lock_) {
    return "The vault folder is not open, so nothing can be saved in it or deleted from it until it has been "
           "opened again.";
  }
  return std::nullopt;
}

std::optional<std::string> PwmContext::ItemFileProblem(const Client::Folder& folder,
                                                       ResourceInfo& info) const {
  if (!info.TavriFile()) {
    // The id becomes a file name only in its GUID form, so that no id reaches outside the folder.
    if (!ItemId::IsValid(info.Id())) return "The item id '" + info.Id() + "' is not a valid item id.";
    info.SetTavriFile((fs::path(folder.FolderPath()) / info.TavriFileName()).string());
  }
  return std::nullopt;
}

void PwmContext::WriteItemFile(const Client::Folder& folder, ResourceInfo& info) const {
  const auto encrypted = CryptoUtils::SymEncrypt(info.ResourceData(), *folder.FolderKey());
  VaultFiles::ReplaceFile(*info.TavriFile(), ProtoBase::GetByteArray(encrypted));
}

}  // namespace Tavri::App::PasswordManager::Client
