/*
 * Tests the quote removal on a table of texts and the folder copy on real files. The fixture
 * builds a new source tree under its own root in the temporary folder for each test and removes
 * the root afterwards. Tree turns a folder into a map, so that a test can compare a whole copy at
 * once or show that a refused copy left the source as it was.
 */
#include "common/crypto/FileUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Utils {
namespace {

namespace fs = std::filesystem;

TEST(FileUtilsTest, RemoveQuotesRemovesEveryDoubleQuote) {
  struct Case {
    std::string_view text;
    std::string expected;
  };
  // The marks stand at the ends, in the middle, doubled and alone. Single quotes must stay, as
  // only the double mark is removed.
  const Case cases[] = {
      {"\"/home/me/My Export.bin\"", "/home/me/My Export.bin"},
      {"a\"b\"\"c\"", "abc"},
      {"\"\"", ""},
      {"", ""},
      {"no quotes", "no quotes"},
      {"'single'", "'single'"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileUtils::RemoveQuotes(c.text), c.expected) << c.text;
}

class CopyDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random number keeps test runs that share the temporary folder out of each other's files.
    root_ = fs::temp_directory_path() / ("copy-directory-test-" + std::to_string(random()));
    fs::create_directories(root_);
    source_ = root_ / "src";
    Write(source_ / "a.txt", "alpha");
    Write(source_ / "b.txt", "bravo");
    Write(source_ / "c.txt", "charlie");
    Write(source_ / "sub" / "d.txt", "delta");
    Write(source_ / "sub" / "deeper" / "e.txt", "echo");
    // A folder without files shows whether a recursive copy creates folders for their own sake,
    // not just as parents of files.
    fs::create_directories(source_ / "empty");
  }

  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // Every file and folder below the folder, relative to it, with file contents.
  static std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string relative = entry.path().lexically_relative(folder).generic_string();
      // A folder gets a fixed text as its content, so empty folders count in a comparison too. The
      // source tree gives eight entries: five files and the folders sub, sub/deeper and empty.
      // Keys are relative, so trees under different roots can be equal.
      tree[relative] = entry.is_directory() ? "<folder>" : Read(entry.path());
    }
    return tree;
  }

  fs::path root_;
  fs::path source_;
};

TEST_F(CopyDirectoryTest, RecursiveCopyReproducesTheTreeAndCreatesMissingParents) {
  // Neither "backups" nor "today" exists yet, so both have to be created.
  const fs::path destination = root_ / "backups" / "today";
  FileUtils::CopyDirectory(source_, destination, true);
  EXPECT_EQ(Tree(destination), Tree(source_));
}

TEST_F(CopyDirectoryTest, FlatCopyTakesOnlyTheTopFiles) {
  const fs::path destination = root_ / "flat";
  FileUtils::CopyDirectory(source_, destination, false);
  // The map has no folder entries, so the copy must not even create "sub" or "empty" without their
  // contents.
  const std::map<std::string, std::string> expected = {
      {"a.txt", "alpha"}, {"b.txt", "bravo"}, {"c.txt", "charlie"}};
  EXPECT_EQ(Tree(destination), expected);
}

// Comparing the paths as plain text would find "src" at the start of "src2" and refuse this copy.
TEST_F(CopyDirectoryTest, SiblingWhoseNameStartsWithTheSourceNameIsAValidDestination) {
  FileUtils::CopyDirectory(source_, root_ / "src2", true);
  EXPECT_EQ(Tree(root_ / "src2"), Tree(source_));
}

TEST_F(CopyDirectoryTest, StopsAtAnExistingFileAndKeepsWhatWasCopiedBefore) {
  const fs::path destination = root_ / "dest";
  // Files are copied in name order: a.txt arrives, b.txt clashes, and c.txt and the subfolders are
  // not reached. With an unsorted listing the checks below could pass or fail by chance.
  Write(destination / "b.txt", "already here");

  EXPECT_THROW(FileUtils::CopyDirectory(source_, destination, true), fs::filesystem_error);

  EXPECT_EQ(Read(destination / "a.txt"), "alpha");
  EXPECT_EQ(Read(destination / "b.txt"), "already here");
  EXPECT_FALSE(fs::exists(destination / "c.txt"));
  EXPECT_FALSE(fs::exists(destination / "sub"));
}

TEST_F(CopyDirectoryTest, MissingSourceIsReportedWithItsFullPathAndNothingIsCreated) {
  const fs::path destination = root_ / "dest";
  // The second source exists but is a regular file, and must fail in the same way as the missing
  // one.
  for (const fs::path& source : {root_ / "missing", source_ / "a.txt"}) {
    try {
      FileUtils::CopyDirectory(source, destination, true);
      ADD_FAILURE() << "no error for " << source;
    } catch (const fs::filesystem_error& error) {
      EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
      EXPECT_EQ(error.path1(), fs::absolute(source));
      EXPECT_NE(std::string(error.what()).find(FileUtils::kMissingSourceMessage), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(destination));
  }
}

TEST_F(CopyDirectoryTest, RefusesADestinationThatIsTheSourceOrLiesInsideIt) {
  // The link lies outside the source but leads into it, so only a check on resolved paths can
  // refuse a destination below it.
  fs::create_directory_symlink(source_ / "sub", root_ / "link-to-sub");
  const auto before = Tree(source_);
  // The list holds the source itself, with and without a trailing separator, an existing and a new
  // folder inside it, a way back in through "..", and one through the link.
  const fs::path destinations[] = {
      source_,
      source_ / "",
      source_ / "sub",
      source_ / "new" / "deeper",
      root_ / "elsewhere" / ".." / "src" / "copy",
      root_ / "link-to-sub" / "copy",
  };
  for (const auto& destination : destinations) {
    EXPECT_THROW(FileUtils::CopyDirectory(source_, destination, true), ArgumentError) << destination;
    // Comparing after each destination shows at once which one left something behind in the
    // source.
    EXPECT_EQ(Tree(source_), before) << destination;
  }
  // The path only passes through "elsewhere" and leaves it again, so a refused copy must not have
  // created it.
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
}

}  // namespace
}  // namespace Vorkel::Common::Utils
