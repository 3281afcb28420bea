#!/usr/bin/env bash
# Installs the Debian packages the tool needs, only those that are missing. Runs apt-get as root
# directly, otherwise through sudo.
#   install-deps.sh          building, running and benchmarking (what scripts/run.sh needs)
#   install-deps.sh --test   that, and the test tools of scripts/test.sh: the fuzzing compiler and
#                            its runtime, Valgrind, a proxy for the proxy tests, dpkg-dev for
#                            the package's dependency list, lintian for the package, zsh for the
#                            completion test (bash is always there), cmark-gfm to render the
#                            Markdown tests' output
set -euo pipefail

packages=(
  g++ cmake make pkg-config patch
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev libpcre2-dev
  # The build configures the tests and benchmarks too; the benchmarks' local servers need Python
  # and openssl.
  libgtest-dev libgmock-dev libbenchmark-dev python3 openssl
  # Chinese text in the window needs a font that has it.
  fonts-wqy-microhei
)
if [ "${1:-}" = "--test" ]; then
  packages+=(tinyproxy clang libclang-rt-14-dev valgrind dpkg-dev lintian zsh libcmark-gfm-dev libcmark-gfm-extensions-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
