#include "app/hybrid/WebEngineSwitches.h"

#include <QtGlobal>

namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches {

QList<QByteArray> EngineWords(const QByteArray& flags) {
  QList<QByteArray> words;
  QByteArray word;
  bool started = false;
  bool quoted = false;
  for (const char c : flags) {
    if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if (c == ' ' && !quoted) {
      if (started) words.append(word);
      word.clear();
      started = false;
    } else {
      word += c;
      started = true;
    }
  }
  if (!word.isEmpty()) words.append(word);
  return words;
}

QByteArray EngineText(const QList<QByteArray>& words) {
  QList<QByteArray> parts;
  for (const QByteArray& word : words) {
    if (word.isEmpty()) continue;
    // The engine's words hold no quote, so quoting keeps a word's spaces and nothing else.
    parts.append(word.contains(' ') ? '"' + word + '"' : word);
  }
  return parts.join(' ');
}

bool SandboxOff(bool disabledByEnv, const QByteArray& flags) {
  if (disabledByEnv) return true;
  return EngineWords(flags).contains("--no-sandbox");
}

QByteArray ForOneLocalPage(const QByteArray& flags, bool sandboxOff) {
  QList<QByteArray> words = EngineWords(flags);
  // A second renderer process would only hold memory.
  words.append("--renderer-process-limit=1");
  // The zygotes hold some 30 MB between them and serve only to start sandboxed processes.
  if (sandboxOff) words.append("--no-zygote");
  return EngineText(words);
}

void SetUp() {
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // Only the documented value counts: a zygote dropped while the sandbox is still on stops every renderer.
  const bool sandboxOff = SandboxOff(qgetenv("QTWEBENGINE_DISABLE_SANDBOX") == "1", flags);
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", ForOneLocalPage(flags, sandboxOff));
}

}  // namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches
