#pragma once

#include <QByteArray>

// How the process and the web engine's processes that it starts keep their heaps small.
namespace Tavri::App::PasswordManager::Hybrid::MemoryTuning {

// The C library's tunables for the web engine's processes: the given ones, and for each that they do not set
// already, two heap arenas and memory above 128 KiB at a heap's top given back.
QByteArray ChildTunables(const QByteArray& given);

// Applies the same to this process and GLIBC_TUNABLES to the processes that it starts.
void SetUp();

}  // namespace Tavri::App::PasswordManager::Hybrid::MemoryTuning
