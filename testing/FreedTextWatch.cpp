/*
 * Replaces the global operator new and delete so that, while FreedHolding runs its step, blocks
 * passed to delete are searched for the watched text just before release. Watch and count are
 * global, so frees on other threads count too.
 */
#include "testing/FreedTextWatch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<const std::string*> watched{nullptr};
std::atomic<int> freedHolding{0};

void CheckFreed(void* block) {
  const std::string* text = watched.load(std::memory_order_relaxed);
  // The search covers the block's usable size, which may exceed the size requested; a block counts
  // once, however often it holds the text.
  if (block != nullptr && text != nullptr &&
      memmem(block, malloc_usable_size(block), text->data(), text->size()) != nullptr) {
    freedHolding.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept {
  CheckFreed(block);
  std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace Tavri::Testing {

int FreedHolding(const std::string& text, const std::function<void()>& step) {
  freedHolding = 0;
  watched = &text;
  step();
  watched = nullptr;
  return freedHolding.load();
}

}  // namespace Tavri::Testing
