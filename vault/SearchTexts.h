#pragma once

#include <QCollatorSortKey>
#include <QString>

#include <cstdint>
#include <string>

#include "vault/UtcDateTime.h"

namespace Tavri::App::PasswordManager::Client {

class ResourceInfo;

// What the item list reads of one item to search and sort it, made once per revision of the item's record
// so that a search or a sort over many items touches no record and converts no text.
struct SearchTexts {
  const ResourceInfo* info;
  uint64_t revision;
  QString name;
  QString username;
  QString notes;
  std::string type;
  QCollatorSortKey nameKey;
  QCollatorSortKey usernameKey;
  QCollatorSortKey typeKey;
  UtcDateTime created;
  // The places of the texts in the list's collation order (equal texts share one), and an id shared by
  // identical types; the list makes them again when any item's texts have changed.
  uint32_t nameRank = 0;
  uint32_t usernameRank = 0;
  uint32_t typeRank = 0;
  uint32_t typeId = 0;
};

}  // namespace Tavri::App::PasswordManager::Client
