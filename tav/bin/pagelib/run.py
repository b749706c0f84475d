"""Writing a page and running a generator: its reply, and one process drawing the pages of a whole render."""
import os
import sys

import render_stamp
import theme_lib

from . import data
from .data import data_path


def write_page(name, text):
    """Write a page (path relative to the data folder) through a temporary file and a rename."""
    import tavlib
    path = name if os.path.isabs(name) else data_path(name)
    folder = os.path.dirname(path)
    if folder and not os.path.isdir(folder):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    tavlib.write_atomic(path, text)
    return path


def run(main):
    """Run a generator's main(): exit 0 on success; on failure print a short reason as the LAST line, exit 1."""
    try:
        sys.stdout.reconfigure(encoding="utf-8")
    except Exception:
        pass
    prog = os.path.basename(sys.argv[0] or "generator")
    # One short run that builds a few objects per ledger row and leaves no cycles behind worth a pass over them
    import gc
    gc.disable()
    run_id, names = render_stamp.sequence()
    if prog in names:
        _run_in_sequence(prog, main, run_id, names)
    sys.exit(_run_main(prog, main))


def _run_main(prog, main):
    """main()'s status; on failure a short reason printed as the LAST line and 1."""
    try:
        rc = main()
    except KeyboardInterrupt:
        raise
    except SystemExit:
        raise
    except Exception as e:  # noqa: BLE001 - the reply's last line is what the person sees
        known = type(e).__name__ == "TavError"
        if not known:
            import traceback
            tb = traceback.extract_tb(e.__traceback__)
            where = "%s:%d" % (os.path.basename(tb[-1].filename), tb[-1].lineno) if tb else ""
            print("%s: internal error at %s: %s: %s" % (prog, where, type(e).__name__, e), flush=True)
            _print_error("%s could not draw its page: %s" % (prog.replace(".py", ""), _reason(e)), "page-failed")
        else:
            _print_error(str(e), getattr(e, "code", "failed"))
        return 1
    return rc or 0


def _print_error(sentence, code):
    import tavlib
    tavlib.print_error(sentence, code)


def _reason(e):
    if isinstance(e, OSError):
        return "%s%s" % (e.strerror or "file error", " (%s)" % e.filename if e.filename else "")
    return str(e) or type(e).__name__


# ---------------------------------------------------------------- one process for a whole render sequence
#
# The first generator of a sequence also draws the pages of the generators after it and leaves a stamp of what it
# drew (see render_stamp, which the later ones read before anything else is loaded).

_SEQUENCE_BUDGET = 30.0  # seconds


def _run_in_sequence(prog, main, run_id, names):
    """This generator and every one after it drawn here (a generator whose page this run drew already has given
    the recorded reply before it got here: page_start.run). A later page drawn in an earlier run from what it
    would be drawn from now, but for the theme, is taken up instead, its theme block swapped (_restyled)."""
    later = names[names.index(prog) + 1:]
    if not later:
        return
    import importlib
    import time
    import tavlib
    started = time.monotonic()
    theme = os.environ.get("PURSLET_THEME", "")
    root = tavlib.data_root()
    from tavlib import cache
    digests = cache.Digests(root)
    taken = time.time_ns()
    files = render_stamp.inputs()
    key = render_stamp.inputs_key(names, theme, digests.of(files, taken))
    # the pages the last stamp says were drawn from what every page is drawn from now (but the theme)
    stamp = render_stamp.read_stamp()
    last = {}
    if stamp is not None and stamp.base is not None and \
            stamp.base == render_stamp.drawn_key(digests.of(files, stamp.taken)):
        last = stamp.drawn
    data.hold_rows(True)
    own = _drawn_here(prog, main)
    sys.stdout.write(own[1])
    sys.stdout.flush()
    done = {}
    try:
        for name in later:
            # the engine gives each generator a minute: past half of it, the ones left draw their own pages
            if time.monotonic() - started > _SEQUENCE_BUDGET:
                break
            one = _restyled(name, last.get(name), theme, root)
            if one is None:
                try:
                    generator = importlib.import_module(render_stamp.module_of(name)).main
                except Exception:  # noqa: BLE001 - it will run on its own and say what is wrong
                    break
                one = _drawn_here(name, generator, quiet=True)
            status, output, written = one
            done[name] = {"status": status, "output": output, "files": _stamped(root, written)}
    finally:
        data.hold_rows(False)
    # what was drawn here joins what the last stamp says was drawn from it for generators not run here
    drawn = {name: record for name, record in last.items() if name not in names}
    drawn[prog] = (theme, own[0], own[1], _stamped(root, own[2]))
    for name, entry in done.items():
        drawn[name] = (theme, entry["status"], entry["output"], entry["files"])
    # pages drawn while something changed under them are not passed on: each later generator draws its own
    if done:
        stamped = _inputs_now(names, theme, digests, taken, key)
        if stamped is not None:
            try:
                when, key, base = stamped
                render_stamp.write_stamp(render_stamp.stamp_text(when, run_id, key, done, base, drawn))
            except (OSError, ValueError):
                pass
    sys.exit(own[0])


def _inputs_now(names, theme, digests, taken, key):
    """(when, key, base) for the stamp of pages drawn from the inputs as they were at `taken` (`key`), when they
    are still those; else None. A file that had just changed at `taken` is known then by its bytes too, and every
    later generator would read them again to know it; when it has been still long enough since, its bytes are read
    once more here and, the same, the inputs are stamped as they are now, known by their identity alone."""
    import time
    from tavlib import cache
    now = time.time_ns()
    files = render_stamp.inputs()
    before = digests.of(files, taken)
    if render_stamp.inputs_key(names, theme, before) != key:
        return None
    if any(d is not None for _rel, _ident, d in before):
        again = cache.Digests(digests.root)
        if again.of(files, taken) != before:
            return None
        taken, key = now, render_stamp.inputs_key(names, theme, again.of(files, now))
        digests = again
    return taken, key, render_stamp.drawn_key(digests.of(files, taken))


def _stamped(root, written):
    """[[rel, file stamp]] of the files written (paths relative to the data folder), each once."""
    return [[rel, render_stamp.file_stamp(os.path.join(root, rel))] for rel in dict.fromkeys(written)]


def _drawn_here(name, main, quiet=False):
    """(status, reply, files written relative to the data folder) of a generator's main() run in this process. Its
    reply is kept rather than printed; a main() that ends the process has its reply printed first."""
    import contextlib
    import io
    import tavlib
    root = tavlib.data_root()
    write_atomic = tavlib.write_atomic
    written = []

    def recording(path, data):
        write_atomic(path, data)
        written.append(os.path.relpath(os.path.abspath(path), root))

    out = io.StringIO()
    tavlib.write_atomic = recording
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            try:
                status = _run_main(name, main)
            except SystemExit as e:
                if not quiet:
                    raise
                status = e.code if type(e.code) is int else (0 if e.code is None else 1)
    except SystemExit:
        sys.stdout.write(out.getvalue())
        sys.stdout.flush()
        raise
    finally:
        tavlib.write_atomic = write_atomic
    return status, out.getvalue(), written


def _restyled(name, record, theme, root):
    """A later generator's pages as drawn in an earlier run from what they would be drawn from now (Stamp.drawn),
    their theme block made this run's: (status, reply, files), or None when they are to be drawn (none drawn, not
    drawn cleanly, a file changed or gone since, a card page that does not belong, or the summary, which records
    when it was written)."""
    if record is None or name == "gen_today.py":
        return None
    drawn_in, status, output, files = record
    if status != 0:
        return None
    for rel, stamp in files:
        if render_stamp.file_stamp(os.path.join(root, rel)) != stamp:
            return None
    if name == "gen_cards.py":
        # drawing the card pages takes away the pages of cards no longer there
        on_disk = {"cards/" + n for n in theme_lib.card_pages(os.path.join(root, "cards"))}
        if on_disk != {rel for rel, _stamp in files if rel.startswith("cards/") and rel.endswith(".html")}:
            return None
    if drawn_in != theme:
        try:
            for rel, _stamp in files:
                if rel.endswith(".html"):
                    theme_lib.restyle_file(os.path.join(root, rel))
        except OSError:
            return None   # drawn after all, every file of it
    return status, output, [rel for rel, _stamp in files]
