/*
 * Checks key items and the folder-backed store of phone public keys against real files. The item
 * tests build keys from pairs, public keys and base64 text, then check text, id and refusals. The
 * store tests run on a temporary folder and often go round the store, planting or reading files
 * directly, so that the disk and the store's answers are checked against each other. Two pieces of
 * state matter throughout: the damage reports, which pile up over a store's life, and the
 * most-recent-key-id file, whose last set value the store remembers.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "common/crypto/Hashes.h"
#include "common/crypto/KeyGeneration.h"
#include "common/proto/Errors.h"
#include "tunnel/AsymKeyItem.h"
#include "tunnel/FileAsymKeyItemProvider.h"

namespace Tavri::Tunnel::Client {
namespace {

namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
namespace fs = std::filesystem;

// Binary mode keeps line ends as they are, so comparisons are byte for byte. A file that cannot be
// opened reads as the empty text.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Counts the direct entries, subfolders included. A missing folder throws, so a count of 0 also
// proves that the folder exists.
std::size_t FileCount(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class FileAsymKeyItemProviderTest : public ::testing::Test {
 protected:
  // Each call generates a new pair and keeps only its public half, so two calls give items with
  // different ids.
  static AsymKeyItem PhoneKey() {
    return AsymKeyItem(CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key());
  }

  // The order of these members matters: each is built from the one before, and the temporary
  // directory is destroyed last, after the store that works in it.
  QTemporaryDir temp_;
  fs::path folder_ = fs::path(temp_.path().toStdString()) / "data" / "keys";
  // Neither "data" nor "keys" exists yet. The constructor makes both, which is why tests can plant
  // files before anything is saved.
  FileAsymKeyItemProvider store_{folder_};
};

TEST(AsymKeyItemTest, AnItemKnowsItsKeysTextAndId) {
  const auto pair = CryptoUtils::GetRandomAsymCryptoKeyPair(true);
  const AsymKeyItem own(pair);
  ASSERT_TRUE(own.KeyPair());
  EXPECT_EQ(own.PublicKeyText(), Vorkel::Common::Proto::ProtoBase::GetBase64String(pair.public_key()));
  EXPECT_EQ(own.KeyId(), CryptoUtils::GetPubKeyHashId(pair.public_key()));
  EXPECT_TRUE(AsymKeyItem::HasKeyIdForm(own.KeyId()));
  ASSERT_NE(own.GetPairsPrivateKey(), nullptr);
  EXPECT_EQ(own.GetPairsPrivateKey()->key_type(), Vorkel::Common::Proto::KEY_TYPE_PRIVATE);

  // An item made from text has the same id as one made from the pair, but no pair. Even
  // GetPairsPublicKey() is then null, so PublicKey() is the accessor that works for both kinds.
  const AsymKeyItem fromText(own.PublicKeyText());
  EXPECT_EQ(fromText.PublicKeyText(), own.PublicKeyText());
  EXPECT_EQ(fromText.KeyId(), own.KeyId());
  EXPECT_FALSE(fromText.KeyPair());
  EXPECT_EQ(fromText.GetPairsPrivateKey(), nullptr);
  EXPECT_EQ(fromText.GetPairsPublicKey(), nullptr);

  const AsymKeyItem fromEcc(CryptoUtils::GetRandomEccKeyPair());
  EXPECT_EQ(fromEcc.PublicKey().key_algo(), Vorkel::Common::Proto::KEY_ALGO_ECC);
}

TEST(AsymKeyItemTest, RefusesWhatIsNotAPublicKey) {
  const auto pair = CryptoUtils::GetRandomAsymCryptoKeyPair(false);
  EXPECT_THROW(AsymKeyItem{pair.private_key()}, Vorkel::Common::ArgumentError);
  EXPECT_THROW(AsymKeyItem{Vorkel::Common::Proto::CryptoKeyPair()}, Vorkel::Common::ArgumentNullError);
  // Blank text is refused as a missing argument, not as malformed base64, so it ends in a
  // different error from the next line.
  EXPECT_THROW(AsymKeyItem{std::string_view(" ")}, Vorkel::Common::ArgumentNullError);
  EXPECT_THROW(AsymKeyItem{std::string_view("not base64!")}, Vorkel::Common::FormatError);
}

TEST(AsymKeyItemTest, TheKeyIdFormAdmitsNoPathCharacters) {
  const std::string id = AsymKeyItem(CryptoUtils::GetRandomAsymCryptoKeyPair(false).public_key()).KeyId();
  EXPECT_TRUE(AsymKeyItem::HasKeyIdForm(id));
  // Both altered ids keep the length of a real one, so it is the character that gets them refused.
  std::string withSlash = id;
  withSlash[5] = '/';
  std::string withDot = id;
  withDot[0] = '.';
  // Besides the altered ids these cover no text, one character too few, one too many, a climbing
  // path, and a letter after the "=" sign.
  for (const std::string& text : std::initializer_list<std::string>{
           std::string(), id.substr(1), id + "A", withSlash, withDot,
           "../../../../../../../../../../../../../etc/passwd==", std::string(50, 'A') + "=A"}) {
    EXPECT_FALSE(AsymKeyItem::HasKeyIdForm(text)) << text;
  }
}

TEST_F(FileAsymKeyItemProviderTest, SavesOneFilePerKeyNamedByIdHoldingThePublicKeyText) {
  const AsymKeyItem key = PhoneKey();
  store_.SaveAsymKeyItem(key);
  // Saving the same key again must neither fail nor add a file. The count of 1 below also shows
  // that no temporary file is left over.
  store_.SaveAsymKeyItem(key);

  const fs::path file = folder_ / ("phone-key-" + key.KeyId());
  EXPECT_EQ(store_.GetFileName(key.KeyId()), file);
  EXPECT_EQ(ReadText(file), key.PublicKeyText());
  EXPECT_EQ(FileCount(folder_), 1u);

  const auto read = store_.Get(key.KeyId());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->KeyId(), key.KeyId());
  EXPECT_EQ(read->PublicKeyText(), key.PublicKeyText());
  EXPECT_FALSE(read->KeyPair());
}

TEST_F(FileAsymKeyItemProviderTest, AKeyPairIsRefusedAndNothingWritten) {
  const AsymKeyItem own(CryptoUtils::GetRandomAsymCryptoKeyPair(true));
  EXPECT_THROW(store_.SaveAsymKeyItem(own), Vorkel::Common::InvalidOperationError);
  // The folder was made with the store, so a count of 0 means the pair was refused before any file
  // was created.
  EXPECT_EQ(FileCount(folder_), 0u);
}

TEST_F(FileAsymKeyItemProviderTest, AnUnknownIdAndAnIdOfTheWrongFormFindNothing) {
  // A well-formed id with no file is an ordinary miss: the result is empty, without an exception.
  EXPECT_FALSE(store_.Get(PhoneKey().KeyId()));
  // An id from the phone that climbs out of the folder must not even be looked for.
  WriteText(folder_.parent_path() / "planted", PhoneKey().PublicKeyText());
  EXPECT_FALSE(store_.Get("../planted"));
  // The same malformed id gets two answers: Get() reports no key, while GetFileName() throws,
  // because there is no path it could return.
  EXPECT_THROW(store_.GetFileName("../planted"), Vorkel::Common::ArgumentError);
}

// A damaged key file counts as no key, so that pairing is offered again instead of every command failing
// before a window opens; the file is kept aside under a name that says so, and the reason is reported.
TEST_F(FileAsymKeyItemProviderTest, ADamagedKeyFileCountsAsNoKeyAndIsKeptAsideWithItsReason) {
  const auto privateKey = CryptoUtils::GetRandomAsymCryptoKeyPair(false).private_key();
  // The contents run from blank text to a perfectly good public key. The last counts as damaged
  // only because its id differs from the one in the file name, so the store has to compare the
  // two.
  const struct {
    const char* damage;
    std::string content;
  } cases[] = {
      {"blank", "  "},
      {"not base64", "%%%"},
      {"not a key", "AAEC"},
      {"a private key", Vorkel::Common::Proto::ProtoBase::GetBase64String(privateKey)},
      {"a key of another id", PhoneKey().PublicKeyText()},
  };
  for (const auto& c : cases) {
    // A new id for each case keeps the files set aside in earlier rounds from matching this
    // round's name.
    const std::string id = PhoneKey().KeyId();
    const fs::path file = store_.GetFileName(id);
    WriteText(file, c.content);
    // One store serves all cases and its reports add up, so each round counts from here.
    const size_t reportsBefore = store_.DamagedKeyReports().size();

    EXPECT_FALSE(store_.Get(id)) << c.damage;

    EXPECT_FALSE(fs::exists(file)) << c.damage;
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      // Only the start of the name is compared, which leaves the store free to append something to
      // it. The content must be unchanged.
      if (name.starts_with("damaged-" + file.filename().string()))
        keptAside = ReadText(entry.path()) == c.content;
    }
    EXPECT_TRUE(keptAside) << c.damage;
    ASSERT_EQ(store_.DamagedKeyReports().size(), reportsBefore + 1) << c.damage;
    EXPECT_NE(store_.DamagedKeyReports().back().find(file.string()), std::string::npos) << c.damage;
    EXPECT_TRUE(store_.GetAllAsymKeyItems().empty()) << "a set-aside file is no key file: " << c.damage;
  }
}

TEST_F(FileAsymKeyItemProviderTest, AKeyFileThatIsAFifoIsSetAsideWithoutWaiting) {
  const std::string id = PhoneKey().KeyId();
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A store
  // that opened the path without care would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(store_.GetFileName(id).c_str(), 0600), 0);
  EXPECT_FALSE(store_.Get(id));
  ASSERT_EQ(store_.DamagedKeyReports().size(), 1u);
  EXPECT_NE(store_.DamagedKeyReports()[0].find("not a regular file"), std::string::npos);
}

TEST_F(FileAsymKeyItemProviderTest, ListsEveryKeyFileAndNothingElse) {
  EXPECT_TRUE(store_.GetAllAsymKeyItems().empty());
  const AsymKeyItem first = PhoneKey();
  const AsymKeyItem second = PhoneKey();
  store_.SaveAsymKeyItem(first);
  store_.SaveAsymKeyItem(second);
  // This puts the most-recent-key-id file into the same folder, so the listing has to pass over it
  // as well as over the unrelated file.
  store_.SetMostRecentKeyId(first.KeyId());
  WriteText(folder_ / "unrelated.txt", "x");

  const auto items = store_.GetAllAsymKeyItems();
  ASSERT_EQ(items.size(), 2u);
  // A directory is read in no particular order, so either sequence is right.
  EXPECT_TRUE((items[0].KeyId() == first.KeyId() && items[1].KeyId() == second.KeyId()) ||
              (items[0].KeyId() == second.KeyId() && items[1].KeyId() == first.KeyId()));

  // A temporary file that a crash left while a key was saved starts like a key file but names no key id.
  WriteText(folder_ / ("phone-key-" + first.KeyId() + ".AbCdEf"), "half a key");
  // The prefix with no id after it is not a key file either. Such names are skipped without a
  // damage report, unlike the well-named file with bad content further down.
  WriteText(folder_ / "phone-key-", "");
  EXPECT_EQ(store_.GetAllAsymKeyItems().size(), 2u);
  EXPECT_TRUE(store_.DamagedKeyReports().empty());

  WriteText(folder_ / ("phone-key-" + PhoneKey().KeyId()), "not a key");
  EXPECT_EQ(store_.GetAllAsymKeyItems().size(), 2u) << "a damaged key file is skipped, not fatal";
  EXPECT_EQ(store_.DamagedKeyReports().size(), 1u);
}

// The keys decide whom the desktop trusts: the folder is 0700 and every file 0600, whatever the umask.
TEST_F(FileAsymKeyItemProviderTest, TheStoreIsTheUsersAloneWhateverTheUmask) {
  // With a umask of 0 nothing is masked out, so the modes checked below are exactly those the
  // store asked for. The umask belongs to the whole process and is put back before the checks.
  const mode_t previous = ::umask(0);
  // The fixture's own folder was made under the usual umask and would prove nothing here, so a
  // second store makes a new one.
  const fs::path folder = folder_.parent_path() / "open-keys";
  FileAsymKeyItemProvider store(folder);
  const AsymKeyItem key = PhoneKey();
  store.SaveAsymKeyItem(key);
  store.SetMostRecentKeyId(key.KeyId());
  ::umask(previous);

  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(store.GetFileName(key.KeyId())).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(store.GetMostRecentKeyIdFileName()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A folder that the store did not make is the user's: a shared folder stays shared (only the key files in it
// are private), and every folder the store makes is 0700.
TEST_F(FileAsymKeyItemProviderTest, AnExistingFolderKeepsItsModeAndOnlyTheFoldersMadeHereAre0700) {
  const fs::path shared = folder_.parent_path() / "shared";
  fs::create_directory(shared);
  // The mode given at creation is cut by the umask, so 01777 is set explicitly afterwards.
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const mode_t previous = ::umask(0);
  FileAsymKeyItemProvider store(shared);
  store.SaveAsymKeyItem(PhoneKey());
  // Two levels are missing here, and the intermediate "new" must come out as private as "deeper".
  FileAsymKeyItemProvider below(shared / "new" / "deeper");
  ::umask(previous);

  EXPECT_EQ(fs::status(shared).permissions(), fs::perms::all | fs::perms::sticky_bit);
  // This mask also covers the set-id and sticky bits, so the new folders must not have taken over
  // the sticky bit of their parent.
  EXPECT_EQ(fs::status(shared / "new").permissions() & fs::perms::mask, fs::perms::owner_all);
  EXPECT_EQ(fs::status(shared / "new" / "deeper").permissions() & fs::perms::mask, fs::perms::owner_all);
}

// A most-recent-key-id file that cannot be read is no reason to stop: it counts as no known key, so that
// pairing is offered again, it is kept aside like a damaged key file, and the report names it. The key
// files stay as they are.
TEST_F(FileAsymKeyItemProviderTest, AnUnreadableMostRecentKeyIdFileCountsAsNoKeyAndIsKeptAside) {
  const fs::path pointer = store_.GetMostRecentKeyIdFileName();
  // Each case would trouble a plain read: a folder has no text, a FIFO waits for a writer,
  // /dev/zero never ends, and 65,537 bytes is one more than 64 KiB.
  const struct {
    const char* damage;
    std::function<void()> plant;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(pointer); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(pointer.c_str(), 0600), 0); }},
      {"a link to a device", [&] { fs::create_symlink("/dev/zero", pointer); }},
      {"larger than 64 KiB", [&] { WriteText(pointer, std::string(64 * 1024 + 1, 'a')); }},
  };
  const AsymKeyItem key = PhoneKey();
  store_.SaveAsymKeyItem(key);
  const std::string keyText = ReadText(store_.GetFileName(key.KeyId()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    std::error_code ignored;
    // Clears what the previous round left at this path. For a link it removes the link, not its
    // target.
    fs::remove_all(pointer, ignored);
    c.plant();
    const size_t reportsBefore = store_.DamagedKeyReports().size();

    EXPECT_EQ(store_.GetMostRecentKeyId(), "");

    // symlink_status() looks at the link itself; following it would answer for the device instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(pointer))) << "kept aside, so the next pairing can write it";
    ASSERT_EQ(store_.DamagedKeyReports().size(), reportsBefore + 1);
    const std::string& report = store_.DamagedKeyReports().back();
    EXPECT_NE(report.find(pointer.string()), std::string::npos) << report;
    EXPECT_NE(report.find("pairing is offered again"), std::string::npos) << report;
    EXPECT_EQ(ReadText(store_.GetFileName(key.KeyId())), keyText);

    store_.SetMostRecentKeyId(key.KeyId());
    EXPECT_EQ(store_.GetMostRecentKeyId(), key.KeyId()) << "a new pairing records its key again";
    // The store does not write an id equal to the one it last set. Setting the empty id here makes
    // the same key id a change again in the next round.
    store_.SetMostRecentKeyId("");
  }
}

TEST_F(FileAsymKeyItemProviderTest, TheMostRecentKeyIdIsStoredTrimmedAndWrittenOnlyWhenItChanges) {
  EXPECT_EQ(store_.GetMostRecentKeyId(), "");
  const fs::path file = folder_ / "most-recent-phone-key-id";
  EXPECT_EQ(store_.GetMostRecentKeyIdFileName(), file);

  // Blanks and line ends are trimmed at both ends before writing, and no newline is added.
  store_.SetMostRecentKeyId("  id-1 \n");
  EXPECT_EQ(ReadText(file), "id-1");
  EXPECT_EQ(store_.GetMostRecentKeyId(), "id-1");

  // The same id again is not written: a change made behind the store's back survives.
  WriteText(file, "changed");
  store_.SetMostRecentKeyId("id-1");
  EXPECT_EQ(ReadText(file), "changed");
  // Every read goes to the file.
  WriteText(file, "id-2\r\n");
  EXPECT_EQ(store_.GetMostRecentKeyId(), "id-2");
}

TEST_F(FileAsymKeyItemProviderTest, ANewStoreDoesNotWriteTheEmptyId) {
  WriteText(folder_ / "most-recent-phone-key-id", "kept");
  FileAsymKeyItemProvider fresh(folder_);
  // A new store starts with the empty id as its remembered one, so this is no change and the id
  // recorded by an earlier store survives.
  fresh.SetMostRecentKeyId("");
  EXPECT_EQ(ReadText(folder_ / "most-recent-phone-key-id"), "kept");
}

TEST(FileAsymKeyItemProviderFolderTest, FileOperationsNeedAFolderAndAFolderThatCannotBeMadeKeepsTheOld) {
  FileAsymKeyItemProvider store;
  EXPECT_THROW(store.GetMostRecentKeyId(), Vorkel::Common::InvalidOperationError);

  QTemporaryDir temp;
  const fs::path folder = fs::path(temp.path().toStdString()) / "keys";
  store.SetFolder(folder);
  EXPECT_TRUE(fs::is_directory(folder));
  WriteText(folder / "file", "x");
  // The path leads through a regular file, so the folder cannot be made. The store must still name
  // the old folder, so the new one may be adopted only once it exists.
  EXPECT_ANY_THROW(store.SetFolder(folder / "file" / "below"));
  EXPECT_EQ(store.Folder(), folder);
}

}  // namespace
}  // namespace Tavri::Tunnel::Client
