#include "vault/SearchIndex.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "vault/ResourceInfo.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

std::string Decoded(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
}

// The matcher is told not to check the texts, so a text that passes here must be one that it accepts; a text
// that the check refuses is stored as it reads once decoded, so the check must not refuse a valid one either.
TEST(SearchIndexTest, Utf8CheckAcceptsExactlyWhatDecodesUnchanged) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"", true},
      {"plain ascii text longer than eight bytes", true},
      {"caf\xC3\xA9", true},            // é
      {"\xE2\x82\xAC", true},           // €
      {"\xF0\x9F\x98\x80", true},       // U+1F600
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\xEF\xBF\xBE", true},           // U+FFFE, a noncharacter but valid
      {"abcdefgh\xFF", false},          // after a block of eight
      {"\xC3", false},                  // cut short
      {"abcdefghijk\xE2\x82", false},   // cut short after the ASCII blocks
      {"\xC0\xAF", false},              // overlong '/'
      {"\xE0\x80\xAF", false},          // overlong
      {"\xF0\x80\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},  // five bytes
      {"\x80", false},                  // a lone continuation
      {"\xC3\x28", false},              // lead without its continuation
      {"\xE2\x28\xA1", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(SearchIndex::IsValidUtf8(text), valid) << testing::PrintToString(text);
    EXPECT_EQ(Decoded(text) == text, valid) << testing::PrintToString(text);
  }
}

std::shared_ptr<ResourceInfo> Info(std::string username, std::string notes, std::string name) {
  auto info = std::make_shared<ResourceInfo>();
  info->SetUsername(std::move(username));
  info->SetNotes(std::move(notes));
  info->SetName(std::move(name));
  return info;
}

// Rows are appended, made afresh, erased and the block compacted; after every step each row reads its
// item's current texts, decoded where they are not valid UTF-8.
TEST(SearchIndexTest, RowsReadTheirItemsTextsThroughEveryChange) {
  std::vector<std::shared_ptr<ResourceInfo>> items{
      Info("amy", "", "Bank"), Info("", "notes \xFF here", "Mail"), Info("bob", std::string(3000, 'n'), "")};
  SearchIndex index;
  const auto check = [&](const std::string& step) {
    ASSERT_EQ(index.Size(), items.size()) << step;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto& row = index[i];
      EXPECT_TRUE(SearchIndex::IsCurrent(row, items[i].get())) << step << " " << i;
      if (!items[i]) continue;
      EXPECT_EQ(index.Username(row), Decoded(items[i]->Username())) << step << " " << i;
      EXPECT_EQ(index.Notes(row), Decoded(items[i]->Notes())) << step << " " << i;
      EXPECT_EQ(index.Name(row), Decoded(items[i]->Name())) << step << " " << i;
    }
  };
  const std::vector<std::pair<std::string, std::function<void()>>> steps{
      {"append",
       [&] {
         for (const auto& item : items) index.Append(item.get());
       }},
      {"edit one",
       [&] {
         items[0]->SetNotes("now with notes \xC3");
         EXPECT_FALSE(SearchIndex::IsCurrent(index[0], items[0].get()));
         index.Refresh(0, items[0].get());
       }},
      {"edit until the block compacts",
       [&] {
         for (int round = 0; round < 20; ++round) {
           items[2]->SetNotes(std::string(3000 + round, 'm'));
           index.Refresh(2, items[2].get());
         }
       }},
      {"edit texts that need repair until the block compacts",
       [&] {
         for (int round = 0; round < 20; ++round) {
           items[2]->SetNotes(std::string(3000 + round, 'r') + "\xE2\x82");
           index.Refresh(2, items[2].get());
         }
       }},
      {"repaired texts made valid",
       [&] {
         items[2]->SetNotes("valid again");
         index.Refresh(2, items[2].get());
       }},
      {"an entry without an item",
       [&] {
         items[1] = nullptr;
         index.Refresh(1, nullptr);
       }},
      {"erase the first",
       [&] {
         items.erase(items.begin());
         index.Erase(0);
       }},
      {"append after erasing",
       [&] {
         items.push_back(Info("zoë", "x", "Zürich"));
         index.Append(items.back().get());
       }},
  };
  for (const auto& [step, run] : steps) {
    run();
    check(step);
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
