/*
 * Carries SIGTERM and SIGINT from the signal handler to the Qt event loop through a socket pair.
 * The handler writes a byte to one end; the notifier wakes on the other, reads it and runs the
 * callback as ordinary code. Without a pair no handler is installed, and the signals keep the
 * effect they had.
 */
#include "app/hybrid/TerminationSignal.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace Tavri::App::PasswordManager::Hybrid {

namespace {

// At file scope because a signal handler is given no object to work on.
int signalPipe[2] = {-1, -1};

void OnSignal(int /*signal*/) {
  const char byte = 1;
  // Only async-signal-safe calls here.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

TerminationSignal::TerminationSignal(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
    return;
  }
  ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
    if (onSignal_) {
      onSignal_();
    }
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

// From here on either signal has its default effect again and ends the process at once.
TerminationSignal::~TerminationSignal() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
}

}  // namespace Tavri::App::PasswordManager::Hybrid
