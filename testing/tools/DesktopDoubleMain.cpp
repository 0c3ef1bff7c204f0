// The desktop's end for the end-to-end harness's own tests; test infrastructure, never part of the app.
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTimer>

#include "testing/tools/DesktopDouble.h"

// The request runs as a coroutine inside the event loop, and its outcome becomes the exit code: 0
// for success, 1 for failure, 2 when the relay or the key folder is missing.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::string relay;
  std::string keys;
  std::optional<std::string> unwrap;
  std::optional<std::string> qrPng;
  // Arguments are read in pairs. With "--relay X --keys", argc is 4, so the loop stops at i = 3,
  // keys stays empty and the usage is printed.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--relay") {
      relay = argv[i + 1];
    } else if (name == "--keys") {
      keys = argv[i + 1];
    } else if (name == "--unwrap") {
      unwrap = argv[i + 1];
    } else if (name == "--qr-png") {
      qrPng = argv[i + 1];
    }
  }
  if (relay.empty() || keys.empty()) {
    std::cerr << "usage: tavri-desktop-double --relay <address> --keys <folder> [--unwrap <answer>] "
                 "[--qr-png <file>]\n";
    return 2;
  }
  try {
    Tavri::Testing::DesktopDouble desktop(
        relay, keys, qrPng ? std::optional<std::filesystem::path>(*qrPng) : std::nullopt);
    int exitCode = 1;
    auto run = [&]() -> QCoro::Task<> {
      try {
        exitCode = co_await desktop.RunAsync(unwrap) ? 0 : 1;
      } catch (const std::exception& failure) {
        // Caught inside the coroutine so that the exit call below still runs; without it the event
        // loop would go on.
        std::cout << "RESULT ERROR " << failure.what() << std::endl;
      }
      QCoreApplication::exit(exitCode);
    };
    std::optional<QCoro::Task<>> running;
    // QCoreApplication::exit has no effect before exec, so the timer delays the start until the
    // loop is running.
    QTimer::singleShot(0, [&] { running.emplace(run()); });
    application.exec();
    return exitCode;
  } catch (const std::exception& failure) {
    std::cout << "RESULT ERROR " << failure.what() << std::endl;
    return 1;
  }
}
