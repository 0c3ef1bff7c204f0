#pragma once

#include <QByteArray>

// The web engine's switches for a window that shows one local page.
namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches {

// True when the web engine runs without its sandbox: QTWEBENGINE_DISABLE_SANDBOX is 1 (disabledByEnv) or
// the flags hold "--no-sandbox".
bool SandboxOff(bool disabledByEnv, const QByteArray& flags);

// The flags with the switches for one local page added: one renderer process, and without the sandbox no
// zygote processes either (they exist to start sandboxed renderers; the sandbox itself is never turned off
// here).
QByteArray ForOneLocalPage(const QByteArray& flags, bool sandboxOff);

// Applies ForOneLocalPage to QTWEBENGINE_CHROMIUM_FLAGS.
void SetUp();

}  // namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches
