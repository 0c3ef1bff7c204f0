// The phone simulator for end-to-end tests and the local trial; test infrastructure, never part of the app.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include <QCoreApplication>

#include "testing/tools/PhoneSim.h"

namespace {

constexpr const char* Usage =
    "usage: tavri-phone-sim --state <folder> [--yes]\n"
    "Reads lines: 'qr <QR command text>' to read a QR code, 'y' or 'n' to answer an approval, 'quit'.\n"
    "Reports lines: PHONE READY, QR READ / QR ERROR, PAIRING CODE <code>, APPROVE? #n, APPROVED #n,\n"
    "REFUSED #n, ANSWERED #n, PHONE ERROR. --yes approves every request without asking.\n";

}  // namespace

// Runs the phone until "quit" or the end of input stops the event loop. Wrong arguments give 2,
// and an exception, such as one from a damaged state folder, gives 1.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Tavri::Testing::PhoneSim::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << Usage;
      return 0;
    }
    if (argument == "--yes") {
      // Stands alone, while --state also consumes the argument after it; a --state in last place
      // has no value and falls through to the usage.
      options.approveAll = true;
    } else if (argument == "--state" && i + 1 < argc) {
      options.stateFolder = argv[++i];
    } else {
      std::cerr << Usage;
      return 2;
    }
  }
  if (options.stateFolder.empty()) {
    std::cerr << Usage;
    return 2;
  }
  try {
    // Declared after the application, so it is destroyed first: its destructor may still need to
    // process events to end a running command.
    Tavri::Testing::PhoneSim phone(options);
    phone.Start();
    return application.exec();
  } catch (const std::exception& failure) {
    std::cout << "PHONE ERROR " << failure.what() << std::endl;
    return 1;
  }
}
