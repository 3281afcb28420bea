#include "html/engine_memory.h"

#include <lexbor/core/base.h>
#include <lexbor/core/lexbor.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUIREON_ENGINE_ARENA 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QUIREON_ENGINE_ARENA 0
#endif
#endif
#ifndef QUIREON_ENGINE_ARENA
#define QUIREON_ENGINE_ARENA 1
#endif

namespace {

thread_local long long* t_engineBytes = nullptr;

void Count(long long bytes) {
  if (t_engineBytes != nullptr) *t_engineBytes += bytes;
}

// The pools' own blocks (32 and 48 KiB); larger ones are buffers that grow by doubling, which
// malloc gives back and reuses better than a pool of exact sizes would.
constexpr size_t kBigBlock = size_t{16} << 10;
constexpr size_t kLargestPooled = size_t{128} << 10;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kRegionBytes = size_t{64} << 20;
// Before each big block: its size class, keeping the block 16-byte aligned.
constexpr size_t kHeader = 16;

struct Region {
  char* begin;
  char* end;
  char* mapped;  // the mapping, from before `begin` (aligned up) to `end` and `slack` beyond
  size_t slack;
};

class Arena {
 public:
  // A block of at least `size` bytes, or null when no region can be had. `*fresh` tells that
  // its bytes were never used, so are still the zeros of a new mapping.
  void* Allocate(size_t size, bool* fresh) {
    const size_t bytes = ClassOf(size);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<char*>& waiting = free_[bytes];
    char* block = nullptr;
    *fresh = waiting.empty();
    if (!waiting.empty()) {
      block = waiting.back();
      waiting.pop_back();
    } else {
      if (next_ == nullptr || static_cast<size_t>(end_ - next_) < bytes) {
        if (!NewRegion(bytes)) return nullptr;
      }
      block = next_;
      next_ += bytes;
    }
    std::memcpy(block, &bytes, sizeof bytes);
    live_ += bytes;
    return block + kHeader;
  }

  bool Owns(const void* pointer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Region& region : regions_) {
      if (pointer >= region.begin && pointer < region.end) return true;
    }
    return false;
  }

  // The usable size of a block of ours.
  static size_t SizeOf(const void* pointer) {
    size_t bytes = 0;
    std::memcpy(&bytes, static_cast<const char*>(pointer) - kHeader, sizeof bytes);
    return bytes - kHeader;
  }

  void Free(void* pointer) {
    char* block = static_cast<char*>(pointer) - kHeader;
    size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    live_ -= bytes;
    if (live_ == 0) {
      ReleaseRegions();
      return;
    }
    free_[bytes].push_back(block);
  }

 private:
  static size_t ClassOf(size_t size) {
    const size_t step = 256;  // the pools ask for a few sizes: close fits waste little
    return (size + kHeader + step - 1) / step * step;
  }

  bool NewRegion(size_t atLeast) {
    const size_t bytes = std::max(kRegionBytes, (atLeast + kHugePage - 1) / kHugePage * kHugePage);
    void* mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return false;
    // Aligned to a huge page, so every whole 2 MiB of it can be one.
    char* begin = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(mapped) + kHugePage - 1) &
                                          ~(uintptr_t{kHugePage} - 1));
    madvise(begin, bytes, MADV_HUGEPAGE);
    char* const mappedBegin = static_cast<char*>(mapped);
    regions_.push_back({begin, begin + bytes, mappedBegin,
                        static_cast<size_t>(mappedBegin + bytes + kHugePage - (begin + bytes))});
    next_ = begin;
    end_ = begin + bytes;
    return true;
  }

  // No block is in use (the last tree is gone): the regions go back to the system, so that
  // what a program does after a page (writing its text, the next page) does not come on top
  // of the memory the page's tree took.
  void ReleaseRegions() {
    for (const Region& region : regions_) {
      munmap(region.mapped, static_cast<size_t>(region.end - region.mapped) + region.slack);
    }
    regions_.clear();
    free_.clear();
    next_ = nullptr;
    end_ = nullptr;
  }

  mutable std::mutex mutex_;
  size_t live_ = 0;  // bytes of blocks handed out and not freed
  std::vector<Region> regions_;
  std::unordered_map<size_t, std::vector<char*>> free_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

Arena& TheArena() {
  static Arena* arena = new Arena();  // never destroyed: blocks may be freed at exit
  return *arena;
}

bool Ours(const void* pointer) {
  return QUIREON_ENGINE_ARENA && pointer != nullptr && TheArena().Owns(pointer);
}

// A block from the regions, or null (then malloc's turn).
void* ArenaBlock(size_t size, bool* fresh) {
  if (!QUIREON_ENGINE_ARENA || size < kBigBlock || size >= kLargestPooled) return nullptr;
  void* block = TheArena().Allocate(size, fresh);
  if (block != nullptr) Count(static_cast<long long>(Arena::SizeOf(block)));
  return block;
}

void* EngineMalloc(size_t size) {
  bool fresh = false;
  if (void* block = ArenaBlock(size, &fresh)) return block;
  void* block = std::malloc(size);
  if (block != nullptr) Count(static_cast<long long>(malloc_usable_size(block)));
  return block;
}

void* EngineCalloc(size_t count, size_t size) {
  if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
  const size_t bytes = count * size;
  bool fresh = false;
  if (void* block = ArenaBlock(bytes, &fresh)) {
    // A reused block holds old bytes; a fresh one is still the zeros of the mapping, and
    // clearing it would touch (and fault in) every page of the engine's pools twice.
    if (!fresh) std::memset(block, 0, bytes);
    return block;
  }
  void* block = std::calloc(count, size);
  if (block != nullptr) Count(static_cast<long long>(malloc_usable_size(block)));
  return block;
}

void EngineFree(void* block) {
  if (block == nullptr) return;
  if (Ours(block)) {
    Count(-static_cast<long long>(Arena::SizeOf(block)));
    TheArena().Free(block);
    return;
  }
  Count(-static_cast<long long>(malloc_usable_size(block)));
  std::free(block);
}

void* EngineRealloc(void* block, size_t size) {
  if (block == nullptr) return EngineMalloc(size);
  if (size == 0) {
    EngineFree(block);
    return nullptr;
  }
  const bool ours = Ours(block);
  const size_t before = ours ? Arena::SizeOf(block) : malloc_usable_size(block);
  if (ours && size <= before) return block;
  if (!ours && (!QUIREON_ENGINE_ARENA || size < kBigBlock || size >= kLargestPooled)) {
    void* moved = std::realloc(block, size);
    if (moved != nullptr) {
      Count(static_cast<long long>(malloc_usable_size(moved)) - static_cast<long long>(before));
    }
    return moved;
  }
  void* moved = EngineMalloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(before, size));
  EngineFree(block);
  return moved;
}

}  // namespace

void InstallEngineMemory() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    lexbor_memory_setup(EngineMalloc, EngineRealloc, EngineCalloc, EngineFree);
  });
}

ScopedEngineByteCount::ScopedEngineByteCount(long long* bytes) : previous_(t_engineBytes) {
  t_engineBytes = bytes;
}

ScopedEngineByteCount::~ScopedEngineByteCount() { t_engineBytes = previous_; }
