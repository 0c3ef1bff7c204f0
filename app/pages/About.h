/*
 * Holds the wording of the about page as compile-time constants, which Render copies into view
 * nodes in the order lead, phone text, data text.
 */
#pragma once

#include <string_view>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// Fixed information about the application; it shows no data and reacts to nothing.
class About : public VorkelComponentBase {
 public:
  static constexpr std::string_view Title = "About Tavri Password Manager";
  static constexpr std::string_view Lead =
      "Tavri Password Manager keeps your passwords, notes and files encrypted on this computer.";
  // Adjacent literals join into one string with nothing between them, so the space before each
  // break is what keeps the words apart.
  static constexpr std::string_view PhoneText =
      "Every secret is locked with a key that only your paired phone can unlock. To open a secret, the "
      "application shows a QR code; your phone reads it and approves the request through an end-to-end "
      "encrypted relay.";
  static constexpr std::string_view DataText =
      "Export files are protected by their own password; backups are copies of the data folder and stay "
      "locked to your phone.";

  std::string ClassName() const override { return "About"; }
  // Reads only the constants above, so it needs no initialisation first.
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
