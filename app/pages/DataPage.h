#pragma once

#include <memory>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// A data page whose action runs long work (key derivation, copying folders) while the window stays in use:
// the user may leave the page meanwhile, so a handler that awaited such work checks Alive() before it
// touches the page again, and a second click while the first runs is ignored.
class DataPage : public VorkelComponentBase {
 public:
  bool IsBusy() const { return busy_; }

 protected:
  std::weak_ptr<const bool> Alive() const { return alive_; }

  // Marks the page busy and shows the busy pop-over for its lifetime; the page may be gone by its end.
  class BusyScope {
   public:
    explicit BusyScope(DataPage& page);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    DataPage& page_;
    ApplicationService& app_;
    std::weak_ptr<const bool> alive_;
  };

 private:
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  bool busy_ = false;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
