#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/VorkelComponentBase.h"
#include "vault/ItemId.h"
#include "vault/ResourceItem.h"

namespace Tavri::App::PasswordManager::Components::Testing {

// A component that only counts what the view models ask of it.
class CountingView : public VorkelComponentBase {
 public:
  void StateChanged() override { ++renders; }
  int renders = 0;
};

// A stored item as the folder holds it: a record, an item file and, when asked, an open secret.
inline std::shared_ptr<Client::ResourceItem> StoredItem(const std::string& name, const std::string& username,
                                                        bool secretOpen, const std::string& password = "pw") {
  auto item = std::make_shared<Client::ResourceItem>();
  auto info = item->PrepareObjects();
  info->SetId(Client::ItemId::New());
  info->SetTavriFile("/data/" + info->TavriFileName());
  info->SetName(name);
  info->SetUsername(username);
  info->SetType("Login");
  info->SetNotes("notes of " + name);
  info->SetFilePath("/home/u/" + name + ".txt");
  if (secretOpen) {
    info->SetPassword(password);
    info->SetSecretNotes("secret notes of " + name);
    info->SecretWrapper().MutablePayload()->set_file_content("file of " + name);
    info->SetIsSecretOpen(true);
  } else {
    info->SecretWrapper().ClearPayload();
  }
  return item;
}

}  // namespace Tavri::App::PasswordManager::Components::Testing
