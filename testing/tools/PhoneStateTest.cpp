/*
 * Checks that the phone's state survives a second load, is readable by its owner alone and fails
 * when damaged. The tests call LoadOrCreate on folders inside a temporary directory and compare
 * the results or look at the files. Each test has its own fixture and so its own directory, which
 * goes away with it.
 */
#include "testing/tools/PhoneState.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "common/proto/ProtoBase.h"

namespace Tavri::Testing {
namespace {

namespace fs = std::filesystem;

class PhoneStateTest : public ::testing::Test {
 protected:
  // The sub-folder does not exist at first, so the first load has to create it too.
  fs::path Folder() const { return fs::path(temp_.path().toStdString()) / "phone"; }

  QTemporaryDir temp_;
};

TEST_F(PhoneStateTest, ALaterRunIsTheSamePhone) {
  const PhoneState first = PhoneState::LoadOrCreate(Folder());
  const PhoneState second = PhoneState::LoadOrCreate(Folder());

  EXPECT_TRUE(first.created);
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.key.KeyId(), first.key.KeyId());
  // An assertion, because the next check dereferences the pointer.
  ASSERT_NE(second.key.GetPairsPrivateKey(), nullptr);
  EXPECT_TRUE(Vorkel::Common::Proto::ProtoBase::Equals(*second.key.GetPairsPrivateKey(),
                                                       *first.key.GetPairsPrivateKey()));
  EXPECT_TRUE(Vorkel::Common::Proto::ProtoBase::Equals(second.kek, first.kek));
  // A folder inside the first one still makes a new phone, since only the two files directly in
  // the given folder count.
  EXPECT_NE(PhoneState::LoadOrCreate(Folder() / "other").key.KeyId(), first.key.KeyId());
}

TEST_F(PhoneStateTest, OnlyTheOwnerMayReadTheSecrets) {
  PhoneState::LoadOrCreate(Folder());
  int files = 0;
  for (const auto& entry : fs::directory_iterator(Folder())) {
    ++files;
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
  }
  // Shows that the loop saw both secrets and that no temporary ".new" file was left behind.
  EXPECT_EQ(files, 2);
}

TEST_F(PhoneStateTest, ADamagedStateFailsInsteadOfMakingANewPhone) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
  };
  const auto overwrite = [](const char* file, const char* text) {
    // Captures by value, because the returned function outlives the parameters of the outer one.
    return [=](const fs::path& folder) { std::ofstream(folder / file, std::ios::trunc) << text; };
  };
  const Case cases[] = {
      {"key pair missing", [](const fs::path& folder) { fs::remove(folder / "phone-key-pair.b64"); }},
      {"key-encryption key missing",
       [](const fs::path& folder) { fs::remove(folder / "key-encryption-key.b64"); }},
      {"key pair empty", overwrite("phone-key-pair.b64", "")},
      {"key-encryption key not base64", overwrite("key-encryption-key.b64", "not base64!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a folder of its own, so one case's damage cannot make the next one fail.
    const fs::path folder = Folder() / c.name;
    // This load must succeed first, which ties the later exception to the damage.
    const PhoneState made = PhoneState::LoadOrCreate(folder);
    c.damage(folder);
    // A missing file fails the check for both files and an empty one fails in Decode, so the test
    // asks for an exception of no particular type.
    EXPECT_ANY_THROW(PhoneState::LoadOrCreate(folder));
  }
}

}  // namespace
}  // namespace Tavri::Testing
