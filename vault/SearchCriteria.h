#pragma once

#include <cstdint>
#include <string>

namespace Tavri::App::PasswordManager::Client {

// The six orders of the item list. Persisted as its number, so a value outside the list can come back.
enum class SortBy : int32_t {
  ResourceNameAsc = 0,
  ResourceNameDesc = 1,
  CreateDateAsc = 2,
  CreateDateDesc = 3,
  ResourceTypeAsc = 4,
  ResourceTypeDesc = 5,
};

struct SearchCriteria {
  // A regular expression, matched case-insensitively.
  std::string Keywords;
  Client::SortBy SortBy = Client::SortBy::ResourceNameDesc;
};

}  // namespace Tavri::App::PasswordManager::Client
