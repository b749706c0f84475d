"""scripts/check-imports.py: the tools import one way. It passes on the tools as they are and fails on each way a
circle or a late import of the library's own modules can come in. scripts/check-includes.sh: the application's
folders include one way, and its windowless core includes no header of a Qt module with windows."""

import os
import shutil
import subprocess
import tempfile
import unittest

import tools_support

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-imports.py")
INCLUDES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes.sh")
SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")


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
        floors = dict(lib, **{"tavlib/__init__.py": "_FLOORS = ((\"core\", \"a\"), (\"b\",))\n"})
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
            ("a module of the library importing one of a higher floor",
             dict(floors, **{"tavlib/a.py": "from .b import Y\n", "tavlib/b.py": "Y = 1\n"}),
             "tavlib/a.py:1: tavlib.a (floor 1) imports tavlib.b, which lies above it (floor 2)"),
            ("a module of the library importing one of a higher floor's package, inside a function",
             dict(floors, **{"tavlib/a.py": "def f():\n    from .b.c import Y\n", "tavlib/b/__init__.py": "",
                             "tavlib/b/c.py": "Y = 1\n"}),
             "tavlib.a (floor 1) imports tavlib.b.c, which lies above it (floor 2)"),
            ("the library importing the pages' kit",
             dict(floors, **{"tavlib/b.py": "import pagelib\n", "pagelib/__init__.py": "X = 1\n"}),
             "tavlib/b.py:1: tavlib imports pagelib, which lies above it"),
            ("a module of the library in no floor",
             dict(floors, **{"tavlib/d.py": "from .core import X\n"}), "tavlib/d.py lies in no floor"),
            ("floors kept",
             dict(floors, **{"tavlib/a.py": "from .core import X\n", "tavlib/b/__init__.py": "from ..a import X\n",
                             "tavlib/b/c.py": "from . import Y\n", "tool.py": "import pagelib\nimport tavlib\n",
                             "pagelib/__init__.py": "from tavlib.b import c\n"}), None),
            ("the library opening a window",
             dict(lib, **{"tavlib/a.py": "import os\nfrom tkinter import ttk\n"}),
             "tavlib/a.py:2: tavlib imports tkinter, which opens windows"),
            ("the library opening a browser, inside a function",
             dict(lib, **{"tavlib/a.py": "def f():\n    import webbrowser\n"}), "tavlib/a.py:2: tavlib imports webbrowser"),
            ("a tool outside the library may open a browser",
             dict(lib, **{"tool.py": "import webbrowser\nimport tavlib\n"}), None),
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

    def test_the_tools_refuse_an_upward_import(self):
        """The floors the library states hold for the tools as they are: a budget module of the library that reads
        the ledger through the pages' kit, or a first-floor module that reaches for the ledger, fails."""
        for rel, line, want in (
                ("tavlib/budget_spending.py", "import pagelib\n", "tavlib imports pagelib, which lies above it"),
                ("tavlib/holdings.py", "from .columns import ledger_columns\n",
                 "tavlib.holdings (floor 1) imports tavlib.columns, which lies above it (floor 4)")):
            with self.subTest(rel):
                folder = tempfile.mkdtemp(prefix="purslet-layers-")
                self.addCleanup(shutil.rmtree, folder, True)
                bin_dir = os.path.join(folder, "bin")
                shutil.copytree(tools_support.BIN_DIR, bin_dir, ignore=shutil.ignore_patterns("__pycache__"))
                with open(os.path.join(bin_dir, rel), encoding="utf-8") as f:
                    text = f.read()
                with open(os.path.join(bin_dir, rel), "w", encoding="utf-8") as f:
                    f.write(line + text)
                status, out = check(bin_dir)
                self.assertEqual(status, 1, out)
                self.assertIn(want, out)


class IncludeLayering(unittest.TestCase):
    tree = ImportLayering.tree

    def check(self, files):
        p = subprocess.run(["bash", INCLUDES, self.tree(files)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           timeout=120)
        return p.returncode, p.stdout

    def test_the_folders_include_one_way(self):
        p = subprocess.run(["bash", INCLUDES, SRC], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           timeout=120)
        self.assertEqual(p.returncode, 0, p.stdout)

    def test_the_core_floor_and_its_windowless_headers(self):
        if not os.path.isdir("/usr/include/x86_64-linux-gnu/qt6/QtWidgets") and not shutil.which("qtpaths6"):
            self.skipTest("Qt's headers are not installed")
        cases = [
            ("core reaching up to a window folder", {"core/A.cpp": '#include "budget/BudgetEditor.h"\n'},
             'src/core/A.cpp:1: includes "budget/BudgetEditor.h": core includes only platform, engine and model'),
            ("model reaching up to core", {"model/A.cpp": '#include "core/BudgetModel.h"\n'},
             "model includes only platform and engine"),
            ("a widget in core", {"core/A.cpp": "#include <QFile>\n#include <QWidget>\n"},
             "src/core/A.cpp:2: includes <QWidget> of QtWidgets"),
            ("the web engine in the engine", {"engine/A.h": "#include <QtWebEngineWidgets/QWebEngineView>\n"},
             "includes <QtWebEngineWidgets/QWebEngineView> of QtWebEngineWidgets"),
            ("a window folder using core and widgets",
             {"budget/A.cpp": '#include "core/BudgetModel.h"\n#include <QWidget>\n',
              "core/BudgetModel.h": '#include "model/ConfigStore.h"\n#include <QJsonObject>\n#include <QNetworkReply>\n',
              "platform/gui/B.cpp": "#include <QWidget>\n"}, None),
        ]
        for name, files, want in cases:
            with self.subTest(name):
                status, out = self.check(files)
                if want is None:
                    self.assertEqual((status, out.strip()), (0, "check-includes: every include keeps to its layer."))
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn(want, out)


if __name__ == "__main__":
    unittest.main()
