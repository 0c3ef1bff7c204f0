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
//   vault_crash_helper open <data> <phone key, base64> <free handles>
//                                         opens the folder with every secret with only that many file handles
//                                         left to the process, and says how many items it holds
//
// Exit code 0 when the operation succeeded, 1 with the reason on the error output when it failed, 2 for a
// wrong command line.
#include <fcntl.h>
#include <sys/resource.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/settings/crashtest/CrashOperations.h"
#include "vault/VaultLock.h"

namespace {

// Lowers the process's limit on file handles so that exactly this many handle numbers are still free below
// it.
void LeaveFreeHandles(int count) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  rlim_t below = 0;
  for (int free = 0; free < count; ++below) {
    if (::fcntl(static_cast<int>(below), F_GETFD) == -1 && errno == EBADF) ++free;
  }
  limit.rlim_cur = below;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("the handle limit was not set");
}

}  // namespace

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
    } else if (arity(4) && args[0] == "open") {
      Crash::Vault vault(args[2]);
      LeaveFreeHandles(std::stoi(args[3]));
      const auto folder = vault.Open(args[1]);
      std::cout << folder->SearchedList().SourceAsResourceInfos().size() << " items" << std::endl;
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
