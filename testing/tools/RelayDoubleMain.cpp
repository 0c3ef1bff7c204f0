// The relay double as a process of its own, for end-to-end tests and the local trial; test infrastructure,
// never part of the app. It prints "RELAY <base address>/" once it listens on loopback and runs until its
// standard input closes or it receives SIGTERM, SIGINT or SIGHUP.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <thread>

#include <QCoreApplication>

#include "testing/RelayDouble.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // Every thread, the server's included, leaves these signals to sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Tavri::Testing::RelayDouble relay;
  std::cout << "RELAY " << relay.BaseUrl() << "/" << std::endl;

  std::thread([] {
    std::array<char, 256> chunk{};
    while (::read(STDIN_FILENO, chunk.data(), chunk.size()) > 0) {
    }
    ::kill(::getpid(), SIGTERM);
  }).detach();

  int received = 0;
  sigwait(&stopSignals, &received);
  return 0;
}
