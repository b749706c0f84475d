#!/usr/bin/env bash
# Installs what is missing, builds the application (not the tests) and starts it.
#   scripts/run.sh          your own data folder (~/.local/share/Purslet)
#   scripts/run.sh --demo   a demo data folder under ./demo
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" --target purslet
build="${PURSLET_BUILD_DIR:-$here/build}"
if [ "${1:-}" = "--demo" ]; then
  shift
  export PURSLET_DEMO_ROOT="$here/demo"
  mkdir -p "$PURSLET_DEMO_ROOT"
  if [ -x "$here/scripts/make-demo.sh" ]; then "$here/scripts/make-demo.sh" "$PURSLET_DEMO_ROOT"; fi
fi
exec "$build/bin/purslet" "$@"
