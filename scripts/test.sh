#!/usr/bin/env bash
# Fresh Debian 12: installs what is missing, builds and runs every test headless
# (its own X server and session bus; no sound card needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
# The Debian package as a packager checks it.
BUILD_DIR=$BUILD_DIR bash scripts/check-package.sh

# Private runtime folders: parallel runs never share an AT-SPI bus.
run_home=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-test.XXXXXX")
trap 'rm -rf "$run_home"' EXIT
mkdir -p -m 700 "$run_home/run"
export XDG_RUNTIME_DIR=$run_home/run XDG_CONFIG_HOME=$run_home/config \
       XDG_CACHE_HOME=$run_home/cache XDG_DATA_HOME=$run_home/data \
       XDG_STATE_HOME=$run_home/state
export SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=0 GTK_A11Y=atspi
status=0
(cd "$BUILD_DIR" && dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --output-on-failure --timeout 300 "$@") || status=1

# The tests that need no window (recipes, parsers, child processes and the
# kept fuzz cases) once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a clang build of their own that the fuzz
# targets share; any report fails.
SAN_BUILD_DIR=${SAN_BUILD_DIR:-build-san}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$SAN_BUILD_DIR" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None -DKELVORA_SANITIZE=ON \
  -DKELVORA_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$SAN_BUILD_DIR" -j"$(nproc)" --target kelvora_pure_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$SAN_BUILD_DIR/kelvora_pure_tests" --gtest_brief=1 || status=1

# Every fuzz target for a few seconds on its kept corpus.
FUZZ_SMOKE_SECONDS=${FUZZ_SMOKE_SECONDS:-10}
JOBS=$(nproc) bash scripts/fuzz.sh "$FUZZ_SMOKE_SECONDS" || status=1
exit $status
