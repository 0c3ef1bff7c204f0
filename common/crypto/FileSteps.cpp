/*
 * Each step reached first runs the hook, if one is set, and then checks whether the process is to
 * kill itself there. The hook and the counts are shared by the whole process under one mutex.
 */
#include "common/crypto/FileSteps.h"

#include <signal.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace Vorkel::Common::Utils {

namespace {

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

FileSteps::Hook& CurrentHook() {
  static FileSteps::Hook hook;
  return hook;
}

// How often each step was reached in this process, for "name@N".
std::map<std::string, int, std::less<>>& Counts() {
  static std::map<std::string, int, std::less<>> counts;
  return counts;
}

}  // namespace

void FileSteps::Reach(std::string_view step) {
  FileSteps::Hook hook;
  {
    // The hook is copied under the lock and called after it is released, so a hook may itself call
    // Reach or SetHook without a deadlock.
    std::lock_guard lock(Guard());
    hook = CurrentHook();
  }
  if (hook) hook(step);
  const char* wanted = std::getenv(kKillAtVariable);
  if (wanted == nullptr || *wanted == '\0') return;
  std::string_view target(wanted);
  int occurrence = 1;
  // "name@3" splits at the last '@' into the step "name" and the occurrence 3. Text that is no
  // number gives 0, which no count equals, as counts start at 1.
  if (const auto at = target.rfind('@'); at != std::string_view::npos) {
    occurrence = std::atoi(std::string(target.substr(at + 1)).c_str());
    target = target.substr(0, at);
  }
  if (target != step) return;
  int reached = 0;
  {
    std::lock_guard lock(Guard());
    reached = ++Counts()[std::string(step)];
  }
  if (reached == occurrence) ::raise(SIGKILL);
}

void FileSteps::SetHook(Hook hook) {
  std::lock_guard lock(Guard());
  CurrentHook() = std::move(hook);
}

}  // namespace Vorkel::Common::Utils
