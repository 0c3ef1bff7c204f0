#include <cstddef>
#include <cstdint>
#include <span>

#include "RecordFuzzing.h"
#include "common/proto/PasswordEncryption.pb.h"
#include "vault/ExportFile.h"
#include "vault/ExportedData.pb.h"

namespace Fuzz = Vorkel::Common::Fuzz;
namespace Vault = Tavri::App::PasswordManager::Client::Proto;

// The input is an import file, read as the import reads it: the file record and the password-encrypted
// record inside it. The same input is also read as the exported data that a decryption yields, since a key
// derivation for every input would stall the search.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  if (const auto file = Fuzz::ReadStableRecord<Vault::ExportFile>(input)) {
    static_cast<void>(Vault::Records::ExportFile::CreateDate(*file));
    static_cast<void>(Fuzz::ReadStableRecord<Vorkel::Common::Proto::PasswordEncryptedBytes>(
        Vorkel::Common::AsBytes(file->encrypted_data())));
  }
  static_cast<void>(Fuzz::ReadStableRecord<Vault::ExportedData>(input));
  return 0;
}
