#include "app/hybrid/MemoryTuning.h"

#include <malloc.h>

#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <utility>

namespace Tavri::App::PasswordManager::Hybrid::MemoryTuning {

namespace {

// The threads of the web engine each take a heap arena of their own by default, and each arena keeps what
// was freed in it; two arenas and an early trim held some 14 MB less over the process tree.
constexpr int kArenas = 2;
constexpr int kTrimThresholdBytes = 128 * 1024;

}  // namespace

QByteArray ChildTunables(const QByteArray& given) {
  const std::pair<QByteArray, int> ours[] = {{"glibc.malloc.arena_max", kArenas},
                                             {"glibc.malloc.trim_threshold", kTrimThresholdBytes}};
  QList<QByteArray> tunables = given.isEmpty() ? QList<QByteArray>() : given.split(':');
  for (const auto& [name, value] : ours) {
    const bool set = std::any_of(tunables.begin(), tunables.end(), [&name](const QByteArray& tunable) {
      return tunable.split('=').first() == name;
    });
    if (!set) tunables.append(name + '=' + QByteArray::number(value));
  }
  return tunables.join(':');
}

void SetUp() {
  mallopt(M_ARENA_MAX, kArenas);
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
  qputenv("GLIBC_TUNABLES", ChildTunables(qgetenv("GLIBC_TUNABLES")));
}

}  // namespace Tavri::App::PasswordManager::Hybrid::MemoryTuning
