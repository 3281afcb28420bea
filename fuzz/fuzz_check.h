#pragma once
// A rule the fuzz targets assert: a broken one stops the run with its text, so libFuzzer keeps
// the input that broke it.

#include <cstdio>
#include <cstdlib>

inline void FuzzCheck(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}
#define CHECK(condition) FuzzCheck(condition, #condition)
