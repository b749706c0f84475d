"""scripts/check-imports.py: the tools import one way. It passes on the tools as they are and fails on each way a
circle or a late import of the library's own modules can come in."""

import os
import shutil
import subprocess
import tempfile
import unittest

import tools_support

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-imports.py")


def check(folder):
    p = subprocess.run(["/usr/bin/python3", "-I", SCRIPT, folder], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, timeout=60)
    return p.returncode, p.stdout


class ImportLayering(unittest.TestCase):
    def test_the_tools_import_one_way(self):
        status, out = check(tools_support.BIN_DIR)
        self.assertEqual((status, out), (0, ""))

    def tree(self, files):
        folder = tempfile.mkdtemp(prefix="purslet-layers-")
        self.addCleanup(shutil.rmtree, folder, True)
        for rel, text in files.items():
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return folder

    def test_what_fails_and_what_passes(self):
        lib = {"tavlib/__init__.py": "", "tavlib/core.py": "X = 1\n"}
        cases = [
            ("a circle through an import inside a function",
             {"a.py": "import b\n", "b.py": "def f():\n    import a\n"}, "import circle among a, b"),
            ("a circle through a package's module",
             {"pkg/__init__.py": "from .x import y\n", "pkg/x.py": "import c\ny = 1\n", "c.py": "from pkg import x\n"},
             "import circle among c, pkg, pkg.x"),
            ("a circle through the names a package finds in its modules when asked",
             dict(lib, **{"tavlib/__init__.py": "_MODULES = {'a': ('f',)}\n", "tavlib/a.py": "import tool\n",
                          "tool.py": "import tavlib\n"}), "import circle among tavlib, tavlib.a, tool"),
            ("the library's own module imported inside a function",
             dict(lib, **{"tavlib/a.py": "def f():\n    from .core import X\n    return X\n"}),
             "tavlib/a.py:2: tavlib imports tavlib.core inside a function"),
            ("imports one way",
             dict(lib, **{"tavlib/a.py": "import os\nfrom .core import X\n\ndef f():\n    import hashlib\n",
                          "tavlib/cache.py": "def f():\n    from .files import g\n",
                          "tavlib/files.py": "from .core import X\ndef g():\n    pass\n",
                          "pkg/__init__.py": "from .x import y\n", "pkg/x.py": "from . import z\ny = 1\n",
                          "pkg/z.py": "import tavlib\n", "tool.py": "import pkg\nfrom tavlib.a import f\n"}), None),
        ]
        for name, files, want in cases:
            with self.subTest(name):
                status, out = check(self.tree(files))
                if want is None:
                    self.assertEqual((status, out), (0, ""))
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn(want, out)


if __name__ == "__main__":
    unittest.main()
