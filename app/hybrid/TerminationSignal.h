#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>

namespace Tavri::App::PasswordManager::Hybrid {

// Turns SIGTERM and SIGINT into a call on the event loop, so that the process ends by closing its window
// (which saves the UI state) rather than mid-write.
class TerminationSignal : public QObject {
 public:
  explicit TerminationSignal(std::function<void()> onSignal);
  ~TerminationSignal() override;

 private:
  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace Tavri::App::PasswordManager::Hybrid
