// Huge pages for the programs' big buffers. Linked into each program, never into the libraries:
// it replaces the global operator new and delete of the process.
//
// A big page spends much of its time faulting in fresh memory: each first touch of a 4 KiB
// page costs microseconds on virtual machines, and an 8 MB article goes through buffers of
// 8 to 20 MB (the body, the page in UTF-8, the text). A block of 2 MiB or more is therefore
// aligned to 2 MiB and its whole 2 MiB units are advised as transparent huge pages (this works
// in the kernel's default "madvise" mode), so each takes one fault instead of 512. Smaller
// blocks are left exactly as malloc gives them: small pages pay nothing for this.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

void* Allocate(std::size_t size) noexcept {
  if (size < kHugePageBytes) return std::malloc(size == 0 ? 1 : size);
  void* block = nullptr;
  if (posix_memalign(&block, kHugePageBytes, size) != 0) return nullptr;
  // Only advice: a kernel without transparent huge pages keeps small pages.
  madvise(block, size & ~(kHugePageBytes - 1), MADV_HUGEPAGE);
  return block;
}

}  // namespace

void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = Allocate(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
