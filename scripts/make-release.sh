#!/usr/bin/env bash
# Builds a release of Purslet that installed copies can update themselves to: an archive of the application
# installed into a folder of its own, the feed release.json beside it, and the archive's Ed25519 signature.
# Not shipped.
#   scripts/make-release.sh <private key.pem> <output folder> [feed file name]
# Make a key once with:  openssl genpkey -algorithm ed25519 -out release-key.pem
# Installed copies trust the public half, which this script builds into the release it makes.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: scripts/make-release.sh <private key.pem> <output folder> [feed file name]" >&2
  exit 2
fi
key="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out="$(mkdir -p "$2" && cd "$2" && pwd)"
feed="${3:-release.json}"
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PURSLET_RELEASE_BUILD_DIR:-$here/build-release}"

public="$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64 -w0)"

# Installed copies take a release for newer only by a newer build number, so each release gets one newer than any
# made before: the minute it is made (UTC), or, when a release was already made that minute (or the clock stands
# behind an earlier one), the minute after the newest of those made before in this build folder and in the output
# folder's feed. It is given to CMake at every configure: a build folder used before never keeps its old number.
build_number="$(/usr/bin/python3 - "$build/bundle-info.json" "$out/$feed" <<'PY'
import datetime, json, sys
form = "%Y%m%d%H%M"
number = datetime.datetime.now(datetime.timezone.utc).strftime(form)
for path in sys.argv[1:]:
    try:
        with open(path, encoding="utf-8") as f:
            earlier = json.load(f).get("build")
        if isinstance(earlier, str) and len(earlier) == 12 and earlier.isdigit() and earlier >= number:
            number = (datetime.datetime.strptime(earlier, form) + datetime.timedelta(minutes=1)).strftime(form)
    except (OSError, ValueError, AttributeError):
        pass
print(number)
PY
)"

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DPURSLET_OWN_PREFIX=ON -DPURSLET_UPDATE_PUBLIC_KEY="$public" -DPURSLET_BUILD="$build_number" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target purslet
if ! grep -q "\"build\": \"$build_number\"" "$build/bundle-info.json"; then
  echo "the build folder did not take build $build_number" >&2
  exit 1
fi

version="$(sed -n 's/^project(Purslet VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/purslet" >/dev/null
/usr/bin/python3 -m compileall -q "$stage/purslet/share/purslet/tav/bin" >/dev/null || true

archive="Purslet-$version.zip"
rm -f "$out/$archive"
(cd "$stage" && /usr/bin/python3 -m zipfile -c "$out/$archive" purslet)
signature="$(openssl pkeyutl -sign -inkey "$key" -rawin -in "$out/$archive" | base64 -w0)"
bytes="$(stat -c %s "$out/$archive")"
sha="$(sha256sum "$out/$archive" | cut -d' ' -f1)"
/usr/bin/python3 - "$out/$feed" "$version" "$build_number" "$archive" "$bytes" "$sha" "$signature" <<'PY'
import json, sys, datetime
path, version, build, name, size, sha, sig = sys.argv[1:]
release = {"version": version, "build": build, "date": datetime.date.today().isoformat(),
           "zip": {"file": name, "bytes": int(size), "sha256": sha, "signature": sig}}
with open(path, "w") as f:
    json.dump(release, f, indent=2)
    f.write("\n")
PY
echo "made $out/$archive and $out/$feed (version $version, build $build_number)"
