#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/BackupService.h"
#include "app/settings/Settings.h"
#include "common/client/WaitForTask.h"
#include "common/proto/ProtoBase.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/ResourceItem.h"

// The operations that the crash tests kill at their named steps (vault/FileSteps.h), shared by the helper
// executable that runs one of them in a child process and by the tests that run them in their own.
namespace Tavri::App::PasswordManager::CrashTest {

namespace fs = std::filesystem;
using Client::PwmContext;
using Components::BackupService;
using Components::Settings;
using Tavri::Client::Context::TestDoubles::KeyOperationFake;
using Vorkel::Common::Client::Api::WaitForTask;

// The file patterns that mark a folder as a vault folder for restore.
inline QStringList VaultPatterns() { return {"*.tavr", "folder.tavrikey"}; }

inline Settings DataSettings(const fs::path& data) {
  Settings settings;
  settings.SetDataPath(data.string());
  return settings;
}

// A vault context on the phone whose key-encryption key is given (base64), so that every process that is
// given the same text is the same phone.
struct Vault {
  explicit Vault(const std::string& kekBase64)
      : phone(*Vorkel::Common::Proto::CreateFromBase64<Vorkel::Common::Proto::CryptoKey>(kekBase64)) {}

  // Opens the folder with every secret open; throws on any failure.
  std::shared_ptr<Client::Folder> Open(const fs::path& data) {
    auto folder = WaitForTask(context.FolderOpen(data.string(), "", Client::SortBy::ResourceNameAsc, ""));
    if (folder->IsError()) throw std::runtime_error(*folder->ErrorMessage());
    context.SetFolder(folder);
    const auto opened = WaitForTask(context.ResourceOpenAllSecrets(*folder));
    if (!opened.IsSuccess()) throw std::runtime_error(opened.Message().value_or("secrets not opened"));
    return folder;
  }

  void Save(const std::string& name, const std::string& password) {
    Client::ResourceItem entry;
    auto info = entry.PrepareObjects();
    info->SetId(Client::ItemId::New());
    info->SetIsNew(true);
    info->SetName(name);
    info->SetPassword(password);
    const auto saved = WaitForTask(context.ResourceSave(*context.Folder(), *info));
    if (!saved.IsSuccess()) throw std::runtime_error(saved.Message().value_or("not saved"));
    auto listed = std::make_shared<Client::ResourceItem>();
    listed->SetResourceInfo(info);
    context.Folder()->SearchedList().SaveResourceItem(listed);
  }

  void Delete(const std::string& name) {
    for (const auto& info : context.Folder()->SearchedList().SourceAsResourceInfos()) {
      if (info->Name() != name) continue;
      const std::string failure = WaitForTask(context.ResourceDelete(*context.Folder(), *info));
      if (!failure.empty()) throw std::runtime_error(failure);
      return;
    }
    throw std::runtime_error("no item named " + name);
  }

  void Import(const fs::path& exportFile, const std::string& password) {
    const auto imported = WaitForTask(context.ImportFolder(exportFile.string(), password, ""));
    if (!imported.IsSuccess()) throw std::runtime_error(imported.Message().value_or("not imported"));
  }

  KeyOperationFake phone;
  PwmContext context{nullptr, nullptr, nullptr, {}, &phone};
};

// Each operation as the helper runs it; a failure throws with its reason.
inline void RunBackup(const fs::path& data, const fs::path& folder, const std::string& stamp) {
  Components::BackupOption row{folder.string(), true, false, std::nullopt};
  BackupService::PerformBackup(DataSettings(data), row, stamp);
  if (row.IsError) throw std::runtime_error(row.ResultMessage.value_or("backup failed"));
}

inline void RunRestore(const fs::path& data, const fs::path& backup) {
  const std::string reason =
      BackupService(VaultPatterns()).PerformRestore(DataSettings(data), backup.string());
  if (!reason.empty()) throw std::runtime_error(reason);
}

inline void RunImport(const fs::path& data, const fs::path& exportFile, const std::string& password,
                      const std::string& kek) {
  Vault vault(kek);
  vault.Open(data);
  vault.Import(exportFile, password);
}

inline void RunSave(const fs::path& data, const std::string& name, const std::string& kek) {
  Vault vault(kek);
  vault.Open(data);
  vault.Save(name, "pw-" + name);
}

inline void RunDelete(const fs::path& data, const std::string& name, const std::string& kek) {
  Vault vault(kek);
  vault.Open(data);
  vault.Delete(name);
}

}  // namespace Tavri::App::PasswordManager::CrashTest
