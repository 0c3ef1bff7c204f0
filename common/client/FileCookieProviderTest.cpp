/*
 * Checks the cookie store against real files in a temporary folder. A second store on the same
 * folder plays the part of a restarted process: its cache starts empty, so what it returns must
 * come from disk. The tests look past the returned cookies to file names, contents, permissions
 * and inode numbers, because whether a file was written at all is part of the behaviour. The order
 * of calls matters throughout, since the first read or save of a host fills the cache that later
 * calls are compared with.
 */
#include "common/client/FileCookieProvider.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace Vorkel::Common::Client::Cookie {
namespace {

namespace fs = std::filesystem;

class FileCookieProviderTest : public ::testing::Test {
 protected:
  // The cookie folder sits inside a folder of its own, so that a file written beside it would show.
  FileCookieProviderTest() : outer_(temporary_.path().toStdString()), folder_(outer_ / "cookies") {
    fs::create_directory(folder_);
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The stream is a temporary, so it is flushed and closed by the end of the statement and the
  // content is there for the next read.
  static void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  // Tells whether a save took place: QSaveFile writes a new file and renames it over the old one,
  // so a save changes the inode even when the content is equal. EXPECT is used because the fatal
  // ASSERT macros need a function that returns void.
  static ino_t Inode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_ino;
  }

  // The declaration order counts: outer_ is built from the path of temporary_, and folder_ from
  // outer_. QTemporaryDir removes the whole tree when the test ends.
  QTemporaryDir temporary_;
  fs::path outer_;
  fs::path folder_;
};

TEST_F(FileCookieProviderTest, NamesTheFileWithThePrefixAndTheHostKey) {
  FileCookieProvider store(folder_.string());
  // Surrounding spaces and letter case drop out of the key, so such spellings of a host share one
  // file. No host gives an empty key, hence the bare prefix.
  EXPECT_EQ(fs::path(store.GetCookieFile(" Relay.Example.TEST ")), folder_ / "cookie_relay.example.test");
  EXPECT_EQ(fs::path(store.GetCookieFile(std::nullopt)), folder_ / "cookie_");
}

TEST_F(FileCookieProviderTest, StoresTheCookieAloneInItsFileAndANewStoreReadsItBack) {
  FileCookieProvider writer(folder_.string());
  writer.SetCookie("Relay.Example.Test", "session=abc");
  writer.SetCookie(std::nullopt, "blank=1");
  EXPECT_EQ(ReadFile(folder_ / "cookie_relay.example.test"), "session=abc");
  EXPECT_EQ(ReadFile(folder_ / "cookie_"), "blank=1");

  FileCookieProvider reader(folder_.string());
  EXPECT_EQ(reader.GetCookie(" relay.example.test"), "session=abc");
  // An empty host and an absent one have the same key, so this finds the cookie saved under
  // nullopt.
  EXPECT_EQ(reader.GetCookie(""), "blank=1");
  EXPECT_EQ(reader.GetCookie("other.test"), std::nullopt);
}

// A session cookie lets whoever reads it act as this desktop towards the relay.
TEST_F(FileCookieProviderTest, ACookieFileIsTheUsersAloneWhateverTheUmask) {
  // With a umask of 0 the system masks no permission bits, so a restricted mode can only be the
  // store's doing. The umask belongs to the whole process and has to be put back.
  const mode_t previous = ::umask(0);
  FileCookieProvider store(folder_.string());
  store.SetCookie("relay.example.test", "session=abc");
  // The second save puts a new file in place of the first, so the permissions must hold for a
  // replacement as well.
  store.SetCookie("relay.example.test", "session=def");
  ::umask(previous);
  EXPECT_EQ(fs::status(folder_ / "cookie_relay.example.test").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileCookieProviderTest, ReadsAFileOnceAndThenAnswersFromItsCache) {
  WriteFile(folder_ / "cookie_relay.test", "id=1");
  FileCookieProvider store(folder_.string());
  EXPECT_EQ(store.GetCookie("relay.test"), "id=1");

  // A change made behind the store's back stays unseen once the host is cached.
  WriteFile(folder_ / "cookie_relay.test", "id=2");
  EXPECT_EQ(store.GetCookie("relay.test"), "id=1");
}

TEST_F(FileCookieProviderTest, LooksForTheFileAgainWhileThereIsNone) {
  FileCookieProvider store(folder_.string());
  EXPECT_EQ(store.GetCookie("relay.test"), std::nullopt);

  // A miss is not cached, so a file that appears later is still found.
  WriteFile(folder_ / "cookie_relay.test", "id=1");
  EXPECT_EQ(store.GetCookie("relay.test"), "id=1");
}

TEST_F(FileCookieProviderTest, WritesOnlyWhenTheCookieDiffersFromTheCachedOne) {
  FileCookieProvider store(folder_.string());
  store.SetCookie("relay.test", "id=1");
  const fs::path file = folder_ / "cookie_relay.test";
  const ino_t first = Inode(file);

  store.SetCookie("relay.test", "id=1");
  EXPECT_EQ(Inode(file), first);

  store.SetCookie("relay.test", "id=2");
  EXPECT_EQ(ReadFile(file), "id=2");
}

// SetCookie compares with the cache, not with the file, and a host not yet cached counts as "".
// Saving "" therefore returns early and leaves the file as it was, while "id=1" differs from ""
// and is written again with equal content.
TEST_F(FileCookieProviderTest, AFreshStoreWritesACookieTheFileAlreadyHoldsButNotAnEmptyOne) {
  const fs::path file = folder_ / "cookie_relay.test";
  WriteFile(file, "id=1");
  const ino_t before = Inode(file);

  FileCookieProvider emptying(folder_.string());
  emptying.SetCookie("relay.test", "");
  EXPECT_EQ(Inode(file), before);
  EXPECT_EQ(ReadFile(file), "id=1");

  FileCookieProvider rewriting(folder_.string());
  rewriting.SetCookie("relay.test", "id=1");
  EXPECT_NE(Inode(file), before);
  EXPECT_EQ(ReadFile(file), "id=1");
}

TEST_F(FileCookieProviderTest, AFailedWriteThrowsAndLeavesTheCookieInTheCache) {
  // The store does not create its folder, so opening the file fails. The cache was filled before
  // the write, which is why the cookie can still be read from this store.
  FileCookieProvider store((folder_ / "missing").string());
  EXPECT_THROW(store.SetCookie("relay.test", "id=1"), CookieFileError);
  EXPECT_EQ(store.GetCookie("relay.test"), "id=1");
}

TEST_F(FileCookieProviderTest, AFileThatCannotBeReadThrows) {
  // A folder under the cookie's name exists but cannot be opened as a file. Unlike removed read
  // permission, this also fails for a superuser.
  fs::create_directory(folder_ / "cookie_relay.test");
  FileCookieProvider store(folder_.string());
  EXPECT_THROW(store.GetCookie("relay.test"), CookieFileError);
}

// Host names come from outside; whatever they hold, each gets a file of its own directly inside the folder.
TEST_F(FileCookieProviderTest, KeepsEveryHostsFileInsideTheFolder) {
  // Several entries would collide under a careless escaping. "a/b" becomes "a%2Fb", while a
  // literal "a%2Fb" is lowered and has its '%' escaped, giving "a%252fb". "a..b" becomes "a.%2Eb",
  // but "a.%2E.b" becomes "a.%252e.b". The explicit length 8 keeps the bytes after the embedded
  // null, where the literal alone would end.
  const std::vector<std::string> hosts = {
      "../escape", "..",          ".",         "a/b",         "a\\b",
      "a%2Fb",     "/etc/passwd", "..\\..\\x", "line\nbreak", std::string("nul\0byte", 8),
      "tab\there", "ümlaut.test", "a..b",      "a.%2E.b",     "C:evil"};
  FileCookieProvider store(folder_.string());
  std::set<std::string> names;
  for (const std::string& host : hosts) {
    SCOPED_TRACE(host);
    const fs::path file(store.GetCookieFile(host));
    EXPECT_EQ(file.parent_path(), folder_);
    const std::string name = file.filename().string();
    EXPECT_TRUE(name.starts_with(FileCookieProvider::FileNamePrefix));
    EXPECT_EQ(name.find(".."), std::string::npos);
    for (const char c : name) {
      EXPECT_FALSE(c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << name;
    }
    names.insert(name);
    // The number is the count of names so far: "../escape" gets "id=1", ".." gets "id=2", and so
    // on.
    store.SetCookie(host, "id=" + std::to_string(names.size()));
  }
  EXPECT_EQ(names.size(), hosts.size());

  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    written.insert(entry.path().filename().string());
  }
  // Equal sets mean that each save left its own file and nothing else, such as a temporary file.
  EXPECT_EQ(written, names);
  // The outer folder holds just "cookies"; a save that escaped through "../" would add a second
  // entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(outer_), fs::directory_iterator()), 1);

  FileCookieProvider reader(folder_.string());
  // Getting the first value back from disk shows that no later host overwrote this file.
  EXPECT_EQ(reader.GetCookie("../escape"), "id=1");
}

}  // namespace
}  // namespace Vorkel::Common::Client::Cookie
