/*
 * Checks, with one table of inputs, that ChildTunables adds its two settings only where the given
 * text does not set them, and otherwise keeps that text and its order.
 */
#include "app/hybrid/MemoryTuning.h"

#include <vector>

#include <gtest/gtest.h>

namespace Tavri::App::PasswordManager::Hybrid::MemoryTuning {
namespace {

TEST(MemoryTuningTest, TheChildTunablesKeepWhatTheUserSet) {
  struct Case {
    QByteArray given;
    QByteArray tunables;
  };
  // The last case guards the comparison of whole names: arena_max_x merely begins like arena_max,
  // so both settings are still added. 131072 is 128 * 1024.
  const std::vector<Case> cases = {
      {"", "glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=131072"},
      {"glibc.malloc.tcache_count=0",
       "glibc.malloc.tcache_count=0:glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=131072"},
      {"glibc.malloc.arena_max=8", "glibc.malloc.arena_max=8:glibc.malloc.trim_threshold=131072"},
      {"glibc.malloc.trim_threshold=1:glibc.malloc.arena_max=1",
       "glibc.malloc.trim_threshold=1:glibc.malloc.arena_max=1"},
      {"glibc.malloc.arena_max_x=1",
       "glibc.malloc.arena_max_x=1:glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=131072"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChildTunables(c.given), c.tunables) << c.given.constData();
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Hybrid::MemoryTuning
