"""The engine tools run as `python3 -I` on a stock interpreter: every module they import must come with Python
itself or be one of the tools' own shared modules, and every file must compile."""

import ast
import os
import sys
import unittest

BIN = os.path.join(os.environ["PURSLET_TAV_DIR"], "bin")


def tool_files():
    """Every Python file of the tools, those of their packages too, relative to the tools' folder."""
    found = []
    for folder, dirs, names in os.walk(BIN):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        found += [os.path.relpath(os.path.join(folder, n), BIN) for n in names if n.endswith(".py")]
    return sorted(found)


def imported_modules(source, filename):
    tree = ast.parse(source, filename)
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            for alias in node.names:
                yield alias.name.split(".")[0], node.lineno
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            yield node.module.split(".")[0], node.lineno


class StandardLibraryOnly(unittest.TestCase):
    def test_every_tool_compiles_and_imports_only_what_python_brings(self):
        files = tool_files()
        self.assertIn(os.path.join("tavlib", "__init__.py"), files)
        own = {name.split(os.sep)[0].removesuffix(".py") for name in files}
        foreign = []
        for name in files:
            path = os.path.join(BIN, name)
            with open(path, encoding="utf-8") as f:
                source = f.read()
            with self.subTest(tool=name):
                compile(source, path, "exec")
            for module, line in imported_modules(source, path):
                if module not in sys.stdlib_module_names and module not in own:
                    foreign.append(f"{name}:{line} imports {module}")
        self.assertEqual(foreign, [])

    def test_a_third_party_import_is_caught(self):
        found = [m for m, _ in imported_modules("import json\nimport requests\nfrom yaml import safe_load\n", "x")
                 if m not in sys.stdlib_module_names]
        self.assertEqual(found, ["requests", "yaml"])


if __name__ == "__main__":
    unittest.main()
