/*
 * Runs exports and imports on a real folder below the system's temporary directory, with a fake
 * phone in place of the approvals. The fixture opens the folder, stores items and reopens it, so
 * that the tests start from what is on disk. They then check an import from three sides: the
 * result or exception, the number and content of the phone requests, and snapshots of the files
 * before and after. Most imports end with a reopen, which shows that the files and the key on disk
 * belong together. A last test needs no folder and checks the item comparison alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "common/client/WaitForTask.h"
#include "common/crypto/PasswordEncryption.h"
#include "common/crypto/RandomValues.h"
#include "common/proto/PasswordEncryption.h"
#include "common/proto/ProtoBase.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "vault/ExportFile.pb.h"
#include "vault/ExportedData.pb.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/ResourceItem.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultNames.h"
#include "vault/VaultTestFiles.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

namespace fs = std::filesystem;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
using Vorkel::Common::Bytes;
using Vorkel::Common::Client::Api::WaitForTask;
using Vorkel::Common::Proto::ProtoBase;
using Result = PwmContext::Result;

using Testing::Snapshot;
using Testing::WriteFile;

// The memory is given as an exponent: 5 means 2^5 = 32 units, 31 means 2^31. The tests use both
// ends, a cheap setting for files that should open and an excessive one for a file that must be
// refused.
Vorkel::Common::Proto::KdfParams Argon2Params(int32_t passes, int32_t memoryPowerOf2, int32_t lanes) {
  Vorkel::Common::Proto::KdfParamsArgon2 argon2;
  argon2.set_iterations(passes);
  argon2.set_memory_power_of2(memoryPowerOf2);
  argon2.set_parallelism(lanes);
  return Vorkel::Common::Proto::Records::KdfParams::Create(Vorkel::Common::Proto::KDF_TYPE_ARGON2_DEFAULT,
                                                           argon2);
}

// An export file as any machine may write it; a cheap key derivation keeps the tests fast.
Bytes ExportFileBytes(const Proto::ExportedData& data, const std::string& password,
                      const Vorkel::Common::Proto::KdfParams& params = Argon2Params(1, 5, 1)) {
  Proto::ExportFile file;
  // Deliberately not the vault's path, as an import must not depend on where the file was
  // exported.
  file.set_folder_path("elsewhere");
  file.set_encrypted_data(ProtoBase::GetByteString(
      CryptoUtils::PasswordEncrypt(ProtoBase::GetByteArray(data), password, nullptr, &params)));
  return ProtoBase::GetByteArray(file);
}

// Fields not named here stay unset, the creation time among them, so such a record also covers an
// import without a time.
Proto::ExportedResource Resource(const std::string& fileName, const std::string& name,
                                 const std::string& password) {
  Proto::ExportedResource resource;
  resource.set_tavri_file_name(fileName);
  resource.set_resource_name(name);
  resource.set_secret_password(password);
  return resource;
}

class PwmContextExportTest : public ::testing::Test {
 protected:
  PwmContextExportTest() {
    // The random suffix keeps test runs apart. The vault is a subfolder, so that the tests can put
    // import files beside it and notice anything an import leaves there.
    root_ = fs::temp_directory_path() / ("vault-export-" + CryptoUtils::GetRandomLowercaseLetters(10));
    data_ = root_ / "Data";
    fs::create_directories(data_);
  }
  ~PwmContextExportTest() override { fs::remove_all(root_); }

  std::shared_ptr<Folder> Open() {
    auto folder =
        WaitForTask(context_.FolderOpen(data_.string(), "", SortBy::ResourceNameAsc, root_.string()));
    // Export and import work on the context's folder, so the folder just opened is put there. Each
    // open costs a phone approval, which is why the tests count requests from a starting value
    // taken afterwards.
    context_.SetFolder(folder);
    return folder;
  }

  // Saves a new item and then puts it into the list, which ResourceSave leaves to its caller. The
  // check is an EXPECT because the fatal ASSERT macros work only in functions that return void.
  std::shared_ptr<ResourceInfo> Stored(const std::string& name, const std::string& username,
                                       const std::string& password) {
    ResourceItem entry;
    auto info = entry.PrepareObjects();
    info->SetId(ItemId::New());
    info->SetIsNew(true);
    info->SetName(name);
    info->SetUsername(username);
    info->SetPassword(password);
    EXPECT_TRUE(WaitForTask(context_.ResourceSave(*context_.Folder(), *info)).IsSuccess()) << name;
    auto listed = std::make_shared<ResourceItem>();
    listed->SetResourceInfo(info);
    context_.Folder()->SearchedList().SaveResourceItem(listed);
    return info;
  }

  // A folder of three stored items, reopened with every secret open, as the export page finds it.
  std::shared_ptr<Folder> OpenFolderOfThree() {
    Open();
    auto mail = Stored("Mail", "ann", "pw-mail");
    mail->SetNotes("plain notes");
    mail->SetFilePath("/home/ann/key.pem");
    // The length is given because the content starts with a zero byte, at which a plain C string
    // would end. Content like this shows whether binary data survives the trip.
    mail->SecretWrapper().MutablePayload()->set_file_content(std::string("\0\x01\xff", 3));
    mail->SetSecretNotes("secret notes");
    // The file content went straight into the payload and not through a setter of the item, so the
    // change is flagged by hand before the second save.
    mail->SetIsSecretModified(true);
    EXPECT_TRUE(WaitForTask(context_.ResourceSave(*context_.Folder(), *mail)).IsSuccess());
    Stored("Bank", "bob", "pw-bank");
    Stored("Shop", "", "pw-shop");
    // The reopen replaces the objects built above with ones read from disk, whose secrets then
    // have to be opened again.
    auto folder = Open();
    EXPECT_TRUE(WaitForTask(context_.ResourceOpenAllSecrets(*folder)).IsSuccess());
    return folder;
  }

  Result Import(const fs::path& file, const std::string& password = "export pw") {
    return WaitForTask(context_.ImportFolder(file.string(), password, root_.string()));
  }

  // Suits only items with different names, since a later item overwrites an earlier one of the
  // same name. A closed secret appears as "(closed)" and so fails the comparison visibly.
  std::map<std::string, std::string> PasswordsByName(Folder& folder) {
    std::map<std::string, std::string> passwords;
    for (const auto& info : folder.SearchedList().SourceAsResourceInfos()) {
      passwords[info->Name()] = std::string(info->Password().value_or("(closed)"));
    }
    return passwords;
  }

  fs::path root_;
  fs::path data_;
  // Must be declared before context_, which holds a pointer to it: members are destroyed in
  // reverse order, so the phone outlives the context.
  Tavri::Client::Context::TestDoubles::KeyOperationFake phone_;
  PwmContext context_{nullptr, nullptr, nullptr, {}, &phone_};
};

TEST_F(PwmContextExportTest, ExportThenImportIntoTheSameFolder) {
  const auto folder = OpenFolderOfThree();
  const fs::path exportFile = root_ / "export.tvx";
  const int before = phone_.RequestCount();
  // The path is passed in quotation marks to show that the export removes them; the read below
  // uses the bare path.
  ASSERT_TRUE(WaitForTask(context_.ExportFolder("\"" + exportFile.string() + "\"", "export pw")).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), before) << "an export needs no phone";

  const Bytes written = VaultFiles::ReadWholeFile(exportFile);
  ASSERT_FALSE(written.empty());
  // 0x12 is (2 << 3) | 2, the protobuf tag of field 2 with a length-delimited value. A written
  // field 1 would come before it.
  EXPECT_EQ(written[0], 0x12) << "the schema version is not written";
  const auto file = Vorkel::Common::Proto::Create<Proto::ExportFile>(written);
  EXPECT_EQ(file.folder_path(), data_.string());
  EXPECT_EQ(file.created().seconds() % 60, 0);
  // Cutting to the minute puts the time up to 59 seconds behind the clock, so the tolerance of 120
  // leaves about a minute for a slow run.
  EXPECT_NEAR(static_cast<double>(file.created().seconds()), static_cast<double>(std::time(nullptr)), 120);

  const auto filesBefore = Snapshot(data_);
  // A copy, not a reference: the import changes the key inside this same folder object, and both
  // values are compared below.
  const auto keyBefore = *folder->FolderKey();
  const auto result = Import(exportFile);
  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  EXPECT_EQ(result.Message(), "Import done: 3 existing, 0 new, 3 equal, 0 different items.");
  // One request for the folder key and one for all secrets together. The requests are indexed from
  // before, because opening and filling the folder already made some.
  ASSERT_EQ(phone_.RequestCount(), before + 2);
  const auto& keyRequest = phone_.Requests()[before];
  ASSERT_EQ(keyRequest.items_size(), 1);
  EXPECT_EQ(keyRequest.items(0).key_op(), Tavri::Proto::KEY_OP_NEW_KEY);
  const auto& secretsRequest = phone_.Requests()[before + 1];
  EXPECT_EQ(secretsRequest.items_size(), 3);
  for (const auto& item : secretsRequest.items()) EXPECT_EQ(item.key_op(), Tavri::Proto::KEY_OP_NEW_KEY);

  const auto filesAfter = Snapshot(data_);
  ASSERT_EQ(filesAfter.size(), filesBefore.size());
  // Every file must differ, the key file included: the key has a new envelope, and each item is
  // encrypted with the new key.
  for (const auto& [name, content] : filesBefore) EXPECT_NE(filesAfter.at(name), content) << name;
  // The two extra entries are the export file and the Data folder itself.
  EXPECT_EQ(Snapshot(root_).size(), filesAfter.size() + 2) << "no staging folder is left beside the vault";
  EXPECT_NE(folder->FolderKey()->key_bytes(), keyBefore.key_bytes());

  // The key in memory is the stored one: an item saved now opens after a reopen.
  Stored("Later", "", "pw-later");
  const auto reopened = Open();
  // folder is still the object from before the reopen, so this compares the key that the import
  // left in memory with the one read from disk.
  EXPECT_EQ(reopened->FolderKey()->key_bytes(), folder->FolderKey()->key_bytes());
  ASSERT_TRUE(WaitForTask(context_.ResourceOpenAllSecrets(*reopened)).IsSuccess());
  EXPECT_EQ(PasswordsByName(*reopened),
            (std::map<std::string, std::string>{
                {"Bank", "pw-bank"}, {"Later", "pw-later"}, {"Mail", "pw-mail"}, {"Shop", "pw-shop"}}));
  const auto infos = reopened->SearchedList().SourceAsResourceInfos();
  const auto mailEntry =
      std::find_if(infos.begin(), infos.end(), [](const auto& info) { return info->Name() == "Mail"; });
  ASSERT_NE(mailEntry, infos.end());
  const auto mail = *mailEntry;
  EXPECT_EQ(mail->SecretNotes(), "secret notes");
  EXPECT_EQ(mail->Secret()->file_content(), std::string("\0\x01\xff", 3));
  EXPECT_EQ(mail->FilePath(), "/home/ann/key.pem");
}

TEST_F(PwmContextExportTest, ImportAddsNewItemsLastAndKeepsTheFolderVersionOfHeldOnes) {
  const auto folder = OpenFolderOfThree();
  const auto held = folder->SearchedList().SourceAsResourceInfos();
  const std::string firstNew = ItemId::New();
  const std::string secondNew = ItemId::New();
  // Five records: one held item unchanged, one held item with another password, two new items, and
  // a repeat of the second new id with other content.
  Proto::ExportedData data;
  *data.add_resources() = PwmContext::GetExportedResource(*held[0]);
  auto changed = PwmContext::GetExportedResource(*held[1]);
  changed.set_secret_password("their password");
  *data.add_resources() = changed;
  *data.add_resources() = Resource(firstNew + ".tavr", "New one", "pw-new-1");
  *data.add_resources() = Resource(secondNew + ".tavr", "New two", "pw-new-2");
  *data.add_resources() = Resource(secondNew + ".tavr", "New two again", "pw-other");
  WriteFile(root_ / "in.tvx", ExportFileBytes(data, "export pw"));
  // Copied before the import, so that the later checks compare with the old value and not with the
  // item itself.
  const std::string heldPassword(*held[1]->Password());

  const int before = phone_.RequestCount();
  const auto result = Import(root_ / "in.tvx");
  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  // The three existing ones are the two held records and the repeated id. Of these only the
  // unchanged record is equal; the changed password and the repeat are the two different ones.
  EXPECT_EQ(result.Message(), "Import done: 3 existing, 2 new, 1 equal, 2 different items.");
  ASSERT_EQ(phone_.RequestCount(), before + 2);
  // Three held and two new secrets are wrapped. The repeated record adds none.
  EXPECT_EQ(phone_.Requests()[before + 1].items_size(), 5);

  const auto& all = folder->SearchedList().AllItems();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[3]->ResourceInfo()->Id(), firstNew);
  EXPECT_EQ(all[4]->ResourceInfo()->Id(), secondNew);
  // The first record with the id was taken, not "New two again".
  EXPECT_EQ(all[4]->ResourceInfo()->Name(), "New two");
  // The secret came with the file, yet the item counts as closed until it is opened. It is not new
  // either, since its file is already written.
  EXPECT_FALSE(all[4]->ResourceInfo()->IsSecretOpen());
  EXPECT_FALSE(all[4]->ResourceInfo()->IsNew());
  const auto& results = folder->SearchedList().Results();
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results.back()->ResourceItem()->ResourceInfo()->Id(), secondNew);
  EXPECT_EQ(held[1]->Password(), heldPassword);

  const auto reopened = Open();
  ASSERT_TRUE(WaitForTask(context_.ResourceOpenAllSecrets(*reopened)).IsSuccess());
  const auto passwords = PasswordsByName(*reopened);
  EXPECT_EQ(passwords.at("New one"), "pw-new-1");
  EXPECT_EQ(passwords.at("New two"), "pw-new-2");
  // Checked on disk as well as in memory: the folder's own password won over the one in the file.
  EXPECT_EQ(passwords.at(held[1]->Name()), heldPassword);
}

// Ids come from a file that anyone may have written: only a GUID names a file, and a file name never leaves
// the vault folder.
TEST_F(PwmContextExportTest, ImportedIdsAreGuidsOrFreshOnes) {
  // The folder starts empty, so every record below is expected to become a new item.
  Open();
  const std::string kept = ItemId::New();
  const std::string keptWithoutExtension = ItemId::New();
  struct Case {
    std::string fileName;
    std::string expectedId;  // empty: a fresh id
  };
  // The first two names are kept, with and without the extension. In the others a valid id does
  // not help if a path stands before it, if it has upper-case letters or if the extension is
  // doubled.
  const std::vector<Case> cases = {
      {kept + ".tavr", kept},
      {keptWithoutExtension, keptWithoutExtension},
      {"../../outside.tavr", ""},
      {"../" + ItemId::New() + ".tavr", ""},
      {"/tmp/" + ItemId::New() + ".tavr", ""},
      {"", ""},
      {".tavr", ""},
      {std::string(VaultNames::kFolderKeyFileName), ""},
      {"ABCDEF01-2345-6789-ABCD-EF0123456789.tavr", ""},
      {kept + ".tavr.tavr", ""},
  };
  Proto::ExportedData data;
  for (size_t i = 0; i < cases.size(); ++i) {
    *data.add_resources() = Resource(cases[i].fileName, "item " + std::to_string(i), "pw");
  }
  WriteFile(root_ / "in.tvx", ExportFileBytes(data, "export pw"));

  const auto result = Import(root_ / "in.tvx");
  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  const auto& all = context_.Folder()->SearchedList().AllItems();
  // Ten records must give ten items. If the doubled extension were cut off twice, the last record
  // would repeat the first id, count as existing, and leave only nine.
  ASSERT_EQ(all.size(), cases.size());
  // New items are appended in the order of the file, so item i comes from case i.
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].fileName);
    const auto& info = *all[i]->ResourceInfo();
    if (cases[i].expectedId.empty()) {
      EXPECT_NE(info.Id() + ".tavr", cases[i].fileName);
    } else {
      EXPECT_EQ(info.Id(), cases[i].expectedId);
    }
    EXPECT_TRUE(ItemId::IsValid(info.Id()));
    EXPECT_EQ(info.Id().find_first_of("ABCDEF"), std::string::npos);
    EXPECT_EQ(fs::path(*info.TavriFile()).parent_path(), data_);
  }
  // Outside the vault folder only the import file lies in the test's folder.
  std::vector<std::string> outsideVault;
  for (const auto& entry : fs::directory_iterator(root_)) outsideVault.push_back(entry.path().filename());
  std::sort(outsideVault.begin(), outsideVault.end());
  EXPECT_EQ(outsideVault, (std::vector<std::string>{"Data", "in.tvx"}));
  // One file for each item on disk too, so no two records ended up under the same name.
  EXPECT_EQ(VaultFiles::ListItemFiles(data_).size(), cases.size());
  EXPECT_FALSE(fs::exists("/tmp/outside.tavr"));
}

// Runs all failures on one open folder. That works only because each case must leave the folder as
// it was, so a case that changes something also disturbs those after it.
TEST_F(PwmContextExportTest, FailedImportChangesNothing) {
  const auto folder = OpenFolderOfThree();
  Proto::ExportedData data;
  *data.add_resources() = Resource(ItemId::New() + ".tavr", "New", "pw-new");
  const fs::path good = root_ / "good.tvx";
  WriteFile(good, ExportFileBytes(data, "export pw"));
  const Bytes goodBytes = VaultFiles::ReadWholeFile(good);
  // Half of the file: the encrypted data is now shorter than its length prefix says, so the parse
  // fails.
  Bytes truncated(goodBytes.begin(), goodBytes.begin() + static_cast<ptrdiff_t>(goodBytes.size() / 2));
  // Passes and memory far beyond what any export needs: refused before Argon2 takes any memory or time.
  {
    auto file = Vorkel::Common::Proto::Create<Proto::ExportFile>(goodBytes);
    // Only the key-derivation parameters are replaced. The rest comes from the good file and the
    // password is the right one, so the parameters alone can cause the refusal.
    auto record = Vorkel::Common::Proto::CreateFromByteString<Vorkel::Common::Proto::PasswordEncryptedBytes>(
        file.encrypted_data());
    *record.mutable_kdf_params() = Argon2Params(INT32_MAX, 31, 1);
    file.set_encrypted_data(ProtoBase::GetByteString(record));
    WriteFile(root_ / "hostile.tvx", ProtoBase::GetByteArray(file));
  }
  WriteFile(root_ / "garbage.tvx", {0xff, 0xff, 0xff, 0x01, 0x02});
  WriteFile(root_ / "empty.tvx", {});
  WriteFile(root_ / "truncated.tvx", truncated);
  fs::create_directory(root_ / "folder.tvx");

  // arrange prepares the phone or the folder just before the import. approvals counts the requests
  // that reach the phone, a refused one included, and throws tells a VaultFileError from an error
  // result.
  struct Case {
    std::string name;
    fs::path file;
    std::string password;
    std::function<void()> arrange;
    int approvals;
    bool throws;
  };
  const auto refuseSecondApproval = [this] {
    // The hook runs on the answer to the first request and makes the phone fail from then on, so
    // the folder key is approved and the request for the secrets is refused.
    phone_.tamper = [this](Tavri::Proto::KeyOpResponse&) { phone_.failWith = "The user said no."; };
  };
  // Index 1 in refuseItems hits only the request for the secrets, since the request for the folder
  // key has a single item, index 0. Cases that fail on the file or on a closed secret expect 0
  // approvals, because both are checked before the phone is asked.
  const std::vector<Case> cases = {
      {"refused second approval", good, "export pw", refuseSecondApproval, 2, false},
      {"refused first approval", good, "export pw", [this] { phone_.failWith = "The user said no."; }, 1,
       false},
      {"one secret refused", good, "export pw", [this] { phone_.refuseItems[1] = "not this one"; }, 2, false},
      {"wrong password", good, "not the password", [] {}, 0, true},
      {"hostile key-derivation parameters", root_ / "hostile.tvx", "export pw", [] {}, 0, true},
      {"missing file", root_ / "missing.tvx", "export pw", [] {}, 0, true},
      {"garbage", root_ / "garbage.tvx", "export pw", [] {}, 0, true},
      {"empty file", root_ / "empty.tvx", "export pw", [] {}, 0, true},
      {"truncated file", root_ / "truncated.tvx", "export pw", [] {}, 0, true},
      {"a folder in place of the file", root_ / "folder.tvx", "export pw", [] {}, 0, true},
      {"a closed secret in the folder", good, "export pw",
       [&] { folder->SearchedList().AllItems()[1]->ResourceInfo()->SetIsSecretOpen(false); }, 0, false},
  };
  const auto vaultBefore = Snapshot(data_);
  const auto keyBefore = folder->FolderKey()->key_bytes();
  // A copy of the whole record, secret envelope bytes included, so an envelope exchanged in memory
  // would show up too.
  const auto envelopeBefore = folder->SearchedList().AllItems()[0]->ResourceInfo()->ResourceData();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken of the parent folder, so that a staging folder left beside the vault would also be
    // found.
    const auto everything = Snapshot(root_);
    c.arrange();
    const int before = phone_.RequestCount();
    if (c.throws) {
      try {
        Import(c.file, c.password);
        ADD_FAILURE() << "no error";
      } catch (const VaultFileError& failure) {
        // The user must learn from the text which file failed and that the folder is unchanged.
        EXPECT_NE(std::string(failure.what()).find(c.file.string()), std::string::npos) << failure.what();
        EXPECT_NE(std::string(failure.what()).find("Nothing was imported."), std::string::npos);
      }
    } else {
      const auto result = Import(c.file, c.password);
      EXPECT_TRUE(result.IsError());
      EXPECT_FALSE(result.Message().value_or("").empty());
    }
    EXPECT_EQ(phone_.RequestCount() - before, c.approvals);
    EXPECT_EQ(Snapshot(root_), everything);
    EXPECT_EQ(Snapshot(data_), vaultBefore);
    EXPECT_EQ(folder->FolderKey()->key_bytes(), keyBefore);
    EXPECT_EQ(folder->SearchedList().AllItems().size(), 3u);
    EXPECT_EQ(folder->SearchedList().AllItems()[0]->ResourceInfo()->ResourceData().SerializeAsString(),
              envelopeBefore.SerializeAsString());
    // Every arrangement lasts beyond its own import, so all of them are undone after each case,
    // whichever one was used.
    phone_.failWith.reset();
    phone_.tamper = nullptr;
    phone_.refuseItems.clear();
    // Only the flag was cleared and the payload stayed in memory, so setting the flag again
    // restores the item fully.
    folder->SearchedList().AllItems()[1]->ResourceInfo()->SetIsSecretOpen(true);
  }

  // The last proof: the key file and the item files still belong together, and the new item from
  // the good file is not among them.
  const auto reopened = Open();
  ASSERT_FALSE(reopened->IsError());
  ASSERT_TRUE(WaitForTask(context_.ResourceOpenAllSecrets(*reopened)).IsSuccess());
  EXPECT_EQ(PasswordsByName(*reopened), (std::map<std::string, std::string>{
                                            {"Bank", "pw-bank"}, {"Mail", "pw-mail"}, {"Shop", "pw-shop"}}));
}

TEST_F(PwmContextExportTest, ExportWithAClosedSecretWritesNothing) {
  Open();
  Stored("Bank", "bob", "pw-bank");
  Stored("Mail", "ann", "pw-mail");
  // The reopen closes both secrets. Only that of Bank is opened again, so the refusal has to name
  // Mail.
  const auto folder = Open();
  auto bank = folder->SearchedList().SourceAsResourceInfos()[0];
  // Picks the item by its name, so the test does not depend on the order of the list.
  if (bank->Name() != "Bank") bank = folder->SearchedList().SourceAsResourceInfos()[1];
  ASSERT_TRUE(WaitForTask(context_.ResourceOpenSecret(*folder, *bank)).IsSuccess());
  const fs::path exportFile = root_ / "export.tvx";

  const auto result = WaitForTask(context_.ExportFolder(exportFile.string(), "export pw"));
  EXPECT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), "Open the secret of 'Mail' (user name 'ann') first: nothing was exported.");
  // The check of the secrets comes before any write, so not even an empty file may be left.
  EXPECT_FALSE(fs::exists(exportFile));
}

// Import decides from IsEqual which items the folder already holds unchanged.
TEST(PwmContextIsEqualTest, EveryComparedFieldCountsAndPaddingDoesNot) {
  Proto::ExportedResource base = Resource(ItemId::New() + ".tavr", "Bank", "pw");
  base.set_resource_id("rid");
  base.set_resource_type("Login");
  base.set_username("bob");
  base.set_resource_notes("notes");
  base.set_secret_notes("secret notes");
  base.set_secret_file_content("content");
  base.set_file_path("/a/b");
  base.set_secret_padding("ppp");
  base.mutable_created()->set_seconds(600);
  const auto original = PwmContext::GetResourceInfo(base);
  // A trip from record to item and back must give the same record. Every field that
  // GetExportedResource writes is set in base, so one forgotten in either direction would show
  // here.
  EXPECT_EQ(PwmContext::GetExportedResource(*original).SerializeAsString(), base.SerializeAsString());

  struct Case {
    const char* name;
    std::function<void(Proto::ExportedResource&)> change;
    bool equal;
  };
  // Each case changes one field, often as little as possible: a letter's case, a trailing space,
  // one nanosecond, or a zero byte at the end of the content. "content" has 7 characters, so the
  // length 8 takes in that zero byte.
  const std::vector<Case> cases = {
      {"nothing", [](auto&) {}, true},
      {"padding", [](auto& r) { r.set_secret_padding("p"); }, true},
      {"id", [](auto& r) { r.set_tavri_file_name(ItemId::New() + ".tavr"); }, false},
      {"resource id", [](auto& r) { r.set_resource_id("other"); }, false},
      {"type", [](auto& r) { r.set_resource_type("Card"); }, false},
      {"name", [](auto& r) { r.set_resource_name("bank"); }, false},
      {"user name", [](auto& r) { r.set_username("bob "); }, false},
      {"notes", [](auto& r) { r.set_resource_notes(""); }, false},
      {"file path", [](auto& r) { r.set_file_path("/a/c"); }, false},
      {"created", [](auto& r) { r.mutable_created()->set_nanos(1); }, false},
      {"created absent", [](auto& r) { r.clear_created(); }, false},
      {"password", [](auto& r) { r.set_secret_password("PW"); }, false},
      {"secret notes", [](auto& r) { r.set_secret_notes("x"); }, false},
      {"file content", [](auto& r) { r.set_secret_file_content(std::string("content\0", 8)); }, false},
  };
  for (const auto& c : cases) {
    // Starts from base again each time, so that no change carries over into the next case.
    auto changed = base;
    c.change(changed);
    EXPECT_EQ(PwmContext::IsEqual(*original, *PwmContext::GetResourceInfo(changed)), c.equal) << c.name;
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
