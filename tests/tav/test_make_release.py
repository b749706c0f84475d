"""scripts/make-release.sh: each release gets a build number newer than any made before, also when it reuses the
build folder of an earlier release. CMake is played by a stand-in that keeps a build folder's settings between runs
the way CMake's cache does and writes bundle-info.json from them; openssl is the real one."""

import datetime
import json
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "make-release.sh")

# Settings given with -D are kept in the folder's cache; one never given takes its default once, at the first
# configure, as `set(... CACHE ...)` does. --install lays out an installed copy.
FAKE_CMAKE = r'''#!/usr/bin/python3 -I
import datetime, json, os, sys
args = sys.argv[1:]
if "--build" in args:
    sys.exit(0)
if "--install" in args:
    prefix = args[args.index("--prefix") + 1]
    os.makedirs(os.path.join(prefix, "share", "purslet", "tav", "bin"), exist_ok=True)
    os.makedirs(os.path.join(prefix, "bin"), exist_ok=True)
    open(os.path.join(prefix, "bin", "purslet"), "w").close()
    sys.exit(0)
build = args[args.index("-B") + 1]
os.makedirs(build, exist_ok=True)
cache_path = os.path.join(build, "cache.json")
cache = json.load(open(cache_path)) if os.path.exists(cache_path) else {}
for a in args:
    if a.startswith("-D") and "=" in a:
        key, value = a[2:].split("=", 1)
        cache[key] = value
cache.setdefault("PURSLET_BUILD", datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%d%H%M"))
json.dump(cache, open(cache_path, "w"))
with open(os.path.join(build, "bundle-info.json"), "w") as f:
    f.write('{"identifier": "org.purslet.Purslet", "version": "0.1.0", "build": "%s"}\n' % cache["PURSLET_BUILD"])
'''


@unittest.skipUnless(shutil.which("openssl") and shutil.which("bash"), "openssl and bash are needed")
class ReleaseBuildNumbers(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="purslet-release-")
        self.addCleanup(shutil.rmtree, self.base, True)
        tools = os.path.join(self.base, "tools")
        os.mkdir(tools)
        cmake = os.path.join(tools, "cmake")
        with open(cmake, "w") as f:
            f.write(FAKE_CMAKE)
        os.chmod(cmake, stat.S_IRWXU)
        self.key = os.path.join(self.base, "key.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", self.key], check=True,
                       capture_output=True)
        self.out = os.path.join(self.base, "out")
        self.env = dict(os.environ, PATH=tools + os.pathsep + "/usr/bin:/bin",
                        PURSLET_RELEASE_BUILD_DIR=os.path.join(self.base, "build"))
        self.env.pop("CCACHE_DIR", None)

    def release(self):
        """Makes a release into the output folder, through the same build folder each time; its feed's build."""
        done = subprocess.run(["bash", SCRIPT, self.key, self.out], env=self.env, capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(os.path.join(self.out, "release.json"), encoding="utf-8") as f:
            feed = json.load(f)
        self.assertRegex(feed["build"], r"^\d{12}$")
        datetime.datetime.strptime(feed["build"], "%Y%m%d%H%M")
        return feed["build"]

    def test_each_release_is_newer_than_the_one_before(self):
        now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%d%H%M")
        first = self.release()
        self.assertGreaterEqual(first, now)
        # made again at once, in the same minute most likely, through the same build folder
        second = self.release()
        self.assertGreater(second, first)
        third = self.release()
        self.assertGreater(third, second)

    def test_a_release_after_one_dated_ahead_of_the_clock(self):
        os.makedirs(self.out)
        with open(os.path.join(self.out, "release.json"), "w", encoding="utf-8") as f:
            json.dump({"version": "0.1.0", "build": "209912312359"}, f)
        self.assertEqual(self.release(), "210001010000")


if __name__ == "__main__":
    unittest.main()
