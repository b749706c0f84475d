#!/usr/bin/python3
"""Who may import whom among the engine tools (tav/bin): the Python side of check-includes.sh.

- No circle: no module imports one that imports it back, directly or through others. Every import counts, one
  inside a function as much as one at the top, and so does each package a dotted name passes through (loading
  tavlib.columns.store runs tavlib.columns first); a package's own modules importing it are not counted. A package
  that finds its names in its modules when they are asked for (tavlib's _MODULES) imports each of those modules.
- tavlib lies below every other module of the tools, and its modules lie in floors (tavlib/__init__.py's _FLOORS,
  lowest first): a module of tavlib imports only modules of its own floor or of those below, and nothing of the
  tools outside tavlib. A module of tavlib in no floor fails too (once tavlib/__init__.py states floors).
- tavlib imports its own modules at the top of each module, never inside a function, so that its floors (stated in
  tavlib/__init__.py) show in the first lines of every file. The one exception, listed below, loads a module late
  for the start of a tool that needs nothing more.

- tavlib, the tools' windowless core, imports none of the standard library's window or browser modules (WINDOWED),
  as the application's core (scripts/check-includes.sh) includes no header of a Qt module with windows.

Prints every circle and every such import, and fails.   scripts/check-imports.py [tav/bin folder]
"""
import ast
import os
import sys

# (module, module it may load inside a function): why
LATE = {
    ("tavlib.cache", "tavlib.files"): "a generator whose page is drawn already asks the cache before it loads anything",
}


# The standard library's modules that open windows or a browser.
WINDOWED = {"tkinter", "turtle", "turtledemo", "idlelib", "webbrowser"}


def windowed_imports(name, path):
    """(line, module) of every import of a WINDOWED module in the module `name`."""
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    out = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            out += [(node.lineno, a.name) for a in node.names if a.name.split(".")[0] in WINDOWED]
        elif isinstance(node, ast.ImportFrom) and not node.level and node.module and \
                node.module.split(".")[0] in WINDOWED:
            out.append((node.lineno, node.module))
    return out


def modules(root):
    """{module name: path} of every Python file below `root`."""
    found = {}
    for folder, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__" and not d.startswith("."))
        for n in sorted(names):
            if not n.endswith(".py"):
                continue
            parts = os.path.relpath(os.path.join(folder, n), root)[:-3].split(os.sep)
            if parts[-1] == "__init__":
                parts.pop()
            found[".".join(parts)] = os.path.join(folder, n)
    return found


def imports(name, path, known):
    """(target module, line, inside a function) of every import in the module `name` of the tools."""
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    package = name if path.endswith("__init__.py") else name.rpartition(".")[0]
    own = set()   # the packages `name` lies in
    p = name
    while "." in p:
        p = p.rpartition(".")[0]
        own.add(p)

    def reached(target):
        """`target` and the packages on its way that are not `name`'s own."""
        parts = target.split(".")
        out = [".".join(parts[:i]) for i in range(1, len(parts))]
        return [m for m in out if m in known and m not in own] + ([target] if target in known else [])

    found = []

    def visit(node, in_function):
        for child in ast.iter_child_nodes(node):
            inner = in_function or isinstance(child, (ast.FunctionDef, ast.AsyncFunctionDef, ast.Lambda))
            targets = []
            if isinstance(child, ast.Import):
                for alias in child.names:
                    targets += reached(alias.name)
            elif isinstance(child, ast.ImportFrom):
                if child.level:
                    base = package.split(".")
                    base = base[:len(base) - (child.level - 1)]
                    module = ".".join(base + ([child.module] if child.module else []))
                else:
                    module = child.module
                for alias in child.names:
                    sub = module + "." + alias.name
                    targets += reached(sub) if sub in known else reached(module)
            elif isinstance(child, ast.Assign) and node is tree and \
                    any(isinstance(t, ast.Name) and t.id == "_MODULES" for t in child.targets) and \
                    isinstance(child.value, ast.Dict):
                # names found in the package's modules when first asked for
                targets += [name + "." + k.value for k in child.value.keys
                            if isinstance(k, ast.Constant) and name + "." + k.value in known]
            for t in dict.fromkeys(targets):
                if t != name:
                    found.append((t, child.lineno, in_function))
            visit(child, inner)

    visit(tree, False)
    return found


def floors(root):
    """{module of tavlib: its floor} from the _FLOORS of tavlib/__init__.py; {} when there is none."""
    path = os.path.join(root, "tavlib", "__init__.py")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(isinstance(t, ast.Name) and t.id == "_FLOORS" for t in node.targets):
            return {"tavlib." + m: n for n, names in enumerate(ast.literal_eval(node.value), 1) for m in names}
    return {}


def floor_problems(edges, where, floor_of, root, known):
    """Every import of a module of tavlib that reaches up: to a higher floor, or out of tavlib."""
    def floor(module):
        # a package's modules lie in the package's floor
        parts = module.split(".")
        return floor_of.get(".".join(parts[:2]))

    out = []
    if not floor_of:
        return out
    for name in sorted(m for m in known if m.startswith("tavlib.")):
        if floor(name) is None:
            out.append("%s lies in no floor: add it to _FLOORS in tavlib/__init__.py"
                       % os.path.relpath(known[name], root))
    for name, targets in sorted(edges.items()):
        if not name.startswith("tavlib.") or floor(name) is None:
            continue
        for target in sorted(targets):
            if target.split(".")[0] != "tavlib":
                out.append("%s: tavlib imports %s, which lies above it" % (where[(name, target)], target))
            elif target != "tavlib" and floor(target) is not None and floor(target) > floor(name):
                out.append("%s: %s (floor %d) imports %s, which lies above it (floor %d)"
                           % (where[(name, target)], name, floor(name), target, floor(target)))
    return out


def circles(edges):
    """The strongly connected groups of more than one module (Tarjan), each as a list."""
    index, low, on, stack, out = {}, {}, set(), [], []

    def strong(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                strong(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                out.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            strong(v)
    return out


def a_circle(group, edges):
    """One circle through the group's first module, as a list of modules ending where it starts."""
    inside = set(group)
    start = group[0]
    paths = {start: [start]}
    todo = [start]
    while todo:
        v = todo.pop(0)
        for w in sorted(edges.get(v, ())):
            if w == start:
                return paths[v] + [start]
            if w in inside and w not in paths:
                paths[w] = paths[v] + [w]
                todo.append(w)
    return group


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tav", "bin")
    root = os.path.abspath(root)
    known = modules(root)
    edges, where, problems = {}, {}, []
    for name, path in sorted(known.items()):
        for target, line, in_function in imports(name, path, known):
            edges.setdefault(name, set()).add(target)
            where.setdefault((name, target), "%s:%d" % (os.path.relpath(path, root), line))
            if in_function and name.split(".")[0] == "tavlib" and target.split(".")[0] == "tavlib" and \
                    (name, target) not in LATE:
                problems.append("%s:%d: tavlib imports %s inside a function; its modules import at the top"
                                % (os.path.relpath(path, root), line, target))
    problems += floor_problems(edges, where, floors(root), root, known)
    for name, path in sorted(known.items()):
        if name.split(".")[0] == "tavlib":
            problems += ["%s:%d: tavlib imports %s, which opens windows; the tools' core has none"
                         % (os.path.relpath(path, root), line, module) for line, module in windowed_imports(name, path)]
    for group in circles(edges):
        ring = a_circle(group, edges)
        steps = ", ".join("%s (%s)" % (b, where[(a, b)]) for a, b in zip(ring, ring[1:]))
        problems.append("import circle among %s: %s imports %s" % (", ".join(group), ring[0], steps))
    for p in problems:
        print(p)
    if problems:
        print("scripts/check-imports.py: %d import(s) break the tools' layering" % len(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
