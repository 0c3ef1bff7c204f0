/*
 * Limits what can be read from outside the process: core files, the bridge's debug log, and the
 * page through remote debugging switches. Switches are judged on the words that WebEngineSwitches
 * splits from the flags, then joined again. main runs these steps before it constructs
 * QApplication from the changed argc and argv.
 */
#include "app/hybrid/StartupGuards.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QList>
#include <QLoggingCategory>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <iostream>

#include "app/hybrid/WebEngineSwitches.h"

namespace Tavri::App::PasswordManager::Hybrid::StartupGuards {

namespace {

// Still null while installFilter runs the new filter over the known categories, before it returns
// the old one; hence the null check below.
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void KeepBridgeSilent(QLoggingCategory* category) {
  // The earlier filter applies the logging rules, so it must run first or it would switch the
  // category on again.
  if (previousFilter != nullptr) {
    previousFilter(category);
  }
  if (std::strcmp(category->categoryName(), "qt.webengine.webchanneltransport") == 0) {
    category->setEnabled(QtDebugMsg, false);
    category->setEnabled(QtInfoMsg, false);
  }
}

}  // namespace

void DisableCoreDumps() {
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_CORE, &none) != 0) {
    std::cerr << "Core dumps could not be switched off." << std::endl;
  }
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    std::cerr << "The process could not be made undumpable." << std::endl;
  }
}

void SilenceBridgeLogging() { previousFilter = QLoggingCategory::installFilter(KeepBridgeSilent); }

bool IsRemoteDebuggingSwitch(const QByteArray& argument) {
  QByteArray name = argument;
  while (name.startsWith('-')) {
    name.remove(0, 1);
  }
  // A shorter name means that a dash was removed, so "remote-debugging-port=9222" without one is
  // no switch.
  return name.size() < argument.size() && name.toLower().startsWith("remote-debugging");
}

QByteArray WithoutRemoteDebugging(const QByteArray& flags) {
  QList<QByteArray> kept;
  for (const QByteArray& word : WebEngineSwitches::EngineWords(flags)) {
    if (!IsRemoteDebuggingSwitch(word)) kept.append(word);
  }
  return WebEngineSwitches::EngineText(kept);
}

int RemoveRemoteDebuggingSwitches(int argc, char** argv) {
  // Both the count and the next free slot; the program name is kept unjudged.
  int kept = argc > 0 ? 1 : 0;
  for (int index = 1; index < argc; ++index) {
    if (!IsRemoteDebuggingSwitch(QByteArray(argv[index]))) {
      argv[kept++] = argv[index];
    }
  }
  if (kept < argc) {
    argv[kept] = nullptr;
    std::cerr << "Remote debugging switches on the command line were ignored." << std::endl;
  }
  // Judged by the words the engine will read, quotes taken out, not by the text as written.
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const QList<QByteArray> words = WebEngineSwitches::EngineWords(flags);
  // The variable is rewritten only when a switch is found; otherwise its text stays exactly as
  // given.
  if (std::any_of(words.begin(), words.end(), IsRemoteDebuggingSwitch)) {
    std::cerr << "Remote debugging switches in QTWEBENGINE_CHROMIUM_FLAGS were ignored." << std::endl;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", WithoutRemoteDebugging(flags));
  }
  return kept;
}

}  // namespace Tavri::App::PasswordManager::Hybrid::StartupGuards
