#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time (seconds, default 30),
# starting from the seed corpora in fuzz/corpus (and a target's dictionary in fuzz/dictionaries when
# it has one). Longer runs by hand: ./scripts/fuzz.sh 600
# Ends with one line, "N passed, N failed", counting the targets (a failed build counts as one).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
command -v clang++ >/dev/null || { echo "clang++ not installed: skipping fuzzing"; echo "0 passed, 0 failed"; exit 0; }

if ! { CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUIREON_FUZZ=ON -DQUIREON_GUI=OFF \
         -DQUIREON_BENCH=OFF -DQUIREON_WERROR=ON >/dev/null &&
       cmake --build build-fuzz -j"$(nproc)"; }; then
  echo "the fuzz targets did not build"
  echo "0 passed, 1 failed"
  exit 1
fi

# Known faults of third-party libraries (tests/asan.supp) are not the targets' findings.
export ASAN_OPTIONS="suppressions=$PWD/tests/asan.supp${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

passed=0
failed=0
for target in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$target")
  seeds="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "== $name: ${seconds}s"
  dictionary="fuzz/dictionaries/${name#fuzz_}.dict"
  options=()
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")
  # A hang is a finding too: an input running 20 s fails the run instead of stalling it.
  if ! "$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 -artifact_prefix="$work/" \
      "${options[@]}" "$work" \
      >"$work.log" 2>&1; then
    failed=$((failed + 1))
    tail -n 40 "$work.log"
    echo "$name failed; crash input kept in $work"
  else
    passed=$((passed + 1))
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work.log" || true
    rm -rf "$work" "$work.log"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
