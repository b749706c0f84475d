#!/usr/bin/env bash
# Installs what is missing, builds Purslet and runs every test (C++ and the engine tools').
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
build="${PURSLET_BUILD_DIR:-$here/build}"
export QT_QPA_PLATFORM=offscreen TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "$build"
ctest --output-on-failure --no-tests=error --parallel "$(nproc)" "$@"
