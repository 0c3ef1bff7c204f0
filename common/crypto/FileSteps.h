#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Vorkel::Common::Utils {

// Named steps of the durable file operations (the vault's save, import, backup, restore; the settings save),
// so that a test can stop an operation exactly there: in this process through a hook (which may throw to
// stand in for a failure, or record the steps passed), or in a child process through the environment variable
// below, which makes the process kill itself with SIGKILL at the named step: no destructor, buffer flush or
// clean-up runs, as after a crash or a kill by the user. "name@N" stops at the N-th time the step is reached
// (1 is the first). Without hook and variable a step costs one look-up of the environment.
struct FileSteps {
  static constexpr const char* kKillAtVariable = "TAVRI_KILL_AT_STEP";
  using Hook = std::function<void(std::string_view step)>;

  static void Reach(std::string_view step);
  // Tests only; an empty hook removes it.
  static void SetHook(Hook hook);
};

}  // namespace Vorkel::Common::Utils
