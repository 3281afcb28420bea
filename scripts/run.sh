#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DQUIREON_BENCH=OFF
cmake --build build -j"$(nproc)" --target quireon
exec ./build/app/quireon "$@"
