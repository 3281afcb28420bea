#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds the window program, the
# headless command and the benchmarks (not the tests: ./scripts/test.sh builds those in its own
# folder), and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# QUIREON_BENCH=ON also mends a build folder configured without benchmarks, so the README's
# benchmark commands work after this script as written.
cmake -S . -B build -DQUIREON_BENCH=ON
cmake --build build -j"$(nproc)" --target programs_and_benchmarks
exec ./build/app/quireon "$@"
