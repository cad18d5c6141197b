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
       XDG_CACHE_HOME=$run_home/cache XDG_DATA_HOME=$run_home/data
export SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=0 GTK_A11Y=atspi
cd "$BUILD_DIR"
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --output-on-failure --timeout 300 "$@"
