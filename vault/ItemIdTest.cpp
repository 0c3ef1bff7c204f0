/*
 * Tests which strings count as item ids, what new ids look like and which file names belong to
 * items. The rejected cases matter most, because an accepted id becomes part of a path.
 */
#include "vault/ItemId.h"

#include <gtest/gtest.h>

#include "tunnel/TunnelProtocol.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

TEST(ItemIdTest, OnlyGuidsAreIds) {
  // Both letter cases are accepted. The entries with a moved hyphen, a late slash or a final g
  // still have 36 characters, so the check of each character must refuse them; the moved hyphen
  // fails at index 8, which holds a d.
  const std::vector<std::pair<std::string, bool>> cases{
      {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
      {"", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950e0", false},
      {"0f8fad5bd-9cb-469f-a165-70867728950e", false},
      {"0f8fad5b-d9cb-469f-a165-7086772895/e", false},
      {"../../../../../../etc/passwd-aaaaaaaa", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", false},
  };
  for (const auto& [id, valid] : cases) EXPECT_EQ(ItemId::IsValid(id), valid) << id;
}

TEST(ItemIdTest, NewIdsAreValidAndDistinct) {
  const std::string first = ItemId::New();
  EXPECT_TRUE(ItemId::IsValid(first)) << first;
  // Compares the id with a lowercased copy of itself, so new ids must contain no capitals although
  // IsValid would accept them. The cast to unsigned char is needed because tolower is undefined
  // for negative values.
  EXPECT_EQ(first, [&] {
    std::string lower = first;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  }());
  EXPECT_NE(first, ItemId::New());
}

TEST(ItemIdTest, ItemFileNames) {
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  EXPECT_EQ(VaultNames::kItemFileExtension.size(), 5u);
  EXPECT_EQ(ItemId::FileName(id), id + ".tavr");
  // A leading dot leaves 37 characters before the extension, and "x.tavr" leaves one, so both fail
  // the id check; the ".tmp" name fails on its ending.
  const std::vector<std::pair<std::string, bool>> cases{
      {id + ".tavr", true},
      {id, false},
      {id + ".tavr.tmp", false},
      {"." + id + ".tavr", false},
      {"x.tavr", false},
      {".tavr", false},
      {std::string(VaultNames::kFolderKeyFileName), false},
      {std::string(Tunnel::Shared::TunnelProtocol::PhoneKeyFilePrefix) + "AbC-_123=", false},
  };
  for (const auto& [name, isItemFile] : cases) EXPECT_EQ(ItemId::IsItemFileName(name), isItemFile) << name;
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
