#pragma once

// Placeholder until the runtime's component base is merged.
namespace Tavri::App::PasswordManager::Components {

class VorkelComponentBase {
 public:
  virtual ~VorkelComponentBase() = default;
  virtual void StateChanged() {}
  virtual void StateChangedCascade() { StateChanged(); }
};

}  // namespace Tavri::App::PasswordManager::Components
