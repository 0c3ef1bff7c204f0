#include "app/hybrid/WebEngineSwitches.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches {
namespace {

TEST(WebEngineSwitchesTest, TheZygotesGoOnlyWhenTheSandboxIsOffAlready) {
  struct Case {
    bool disabledByEnv;
    QByteArray flags;
    QByteArray switches;
  };
  const std::vector<Case> cases = {
      {false, "", "--renderer-process-limit=1"},
      {false, "--disable-gpu", "--disable-gpu --renderer-process-limit=1"},
      {false, "--no-sandboxes --x=--no-sandbox",
       "--no-sandboxes --x=--no-sandbox --renderer-process-limit=1"},
      {true, "", "--renderer-process-limit=1 --no-zygote"},
      {false, " --lang=de\t--no-sandbox ", "--lang=de --no-sandbox --renderer-process-limit=1 --no-zygote"},
  };
  for (const Case& c : cases) {
    const bool off = SandboxOff(c.disabledByEnv, c.flags);
    EXPECT_EQ(ForOneLocalPage(c.flags, off), c.switches) << c.flags.constData();
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches
