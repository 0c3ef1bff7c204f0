/*
 * Reads an export record's creation time, testing for presence first so that an unset field is
 * never converted.
 */
#include "vault/ExportFile.h"

namespace Tavri::App::PasswordManager::Client::Proto::Records {

UtcDateTime ExportFile::CreateDate(const Proto::ExportFile& file) {
  return file.has_created() ? ToUtcDateTime(file.created()) : kDefaultCreateDate;
}

}  // namespace Tavri::App::PasswordManager::Client::Proto::Records
