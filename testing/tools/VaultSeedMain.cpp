// Fills a vault folder for end-to-end tests and measurements, as the phone simulator of the given state
// folder would approve it: its folder key and every secret are wrapped under that phone's key-encryption key,
// and the phone's public key is put into the folder's key store, so that the app opens the folder with one
// approval of the same phone and without pairing. Test infrastructure, never part of the app.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "common/client/WaitForTask.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "testing/tools/PhoneState.h"
#include "tunnel/FileAsymKeyItemProvider.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/ResourceItem.h"

namespace {

namespace fs = std::filesystem;
using Tavri::App::PasswordManager::Client::Folder;
using Tavri::App::PasswordManager::Client::PwmContext;
using Tavri::App::PasswordManager::Client::ResourceInfo;
using Vorkel::Common::Client::Api::WaitForTask;

constexpr const char* Usage =
    "usage: tavri-vault-seed --phone-state <folder> --data <folder> --root <app folder>\n"
    "                        (--count <n> | --items <file.json> | --list)\n"
    "Makes the data folder's key (if it has none) and saves the items: --count makes n items 'Item "
    "00001'...,\n"
    "--items reads [{\"name\", \"username\", \"type\", \"notes\", \"password\", \"secretNotes\", "
    "\"filePath\"}].\n"
    "Prints SEEDED <n> when done. --list opens the folder as the app does and prints each item's name in "
    "the\n"
    "list's order, then LISTED <n>: the whole-process figure of opening a folder.\n";

struct Options {
  fs::path phoneState, data, root, itemsFile;
  int count = -1;
  bool list = false;
};

nlohmann::json GeneratedItems(int count) {
  static const char* types[] = {"Login", "Secure note", "File"};
  nlohmann::json items = nlohmann::json::array();
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Item %05d", i);
    items.push_back({{"name", name},
                     {"username", "user" + std::to_string(i % 97) + "@example.org"},
                     {"type", types[i % 3]},
                     {"notes", "Notes for item " + std::to_string(i)},
                     {"password", "pw-" + std::to_string(i)},
                     {"secretNotes", "secret " + std::to_string(i)}});
  }
  return items;
}

// The names in the list's order, written in one block: a line each would cost a system call each. The process
// ends as soon as they are out: freeing ten thousand items one by one took a tenth of the whole run, and the
// kernel takes the memory and the folder's lock back at once.
[[noreturn]] void ListAndExit(const Folder& folder) {
  const auto& results = folder.SearchedList().Results();
  std::string names;
  for (const auto& item : results) {
    names += item->ResourceItem()->ResourceInfo()->Name();
    names += '\n';
  }
  std::cout << names << "LISTED " << results.size() << std::endl;
  std::_Exit(std::cout ? 0 : 1);
}

int Seed(const Options& options) {
  const auto phone = Tavri::Testing::PhoneState::LoadOrCreate(options.phoneState);
  // A listing reads a folder that is there; it makes none.
  if (!options.list) fs::create_directories(options.data);
  Tavri::Client::Context::TestDoubles::KeyOperationFake keys(phone.kek);
  PwmContext context(nullptr, nullptr, nullptr, {}, &keys);
  auto folder = WaitForTask(context.FolderOpen(options.data.string(), "", {}, options.root.string()));
  if (folder->IsError()) throw std::runtime_error(*folder->ErrorMessage());
  if (options.list) ListAndExit(*folder);
  context.SetFolder(folder);

  Tavri::Tunnel::Client::FileAsymKeyItemProvider store(options.data);
  const Tavri::Tunnel::Client::AsymKeyItem publicKey(*phone.key.GetPairsPublicKey());
  store.SaveAsymKeyItem(publicKey);
  store.SetMostRecentKeyId(publicKey.KeyId());

  nlohmann::json items;
  if (options.count >= 0) {
    items = GeneratedItems(options.count);
  } else {
    std::ifstream in(options.itemsFile);
    items = nlohmann::json::parse(in);
  }
  int saved = 0;
  for (const auto& item : items) {
    Tavri::App::PasswordManager::Client::ResourceItem entry;
    auto info = entry.PrepareObjects();
    info->SetId(Tavri::App::PasswordManager::Client::ItemId::New());
    info->SetIsNew(true);
    info->SetName(item.value("name", ""));
    info->SetUsername(item.value("username", ""));
    info->SetType(item.value("type", "Login"));
    info->SetNotes(item.value("notes", ""));
    info->SetFilePath(item.value("filePath", ""));
    info->SetPassword(item.value("password", ""));
    info->SetSecretNotes(item.value("secretNotes", ""));
    const auto result = WaitForTask(context.ResourceSave(*folder, *info));
    if (result.IsError()) throw std::runtime_error(result.Message().value_or("save failed"));
    ++saved;
  }
  std::cout << "SEEDED " << saved << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--list") {
      options.list = true;
      continue;
    }
    if (i + 1 == argc) {
      std::cerr << Usage;
      return 2;
    }
    const std::string value = argv[++i];
    if (name == "--phone-state") {
      options.phoneState = value;
    } else if (name == "--data") {
      options.data = value;
    } else if (name == "--root") {
      options.root = value;
    } else if (name == "--count") {
      options.count = std::stoi(value);
    } else if (name == "--items") {
      options.itemsFile = value;
    } else {
      std::cerr << Usage;
      return 2;
    }
  }
  if (options.phoneState.empty() || options.data.empty() || options.root.empty() ||
      (options.count < 0 && options.itemsFile.empty() && !options.list)) {
    std::cerr << Usage;
    return 2;
  }
  try {
    return Seed(options);
  } catch (const std::exception& failure) {
    std::cout << "SEED ERROR " << failure.what() << std::endl;
    return 1;
  }
}
