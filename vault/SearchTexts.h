#pragma once

#include <QCollatorSortKey>

#include <cstdint>
#include <string>

#include "vault/UtcDateTime.h"

namespace Tavri::App::PasswordManager::Client {

class ResourceInfo;

// The collation keys of an item's name and user name, which a worker can make while it reads the item.
struct SortKeys {
  QCollatorSortKey name;
  QCollatorSortKey username;
};

// What the item list reads of one item to sort it, made once per revision of the item's record so that a
// sort over many items converts no text. The search reads the record's texts directly.
struct SearchTexts {
  const ResourceInfo* info;
  uint64_t revision;
  QCollatorSortKey nameKey;
  QCollatorSortKey usernameKey;
  // Shared by every item of the same type text; owned by the list.
  const QCollatorSortKey* typeKey;
  UtcDateTime created;
  // The places of the texts in the list's collation order (equal texts share one), and an id shared by
  // identical types; the list makes them again when any item's texts have changed.
  uint32_t nameRank = 0;
  uint32_t nameThenUsernameRank = 0;
  uint32_t typeRank = 0;
  uint32_t typeId = 0;
  // The last ranking that counted this item, so that an item reached twice is ranked once.
  uint64_t rankPass = 0;
};

}  // namespace Tavri::App::PasswordManager::Client
