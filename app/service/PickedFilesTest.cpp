/*
 * Checks picked files from the per-file cap to the finished attachment. The first tests need no
 * service: they compute caps, decode hand-written events and call ReadAll on the results,
 * comparing bytes or error messages. The last one hands decoded files to a real service's
 * attachment reader. Most events use a cap of a few bytes, so that the limits can be reached with
 * short base64 texts.
 */
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "app/service/PickedFiles.h"
#include "app/service/WindowTestFixture.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using nlohmann::json;

TEST(PickedFilesTest, TheCapLeavesEveryFileRoomInOneEventOfPieces) {
  // Starts at one because a count of zero has a cap of zero, which is checked separately below.
  for (std::size_t count = 1; count <= 40; ++count) {
    const std::int64_t cap = PickedFileByteCap(count);
    EXPECT_GT(cap, 0) << count;
    // The padded base64 length, rounded up to whole groups of four. For a cap of 1024000 it is
    // 1024002 / 3 * 4 = 1365336 characters; with 4096 for the name, ten such files need 13694320.
    const std::int64_t base64 = (cap + 2) / 3 * 4;
    EXPECT_LE(static_cast<std::int64_t>(count) * (base64 + PickedFileNameRoom), EventPieces::MaxTotalSize)
        << count;
    EXPECT_LE(cap, ApplicationService::MaxAttachmentSize);
  }
  // One file could have a larger share of the event, but the attachment limit holds it down.
  EXPECT_EQ(PickedFileByteCap(1), ApplicationService::MaxAttachmentSize);
  EXPECT_EQ(PickedFileByteCap(10), ApplicationService::MaxAttachmentSize);
  // Zero has to be answered before the share is computed, which divides by the count.
  EXPECT_EQ(PickedFileByteCap(0), 0);
}

// What ReadAll of the first decoded file gives: its bytes, or the start of the error message.
struct Case {
  std::string what;
  json event;
  // Used twice: as the cap for decoding and as the limit passed to ReadAll.
  std::int64_t cap;
  std::optional<std::string> name;
  std::int64_t size;
  // No value means that reading must throw; an empty text means that an empty file was read
  // successfully.
  std::optional<std::string> bytes;
  // Only the beginning of the message has to match, so the too-large text can stop after the
  // number of bytes.
  std::string error;
};

TEST(PickedFilesTest, DecodesWhatThePageSendsAndRefusesWhatDidNotArriveWhole) {
  const std::string tooLarge = "The file \"a.txt\" is larger than 4 bytes";
  // With a cap of 4, up to 8 base64 characters are decoded. "YWJjZA==" has exactly 8 and gives 4
  // bytes, while the 12 characters of "YWJjZGVmZ2g=" are refused undecoded, although the stated
  // size is 1. A stated size of 5 is too large whatever the content is.
  const std::vector<Case> cases = {
      {"normal", json::array({{{"name", "a.txt"}, {"size", 3}, {"content", "YWJj"}}}), 4, "a.txt", 3, "abc",
       ""},
      {"one file, not a list",
       {{"name", "a.txt"}, {"size", 3}, {"content", "YWJj"}},
       4,
       "a.txt",
       3,
       "abc",
       ""},
      {"binary", json::array({{{"name", "b"}, {"size", 3}, {"content", "AP+A"}}}), 4, "b", 3,
       std::string("\x00\xff\x80", 3), ""},
      {"empty file", json::array({{{"name", "e"}, {"size", 0}, {"content", ""}}}), 4, "e", 0, "", ""},
      {"exactly the cap", json::array({{{"name", "a.txt"}, {"size", 4}, {"content", "YWJjZA=="}}}), 4,
       "a.txt", 4, "abcd", ""},
      {"flagged too large", json::array({{{"name", "a.txt"}, {"size", 9}, {"tooLarge", true}}}), 4, "a.txt",
       9, std::nullopt, tooLarge},
      {"over the cap without the flag", json::array({{{"name", "a.txt"}, {"size", 5}}}), 4, "a.txt", 5,
       std::nullopt, tooLarge},
      {"over the cap with content anyway",
       json::array({{{"name", "a.txt"}, {"size", 5}, {"content", "YWJjZGU="}}}), 4, "a.txt", 5, std::nullopt,
       tooLarge},
      {"small size, long content",
       json::array({{{"name", "a.txt"}, {"size", 1}, {"content", "YWJjZGVmZ2g="}}}), 4, "a.txt", 1,
       std::nullopt, "The file \"a.txt\" could not be read."},
      {"bad base64", json::array({{{"name", "a.txt"}, {"size", 3}, {"content", "YW*j"}}}), 4, "a.txt", 3,
       std::nullopt, "The file \"a.txt\" could not be read."},
      {"size disagrees", json::array({{{"name", "a.txt"}, {"size", 2}, {"content", "YWJj"}}}), 4, "a.txt", 2,
       std::nullopt, "The file \"a.txt\" could not be read."},
      {"no content", json::array({{{"name", "a.txt"}, {"size", 3}}}), 4, "a.txt", 3, std::nullopt,
       "The file \"a.txt\" could not be read."},
      {"content not text", json::array({{{"name", "a.txt"}, {"size", 3}, {"content", 7}}}), 4, "a.txt", 3,
       std::nullopt, "The file \"a.txt\" could not be read."},
      {"negative size", json::array({{{"name", "a.txt"}, {"size", -3}, {"content", "YWJj"}}}), 4, "a.txt", 0,
       std::nullopt, "The file \"a.txt\" could not be read."},
      {"no name", json::array({{{"size", 3}, {"content", "YWJj"}}}), 4, std::nullopt, 3, "abc", ""},
      {"not an object", json::array({"a.txt"}), 4, std::nullopt, 0, std::nullopt,
       "A picked file could not be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto files = DecodePickedFiles(c.event, 10, c.cap);
    // Even an entry that is not an object yields a file, so each case expects exactly one.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Name, c.name);
    EXPECT_EQ(files[0].Size, c.size);
    // A failed file must have a callable ReadAll too; an empty std::function would throw
    // bad_function_call instead of the reason.
    ASSERT_TRUE(files[0].ReadAll);
    if (c.bytes) {
      EXPECT_EQ(files[0].ReadAll(c.cap), *c.bytes);
      continue;
    }
    try {
      files[0].ReadAll(c.cap);
      // Reached only when the read did not throw.
      ADD_FAILURE() << "read";
    } catch (const std::exception& error) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // that the message begins with the expected text.
      EXPECT_EQ(std::string(error.what()).rfind(c.error, 0), 0u) << error.what();
    }
  }
}

TEST(PickedFilesTest, TakesAtMostTheAllowedCountInOrder) {
  // Twelve files of one byte each, named by their position, so that the names show whether the
  // order is kept.
  json event = json::array();
  for (int i = 0; i < 12; ++i)
    event.push_back({{"name", std::to_string(i)}, {"size", 1}, {"content", "eA=="}});
  // Sets the number of files decoded, which maxCount limits, against the number the event names,
  // which it does not.
  struct CountCase {
    json event;
    std::size_t maxCount;
    std::size_t decoded;
    std::size_t named;
  };
  // A maxCount of 0 decodes nothing but still counts twelve names; null and an empty list give
  // zero for both.
  const std::vector<CountCase> cases = {{event, 10, 10, 12},
                                        {event, 12, 12, 12},
                                        {event, 0, 0, 12},
                                        {json(), 10, 0, 0},
                                        {json::array(), 10, 0, 0}};
  for (const CountCase& c : cases) {
    const auto files = DecodePickedFiles(c.event, c.maxCount, 4);
    // Stops here on a wrong count.
    ASSERT_EQ(files.size(), c.decoded);
    EXPECT_EQ(PickedFileCount(c.event), c.named);
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(files[i].Name, std::to_string(i));
      EXPECT_EQ(files[i].ReadAll(4), "x");
    }
  }
}

// A decoded file asked for fewer bytes than it holds fails as too large: the reader's cap is kept too.
TEST(PickedFilesTest, TheReadersOwnCapIsKept) {
  // The decoding cap of 100 is far above the 3 bytes, so only the limit given to ReadAll can
  // refuse.
  const auto files =
      DecodePickedFiles(json::array({{{"name", "a"}, {"size", 3}, {"content", "YWJj"}}}), 1, 100);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_THROW(files[0].ReadAll(2), std::length_error);
  // The refused read before this one leaves the bytes in place, and a limit equal to the size is
  // enough.
  EXPECT_EQ(files[0].ReadAll(3), "abc");
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share a suite name.
class PickedFilesServiceTest : public Testing::WindowFixture {};

// The decoded files run through the attachment reader as they are: bytes arrive, a too-large file fails with
// its reason.
TEST_F(PickedFilesServiceTest, DecodedFilesBecomeAttachmentsOrClearErrors) {
  // The second file is one byte over the ten-file cap of 1024000 and arrives flagged, without
  // content, as the page sends it.
  const auto files =
      DecodePickedFiles(json::array({{{"name", "n.txt"}, {"size", 5}, {"content", "aGVsbG8="}},
                                     {{"name", "big.bin"}, {"size", 1024001}, {"tooLarge", true}}}),
                        10, PickedFileByteCap(10));
  ASSERT_EQ(files.size(), 2u);
  const auto attachment = Testing::Await(Service().GetAttachmentAsync(files[0]));
  EXPECT_EQ(attachment.header().file_name(), "n.txt");
  EXPECT_EQ(attachment.header().file_size(), 5);
  EXPECT_EQ(attachment.body().content(), "hello");
  std::string error;
  // Captures nothing and takes parameters instead: a coroutine's frame keeps its parameters, while
  // captures stay in the lambda object. Both references point to objects that outlive the Await
  // below.
  auto attempt = [](ApplicationService& service, PickedFile file, std::string& out) -> QCoro::Task<> {
    try {
      co_await service.GetAttachmentAsync(std::move(file));
      // Matches no expected message, so a read that wrongly succeeds fails the comparison at the
      // end.
      out = "read";
    } catch (const std::length_error& caught) {
      out = caught.what();
    }
  };
  Testing::Await(attempt(Service(), files[1], error));
  // The number is the cap given to decoding, not the file's own size of 1024001.
  EXPECT_EQ(error, "The file \"big.bin\" is larger than 1024000 bytes, the most that can be read.");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
