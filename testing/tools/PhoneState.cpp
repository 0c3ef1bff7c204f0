/*
 * Loads the phone's two secrets from base64 text files in one folder, or makes and stores both
 * when neither is there. The files belong together, so finding just one is an error and not a
 * reason to make the other. WriteSecret fills a temporary file and then renames it, which keeps a
 * half-written text from appearing under the final name.
 */
#include "testing/tools/PhoneState.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/crypto/KeyGeneration.h"
#include "common/proto/ProtoBase.h"

namespace Tavri::Testing {

namespace {

namespace fs = std::filesystem;
using Vorkel::Common::Proto::CryptoKey;
using Vorkel::Common::Proto::CryptoKeyPair;
using Vorkel::Common::Proto::ProtoBase;

constexpr const char* KeyPairFile = "phone-key-pair.b64";
constexpr const char* KekFile = "key-encryption-key.b64";

// An empty file gives an empty string, not nothing, so LoadOrCreate counts it as present and
// Decode then rejects it.
std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the owner may read the secrets, as a phone keeps them to itself.
void WriteSecret(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // Set while the file is still empty, before the secret goes in; the rename keeps these
    // permissions.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    out << text;
    // Flushing here brings a failed write to light before the rename; the stream's destructor
    // would hide it.
    if (!out.flush()) {
      throw std::runtime_error("Cannot write " + temporary.string());
    }
  }
  fs::rename(temporary, path);
}

template <class T>
T Decode(const fs::path& path, const std::string& text) {
  std::optional<T> message = ProtoBase::CreateFromBase64<T>(text);
  if (!message) {
    throw std::runtime_error("The phone state file " + path.string() + " is empty.");
  }
  return *message;
}

}  // namespace

PhoneState PhoneState::LoadOrCreate(const fs::path& folder) {
  fs::create_directories(folder);
  const std::optional<std::string> keyPairText = ReadText(folder / KeyPairFile);
  const std::optional<std::string> kekText = ReadText(folder / KekFile);
  if (keyPairText && kekText) {
    return PhoneState{Tunnel::Client::AsymKeyItem(Decode<CryptoKeyPair>(folder / KeyPairFile, *keyPairText)),
                      Decode<CryptoKey>(folder / KekFile, *kekText), false};
  }
  // A new key pair would be a stranger to a paired desktop, and a new key-encryption key could not
  // unwrap the earlier data keys.
  if (keyPairText || kekText) {
    throw std::runtime_error("The phone state in " + folder.string() +
                             " is incomplete; remove the folder to start as a new phone.");
  }
  PhoneState state{
      Tunnel::Client::AsymKeyItem(Vorkel::Common::Crypto::CryptoUtils::GetRandomAsymCryptoKeyPair(true)),
      Vorkel::Common::Crypto::CryptoUtils::GetRandomSymKey(), true};
  // If the run stops between these two writes, the next one finds a single file and fails at the
  // check above.
  WriteSecret(folder / KekFile, ProtoBase::GetBase64String(state.kek));
  WriteSecret(folder / KeyPairFile, ProtoBase::GetBase64String(*state.key.KeyPair()));
  return state;
}

}  // namespace Tavri::Testing
