#include "app/hybrid/WebEngineSwitches.h"

#include <QList>
#include <QtGlobal>

namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches {

bool SandboxOff(bool disabledByEnv, const QByteArray& flags) {
  if (disabledByEnv) return true;
  const QList<QByteArray> words = flags.simplified().split(' ');
  return words.contains("--no-sandbox");
}

QByteArray ForOneLocalPage(const QByteArray& flags, bool sandboxOff) {
  QByteArray switches = flags.simplified();
  if (!switches.isEmpty()) switches += ' ';
  // A second renderer process would only hold memory.
  switches += "--renderer-process-limit=1";
  // The zygotes hold some 30 MB between them and serve only to start sandboxed processes.
  if (sandboxOff) switches += " --no-zygote";
  return switches;
}

void SetUp() {
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // Only the documented value counts: a zygote dropped while the sandbox is still on stops every renderer.
  const bool sandboxOff = SandboxOff(qgetenv("QTWEBENGINE_DISABLE_SANDBOX") == "1", flags);
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", ForOneLocalPage(flags, sandboxOff));
}

}  // namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches
