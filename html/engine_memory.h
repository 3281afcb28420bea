#pragma once
// The HTML engine's memory: every allocation lexbor makes goes through these hooks. Internal to
// html/ (HtmlTreeBuilder).
//
// Counted: while a thread has a counter installed (ScopedEngineByteCount), the bytes the
// engine holds on that thread are added to it, so a parse can be held to a byte budget that
// covers nodes, attributes, text and names alike.
//
// Big blocks in huge pages: the engine's pools grow by blocks of 32 KiB and more, and an 8 MB
// page takes some 100 MB of them; touched for the first time 4 KiB at a time, they cost a page
// fault each (a third of a parse on virtual machines). Blocks of 16 to 128 KiB are therefore
// carved from regions of 64 MiB advised as transparent huge pages, and a freed block waits for
// the next request of its size (the pools ask for few sizes). When no block is in use any more
// (the last tree is destroyed), the regions go back to the system.
// Sanitizer builds leave every block to malloc, so the sanitizers see the engine's accesses.

// Installs the hooks (once per process; any thread).
void InstallEngineMemory();

// Counts the engine's bytes on this thread into `*bytes` while alive.
class ScopedEngineByteCount {
 public:
  explicit ScopedEngineByteCount(long long* bytes);
  ~ScopedEngineByteCount();
  ScopedEngineByteCount(const ScopedEngineByteCount&) = delete;
  ScopedEngineByteCount& operator=(const ScopedEngineByteCount&) = delete;

 private:
  long long* previous_;
};
