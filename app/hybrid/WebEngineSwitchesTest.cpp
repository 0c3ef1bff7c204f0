/*
 * Checks how flag text is split into words, joined again and extended with the switches for one
 * local page. The functions under test take their input as arguments, so no case touches the
 * environment.
 */
#include "app/hybrid/WebEngineSwitches.h"

#include <QList>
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
  // "--no-sandbox" counts only as a whole word. A longer name, a value after "=" or a quoted word
  // that holds more than the switch leaves the zygotes in place, while the switch alone in quotes
  // counts and is written back without them.
  const std::vector<Case> cases = {
      {false, "", "--renderer-process-limit=1"},
      {false, "--disable-gpu", "--disable-gpu --renderer-process-limit=1"},
      {false, "--no-sandboxes --x=--no-sandbox",
       "--no-sandboxes --x=--no-sandbox --renderer-process-limit=1"},
      {false, "\"--no-sandbox\"", "--no-sandbox --renderer-process-limit=1 --no-zygote"},
      {false, "\"--no-sandbox --lang=de\"", "\"--no-sandbox --lang=de\" --renderer-process-limit=1"},
      {true, "", "--renderer-process-limit=1 --no-zygote"},
      {false, " --lang=de --no-sandbox ", "--lang=de --no-sandbox --renderer-process-limit=1 --no-zygote"},
      // A tab does not end a word for the engine: no "--no-sandbox" here.
      {false, "--lang=de\t--no-sandbox", "--lang=de\t--no-sandbox --renderer-process-limit=1"},
  };
  for (const Case& c : cases) {
    // SandboxOff's answer goes straight into ForOneLocalPage, as in SetUp.
    const bool off = SandboxOff(c.disabledByEnv, c.flags);
    EXPECT_EQ(ForOneLocalPage(c.flags, off), c.switches) << c.flags.constData();
  }
}

TEST(WebEngineSwitchesTest, TheFlagsSplitIntoWordsAsTheEngineReadsThem) {
  struct Case {
    QByteArray flags;
    QList<QByteArray> words;
  };
  // A quote starts a word even if nothing follows, so "" before a space gives an empty word, while
  // at the end of the text only a word with content is added. An unclosed quote runs to the end.
  const std::vector<Case> cases = {
      {"", {}},
      {"  --a   --b=1 ", {"--a", "--b=1"}},
      {"\"--a b\" --c", {"--a b", "--c"}},
      {"--a\"\"b --\"c\"=1", {"--ab", "--c=1"}},
      {"--a=\"x y\"z", {"--a=x yz"}},
      {"--a \"\" --b", {"--a", "", "--b"}},
      {"--a \"b c", {"--a", "b c"}},
      {"\"\"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EngineWords(c.flags), c.words) << c.flags.constData();
  }
}

TEST(WebEngineSwitchesTest, TheEngineReadsTheWrittenFlagsBackAsTheSameWords) {
  // No case holds an empty word, since EngineText leaves those out, or a quote, which EngineWords
  // would remove.
  const std::vector<QList<QByteArray>> cases = {
      {}, {"--a"}, {"--user-agent=a b", "--lang=de"}, {"--x=  two  spaces  "}, {"a\tb"},
  };
  for (const QList<QByteArray>& words : cases) {
    const QByteArray text = EngineText(words);
    EXPECT_EQ(EngineWords(text), words) << text.constData();
    // The added switch must follow the given words and leave them as they were, spaces included.
    EXPECT_EQ(EngineWords(ForOneLocalPage(text, false)),
              words + QList<QByteArray>{"--renderer-process-limit=1"})
        << text.constData();
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches
