#pragma once

#include <QByteArray>
#include <QList>

// The web engine's switches for a window that shows one local page.
namespace Tavri::App::PasswordManager::Hybrid::WebEngineSwitches {

// The words of QTWEBENGINE_CHROMIUM_FLAGS as the web engine reads them: a space ends a word, and a double
// quote neither ends a word nor stays in it but keeps the spaces up to the next quote inside the word.
QList<QByteArray> EngineWords(const QByteArray& flags);
// The flags text that the web engine reads back as exactly these words (empty words left out).
QByteArray EngineText(const QList<QByteArray>& words);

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
