#!/usr/bin/env bash
# Fresh Debian 12: installs what is missing, builds and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/kelvora"
