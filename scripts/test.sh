#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in a normal build with
# warnings as errors, once under AddressSanitizer + UndefinedBehaviorSanitizer, the network
# tests once more under Valgrind, then each fuzz target for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --test

jobs=$(nproc)
# Tests that need a window use Qt's offscreen platform: no display is needed.
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DQUIREON_WERROR=ON -DQUIREON_BENCH=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The Debian package: built from the install rules, depending on runtime libraries only.
(cd build && cpack -G DEB >/dev/null)
depends=$(dpkg-deb -f build/quireon_*.deb Depends)
echo "quireon.deb depends on: $depends"
if [ -z "$depends" ] || grep -q -- '-dev\b' <<<"$depends"; then
  echo "the package's dependencies are not the runtime libraries alone"; exit 1
fi

cmake -S . -B build-sanitize -DQUIREON_WERROR=ON -DQUIREON_SANITIZE=ON -DQUIREON_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
# QT_NO_GLIB: LeakSanitizer's tracer crashes on the dynamic TLS of GLib's event dispatcher
# threads; Qt's own dispatcher behaves the same for the tests and leaves nothing to trip on.
QT_NO_GLIB=1 ASAN_OPTIONS=detect_leaks=1:suppressions="$PWD/tests/asan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The network tests under Valgrind's memcheck: no errors and no leaks from our code. The
# suppressions in tests/valgrind.supp cover third-party noise only. About half a minute.
if command -v valgrind >/dev/null; then
  for program in build/tests/net/net_tests build/tests/net/net_web_tests; do
    valgrind -q --leak-check=full --error-exitcode=1 --suppressions=tests/valgrind.supp \
      "$program" --gtest_brief=1
  done
else
  echo "valgrind not installed: skipping the memcheck run of the network tests"
fi

if [ -x scripts/fuzz.sh ]; then
  ./scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
