/*
 * Tests the attachment chip, the list that owns the chips' records and the drop zone that adds new
 * ones. The components are used as plain objects: parameters are set by hand, Wait runs their
 * coroutines to the end, and results are read from the shared ResourceInfo or from script_, which
 * records the calls made to the page. Rendering is needed only where props or event handlers are
 * checked.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "app/service/PickedFiles.h"
#include "app/service/UiTestFixture.h"
#include "app/views/AttachmentDrop.h"
#include "app/views/AttachmentItem.h"
#include "app/views/AttachmentsView.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

// The size in the header is set apart from the content, so a chip text can be tested for 2 MB
// without holding the bytes. With empty content no body is created at all, which is the case a
// download has to refuse.
Client::Proto::Attachment Named(const std::string& name, int32_t size, std::string content = "") {
  Client::Proto::Attachment attachment;
  attachment.mutable_header()->set_file_name(name);
  attachment.mutable_header()->set_file_size(size);
  if (!content.empty()) attachment.mutable_body()->set_content(std::move(content));
  return attachment;
}

// The reader keeps its own copy of the content and ignores the byte limit it is called with, so no
// test here meets a file that is cut or refused for its size.
PickedFile Picked(const std::string& name, std::string content) {
  PickedFile file;
  file.Name = name;
  file.Size = static_cast<std::int64_t>(content.size());
  file.ReadAll = [content](std::int64_t) { return content; };
  return file;
}

TEST(AttachmentItemTest, ChipText) {
  // The values sit at the unit borders. 1048575 is one byte short of 1024 * 1024 and gives 1023
  // KB, so the division cuts instead of rounding up to 1024; 2097152 is exactly 2 * 1048576.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "a.txt (0 B)"}, {1023, "a.txt (1023 B)"}, {1048575, "a.txt (1023 KB)"}, {2097152, "a.txt (2 MB)"}};
  for (const auto& [size, text] : cases) {
    const auto attachment = Named("a.txt", size);
    EXPECT_EQ(AttachmentItem::FileNameAndSize(&attachment), text);
  }
  EXPECT_EQ(AttachmentItem::FileNameAndSize(nullptr), "(no file)");
  // An attachment whose header was never set gets the same placeholder as a null pointer, not an
  // empty name with size 0.
  Client::Proto::Attachment headless;
  EXPECT_EQ(AttachmentItem::FileNameAndSize(&headless), "(no file)");
}

class AttachmentComponentsTest : public Testing::UiTestFixture {};

TEST_F(AttachmentComponentsTest, ClosingAChipRemovesTheFirstEqualAttachment) {
  auto info = std::make_shared<Client::ResourceInfo>();
  // The first and the third are equal in all fields, so comparing cannot tell them apart.
  info->Attachments() = {Named("a", 1, "x"), Named("b", 2, "y"), Named("a", 1, "x")};
  AttachmentsView list;
  list.SetApp(&app_);
  list.Message = info;
  AttachmentItem chip;
  chip.SetApp(&app_);
  // The chip holds a copy of the third record. The removal compares by value and so takes the
  // first one, leaving "b" and then "a"; had the third gone, the order would be "a", "b".
  chip.Attachment = std::make_shared<const Client::Proto::Attachment>(info->Attachments()[2]);
  chip.OnRemove = [&list](const Client::Proto::Attachment& a) { return list.RemoveAttachment(a); };
  Wait(chip.Remove());
  ASSERT_EQ(info->Attachments().size(), 2u);
  EXPECT_EQ(info->Attachments()[0].header().file_name(), "b");
  EXPECT_EQ(info->Attachments()[1].header().file_name(), "a");

  chip.EnableDelete = false;
  EXPECT_FALSE(chip.HasCloseControl());
  RenderContext context(renderer_, chip);
  EXPECT_EQ(chip.Render(context).FindByTestId("attachment-chip")->Props().at("closable"), false);
}

TEST_F(AttachmentComponentsTest, ADownloadWithoutContentOnlyNotifies) {
  AttachmentItem chip;
  chip.SetApp(&app_);
  // Size 0 and no body: the chip must explain itself in a notification and leave the page alone.
  chip.Attachment = std::make_shared<const Client::Proto::Attachment>(Named("empty", 0));
  Wait(chip.DownloadAttachment());
  EXPECT_FALSE(chip.Notification().empty());
  EXPECT_TRUE(script_.calls.empty());

  chip.Attachment = std::make_shared<const Client::Proto::Attachment>(Named("f.bin", 3, "abc"));
  Wait(chip.DownloadAttachment());
  ASSERT_EQ(script_.calls.size(), 1u);
  EXPECT_EQ(script_.calls[0].first, AttachmentItem::kDownloadFunction);
  // The content travels as Base64: the three bytes of "abc" become the four characters "YWJj",
  // without padding.
  EXPECT_EQ(script_.calls[0].second, nlohmann::json::array({"f.bin", "YWJj"}));
}

TEST_F(AttachmentComponentsTest, PickedFilesBecomeAttachmentsInOrderAtMostTen) {
  auto info = std::make_shared<Client::ResourceInfo>();
  AttachmentDrop drop;
  drop.SetApp(&app_);
  drop.Message = info;
  int newFile = 0;
  int dragEnd = 0;
  drop.OnNewFile = [&]() -> QCoro::Task<> {
    ++newFile;
    co_return;
  };
  drop.OnDragEnd = [&]() -> QCoro::Task<> {
    ++dragEnd;
    co_return;
  };
  // Contents of one, two and three bytes let the loop below check both the order and that each
  // name kept its own content.
  Wait(drop.OnInputFileChanged({Picked("1", "a"), Picked("2", "bb"), Picked("3", "ccc")}));
  ASSERT_EQ(info->Attachments().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(info->Attachments()[i].header().file_name(), std::to_string(i + 1));
    EXPECT_EQ(info->Attachments()[i].body().content().size(), static_cast<size_t>(i + 1));
  }
  // The owner is told once per batch, not once per file.
  EXPECT_EQ(newFile, 1);
  EXPECT_EQ(dragEnd, 1);

  std::vector<PickedFile> many;
  for (int i = 0; i < 12; ++i) many.push_back(Picked("m" + std::to_string(i), "x"));
  Wait(drop.OnInputFileChanged(std::move(many)));
  // The limit applies to one batch, not to the item: of the twelve files ten are taken, and with
  // the three from before that makes 13.
  EXPECT_EQ(info->Attachments().size(), 13u);
}

// The zone's file input states its limits to the page and turns what the page sends into attachments, with
// the bytes decoded.
TEST_F(AttachmentComponentsTest, TheFileInputStatesItsLimitsAndDecodesThePickedFiles) {
  auto info = std::make_shared<Client::ResourceInfo>();
  AttachmentDrop drop;
  drop.SetApp(&app_);
  drop.Message = info;
  RenderContext context(renderer_, drop);
  const ViewNode tree = drop.Render(context);
  const ViewNode* input = tree.FindByTestId("attachment-drop-input");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->Props().at("data-max-files"), 10);
  EXPECT_EQ(input->Props().at("data-max-bytes"), 1024000);
  EXPECT_EQ(input->Props().at("multiple"), true);
  // The payload has the shape the page sends: one object per file with its content in Base64.
  // "aGVsbG8=" decodes to the five bytes of "hello"; the second file is empty.
  const nlohmann::json event =
      nlohmann::json::array({{{"name", "n.txt"}, {"size", 5}, {"content", "aGVsbG8="}},
                             {{"name", "e"}, {"size", 0}, {"content", ""}}});
  // The handler is looked up by event name and called directly, in place of a browser. It works on
  // drop, which therefore has to outlive the rendered tree.
  const auto handler = std::find_if(input->Events().begin(), input->Events().end(),
                                    [](const auto& entry) { return entry.first == "update:modelValue"; });
  ASSERT_NE(handler, input->Events().end());
  int newFile = 0;
  drop.OnNewFile = [&]() -> QCoro::Task<> {
    ++newFile;
    co_return;
  };
  // The input reports being emptied too; that adds nothing and tells nobody.
  Wait(handler->second(nlohmann::json::array()));
  EXPECT_TRUE(info->Attachments().empty());
  EXPECT_EQ(newFile, 0);
  Wait(handler->second(event));
  EXPECT_EQ(newFile, 1);
  // An empty file still counts as picked and becomes an attachment with empty content, unlike the
  // empty array above, which stands for no files.
  ASSERT_EQ(info->Attachments().size(), 2u);
  EXPECT_EQ(info->Attachments()[0].header().file_name(), "n.txt");
  EXPECT_EQ(info->Attachments()[0].header().file_size(), 5);
  EXPECT_EQ(info->Attachments()[0].body().content(), "hello");
  EXPECT_EQ(info->Attachments()[1].body().content(), "");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
