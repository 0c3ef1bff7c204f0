#pragma once

#include <QByteArray>

// What the process does first, before any secret exists or any web engine reads its switches.
namespace Tavri::App::PasswordManager::Hybrid::StartupGuards {

// A crash must not write the process's memory, with its open secrets, to disk, and no other process of the
// same user may read that memory: no core file, not dumpable.
void DisableCoreDumps();

// The web channel's transport logs every message between page and application at debug level, secrets
// included: that category stays silent whatever QT_LOGGING_RULES or a configuration file switch on.
void SilenceBridgeLogging();

// True for a web engine switch that opens a debugger on the page ("--remote-debugging-port=N",
// "--remote-debugging-pipe", ...), with one dash or two.
bool IsRemoteDebuggingSwitch(const QByteArray& argument);
// The switches of QTWEBENGINE_CHROMIUM_FLAGS without the remote debugging ones, each word taken as the web
// engine reads it (a quoted switch is still a switch).
QByteArray WithoutRemoteDebugging(const QByteArray& flags);
// Drops the remote debugging switches from the command line in place (argv[argc] stays null) and from
// QTWEBENGINE_CHROMIUM_FLAGS; the new argument count.
int RemoveRemoteDebuggingSwitches(int argc, char** argv);

}  // namespace Tavri::App::PasswordManager::Hybrid::StartupGuards
