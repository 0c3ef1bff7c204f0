/*
 * Gives tests three view types that differ only in their name, and a builder for login items with
 * predictable contents. Each name struct is passed as a template argument to PlainView, so the
 * three aliases are distinct types that one test can use side by side.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/service/UiTestFixture.h"
#include "vault/ItemId.h"
#include "vault/ResourceItem.h"

namespace Tavri::App::PasswordManager::Components::Testing {

struct DetailsName {
  static constexpr const char* value = "TestDetails";
};
struct SecretName {
  static constexpr const char* value = "TestSecret";
};
struct OtherName {
  static constexpr const char* value = "TestOther";
};
using DetailsTestView = PlainView<DetailsName>;
using SecretTestView = PlainView<SecretName>;
using OtherTestView = PlainView<OtherName>;

// A stored item as the folder holds it: a record, an item file and, when asked, an open secret.
inline std::shared_ptr<Client::ResourceItem> StoredItem(const std::string& name, const std::string& username,
                                                        bool secretOpen, const std::string& password = "pw") {
  auto item = std::make_shared<Client::ResourceItem>();
  auto info = item->PrepareObjects();
  info->SetId(Client::ItemId::New());
  info->SetTavriFile("/data/" + info->TavriFileName());
  // The texts below derive from the name, so a test can predict them: "Mail" gives the notes
  // "notes of Mail" and the path "/home/u/Mail.txt".
  info->SetName(name);
  info->SetUsername(username);
  info->SetType("Login");
  info->SetNotes("notes of " + name);
  info->SetFilePath("/home/u/" + name + ".txt");
  // When secretOpen is false, the password argument is ignored and the payload is cleared instead.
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
