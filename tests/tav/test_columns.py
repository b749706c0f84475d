"""The ledger's kept columns (ledger/.columns): a reading from the file equals a reading of the ledger itself after
any of its inputs changed, a damaged or forged file is read anew, and pages drawn with and without it are the same
bytes."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TAV_DIR = os.environ.get("PURSLET_TAV_DIR") or os.path.join(HERE, "..", "..", "tav")
BIN = os.path.join(TAV_DIR, "bin")
FIXTURE = os.path.join(HERE, "fixtures", "pages")
if BIN not in sys.path:
    sys.path.insert(0, BIN)

import tavlib  # noqa: E402
from tavlib import cache, columns  # noqa: E402
from tavlib.columns import store  # noqa: E402
from tools_support import RENDER

# A feed row (its account's name comes from accounts.json) and money in from an unknown payee (Income on a bank
# account, Refund on a card): rows whose derived columns follow the plan files.
EXTRA_ROWS = ("sf:ACT-1:1,2026-11-09,Bank chk,-7.00,CORNER SHOP,,,feed,,ACT-1\n"
              "st1:0008,2026-11-22,Checking,12.00,MYSTERY CREDIT,,,statement,st1,\n")


def edit(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert old in text, (path, old)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


def append(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


def edit_in_place(path, old, new):
    """The same bytes but `old` (as long as `new`): the file keeps its inode and size."""
    assert len(old) == len(new)
    with open(path, "r+b") as f:
        data = f.read()
        at = data.index(old)
        f.seek(at)
        f.write(new)


def framed(magic, body):
    """A cache file of `body` whose sum matches it."""
    data = magic + body
    return data + b"crc32 %08x\n" % zlib.crc32(data)


def unframed(data):
    """(magic line, header, sections' bytes) of a columns file."""
    magic = store._MAGIC
    assert data.startswith(magic)
    line, blob = data[len(magic):-len(b"crc32 00000000\n")].split(b"\n", 1)
    return magic, json.loads(line), blob


class Reading(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="purslet-columns-")
        self.root = os.path.join(self.base, "data")
        shutil.copytree(FIXTURE, self.root)
        append(self.path("ledger", "transactions.csv"), EXTRA_ROWS)
        os.environ["PURSLET_ROOT"] = self.root

    def tearDown(self):
        del os.environ["PURSLET_ROOT"]
        shutil.rmtree(self.base, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def rows(self):
        return tavlib.ledger_columns(True).rows()

    def filed_order(self):
        """Each row's place in transactions.csv, in the order the columns give the rows."""
        filed = tavlib.filed_columns()
        return list(filed.filed_at if filed.filed_at is not None else range(filed.n))

    def cold(self, read=None):
        """The rows (or what `read` gives) read from the ledger itself (a kept file is put back as it was)."""
        path = columns.columns_path()
        aside = path + ".aside"
        if os.path.exists(path):
            os.rename(path, aside)
        rows = (read or self.rows)()
        os.remove(path)   # the reader kept its reading
        if os.path.exists(aside):
            os.rename(aside, path)
        return rows

    def keep(self):
        """ledger/.columns as a tool that changed the ledger leaves it."""
        with tavlib.ledger_lock():
            tavlib.refresh_columns()
        held = columns._load_file()
        self.assertIsNotNone(held)
        self.assertTrue(held[1].holds(tavlib.transactions_path()))

    def test_a_change_to_any_input_gives_the_reading_of_the_ledger(self):
        ledger = self.path("ledger", "transactions.csv")
        changes = [
            ("a row added to the ledger",
             lambda: append(ledger, "st2:0005,2026-11-26,Visa,-3.00,NEW PLACE,,,statement,st2,\n")),
            ("an amount edited in place", lambda: edit_in_place(ledger, b"-54.20", b"-54.29")),
            ("a hand category typed", lambda: edit(ledger, "MYSTERY VENDOR 2231,,,statement,st2",
                                                   "MYSTERY VENDOR 2231,,Hobbies,statement,st2")),
            ("a new rule", lambda: tavlib.save_rules([{"match": "mystery vendor", "category": "Hobbies"}])),
            ("a feed account renamed", lambda: edit(self.path("accounts.json"), '"Checking"', '"Joint"')),
            ("an account made a card in the plan", lambda: edit(
                self.path("tav.json"), '"cards": [{"name": "Visa"', '"cards": [{"name": "Checking"}, {"name": "Visa"')),
            ("a statement's kind", lambda: edit(self.path("ledger", "statements.csv"), "st1,checking-nov.csv,Checking,"
                                                "checking", "st1,checking-nov.csv,Checking,bank")),
        ]
        for name, change in changes:
            with self.subTest(name):
                before = self.cold()
                self.keep()
                self.assertEqual(self.rows(), before)
                change()
                cold = self.cold()
                self.assertNotEqual(cold, before)   # the change shows in what a page draws
                # a file kept before the change, and one kept after it by the tool that made it
                self.assertEqual(self.rows(), cold, "kept before")
                self.keep()
                self.assertEqual(self.rows(), cold, "kept after")
                os.remove(columns.columns_path())

    def test_each_rows_category_is_what_categorize_gives_it(self):
        """The category column, worked out once per combination of what a category follows, against the category
        of each row on its own: money out, none and in, on a bank account and a card, a typed category, a memo."""
        lines = []
        for account, sid in (("Checking", "st1"), ("Visa", "st2")):
            for amount in ("-5.00", "0.00", "7.00"):
                for payee, memo, typed in (("ACME PAYROLL", "", ""), ("SOMEONE", "", ""), ("SOMEONE", "salary", ""),
                                           ("SOMEONE", "a mystery", ""), ("ACME PAYROLL", "", "Hobbies")):
                    lines.append("x:%d,2026-11-20,%s,%s,%s,%s,%s,statement,%s,\n"
                                 % (len(lines), account, amount, payee, memo, typed, sid))
        append(self.path("ledger", "transactions.csv"), "".join(lines))
        tavlib.save_rules([{"match": "mystery", "category": "Gifts"}])
        rules = tavlib.load_rules()
        rows = self.cold()
        self.assertGreater(len(rows), len(lines))
        for row in rows:
            with self.subTest(key=row["key"]):
                self.assertEqual(row["cat"], tavlib.categorize(dict(row, cat=None), rules))

    def test_rows_added_to_the_kept_columns_follow_the_file(self):
        """An import adds its rows to the columns it held, each day's rows after those filed before; a file that
        changed before its rows went in is read."""
        ledger = tavlib.transactions_path()
        cases = [
            # (statement id, name, a line written by something else first, the new rows' dates in order)
            ("st3", "only the import's rows", "", ["2026-11-27"]),
            ("st4", "a row written by something else first", "x:1,2026-11-28,Visa,-1.00,ELSEWHERE,,,,,\n",
             ["2026-11-27"]),
            ("st5", "after every filed row", "", ["2026-12-02", "2026-12-02", "2026-12-05"]),
            ("st6", "before every filed row", "", ["2026-10-01", "2026-10-30"]),
            ("st7", "among the filed rows, on their days too", "",
             ["2026-11-01", "2026-11-02", "2026-11-02", "2026-11-10", "2026-11-21", "2026-12-01", "2026-12-09"]),
            ("st8", "more payees than a byte can number", "", sorted("2026-11-%02d" % (1 + i % 28) for i in range(600))),
        ]
        for sid, name, other, dates in cases:
            with self.subTest(name):
                self.keep()
                keys = ["%s:%d" % (sid, i) for i in range(len(dates))]
                amounts = [3.0 if i % 3 == 0 else -5.0 for i in range(len(dates))]
                payees = ["NEW SHOP %d" % i for i in range(len(dates))]
                with tavlib.ledger_lock():
                    held = tavlib.held_columns()
                    append(ledger, other)
                    base = os.path.getsize(ledger)
                    append(ledger, "".join("%s,%s,Checking,%.2f,%s,,,statement,%s,\n" % (k, d, a, p, sid)
                                           for k, d, a, p in zip(keys, dates, amounts, payees)))
                    tavlib.add_filed(held, tavlib.statement_columns(
                        keys, dates, amounts, "Checking", payees, [""] * len(dates), sid), base)
                self.assertTrue(columns._load_file()[1].holds(ledger))
                self.assertEqual(self.rows(), self.cold())
                self.assertEqual(self.filed_order(), self.cold(self.filed_order))

    def test_an_edit_the_file_times_do_not_show_is_caught_by_the_bytes(self):
        """An edit of the same size within one tick of the clock leaves size, times and inode as they were: a file
        kept right after a change names the ledger's digest, and the bytes decide."""
        ledger = tavlib.transactions_path()
        self.keep()
        edit_in_place(ledger, b"-54.20", b"-54.29")
        # the file as it would be had the edit left the times alone: its stamp names the ledger's stat now
        path = columns.columns_path()
        with open(path, "rb") as f:
            data = f.read()
        magic, header, blob = unframed(data)
        self.assertIsNotNone(header["ledger"][1])
        header["ledger"][0] = cache.identity(ledger)
        with open(path, "wb") as f:
            f.write(framed(magic, json.dumps(header).encode() + b"\n" + blob))
        self.assertIsNone(columns.kept_columns(("amount",)))
        amounts = {r["key"]: r["amount"] for r in self.rows()}
        self.assertEqual(amounts["st1:0001"], -54.29)

    def test_a_file_checked_by_the_bytes_is_stamped_anew_once_the_ledger_is_still(self):
        """While the ledger changed just now, every reader checks its bytes; once it has been still for long enough,
        a reader (or a tool holding the lock) stamps the file anew, and later readers go by size and times."""
        for name in ("RACY_NS", "FINE_RACY_NS"):
            self.addCleanup(setattr, cache, name, getattr(cache, name))
            setattr(cache, name, 400 * 10 ** 6)
        ledger = tavlib.transactions_path()
        os.utime(ledger)
        self.keep()
        want = self.cold()
        first = columns._load_file()[1]
        self.assertIsNotNone(first.digest)
        self.assertEqual(self.rows(), want)   # still within the window: the stamp stays as it was
        self.assertEqual(columns._load_file()[1].digest, first.digest)
        time.sleep(0.5)
        for name, renew in (("a reader", self.rows), ("a tool holding the lock", self.keep)):
            with self.subTest(name):
                if name != "a reader":
                    os.utime(ledger)
                    self.keep()
                    self.assertIsNotNone(columns._load_file()[1].digest)
                    time.sleep(0.5)
                renew()
                stamp = columns._load_file()[1]
                self.assertIsNone(stamp.digest)
                self.assertEqual(stamp.stat, cache.identity(ledger))
                self.assertEqual(self.rows(), want)

    def test_a_damaged_or_forged_file_is_read_anew_and_replaced(self):
        # kept by size and times, so that a reader of a few columns would take it were it not damaged
        for name in ("RACY_NS", "FINE_RACY_NS"):
            self.addCleanup(setattr, cache, name, getattr(cache, name))
            setattr(cache, name, 0)
        self.keep()
        self.assertIsNotNone(columns.kept_columns(("date", "cat", "amount")))
        self.assertIsNotNone(columns.kept_table("category"))
        typed = tavlib.categories_in_use()
        path = columns.columns_path()
        with open(path, "rb") as f:
            good = f.read()
        os.remove(path)
        cold = self.cold()
        magic, first, blob = unframed(good)
        line = json.dumps(first).encode()

        def forged(change_header=None, change_blob=None, header_text=None):
            """A file whose checksum matches what was changed."""
            header = json.loads(line)
            body = change_blob(blob) if change_blob else blob
            if change_header:
                change_header(header)
            return framed(magic, (header_text or json.dumps(header).encode()) + b"\n" + body)

        def section(header, name):
            return next(s for s in header["sections"] if s[0] == name)

        def nan_amount(body):
            header = json.loads(line)
            at = 0
            for name, _kind, size, _count in header["sections"]:
                if name == "amount":
                    return body[:at] + b"\x00\x00\x00\x00\x00\x00\xf8\x7f" + body[at + 8:]
                at += size

        def place_past_table(body):
            header = json.loads(line)
            at = 0
            for name, kind, size, _count in header["sections"]:
                if name == "cat":
                    self.assertEqual(kind, "B")
                    return body[:at] + b"\xfe" + body[at + 1:]
                at += size

        damaged = {
            "empty": b"",
            "cut short": good[:len(good) // 2],
            "a byte changed": good[:-5] + bytes([good[-5] ^ 1]) + good[-4:],
            "not such a file": b"key,date\n",
            "a header that is not JSON": framed(magic, b"{not json\n" + blob),
            "the sum of an older file": good[:-len(b"crc32 00000000\n")] + b"crc32 00000000\n",
            "a section named by a number": forged(lambda h: section(h, "cat").__setitem__(0, 7)),
            "a section that is not a list": forged(lambda h: h["sections"].__setitem__(0, 5)),
            "a header 100,000 deep": forged(header_text=b"[" * 100000 + b"]" * 100000),
            "a header that is not an object": forged(header_text=b"[1, 2]"),
            "a stamp of the ledger of the wrong shape": forged(lambda h: h.__setitem__("ledger", [1, 2])),
            "a place read as a number": forged(lambda h: section(h, "date").__setitem__(1, "d")),
            "a count that is not the rows'": forged(lambda h: h.__setitem__("n", h["n"] + 1)),
            "an amount that is not a number": forged(change_blob=nan_amount),
            "a place past the end of its table": forged(change_blob=place_past_table),
            "a derivation of the wrong shape": forged(lambda h: h["derivation"].__setitem__("names", [["x"]])),
            "another byte order": forged(lambda h: h.__setitem__("byteorder", "big" if sys.byteorder == "little"
                                                                 else "little")),
        }
        # and what is no file at all: a pipe would hang a reader that opened it to read, /dev/zero never ends
        damaged.update({"a pipe": "fifo", "a folder": "folder", "a link to /dev/zero": "zero"})
        for name, data in damaged.items():
            with self.subTest(name):
                self.assertNotEqual(data, good)
                if os.path.isdir(path) and not os.path.islink(path):
                    os.rmdir(path)
                elif os.path.lexists(path):
                    os.remove(path)
                if data == "fifo":
                    os.mkfifo(path)
                elif data == "folder":
                    os.mkdir(path)
                elif data == "zero":
                    os.symlink("/dev/zero", path)
                else:
                    with open(path, "wb") as f:
                        f.write(data)
                self.assertIsNone(columns.kept_columns(("date", "cat", "amount")))
                self.assertEqual(tavlib.categories_in_use(), typed)
                self.assertEqual(self.rows(), cold)
                if not isinstance(data, str):
                    self.assertIsNotNone(columns._load_file(), "the reader keeps a good file again")


def run_tool(root, script, *args, env=None, today="2026-12-14"):
    e = {"HOME": os.path.join(os.path.dirname(root), "home"), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
         "PURSLET_ROOT": root, "PURSLET_THEME": "classic", "PURSLET_APP_BIN": "", "PURSLET_TODAY": today}
    e.update(env or {})
    p = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, script), *args], cwd=root, env=e,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace")




class Pages(unittest.TestCase):
    """The pages drawn from the columns an import or a rule left equal the pages drawn with no kept file at all."""

    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="purslet-columns-")
        self.root = os.path.join(self.base, "data")
        shutil.copytree(FIXTURE, self.root)
        self.statement = os.path.join(self.base, "checking-dec.csv")
        with open(self.statement, "w", encoding="utf-8") as f:
            f.write("Date,Description,Amount\n")
            for i in range(300):
                f.write("2026-%02d-%02d,%s %d,%s%d.%02d\n" % (
                    6 + i % 6, 1 + i % 28, ["SAFEWAY", "SHELL OIL", "PAYROLL ACME", "MYSTERY VENDOR", "CAFE, THE"][
                        i % 5], i % 7, "" if i % 5 == 2 else "-", 10 + i % 90, i % 100))

    def tearDown(self):
        shutil.rmtree(self.base, ignore_errors=True)

    def kept(self):
        return os.path.join(self.root, "ledger", columns.COLUMNS_NAME)

    def pages(self):
        out = {}
        for folder, _dirs, names in os.walk(self.root):
            for n in names:
                rel = os.path.relpath(os.path.join(folder, n), self.root)
                if (rel.endswith(".html") or rel in ("ledger-data.json", "cards-summary.json")):
                    with open(os.path.join(folder, n), "rb") as f:
                        out[rel] = f.read()
        return out

    def render(self, run):
        env = {"PURSLET_RENDER_RUN": run, "PURSLET_RENDER_SEQUENCE": " ".join(RENDER)}
        for g in RENDER:
            rc, out = run_tool(self.root, g, env=env)
            self.assertEqual(rc, 0, out)

    def cold_render(self):
        """Each generator alone, with no kept columns to read."""
        for g in RENDER:
            if os.path.exists(self.kept()):
                os.remove(self.kept())
            rc, out = run_tool(self.root, g)
            self.assertEqual(rc, 0, out)
        os.remove(self.kept())
        return self.pages()

    def holds(self):
        os.environ["PURSLET_ROOT"] = self.root
        try:
            held = columns._load_file()
            return held is not None and held[1].holds(tavlib.transactions_path())
        finally:
            del os.environ["PURSLET_ROOT"]

    def test_after_an_import_and_a_rule_the_pages_are_the_cold_ones(self):
        self.render("first")
        self.assertTrue(self.holds())
        steps = [
            ("import", ["import_statements.py", self.statement, "--json", "--account", "Checking", "--bank"]),
            ("rule", ["categorize_cli.py", "set", "mystery vendor", "Hobbies"]),
            ("another rule", ["categorize_cli.py", "set", "cafe, the", "Coffee"]),
        ]
        for name, argv in steps:
            with self.subTest(name):
                rc, out = run_tool(self.root, *argv)
                self.assertEqual(rc, 0, out)
                # the tool that changed an input left columns that hold, for the render to read
                self.assertTrue(self.holds(), name)
                self.render(name)
                warm = self.pages()
                self.assertEqual(self.cold_render(), warm, name)
                self.render(name + " again")   # leaves the columns for the next step


if __name__ == "__main__":
    unittest.main()
