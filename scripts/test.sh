#!/usr/bin/env bash
# Installs what is missing, builds Purslet and runs every test (C++ and the engine tools').
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
build="${PURSLET_BUILD_DIR:-$here/build}"
export QT_QPA_PLATFORM=offscreen TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "$build"
status=0
ctest --output-on-failure --no-tests=error --parallel "$(nproc)" "$@" || status=$?

# Tests of the real-world samples beside the checkout skip themselves where the folder is absent (a fresh clone);
# say which did, so a run without them is not mistaken for a full one.
log="$build/Testing/Temporary/LastTest.log"
marker="real-world samples not found: "
if [ -f "$log" ] && grep -q "$marker" "$log"; then
    echo
    echo "Skipped, for want of the real-world samples:"
    awk -v marker="$marker" '
        /^[0-9]+\/[0-9]+ Test: / { test = $3 }
        index($0, marker) {
            line = $0
            sub(/^SKIP +: /, "", line)                  # QtTest: Class::function(row) message
            sub(/ \.\.\. skipped .*$/, "", line)          # unittest: method (module.Class.method) ... skipped
            sub(/^[^ ]+ \([^.]+\./, "", line); sub(/\)$/, "", line)
            sub(" " marker ".*$", "", line)
            print "  " test ": " line " (" substr($0, index($0, marker) + length(marker)) ")"
        }' "$log" | tr -d "'" | sort -u
fi
exit "$status"
