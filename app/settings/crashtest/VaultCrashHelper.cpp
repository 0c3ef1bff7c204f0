// Runs one vault file operation in a process of its own, for the crash tests: with TAVRI_KILL_AT_STEP set the
// process kills itself at that named step (vault/FileSteps.h), as a crash or the user would end it.
//
//   vault_crash_helper backup <data> <backup folder> <stamp>
//   vault_crash_helper restore <data> <backup>
//   vault_crash_helper import <data> <export file> <password> <phone key, base64>
//   vault_crash_helper save <data> <item name> <phone key, base64>
//   vault_crash_helper delete <data> <item name> <phone key, base64>
//   vault_crash_helper hold <data>        takes the data folder's lock, says "held", waits for its input to
//   end
//
// Exit code 0 when the operation succeeded, 1 with the reason on the error output when it failed, 2 for a
// wrong command line.
#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "app/settings/crashtest/CrashOperations.h"
#include "vault/VaultLock.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  namespace Crash = Tavri::App::PasswordManager::CrashTest;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto arity = [&args](size_t count) { return args.size() == count; };
  try {
    if (arity(4) && args[0] == "backup") {
      Crash::RunBackup(args[1], args[2], args[3]);
    } else if (arity(3) && args[0] == "restore") {
      Crash::RunRestore(args[1], args[2]);
    } else if (arity(5) && args[0] == "import") {
      Crash::RunImport(args[1], args[2], args[3], args[4]);
    } else if (arity(4) && args[0] == "save") {
      Crash::RunSave(args[1], args[2], args[3]);
    } else if (arity(4) && args[0] == "delete") {
      Crash::RunDelete(args[1], args[2], args[3]);
    } else if (arity(2) && args[0] == "hold") {
      const auto lock = Tavri::App::PasswordManager::Client::VaultLock::Acquire(args[1]);
      std::cout << "held" << std::endl;
      std::string ignored;
      while (std::getline(std::cin, ignored)) {
      }
    } else {
      std::cerr << "usage: see the head of VaultCrashHelper.cpp\n";
      return 2;
    }
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << "\n";
    return 1;
  }
  return 0;
}
