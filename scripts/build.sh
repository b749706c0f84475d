#!/usr/bin/env bash
# Configures and builds Purslet into ./build (or $PURSLET_BUILD_DIR); arguments go to the build step
# (scripts/build.sh --target purslet builds the application alone).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PURSLET_BUILD_DIR:-$here/build}"
options=()
if command -v ccache >/dev/null 2>&1; then options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# PURSLET_WERROR=ON (continuous integration sets it) makes compiler warnings errors.
if [ -n "${PURSLET_WERROR:-}" ]; then options+=(-DPURSLET_WERROR="$PURSLET_WERROR"); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" "$@"
