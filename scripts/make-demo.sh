#!/usr/bin/env bash
# Fills a demo folder on its first run: a plan, four months of statements imported with the engine tools,
# rules, board cards, a budget and the rendered pages. Later runs leave the folder alone.
#   scripts/make-demo.sh <demo root>
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: scripts/make-demo.sh <demo root>" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
exec /usr/bin/python3 -I "$here/scripts/make_demo.py" "$1" "${PURSLET_TAV_DIR:-$here/tav}"
