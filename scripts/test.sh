#!/usr/bin/env bash
# Installs what is missing, builds, and runs every check: the whole test suite once in a normal
# build with warnings as errors, the Debian package (its dependencies and lintian), the suite
# once more under AddressSanitizer + UndefinedBehaviorSanitizer, the network tests under
# Valgrind, then each fuzz target for a short fixed time. Every stage runs even when one before
# it failed; the last line sums them all: "N passed, N failed" (exit status 1 when N failed > 0).
#
# The builds have folders of their own (build-test, build-sanitize, build-fuzz), so the build
# folder of ./scripts/run.sh is left as it is and not rebuilt with other flags.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --test || { echo "could not install the test tools"; exit 1; }

jobs=$(nproc)
# Tests that need a window use Qt's offscreen platform: no display is needed.
export QT_QPA_PLATFORM=offscreen

passed=0
failed=0
# tally STAGE PASSED FAILED
tally() {
  passed=$((passed + $2))
  failed=$((failed + $3))
  echo "== $1: $2 passed, $3 failed"
}
# check STAGE COMMAND...: one check that passes when COMMAND succeeds.
check() {
  local stage=$1
  shift
  if "$@"; then tally "$stage" 1 0; else tally "$stage" 0 1; fi
}
# build STAGE FOLDER CMAKE-OPTIONS...: configures and builds; a failed build is one failure.
build() {
  local stage=$1 folder=$2
  shift 2
  cmake -S . -B "$folder" "$@" >/dev/null && cmake --build "$folder" -j"$jobs" && return 0
  tally "$stage build" 0 1
  return 1
}
# run_ctest STAGE FOLDER [VARIABLE=VALUE...]: the suite's counts from ctest's summary line.
run_ctest() {
  local stage=$1 folder=$2 log
  shift 2
  log=$(mktemp)
  env "$@" ctest --test-dir "$folder" --output-on-failure -j"$jobs" 2>&1 | tee "$log"
  # "98% tests passed, 2 tests failed out of 120"
  if [[ $(grep -E 'tests passed, [0-9]+ tests? failed out of' "$log" | tail -n 1) =~ \
        ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    tally "$stage" $((BASH_REMATCH[2] - BASH_REMATCH[1])) "${BASH_REMATCH[1]}"
  else
    tally "$stage (ctest gave no summary)" 0 1
  fi
  rm -f "$log"
}

# The package's checks, on the .deb built from the install rules.
depends_are_runtime_libraries() {
  local depends
  depends=$(dpkg-deb -f "$1" Depends)
  echo "quireon.deb depends on: $depends"
  [ -n "$depends" ] && ! grep -q -- '-dev\b' <<<"$depends"
}
files_in_place() {
  local contents missing=0 path
  contents=$(dpkg-deb -c "$1" | awk '{print $6}')
  for path in ./usr/share/man/man1/quireon.1.gz ./usr/share/man/man1/quireon-fetch.1.gz \
              ./usr/share/doc/quireon/copyright ./usr/share/doc/quireon/changelog.gz \
              ./usr/share/zsh/vendor-completions/_quireon-fetch \
              ./usr/share/bash-completion/completions/quireon-fetch; do
    grep -qxF -- "$path" <<<"$contents" || { echo "not in the package: $path"; missing=1; }
  done
  # Each completion in one folder only.
  [ "$(grep -c '/_quireon-fetch$' <<<"$contents")" -eq 1 ] || { echo "zsh completion in more than one folder"; missing=1; }
  return $missing
}
lintian_clean() { lintian --fail-on error "$1"; }

if build "normal" build-test -DQUIREON_WERROR=ON -DQUIREON_BENCH=ON; then
  run_ctest "tests" build-test

  rm -f build-test/quireon_*.deb
  if (cd build-test && cpack -G DEB >/dev/null); then
    tally "package build" 1 0
    deb=$(ls build-test/quireon_*.deb)
    check "package dependencies" depends_are_runtime_libraries "$deb"
    check "package contents" files_in_place "$deb"
    check "lintian" lintian_clean "$deb"
  else
    tally "package build" 0 1
  fi
fi

if build "sanitized" build-sanitize -DQUIREON_WERROR=ON -DQUIREON_SANITIZE=ON -DQUIREON_BENCH=OFF; then
  # QT_NO_GLIB: LeakSanitizer's tracer crashes on the dynamic TLS of GLib's event dispatcher
  # threads; Qt's own dispatcher behaves the same for the tests and leaves nothing to trip on.
  run_ctest "sanitized tests" build-sanitize QT_NO_GLIB=1 \
    ASAN_OPTIONS=detect_leaks=1:suppressions="$PWD/tests/asan.supp" UBSAN_OPTIONS=print_stacktrace=1
fi

# The network tests under Valgrind's memcheck: no errors and no leaks from our code. The
# suppressions in tests/valgrind.supp cover third-party noise only. About half a minute.
for program in build-test/tests/net/net_tests build-test/tests/net/net_web_tests; do
  [ -x "$program" ] || continue
  check "valgrind $(basename "$program")" valgrind -q --leak-check=full --error-exitcode=1 \
    --suppressions=tests/valgrind.supp "$program" --gtest_brief=1
done

# The fuzz targets, each a check; fuzz.sh ends with its own "N passed, N failed".
fuzz_log=$(mktemp)
./scripts/fuzz.sh "${FUZZ_SECONDS:-30}" 2>&1 | tee "$fuzz_log"
if [[ $(tail -n 1 "$fuzz_log") =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
  tally "fuzzing" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
else
  tally "fuzzing (no verdict)" 0 1
fi
# The README lists exactly the targets there are.
readme_targets() { sed -n '/^Targets, built into/,/;/p' README.md | sed 's/;.*//' | grep -o 'fuzz_[a-z_]\+' | sort; }
built_targets() { grep -ho 'quireon_fuzzer(fuzz_[a-z_]*' fuzz/CMakeLists.txt fuzz/*.cmake | cut -d'(' -f2 | sort; }
check "README's fuzz targets" diff <(readme_targets) <(built_targets)
rm -f "$fuzz_log"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
