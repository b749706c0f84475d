#!/usr/bin/env bash
# Configures and builds Purslet into ./build (or $PURSLET_BUILD_DIR); arguments go to the build step
# (scripts/build.sh --target purslet builds the application alone).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PURSLET_BUILD_DIR:-$here/build}"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" "$@"
