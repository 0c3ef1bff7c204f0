/*
 * Exercises PwmContext on temporary folders, with a fake phone that answers key operations in
 * process and counts them. A typical case opens a folder, changes items or the files on disk, and
 * then checks the outcome, the number of approvals and a snapshot of the folder. A folder has to
 * be opened before items can be saved or deleted, since the open supplies the folder key. Failed
 * opens come in two forms: a thrown VaultFileError for files and folders that cannot be used, and
 * a returned folder in error for a key that is missing, does not fit or is refused.
 */
#include "vault/PwmContext.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "common/client/WaitForTask.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "proto/Decoders.h"
#include "proto/TavriEnvelope.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "vault/FileSteps.h"
#include "vault/ItemId.h"
#include "vault/RealisticItems.h"
#include "vault/ResourceItem.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultLock.h"
#include "vault/VaultNames.h"
#include "vault/VaultTestFiles.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

namespace fs = std::filesystem;
using Vorkel::Common::Bytes;
using Vorkel::Common::Client::Api::WaitForTask;
using Vorkel::Common::Proto::ProtoBase;
using Result = PwmContext::Result;

using Testing::Snapshot;
using Testing::WriteFile;

// The names directly in the folder (none for a missing one), without reading anything.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  // The error_code overloads do not throw for a missing or unreadable folder: the constructor sets
  // error and the loop never starts. A failed increment ends the loop with the names gathered so
  // far.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    names.insert(entry->path().filename().string());
  }
  return names;
}

// The names in the folder that an open would make: other tests come and go in shared folders meanwhile.
std::set<std::string> VaultNamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const std::string& name : NamesIn(folder)) {
    if (VaultFiles::IsVaultFileName(name) || VaultFiles::IsTemporaryFileName(name) ||
        name == VaultLock::kLockFileName) {
      names.insert(name);
    }
  }
  return names;
}

class PwmContextTest : public ::testing::Test {
 protected:
  PwmContextTest() {
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("vault-test-" + Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(10));
    // The capital letter matters: the key file is expected to record this path in lower case.
    data_ = root_ / "Data";
    fs::create_directories(data_);
  }
  ~PwmContextTest() override { fs::remove_all(root_); }

  std::shared_ptr<Folder> Open(SortBy sortBy = SortBy::ResourceNameAsc, std::string keywords = "") {
    auto folder =
        WaitForTask(context_.FolderOpen(data_.string(), std::move(keywords), sortBy, root_.string()));
    // A folder in error is set as well. When FolderOpen throws, this line is not reached.
    context_.SetFolder(folder);
    return folder;
  }

  // A new item as the user fills it in.
  std::shared_ptr<ResourceInfo> NewItem(const std::string& name, const std::string& username = "",
                                        const std::string& password = "") {
    ResourceItem entry;
    auto info = entry.PrepareObjects();
    info->SetId(ItemId::New());
    info->SetIsNew(true);
    info->SetName(name);
    info->SetUsername(username);
    info->SetPassword(password);
    // The shared pointer keeps the info alive after the local entry is gone.
    return info;
  }

  // Works on the context's current folder, so a test that has not called Open saves into the
  // placeholder folder and gets an error.
  Result Save(ResourceInfo& info) { return WaitForTask(context_.ResourceSave(*context_.Folder(), info)); }
  // An empty string means success; anything else is the reason for the failure.
  std::string Delete(ResourceInfo& info) {
    return WaitForTask(context_.ResourceDelete(*context_.Folder(), info));
  }
  Result OpenSecret(ResourceInfo& info) {
    return WaitForTask(context_.ResourceOpenSecret(*context_.Folder(), info));
  }

  // Saves a new item and puts it into the open folder's list.
  std::shared_ptr<ResourceInfo> Stored(const std::string& name, const std::string& username = "",
                                       const std::string& password = "") {
    auto info = NewItem(name, username, password);
    // A fatal assertion cannot be used in a function that returns a value, so a failed save is
    // reported with the item's name and the test goes on.
    EXPECT_TRUE(Save(*info).IsSuccess()) << name;
    auto entry = std::make_shared<ResourceItem>();
    entry->SetResourceInfo(info);
    // The list is updated here by the test, so that the item can be found and deleted without
    // opening the folder again.
    context_.Folder()->SearchedList().SaveResourceItem(entry);
    return info;
  }

  fs::path KeyFile() const { return data_ / VaultNames::kFolderKeyFileName; }

  void SaveFolderKey(Folder& folder) {
    // The task of SaveExistingFolderKey has no result, so this wrapper awaits it and gives
    // WaitForTask a value to return. The task is a parameter by value and lives in the coroutine's
    // own frame. Callers read the outcome from the folder's error state.
    const auto finished = [](QCoro::Task<void> task) -> QCoro::Task<bool> {
      co_await std::move(task);
      co_return true;
    };
    WaitForTask(finished(context_.SaveExistingFolderKey(folder, KeyFile().string())));
  }

  fs::path root_;
  fs::path data_;
  // Declared before context_, which keeps a pointer to it, so that it is destroyed after the
  // context.
  Tavri::Client::Context::TestDoubles::KeyOperationFake phone_;
  // The last argument sends key operations straight to the fake; the user interface and the key
  // store are null because no QR text is needed.
  PwmContext context_{nullptr, nullptr, nullptr, {}, &phone_};
};

TEST_F(PwmContextTest, EmptyFolderGetsANewKeyWithOneApproval) {
  const auto folder = Open();
  ASSERT_FALSE(folder->IsError()) << *folder->ErrorMessage();
  // One request covers the whole open: the new data key that wraps the folder key.
  EXPECT_EQ(phone_.RequestCount(), 1);
  EXPECT_EQ(phone_.Requests()[0].items(0).key_op(), Tavri::Proto::KEY_OP_NEW_KEY);
  EXPECT_EQ(phone_.Requests()[0].app_name(), VaultNames::kAppName);
  EXPECT_TRUE(folder->SearchedList().AllItems().empty());
  ASSERT_TRUE(folder->FolderKey().has_value());
  // 32 bytes make a key of 256 bits.
  EXPECT_EQ(folder->FolderKey()->key_bytes().size(), 32u);

  const auto envelope =
      Vorkel::Common::Proto::Create<Tavri::Proto::TavriEnvelope>(VaultFiles::ReadWholeFile(KeyFile()));
  const auto identity = Tavri::Proto::Records::TavriEnvelope::GetIdentityData(envelope);
  EXPECT_EQ(identity->app_name(), VaultNames::kAppName);
  // 1 marks the envelope of a folder key; the envelope of an item's secret carries 0, as
  // SavedNewItem checks.
  EXPECT_EQ(identity->top_level_key(), 1);
  const auto associated = Tavri::Proto::Records::TavriEnvelope::GetAssociatedData2(envelope);
  ASSERT_EQ(associated->associated_data_items_size(), 1);
  EXPECT_EQ(associated->associated_data_items(0).key(), VaultNames::kFolderPathKey);
  // The path is taken relative to the root given to FolderOpen and put in lower case: Data
  // directly under the root becomes "/data".
  EXPECT_EQ(associated->associated_data_items(0).value(), "/data");
  // The snapshot holds one entry, the key file, so the open left no temporary file behind.
  EXPECT_EQ(Snapshot(data_).size(), 1u);
}

TEST_F(PwmContextTest, ApprovalsPerOperation) {
  Open();
  ASSERT_EQ(phone_.RequestCount(), 1);

  auto bank = Stored("Bank", "ann", "pw1");
  EXPECT_EQ(phone_.RequestCount(), 2) << "a new item";
  std::vector<std::shared_ptr<ResourceInfo>> more;
  // With "Bank" this makes 20 items, the count expected after the folder is opened again.
  for (int i = 0; i < 19; ++i) more.push_back(Stored("Item " + std::to_string(i)));
  // The later counts are relative to this one, so they stay valid whatever the saves above have
  // cost.
  const int afterSaves = phone_.RequestCount();

  const auto reopened = Open();
  EXPECT_EQ(phone_.RequestCount(), afterSaves + 1) << "opening a folder";
  ASSERT_EQ(reopened->SearchedList().AllItems().size(), 20u);
  // Twenty secrets are opened with a single approval, because their keys go to the phone in one
  // request.
  ASSERT_TRUE(WaitForTask(context_.ResourceOpenAllSecrets(*reopened)).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), afterSaves + 2) << "opening every secret";
  for (const auto& info : reopened->SearchedList().SourceAsResourceInfos()) EXPECT_TRUE(info->IsSecretOpen());

  // The item comes from the reopened folder, so its password was decrypted from the file and not
  // left over from the save.
  auto item = reopened->SearchedList().FindItem(bank->Id())->ResourceInfo();
  EXPECT_EQ(item->Password(), "pw1");
  item->SetNotes("notes are not secret");
  item->SetIsModified(true);
  ASSERT_TRUE(Save(*item).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), afterSaves + 2) << "an edit of the notes";

  item->SetPassword("pw2");
  // Opening the secret left its data key in the item. The new password can be encrypted with that
  // key, and the phone is not needed.
  item->SetIsSecretModified(true);
  ASSERT_TRUE(Save(*item).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), afterSaves + 2) << "an edit of the password with the key held";

  // No modified flag is set here, yet the save has to write the new name, which the last open
  // confirms. Unlike the two edits above, a rename costs an approval even though the key is held.
  item->SetName("Bank 2");
  ASSERT_TRUE(Save(*item).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), afterSaves + 3) << "a rename";

  // The item is looked up in the reopened folder, which is also the context's current one and so
  // the folder that Delete works on.
  EXPECT_EQ(Delete(*reopened->SearchedList().FindItem(more[0]->Id())->ResourceInfo()), "");
  EXPECT_EQ(phone_.RequestCount(), afterSaves + 3) << "a delete";

  const auto last = Open();
  // Twenty items less the deleted one.
  EXPECT_EQ(last->SearchedList().AllItems().size(), 19u);
  auto renamed = last->SearchedList().FindItem(bank->Id())->ResourceInfo();
  EXPECT_EQ(renamed->Name(), "Bank 2");
  EXPECT_EQ(renamed->Notes(), "notes are not secret");
  // The secret still opens after the notes, the password and the name were saved in three separate
  // steps.
  ASSERT_TRUE(OpenSecret(*renamed).IsSuccess());
  EXPECT_EQ(renamed->Password(), "pw2");
}

TEST_F(PwmContextTest, SavedNewItem) {
  Open();
  auto info = NewItem("Mail", "bob", "secret");
  const auto before = std::chrono::system_clock::now();
  ASSERT_TRUE(Save(*info).IsSuccess());

  EXPECT_FALSE(info->IsNew());
  // The item's id is the stem of its file name.
  EXPECT_EQ(*info->TavriFile(), (data_ / (info->Id() + ".tavr")).string());
  const auto& created = info->ResourceData().created();
  // The creation time is cut down to the full minute, so a save at 12:34:56 is recorded as
  // 12:34:00.
  EXPECT_EQ(created.seconds() % 60, 0);
  EXPECT_EQ(created.nanos(), 0);
  // The extra second allows for a minute that changes during the save: started at 12:34:59 and
  // stamped 12:35:00, the item still passes.
  EXPECT_LE(created.seconds(), std::chrono::system_clock::to_time_t(before) + 1);
  // The lower bound: 12:34:00 plus 60 seconds is 12:35:00, which is later than a start at
  // 12:34:56. A time stamped a full minute too early would fail.
  EXPECT_GT(created.seconds() + 60, std::chrono::system_clock::to_time_t(before));
  const auto& padding = info->Secret()->padding();
  // The length varies from save to save but stays within 0 to 49, so an empty padding is valid
  // too.
  EXPECT_LT(padding.size(), 50u);
  EXPECT_EQ(padding, std::string(padding.size(), 'p'));

  // The item file: the record under the folder key, without associated data.
  const auto encrypted = Vorkel::Common::Proto::Create<Vorkel::Common::Proto::SymEncryptedBytes>(
      VaultFiles::ReadWholeFile(*info->TavriFile()));
  // Decrypting with the folder key alone shows that no approval is needed to read the record; the
  // secret inside stays in an envelope of its own.
  const auto plain =
      Vorkel::Common::Crypto::CryptoUtils::SymDecrypt(encrypted, *context_.Folder()->FolderKey());
  const auto stored = Vorkel::Common::Proto::Create<Proto::ResourceData>(plain);
  EXPECT_EQ(stored.resource_name(), "Mail");
  EXPECT_EQ(stored.username(), "bob");
  EXPECT_FALSE(stored.secret_envelope_bytes().empty());
  // The id is not repeated in the record: it is known from the file name.
  EXPECT_EQ(stored.resource_id(), "");
  const auto envelope = Vorkel::Common::Proto::CreateFromByteString<Tavri::Proto::TavriEnvelope>(
      stored.secret_envelope_bytes());
  EXPECT_EQ(Tavri::Proto::Records::TavriEnvelope::GetIdentityData(envelope)->top_level_key(), 0);
  EXPECT_EQ(Tavri::Proto::Records::TavriEnvelope::GetAssociatedData2(envelope)->associated_data_items_size(),
            2);
}

TEST_F(PwmContextTest, ReopenedListIsSortedAndUnfiltered) {
  // The order of the names depends on Qt's default locale, which is shared by the whole process.
  // It is fixed before the open sorts the list and set to the C locale right afterwards.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  Open();
  Stored("beta");
  Stored("Alpha");
  Stored("gamma");
  // The keyword is handed over in the search criteria but not applied by the open: all three names
  // are still in the results below.
  const auto folder = Open(SortBy::ResourceNameAsc, "gamma");
  QLocale::setDefault(QLocale::c());
  std::vector<std::string> names;
  for (const auto& item : folder->SearchedList().Results())
    names.push_back(item->ResourceItem()->ResourceInfo()->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(folder->SearchedList().SearchCriteria().Keywords, "gamma");
  EXPECT_EQ(folder->SearchedList().SearchCriteria().SortBy, SortBy::ResourceNameAsc);
}

TEST_F(PwmContextTest, OnlyItemFilesAreListed) {
  Open();
  const auto item = Stored("kept");
  // None of these four files is a valid item, so the open would fail if it took one of them for an
  // item instead of passing over it.
  WriteFile(data_ / "phone-key-AbC-_12=", {1, 2, 3});
  WriteFile(data_ / "notes.txt", {1});
  // It has the right ending, but its stem is not an item id.
  WriteFile(data_ / "x.tavr", {1});
  // The name of a temporary file: a leading dot, the item's own file name, then a suffix. It must
  // not be listed as a second copy of the item.
  WriteFile(data_ / ("." + item->Id() + ".tavr.abcdef.tmp"), {1});
  const auto folder = Open();
  ASSERT_EQ(folder->SearchedList().AllItems().size(), 1u);
  EXPECT_EQ(folder->SearchedList().AllItems()[0]->ResourceInfo()->Name(), "kept");
}

TEST_F(PwmContextTest, DamagedFilesFailTheOpenAndNothingIsWritten) {
  Open();
  const auto item = Stored("victim");
  const fs::path itemFile = *item->TavriFile();
  const Bytes goodItem = VaultFiles::ReadWholeFile(itemFile);
  const Bytes goodKey = VaultFiles::ReadWholeFile(KeyFile());
  const auto envelope = Vorkel::Common::Proto::Create<Tavri::Proto::TavriEnvelope>(goodKey);

  // A well-formed item file encrypted under a random key: it parses, and fails only when it is
  // decrypted with this folder's key.
  const auto otherKeyItem = [&] {
    const auto encrypted = Vorkel::Common::Crypto::CryptoUtils::SymEncrypt(
        item->ResourceData(), Vorkel::Common::Crypto::CryptoUtils::GetRandomSymKey());
    return ProtoBase::GetByteArray(encrypted);
  };
  // Takes its argument by value, so goodItem stays intact for restoring the file.
  const auto flipLast = [](Bytes bytes) {
    bytes.back() ^= 1;
    return bytes;
  };
  // Changes one bit inside the encrypted payload and serialises the envelope again. The file still
  // parses as an envelope, so the damage has to be found by decryption.
  const auto keyWithPayloadFlipped = [&] {
    auto damaged = envelope;
    auto* bytes = damaged.mutable_encrypted_payload()->mutable_bytes();
    bytes->back() = static_cast<char>(bytes->back() ^ 1);
    return ProtoBase::GetByteArray(damaged);
  };
  struct Case {
    const char* name;
    fs::path file;
    Bytes content;
  };
  const std::vector<Case> cases{
      {"item file with a flipped bit", itemFile, flipLast(goodItem)},
      {"item file cut short", itemFile, Bytes(goodItem.begin(), goodItem.begin() + 10)},
      {"item file of another folder", itemFile, otherKeyItem()},
      {"key file that is not an envelope", KeyFile(), {0x0A, 0x05, 0x01}},
      {"key file whose payload was changed", KeyFile(), keyWithPayloadFlipped()},
  };
  for (const auto& c : cases) {
    WriteFile(c.file, c.content);
    // Taken after the damage is done, so any difference later comes from the open itself.
    const auto before = Snapshot(data_);
    try {
      Open();
      ADD_FAILURE() << c.name << ": the open succeeded";
    } catch (const VaultFileError& failure) {
      // The path must be that of the damaged file exactly, so that the user learns which one to
      // restore.
      EXPECT_EQ(failure.Path(), c.file.string()) << c.name;
      EXPECT_NE(std::string(failure.what()).find(c.file.string()), std::string::npos)
          << c.name << ": " << failure.what();
    }
    EXPECT_EQ(Snapshot(data_), before) << c.name;
    // Both files are restored whichever was damaged, so the next case starts with a single fault.
    WriteFile(itemFile, goodItem);
    WriteFile(KeyFile(), goodKey);
  }
  // The same folder opens again once its files are good: the failed opens have left nothing behind
  // that gets in the way.
  EXPECT_FALSE(Open()->IsError());
}

// A large folder is read in shares, a few at a time, and taken in share by share: every item arrives once,
// the list is in order, and a damaged file in the last share, started only after earlier ones were taken,
// still fails the open with its name.
TEST_F(PwmContextTest, LargeFolderIsReadInSharesAndALateDamagedFileFailsTheOpen) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  Open();
  // Refers into the current folder and is valid as long as the context holds that folder, so it
  // must not be used after the next Open.
  const auto& folderKey = *context_.Folder()->FolderKey();
  Testing::RealisticItems generator(3);
  std::set<std::string> ids;
  for (int i = 0; i < 3000; ++i) {
    const std::string id = generator.NextId();
    ids.insert(id);
    // The files are written directly, in the form that ResourceSave gives them: the record
    // encrypted under the folder key. Saving 3000 new items through the context would need an
    // approval for each.
    const auto encrypted = Vorkel::Common::Crypto::CryptoUtils::SymEncrypt(generator.NextItem(), folderKey);
    WriteFile(data_ / ItemId::FileName(id), ProtoBase::GetByteArray(encrypted));
  }
  const auto folder = Open(SortBy::ResourceNameAsc);
  QLocale::setDefault(QLocale::c());
  std::set<std::string> listed;
  for (const auto& entry : folder->SearchedList().AllItems()) listed.insert(entry->ResourceInfo()->Id());
  // A set hides duplicates, so this shows that no item is lost or foreign; the size check on the
  // results below shows that none arrived twice.
  EXPECT_EQ(listed, ids);
  const auto& results = folder->SearchedList().Results();
  // Fatal, since the loop after it relies on the list being complete.
  ASSERT_EQ(results.size(), ids.size());
  for (size_t i = 1; i < results.size(); ++i) {
    // Comparing neighbours is enough to prove the whole order. Zero is allowed because two items
    // may have equal names.
    EXPECT_LE(folder->SearchedList().SortByResourceNameAsc(*results[i - 1], *results[i]), 0) << i;
  }

  // The folder is listed in the same order as the open lists it.
  const fs::path last = VaultFiles::ListItemFiles(data_).back();
  WriteFile(last, {0x0A, 0x05, 0x01});
  try {
    Open();
    ADD_FAILURE() << "the open succeeded";
  } catch (const VaultFileError& failure) {
    EXPECT_EQ(failure.Path(), last.string());
  }
}

// Entries that are not what they seem: each fails the open with its name, without reading without limit or
// waiting for ever; a key file that cannot be read costs no approval.
TEST_F(PwmContextTest, SpecialEntriesFailTheOpenWithTheirName) {
  Open();
  Stored("kept");
  const Bytes goodKey = VaultFiles::ReadWholeFile(KeyFile());
  // A valid item id, so the open has to treat the entry as an item and cannot skip it like an
  // unrelated file.
  const fs::path stray = data_ / (ItemId::New() + ".tavr");
  // The returned function copies target, because the reference may be to a temporary path that is
  // gone by the time the case runs.
  const auto link = [](const fs::path& target) {
    return [target](const fs::path& at) { fs::create_symlink(target, at); };
  };
  // Opening a FIFO for reading normally blocks until someone opens it for writing, so a plain open
  // would hang the test here.
  const auto fifo = [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
  struct Case {
    const char* name;
    fs::path entry;
    std::function<void(const fs::path&)> make;
  };
  // Reading /dev/zero never reaches an end. In the two cases that link to a good file the content
  // would be accepted, so it is the link itself that must be refused.
  const std::vector<Case> cases{
      {"key file linked to /dev/zero", KeyFile(), link("/dev/zero")},
      {"key file that is a FIFO", KeyFile(), fifo},
      {"key file that is a dangling link", KeyFile(), link(data_ / "nowhere")},
      {"key file linked to a good key outside the folder", KeyFile(),
       [&](const fs::path& at) {
         WriteFile(root_ / "outside.tavrikey", goodKey);
         fs::create_symlink(root_ / "outside.tavrikey", at);
       }},
      {"key file larger than any vault file", KeyFile(),
       [&](const fs::path& at) {
         WriteFile(at, goodKey);
         // The file begins with a good key and is extended to one byte over the limit, so its size
         // alone must cause the refusal.
         fs::resize_file(at, VaultFiles::kMaxFileSize + 1);
       }},
      {"item entry that is a folder", stray, [](const fs::path& at) { fs::create_directory(at); }},
      {"item entry that is a dangling link", stray, link(data_ / "nowhere")},
      {"item entry that is a FIFO", stray, fifo},
      {"item entry linked to /dev/zero", stray, link("/dev/zero")},
      {"item entry linked to another item's file", stray, link(VaultFiles::ListItemFiles(data_).front())},
  };
  // Names and sizes, without reading the entries themselves.
  const auto listing = [this] {
    std::map<std::string, std::uintmax_t> entries;
    for (const auto& entry : fs::directory_iterator(data_)) {
      std::error_code error;
      // Type and size follow links but open nothing. An entry that is not a regular file, or whose
      // target is missing, is listed with size 0.
      entries[entry.path().filename().string()] = entry.is_regular_file(error) ? entry.file_size(error) : 0;
    }
    return entries;
  };
  for (const auto& c : cases) {
    // Clears the way for the entry: this deletes the good key file in the key cases and does
    // nothing for a stray item, which does not exist yet.
    fs::remove(c.entry);
    c.make(c.entry);
    const auto before = listing();
    const int requests = phone_.RequestCount();
    try {
      Open();
      ADD_FAILURE() << c.name << ": the open succeeded";
    } catch (const VaultFileError& failure) {
      EXPECT_EQ(failure.Path(), c.entry.string()) << c.name;
      EXPECT_NE(std::string(failure.what()).find(c.entry.string()), std::string::npos)
          << c.name << ": " << failure.what();
    }
    // An unusable key file has to be noticed before the phone is asked. The item cases are left
    // out because the folder key may already have been approved by then.
    if (c.entry == KeyFile()) {
      EXPECT_EQ(phone_.RequestCount(), requests) << c.name;
    }
    EXPECT_EQ(listing(), before) << c.name;
    // Removes a link itself and not its target, so the item file that one case links to survives.
    fs::remove(c.entry);
    WriteFile(KeyFile(), goodKey);
  }
  // The one stored item is listed again, and no stray entry is left.
  EXPECT_EQ(Open()->SearchedList().AllItems().size(), 1u);
}

TEST_F(PwmContextTest, ASortOrderOutsideTheSixFailsTheOpenBeforeThePhoneIsAsked) {
  // -1 and 6 lie just outside the valid values 0 to 5, and 1000 lies far outside.
  for (const int order : {-1, 6, 1000}) {
    EXPECT_THROW(
        WaitForTask(context_.FolderOpen(data_.string(), "", static_cast<SortBy>(order), root_.string())),
        std::invalid_argument)
        << order;
  }
  EXPECT_EQ(phone_.RequestCount(), 0);
  // The folder exists and is empty, so a valid open would have made a key file here; the sort
  // order is checked before that.
  EXPECT_TRUE(Snapshot(data_).empty());
}

TEST_F(PwmContextTest, KeyFileThatDoesNotFitTheFolderGivesAFolderInError) {
  Open();
  Stored("item");
  const Bytes goodKey = VaultFiles::ReadWholeFile(KeyFile());
  const auto envelope = Vorkel::Common::Proto::Create<Tavri::Proto::TavriEnvelope>(goodKey);

  // Each of the three envelopes below is a copy of the good one with a single part changed, so a
  // refusal can have just one cause.
  Tavri::Proto::IdentityData otherApp;
  otherApp.set_app_name("Other");
  // Set as in a genuine folder key, so the application name is the one thing that does not fit.
  otherApp.set_top_level_key(1);
  auto foreignIdentity = envelope;
  foreignIdentity.set_identity_data_bytes(ProtoBase::GetByteString(otherApp));
  auto otherFolder = envelope;
  Tavri::Proto::AssociatedData2 associated;
  auto* entry = associated.add_associated_data_items();
  // The entry has the right key and a foreign path, like a key file copied in from another folder.
  entry->set_key(std::string(VaultNames::kFolderPathKey));
  entry->set_value("/elsewhere");
  otherFolder.set_associated_data_bytes(ProtoBase::GetByteString(associated));
  auto wrongKey = envelope;
  auto* wrapped = wrongKey.mutable_encrypted_dek()->mutable_bytes();
  // Changes one bit of the wrapped data key. Identity and path still fit, so the fault shows only
  // when the phone tries to unwrap it.
  wrapped->back() = static_cast<char>(wrapped->back() ^ 1);

  struct Case {
    const char* name;
    Tavri::Proto::TavriEnvelope envelope;
    // The first two faults can be read from the envelope without any key, so they must not cost an
    // approval.
    bool asksThePhone;
    const char* messagePart;
  };
  const std::vector<Case> cases{
      {"identity data of another application", foreignIdentity, false, "'Other'"},
      {"key of another folder", otherFolder, false, "/elsewhere"},
      {"wrapped key that the phone cannot unwrap", wrongKey, true, "cannot unwrap"},
  };
  for (const auto& c : cases) {
    // Overwrites the key file completely, so nothing has to be restored between the cases.
    WriteFile(KeyFile(), ProtoBase::GetByteArray(c.envelope));
    const auto before = Snapshot(data_);
    const int requests = phone_.RequestCount();
    // Unlike a damaged file, a key that does not fit makes the open return a folder in error
    // instead of throwing.
    const auto folder = Open();
    ASSERT_TRUE(folder->IsError()) << c.name;
    // The message has to name the key file as well as the reason that is checked next.
    EXPECT_NE(folder->ErrorMessage()->find(KeyFile().string()), std::string::npos) << *folder->ErrorMessage();
    EXPECT_NE(folder->ErrorMessage()->find(c.messagePart), std::string::npos) << *folder->ErrorMessage();
    EXPECT_EQ(phone_.RequestCount(), requests + (c.asksThePhone ? 1 : 0)) << c.name;
    EXPECT_TRUE(folder->SearchedList().AllItems().empty()) << c.name;
    EXPECT_EQ(Snapshot(data_), before) << c.name;
  }
}

TEST_F(PwmContextTest, RefusedFolderKeyReadsAndWritesNothing) {
  Open();
  Stored("item");
  WriteFile(data_ / (ItemId::New() + ".tavr"), {0xFF});  // would fail the open if it were read
  const auto before = Snapshot(data_);
  // Set after the first open and the save, both of which need the phone to agree.
  phone_.failWith = "The user declined.";
  const auto folder = Open();
  ASSERT_TRUE(folder->IsError());
  // The phone's own words reach the user in the folder's message.
  EXPECT_NE(folder->ErrorMessage()->find("The user declined."), std::string::npos);
  EXPECT_TRUE(folder->SearchedList().AllItems().empty());
  EXPECT_EQ(Snapshot(data_), before);
}

TEST_F(PwmContextTest, MissingKeyFileBesideItemFilesIsAnError) {
  Open();
  Stored("item");
  // Without its key file the folder looks new apart from the item. Making a new key as for an
  // empty folder would leave that item unreadable, so the open must report an error.
  fs::remove(KeyFile());
  const auto before = Snapshot(data_);
  const int requests = phone_.RequestCount();
  const auto folder = Open();
  ASSERT_TRUE(folder->IsError());
  EXPECT_NE(folder->ErrorMessage()->find("is missing"), std::string::npos) << *folder->ErrorMessage();
  // The missing file is noticed before the phone is asked, so the user does not approve something
  // that cannot succeed.
  EXPECT_EQ(phone_.RequestCount(), requests);
  EXPECT_EQ(Snapshot(data_), before);
}

TEST_F(PwmContextTest, MissingFolderFailsBeforeAnyApproval) {
  // The folder itself is gone, not just its key file, and the open throws instead of returning a
  // folder in error.
  fs::remove_all(data_);
  EXPECT_THROW(Open(), VaultFileError);
  EXPECT_EQ(phone_.RequestCount(), 0);
}

// Where a vault must not live: refused before the phone is asked and before anything is made there. A
// folder that may hold one keeps the mode the user gave it, shared or not.
TEST_F(PwmContextTest, AFolderThatMayNotHoldAVaultIsRefusedBeforeAnyApproval) {
  const fs::path foreign = root_ / "Foreign";
  fs::create_directory(foreign);
  // Giving a folder to another user needs root rights, so the test stops here without them.
  ASSERT_EQ(::chown(foreign.c_str(), 54321, 54321), 0) << "the tests run as root";
  const struct {
    fs::path folder;
    std::string said;
  } cases[] = {
      {"/", "root of the file system"},
      {"/usr", "folder of the system"},
      {"/etc/tavri", "folder of the system"},
      {"/tmp", "folder of the system"},
      {"/tmp/../var/", "folder of the system"},
      {foreign, "belongs to another user"},
      // Not there yet: the folder it would be made in decides.
      {foreign / "new" / "vault", "inside '" + foreign.string() + "', which belongs to another user"},
      {"/tmp/tavri-new-vault", "inside '/tmp', a folder of the system"},
      {"/tavri-new-vault", "inside '/', a folder of the system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    // Only names that the vault would make are compared, since /tmp and the other shared folders
    // can change while the test runs.
    const auto before = VaultNamesIn(c.folder);
    std::error_code error;
    // For a path that does not exist this sets error and yields the same value before and after,
    // so the comparison below still holds.
    const auto modeBefore = fs::status(c.folder, error).permissions();
    const bool existed = fs::exists(c.folder, error);
    try {
      // Called directly, because the Open helper always uses data_.
      WaitForTask(context_.FolderOpen(c.folder.string(), "", SortBy::ResourceNameAsc, root_.string()));
      ADD_FAILURE() << "the open succeeded";
    } catch (const VaultFileError& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.said), std::string::npos) << failure.what();
      // The message must show the path as the user gave it, even in a form such as "/tmp/../var/".
      EXPECT_NE(std::string(failure.what()).find(c.folder.string()), std::string::npos) << failure.what();
    }
    EXPECT_EQ(phone_.RequestCount(), 0);
    EXPECT_EQ(VaultNamesIn(c.folder), before);
    EXPECT_EQ(fs::status(c.folder, error).permissions(), modeBefore);
    // A refused folder that was not there must not have been created on the way.
    EXPECT_EQ(fs::exists(c.folder, error), existed);
  }

  // Mode 1777, the usual mode of /tmp: everyone may write. This folder is accepted because the
  // test's own user owns it and it is not a system folder.
  fs::permissions(data_, fs::perms::all | fs::perms::sticky_bit);
  Open();
  Stored("kept");
  EXPECT_EQ(fs::status(data_).permissions(), fs::perms::all | fs::perms::sticky_bit);
}

// A lock file is a plain file the vault makes; anything else at its name is named, with what to do.
TEST_F(PwmContextTest, AFolderOrLinkAtTheLockFileIsNamed) {
  const fs::path lockFile = data_ / ".tavri.lock";
  const struct {
    const char* name;
    // Puts the obstacle in place just before its own open, because both cases use the same path.
    std::function<void()> plant;
    const char* said;
  } cases[] = {
      {"folder", [&] { fs::create_directory(lockFile); }, "is a folder"},
      {"link", [&] { fs::create_symlink(root_ / "elsewhere", lockFile); }, "is a link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    try {
      Open();
      ADD_FAILURE() << "the open succeeded";
    } catch (const VaultFileError& failure) {
      EXPECT_EQ(failure.Path(), lockFile.string());
      // The path is quoted in the message and the reason follows directly, as in: .tavri.lock' is
      // a folder.
      EXPECT_NE(std::string(failure.what()).find(lockFile.string() + "' " + c.said), std::string::npos)
          << failure.what();
    }
    EXPECT_EQ(phone_.RequestCount(), 0);
    // Works for both cases: the folder is empty, and for a link the link itself is removed.
    fs::remove(lockFile);
  }
  // The link's target never existed, so an open that followed the link and created the lock file
  // would have left it here.
  EXPECT_FALSE(fs::exists(root_ / "elsewhere")) << "nothing was made through the link";
}

TEST_F(PwmContextTest, KeyFileThatAppearsMeanwhileIsNotReplaced) {
  const Bytes foreign{1, 2, 3};
  // Runs while the phone is answering, that is, after the open has found the folder empty and
  // before it writes its own key file.
  phone_.tamper = [&](Tavri::Proto::KeyOpResponse&) { WriteFile(KeyFile(), foreign); };
  // Replacing the file could destroy the only key to someone's items, so the open gives up and the
  // foreign bytes stay as they are.
  EXPECT_THROW(Open(), VaultFileError);
  EXPECT_EQ(VaultFiles::ReadWholeFile(KeyFile()), foreign);
  EXPECT_EQ(Snapshot(data_).size(), 1u);
}

TEST_F(PwmContextTest, NothingIsWrittenAfterAFailedOpenUntilAnOpenSucceeds) {
  Open();
  const auto kept = Stored("kept");
  // Holds on to the folder that did open, with its key in memory, to be tried again after the
  // failure.
  const auto good = context_.Folder();

  // Moves the key file out of the folder, so the next open finds an item without a key.
  fs::rename(KeyFile(), root_ / "key.bak");
  const auto failed = Open();
  ASSERT_TRUE(failed->IsError());
  const auto before = Snapshot(data_);

  auto fresh = NewItem("new");
  const int requests = phone_.RequestCount();
  // The earlier folder is refused too, although it has a key: what counts is the context's latest
  // open, not the folder passed in.
  for (const auto& folder : {failed, good}) {
    EXPECT_TRUE(WaitForTask(context_.ResourceSave(*folder, *fresh)).IsError());
    EXPECT_NE(WaitForTask(context_.ResourceDelete(*folder, *kept)), "");
    EXPECT_NE(WaitForTask(context_.ResourceSaveForMigration(*folder, *fresh)), "");
  }
  // The refusals come before the phone is asked, even for the new item, which would need an
  // approval.
  EXPECT_EQ(phone_.RequestCount(), requests);
  EXPECT_EQ(Snapshot(data_), before);

  fs::rename(root_ / "key.bak", KeyFile());
  Open();
  // The refused saves have not spoilt the item: it can be saved as soon as an open succeeds.
  EXPECT_TRUE(Save(*fresh).IsSuccess());
}

TEST_F(PwmContextTest, SaysWhetherTheOpenFolderOpened) {
  EXPECT_FALSE(context_.IsFolderOpen());
  Open();
  EXPECT_TRUE(context_.IsFolderOpen());

  phone_.failWith = "refused";
  const auto refused = Open();
  ASSERT_TRUE(refused->IsError());
  EXPECT_FALSE(context_.IsFolderOpen());
  // The screen shows the reason once and clears it; the folder still did not open.
  refused->SetErrorMessage(std::string());
  EXPECT_FALSE(context_.IsFolderOpen());

  phone_.failWith.reset();
  Open();
  EXPECT_TRUE(context_.IsFolderOpen());
  fs::remove_all(data_);
  // This open throws before the helper reaches SetFolder, so the context has to record the failure
  // itself.
  EXPECT_THROW(Open(), VaultFileError);
  EXPECT_FALSE(context_.IsFolderOpen());
}

TEST_F(PwmContextTest, PlaceholderFolderTakesNoItems) {
  // There is no Open before this on purpose: a new context starts with a placeholder folder, which
  // has no key.
  auto info = NewItem("x");
  EXPECT_TRUE(Save(*info).IsError());
  EXPECT_EQ(context_.Folder()->FolderPath(), VaultNames::kPlaceholderFolderPath);
  EXPECT_EQ(phone_.RequestCount(), 0);
}

TEST_F(PwmContextTest, OnlyGuidIdsBecomeFileNames) {
  Open();
  const auto before = Snapshot(data_);
  // Joined to the folder, a ".." climbs out of it and an absolute path replaces it altogether, so
  // an id must be checked before it becomes a file name.
  for (const std::string id : {"../../escape", "/tmp/escape", "name", ""}) {
    auto info = NewItem("x");
    info->SetId(id);
    const auto result = Save(*info);
    EXPECT_TRUE(result.IsError()) << id;
    EXPECT_NE(result.Message()->find("not a valid item id"), std::string::npos) << id;
    // The item must not keep a file path made from a bad id, since later steps could use it.
    EXPECT_FALSE(info->TavriFile().has_value()) << id;
    EXPECT_NE(Delete(*info), "") << id;
  }
  // The one request is that of the open: bad ids are refused before the phone is asked.
  EXPECT_EQ(phone_.RequestCount(), 1);
  EXPECT_EQ(Snapshot(data_), before);
  EXPECT_FALSE(fs::exists(root_ / "escape.tavr"));
}

TEST_F(PwmContextTest, RefusedNewItemIsNotWrittenAndKeepsWhatASaveGaveIt) {
  Open();
  auto info = NewItem("x", "", "pw");
  phone_.failWith = "declined";
  const auto result = Save(*info);
  ASSERT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), "declined");
  // It stays marked as new, so the next save treats it as a first save again.
  EXPECT_TRUE(info->IsNew());
  EXPECT_EQ(Snapshot(data_).size(), 1u);
  // Copies of what the first save gave the item, to compare with after the retries.
  const auto created = info->ResourceData().created();
  const auto padding = info->Secret()->padding();

  // A second refusal, now with the padding as a draw of length 0 leaves it: the retry must not draw again.
  phone_.failWith = "declined";
  info->SecretWrapper().MutablePayload()->clear_padding();
  ASSERT_TRUE(Save(*info).IsError());
  // An empty padding counts as drawn. If the save took it for a missing one, it would draw again
  // here.
  EXPECT_EQ(info->Secret()->padding(), "");
  // Puts the first draw back, so that the last save can be checked against it.
  info->SecretWrapper().MutablePayload()->set_padding(padding);

  phone_.failWith.reset();
  ASSERT_TRUE(Save(*info).IsSuccess());
  // The item keeps the minute of the first attempt, even if it is accepted much later.
  EXPECT_TRUE(ProtoBase::Equals(info->ResourceData().created(), created));
  EXPECT_EQ(info->Secret()->padding(), padding);
}

// The removal reaches the disk only when the folder is synced; until then a power cut can bring the item
// back.
TEST_F(PwmContextTest, DeleteSyncsTheFolderAfterTheRemoval) {
  Open();
  const auto item = Stored("deleted");
  const fs::path file = *item->TavriFile();
  std::vector<std::string> steps;
  bool goneAtRemoval = false;
  // The hook is called at named steps during the delete, so the state of the disk can be checked
  // at that very moment and not just at the end.
  FileSteps::SetHook([&](std::string_view step) {
    steps.emplace_back(step);
    if (step == "delete.removed") goneAtRemoval = !fs::exists(file);
  });
  const std::string failure = Delete(*item);
  // Cleared before any check, because the hook refers to local variables and would outlive them.
  FileSteps::SetHook({});
  EXPECT_EQ(failure, "");
  // The whole list is compared, so a sync before the removal, or none at all, fails.
  EXPECT_EQ(steps, (std::vector<std::string>{"delete.removed", "delete.folder-synced"}));
  EXPECT_TRUE(goneAtRemoval);
}

TEST_F(PwmContextTest, DeleteOfAnItemWhoseFileIsGone) {
  Open();
  const auto item = Stored("gone");
  fs::remove(*item->TavriFile());
  // The aim of a delete is already reached when the file is gone, so it counts as success, and the
  // item still has to leave the list.
  EXPECT_EQ(Delete(*item), "");
  EXPECT_FALSE(context_.Folder()->SearchedList().ExistsId(item->Id()));
}

TEST_F(PwmContextTest, SaveExistingFolderKeyWrapsTheSameKeyUnderANewDataKey) {
  Open();
  const auto item = Stored("kept", "ann", "pw");
  const auto folder = context_.Folder();
  // These are copies, because the save below changes the keys held by the folder.
  const auto folderKey = *folder->FolderKey();
  const auto oldDek = *folder->FolderKeyDek();
  const Bytes oldKeyFile = VaultFiles::ReadWholeFile(KeyFile());
  const int requests = phone_.RequestCount();

  SaveFolderKey(*folder);
  ASSERT_FALSE(folder->IsError()) << *folder->ErrorMessage();
  // One approval, for the new data key alone; the folder key is taken from the open folder.
  ASSERT_EQ(phone_.RequestCount(), requests + 1);
  EXPECT_EQ(phone_.Requests().back().items(0).key_op(), Tavri::Proto::KEY_OP_NEW_KEY);
  // The folder key must stay the same, since the item files are encrypted with it and are not
  // rewritten. Only the data key that wraps it changes.
  EXPECT_TRUE(ProtoBase::Equals(*folder->FolderKey(), folderKey));
  EXPECT_FALSE(ProtoBase::Equals(*folder->FolderKeyDek(), oldDek));
  EXPECT_NE(VaultFiles::ReadWholeFile(KeyFile()), oldKeyFile);

  // The rewritten key file opens the folder's items as before.
  const auto reopened = Open();
  ASSERT_FALSE(reopened->IsError()) << *reopened->ErrorMessage();
  EXPECT_TRUE(ProtoBase::Equals(*reopened->FolderKey(), folderKey));
  ASSERT_TRUE(reopened->SearchedList().ExistsId(item->Id()));
  EXPECT_EQ(reopened->SearchedList().FindItem(item->Id())->ResourceInfo()->Name(), "kept");
}

TEST_F(PwmContextTest, SaveExistingFolderKeyThatFailsLeavesTheKeyFile) {
  Open();
  Stored("kept");
  const auto before = Snapshot(data_);
  struct Case {
    const char* name;
    // Prepares the phone and gives the folder to save. It is called inside the loop, after the
    // reset, so a refusal set by one case does not carry over to the next.
    std::function<std::shared_ptr<Folder>()> folder;
    // A refused request counts as well. A folder that was never opened has no key to wrap, so it
    // fails without a request.
    int approvals;
  };
  const Case cases[] = {
      {"refused by the phone",
       [&] {
         phone_.failWith = "refused";
         return context_.Folder();
       },
       1},
      {"a folder that is not open", [&] { return std::make_shared<Folder>(data_.string(), root_.string()); },
       0},
  };
  for (const auto& c : cases) {
    phone_.failWith.reset();
    const auto folder = c.folder();
    const int requests = phone_.RequestCount();
    SaveFolderKey(*folder);
    // The save has no result of its own, so a failure shows only in the folder it was given.
    EXPECT_TRUE(folder->IsError()) << c.name;
    EXPECT_EQ(phone_.RequestCount(), requests + c.approvals) << c.name;
    EXPECT_EQ(Snapshot(data_), before) << c.name;
  }
}

TEST_F(PwmContextTest, ResourceCreateAppendsANewItemCreatedThisMinute) {
  Open(SortBy::ResourceNameAsc);
  // Gives the list one item, so that the position of the new one can be checked.
  Stored("zeta");
  auto& list = context_.Folder()->SearchedList();
  const auto before = Snapshot(data_);
  const auto start = std::chrono::system_clock::now();

  const auto info = context_.ResourceCreate(*context_.Folder());
  const auto end = std::chrono::system_clock::now();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->IsNew());
  EXPECT_TRUE(ItemId::IsValid(info->Id())) << info->Id();
  ASSERT_TRUE(info->ResourceData().has_created());
  const auto& created = info->ResourceData().created();
  EXPECT_EQ(created.seconds() % 60, 0);
  EXPECT_EQ(created.nanos(), 0);
  // Cuts a time down to its minute and returns it in seconds: 90 seconds after the epoch gives 60.
  const auto minute = [](std::chrono::system_clock::time_point at) {
    return std::chrono::floor<std::chrono::minutes>(at).time_since_epoch() / std::chrono::seconds(1);
  };
  // The times before and after the call bracket the stamp, so the check also holds when the minute
  // changes in between.
  EXPECT_GE(created.seconds(), minute(start));
  EXPECT_LE(created.seconds(), minute(end));
  // A created item has no secret and no file until it is filled in and saved.
  EXPECT_FALSE(info->Secret().has_value());
  EXPECT_FALSE(info->TavriFile().has_value());

  // Appended, although a name that sorts first.
  ASSERT_TRUE(list.ExistsId(info->Id()));
  // The list holds the very object that was returned, so changes the caller makes to it show in
  // the list.
  EXPECT_EQ(list.FindItem(info->Id())->ResourceInfo(), info);
  ASSERT_EQ(list.Results().size(), 2u);
  EXPECT_EQ(list.Results().back()->ResourceItem()->ResourceInfo(), info);
  EXPECT_NE(context_.ResourceCreate(*context_.Folder())->Id(), info->Id());
  // Creating an item changes the list in memory and leaves the disk alone.
  EXPECT_EQ(Snapshot(data_), before);
}

TEST_F(PwmContextTest, ResourceOpenForMigrationDecryptsTheSecretWithTheGivenKey) {
  Open();
  namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
  const auto dataKey = CryptoUtils::GetRandomSymKey();
  Proto::Secret secret;
  secret.set_password("pw");
  secret.set_secret_notes("notes");
  // Only the payload is set: there is no identity data and no wrapped key, because the caller
  // supplies the data key itself.
  Tavri::Proto::TavriEnvelope envelope;
  *envelope.mutable_encrypted_payload() = CryptoUtils::SymEncrypt(ProtoBase::GetByteArray(secret), dataKey);
  // Builds a fresh, closed item around the same envelope, so the failing case does not start from
  // one that is already open.
  const auto withEnvelope = [&] {
    auto info = std::make_shared<ResourceInfo>();
    info->SetId(ItemId::New());
    info->SetSecretEnvelopeBytes(ProtoBase::GetByteString(envelope));
    return info;
  };
  const int requests = phone_.RequestCount();

  const auto info = withEnvelope();
  // A direct call without a task to wait for; an empty string means success.
  EXPECT_EQ(context_.ResourceOpenForMigration(*context_.Folder(), *info, dataKey), "");
  EXPECT_TRUE(info->IsSecretOpen());
  EXPECT_EQ(info->Password(), "pw");
  EXPECT_EQ(info->SecretNotes(), "notes");
  // The given key stays with the item, as it does after an opening through the phone.
  ASSERT_TRUE(info->SecretDek().has_value());
  EXPECT_TRUE(ProtoBase::Equals(*info->SecretDek(), dataKey));
  ASSERT_TRUE(info->SecretEnvelope().has_value());
  EXPECT_TRUE(ProtoBase::Equals(*info->SecretEnvelope(), envelope));

  // Another key does not decrypt it, and the item stays closed.
  const auto other = withEnvelope();
  EXPECT_ANY_THROW(
      context_.ResourceOpenForMigration(*context_.Folder(), *other, CryptoUtils::GetRandomSymKey()));
  // Secret and key must both be absent after the failure, or later code could take the item for an
  // open one.
  EXPECT_FALSE(other->IsSecretOpen());
  EXPECT_FALSE(other->Secret().has_value());
  EXPECT_FALSE(other->SecretDek().has_value());
  EXPECT_EQ(phone_.RequestCount(), requests);
}

TEST_F(PwmContextTest, BlankAssociatedDataNamesOnlyTheApplication) {
  Tavri::Proto::AssociatedDataDek expected;
  expected.set_app_name(std::string(VaultNames::kAppName));
  // Compares the whole message, so any further field that was filled in would fail the test.
  EXPECT_TRUE(ProtoBase::Equals(context_.GetBlankAssociatedData(), expected));
}

// Secrets made outside ResourceSave, to reach what it never writes.
class SecretOpenTest : public PwmContextTest {
 protected:
  std::shared_ptr<ResourceInfo> WithSecret(Proto::Secret secret) {
    auto info = NewItem("odd");
    info->SecretWrapper().SetPayloadRecord(std::move(secret));
    // Uses the envelope operations directly on the fake phone, so the secret is wrapped as given,
    // without the padding and checks of a save.
    Tavri::Client::Context::EnvelopeOperations operations(phone_, std::string(VaultNames::kAppName));
    EXPECT_TRUE(WaitForTask(operations.WrapNewPayload(info->SecretWrapper())).IsSuccess());
    info->SetSecretEnvelopeBytes(ProtoBase::GetByteString(*info->SecretWrapper().GetTavriEnvelope()));
    // Without the plain payload the secret can come only from the envelope bytes, so OpenSecret
    // really has to decrypt it.
    info->SecretWrapper().ClearPayload();
    info->SetIsNew(false);
    return info;
  }
};

TEST_F(SecretOpenTest, SecretWithEveryFieldEmptyOpensAsAnEmptySecret) {
  Open();
  // A protobuf message with no field set serialises to zero bytes, so the decrypted text is empty
  // and must not be mistaken for a secret that is still closed.
  auto info = WithSecret(Proto::Secret{});
  ASSERT_TRUE(OpenSecret(*info).IsSuccess());
  EXPECT_TRUE(info->IsSecretOpen());
  ASSERT_TRUE(info->Secret().has_value());
  EXPECT_EQ(info->Password(), "");
}

TEST_F(SecretOpenTest, PaddingThatTheVaultDoesNotWriteIsRefused) {
  Open();
  Proto::Secret secret;
  secret.set_password("pw");
  // The vault pads with the letter p alone, so the last letter makes this padding invalid.
  secret.set_padding("ppx");
  auto info = WithSecret(secret);
  // Decryption succeeds and the content is at fault, so this throws, whereas a refusal by the
  // phone comes back as a result in error.
  EXPECT_THROW(OpenSecret(*info), Vorkel::Common::ApplicationError);
  // The check comes before the secret is kept: a rejected one must not stay in the item.
  EXPECT_FALSE(info->IsSecretOpen());
  EXPECT_FALSE(info->Secret().has_value());
}

TEST_F(SecretOpenTest, RefusedOpenLeavesTheSecretClosed) {
  Open();
  auto info = Stored("x", "", "pw");
  // A saved item still holds its secret in memory. Payload and mark are both cleared to bring it
  // to the state of an item just read from disk.
  info->SecretWrapper().ClearPayload();
  info->SetIsSecretOpen(false);
  // The refusal is set for item 0 of the request, not for the request as a whole as with failWith,
  // and must still come back as an error.
  phone_.refuseItems = {{0, "no"}};
  EXPECT_TRUE(OpenSecret(*info).IsError());
  EXPECT_FALSE(info->IsSecretOpen());
  EXPECT_FALSE(info->Secret().has_value());
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
