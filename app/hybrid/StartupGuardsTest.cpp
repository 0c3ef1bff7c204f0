/*
 * Tests the guards on sample switches, flag texts and a command line, and on the live state of a
 * process. The command line test removes the environment variable it set, and the logging test
 * clears its rules, so that later tests do not inherit them. The core dump test works in a forked
 * child, which keeps the test process itself unchanged.
 */
#include "app/hybrid/StartupGuards.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/hybrid/WebEngineSwitches.h"

namespace Tavri::App::PasswordManager::Hybrid::StartupGuards {
namespace {

TEST(StartupGuardsTest, RemoteDebuggingSwitchesAreKnownWithOneDashOrTwo) {
  struct Case {
    QByteArray argument;
    bool debugging;
  };
  // Letter case does not matter, and whatever begins with remote-debugging after its dashes
  // counts. An empty text or dashes alone do not.
  const std::vector<Case> cases = {
      {"--remote-debugging-port=9222", true},
      {"-remote-debugging-port=1", true},
      {"--remote-debugging-pipe", true},
      {"--Remote-Debugging-Address=0.0.0.0", true},
      {"--remote-debugging-targets=x", true},
      {"remote-debugging-port=9222", false},
      {"--disable-gpu", false},
      {"--webEngineArgs", false},
      {"", false},
      {"--", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRemoteDebuggingSwitch(c.argument), c.debugging) << c.argument.constData();
  }
}

TEST(StartupGuardsTest, TheEnginesFlagsLoseOnlyTheDebuggingSwitches) {
  struct Case {
    QByteArray flags;
    QByteArray kept;
  };
  // The kept text is joined anew from the remaining words: runs of spaces shrink to one, and
  // quotes return only around a word that holds a space, as in the last case. An unclosed quote
  // still yields a word at the end of the text.
  const std::vector<Case> cases = {
      {"", ""},
      {"--remote-debugging-port=9222", ""},
      // Only a space ends a word: the tab is part of the dropped one.
      {"--disable-gpu   --remote-debugging-pipe\t--no-sandbox --lang=de", "--disable-gpu --lang=de"},
      {"-remote-debugging-port=1 --remote-debugging-address=0.0.0.0 --lang=de", "--lang=de"},
      // The engine takes the quotes out before it reads a switch.
      {"\"--remote-debugging-port=9333\"", ""},
      {"--remote\"\"-debugging-port=9333", ""},
      {"--\"remote-debugging-port\"=9333 --lang=de", "--lang=de"},
      {"--lang=de \"--remote-debugging-pipe", "--lang=de"},
      {"\"--user-agent=a b\" --remote-debugging-port=1", "\"--user-agent=a b\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutRemoteDebugging(c.flags), c.kept) << c.flags.constData();
  }
}

TEST(StartupGuardsTest, NoDebuggingSwitchReachesTheEngineWhateverTheFlagsHold) {
  const std::vector<QByteArray> cases = {
      "\"--remote-debugging-port=9333\"", "--remote\"\"-debugging-port=1",
      "--\"remote-debugging-port\"=1",    "--a\t--remote-debugging-port=1",
      "--x \"\" --remote-debugging-pipe", "\"-remote-debugging-port=1\" \"--lang=de\"",
  };
  for (const QByteArray& flags : cases) {
    // The result is split once more because joining must not bring a switch to life.
    // "--a\t--remote-debugging-port=1" passes as it stands: it is one word that begins with --a.
    // With the sandbox taken as off, both added switches are in the text as well.
    const QByteArray engine = WebEngineSwitches::ForOneLocalPage(WithoutRemoteDebugging(flags), true);
    for (const QByteArray& word : WebEngineSwitches::EngineWords(engine)) {
      EXPECT_FALSE(IsRemoteDebuggingSwitch(word)) << flags.constData() << " -> " << engine.constData();
    }
  }
}

TEST(StartupGuardsTest, TheCommandLineLosesTheDebuggingSwitchesAndStaysNullTerminated) {
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=9 --disable-gpu");
  std::vector<std::string> arguments = {"tavri", "--webEngineArgs", "--remote-debugging-port=9222",
                                        "--remote-debugging-pipe", "--disable-gpu"};
  // Shaped like main's argv: writable pointers with a null after the last. They point into the
  // strings of arguments, which must stay unchanged while argv is in use.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The count leaves out the closing null: five go in, the two at indexes 2 and 3 are dropped,
  // three remain.
  const int argc = RemoveRemoteDebuggingSwitches(static_cast<int>(arguments.size()), argv.data());
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[0], "tavri");
  EXPECT_STREQ(argv[1], "--webEngineArgs");
  EXPECT_STREQ(argv[2], "--disable-gpu");
  // This slot held "--remote-debugging-pipe" before the call, so the null here was written by it.
  EXPECT_EQ(argv[3], nullptr);
  EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--disable-gpu"));
  qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

TEST(StartupGuardsTest, TheBridgeTransportStaysSilentWhenEveryDebugCategoryIsOn) {
  SilenceBridgeLogging();
  // The rules come after the filter is installed, as the harder order. The categories below pass
  // through the filter when they are constructed.
  QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
  const QLoggingCategory transport("qt.webengine.webchanneltransport");
  const QLoggingCategory other("qt.webengine.other");
  EXPECT_FALSE(transport.isDebugEnabled());
  EXPECT_FALSE(transport.isInfoEnabled());
  // The filter touches debug and info only, so warnings of the transport still appear.
  EXPECT_TRUE(transport.isWarningEnabled());
  EXPECT_TRUE(other.isDebugEnabled()) << "the rules still hold for the other categories";
  QLoggingCategory::setFilterRules(QString());
}

TEST(StartupGuardsTest, AProcessThatDisabledCoreDumpsWritesNoneAndCannotBeDumped) {
  // A hard limit lowered to zero cannot be raised again without privilege, so only the child gives
  // it up.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    DisableCoreDumps();
    rlimit limit{};
    const bool noCore = getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0 && limit.rlim_max == 0;
    // _exit ends the child without running the exit handlers it shares with the test program. Its
    // status carries the verdict: 0 when both limits are zero and the process is undumpable, 1
    // otherwise.
    _exit(noCore && prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status means something only if the child ended by itself and not by a signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Hybrid::StartupGuards
