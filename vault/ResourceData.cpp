/*
 * Converts a record's creation timestamp, testing has_created first because an unset protobuf
 * message field reads as a default value, not as an error.
 */
#include "vault/ResourceData.h"

namespace Tavri::App::PasswordManager::Client::Proto::Records {

UtcDateTime ResourceData::CreateDate(const Proto::ResourceData& data) {
  return data.has_created() ? ToUtcDateTime(data.created()) : kDefaultCreateDate;
}

}  // namespace Tavri::App::PasswordManager::Client::Proto::Records
