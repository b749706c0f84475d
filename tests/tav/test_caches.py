"""The caches never show old figures: after any input changes in any way (rewritten in place with its size and
modification time kept, renamed over, changed through a linked folder or a linked file, today's date moved, a
cache file damaged), every page and reply drawn with the caches the earlier runs left is byte for byte what a cold
run gives, in which no cache file exists. And a temporary file a killed cache writer left is cleared by the next
tool that takes the data folder's lock."""
import glob
import json
import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest
import zlib
from concurrent.futures import ThreadPoolExecutor
from tools_support import DAY_FORMS, MONEY_FORMS, RENDER, make_demo

import tavlib

HERE = os.path.dirname(os.path.abspath(__file__))
TAV_DIR = os.environ.get("PURSLET_TAV_DIR") or os.path.join(HERE, "..", "..", "tav")
BIN = os.path.join(TAV_DIR, "bin")
TODAY = "2026-12-15"
# The tools' replies that come from the caches besides the pages: the new-card wizard's figures and the budget
# editor's spending.
REPLIES = [("cards_cli.py", "suggest", "--json"),
           ("cards_cli.py", "preview", "--json", "--match", "stumptown,powell"),
           ("budget_cli.py", "suggest")]
CACHES = [os.path.join("ledger", ".columns"), os.path.join("ledger", ".pages-stamp.json"), ".cache"]


def run_tool(root, argv, today, run=None, sequence=None, money=None, days=None):
    env = {"HOME": os.path.join(os.path.dirname(os.path.realpath(root)), "home"), "PATH": "/usr/bin:/bin",
           "LANG": "C.UTF-8", "PURSLET_ROOT": root, "PURSLET_THEME": "classic", "PURSLET_APP_BIN": "",
           "PURSLET_TODAY": today}
    if money:
        env["PURSLET_MONEY"] = MONEY_FORMS[money]
    if days:
        env["PURSLET_DAYS"] = DAY_FORMS[days]
    if run is not None:
        env.update(PURSLET_RENDER_RUN=run, PURSLET_RENDER_SEQUENCE=" ".join(sequence))
    p = subprocess.run(["/usr/bin/python3", "-I", os.path.join(BIN, argv[0])] + list(argv[1:]), cwd=root, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def pages(root):
    """Every file a render writes but the summary (which records when it was written)."""
    out = {}
    for pattern in ("*.html", "cards/*.html", "ledger-data.json", "cards-summary.json"):
        for path in glob.glob(os.path.join(root, pattern)):
            with open(path, "rb") as f:
                out[os.path.relpath(path, root)] = f.read()
    return out


# ---------------------------------------------------------------------------------------------------------------
# Ways an input changes


def replaced(text, old, new):
    """`text` with `old` made `new`, the size kept: a JSON file gives up (or gets) blanks of its indentation."""
    assert old in text, old
    out = text.replace(old, new, 1)
    grow = len(new.encode()) - len(old.encode())
    if grow > 0:
        at = out.index("\n" + " " * (grow + 2) + '"', out.index(new) + len(new))
        out = out[:at + 1] + out[at + 1 + grow:]
    elif grow < 0:
        at = out.index("\n  ", out.index(new) + len(new))
        out = out[:at + 1] + " " * -grow + out[at + 1:]
    assert len(out.encode()) == len(text.encode())
    return out


def in_place(path, old, new):
    """Rewritten where it lies, its size and modification time kept (as a sync tool, a restore or touch -d leaves
    it)."""
    st = os.stat(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "r+", encoding="utf-8") as f:
        f.write(replaced(text, old, new))
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))


def renamed_over(path, old, new):
    """A new file renamed over the old one, its size and modification time as the old one's."""
    st = os.stat(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    tmp = path + ".new"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(replaced(text, old, new))
    os.utime(tmp, ns=(st.st_atime_ns, st.st_mtime_ns))
    os.rename(tmp, path)


def link_out(root, rel):
    """Put `rel` (a file, or the ledger folder) outside the data folder and a link to it in its place."""
    outside = os.path.join(os.path.dirname(root), "elsewhere")
    os.makedirs(outside, exist_ok=True)
    target = os.path.join(outside, os.path.basename(rel))
    shutil.move(os.path.join(root, rel), target)
    os.symlink(target, os.path.join(root, rel))


# Each input, and an edit of it that changes what some page or reply shows. tav.json's edit makes the checking
# account a card (its credits become refunds); statements.csv's leaves months of the checking account uncovered.
EDITS = {
    "ledger/transactions.csv": ("-65.00,VERIZON", "-95.00,VERIZON"),
    "rules.json": ('"category": "Fitness"', '"category": "Sportsy"'),
    "cards.json": ('"stumptown"', '"stumptowx"'),
    "budget.json": ('"monthly": 650,', '"monthly": 950,'),
    "holdings.json": ('"price": 281.4', '"price": 291.4'),
    "ledger/balances.csv": ("8412.37", "9412.37"),
    "tav.json": ('"name": "Visa"', '"name": "Checking"'),
    "ledger/statements.csv": (",2026-08-16,2026-12-12,", ",2026-10-16,2026-12-12,"),
}
# What the first generator of the full render draws itself: a change made after it ran shows only in the others.
FIRST_DRAWS = ("gen_today.py", "today.html", "plans.html")


class Folder:
    """A copy of the demo data folder, its caches made by the runs an everyday session makes."""

    def __init__(self, base):
        self.base = tempfile.mkdtemp(prefix="purslet-caches-")
        self.root = os.path.join(self.base, "data")
        shutil.copytree(base, self.root, symlinks=True)
        os.mkdir(os.path.join(self.base, "home"))
        # rows of the bank feed waiting to be filed: their kind follows tav.json, and one is dated in the year after
        # next, left out until the year changes
        os.makedirs(self.path("ledger/inbox"), exist_ok=True)
        with open(self.path("ledger/inbox/20261214T090000Z-simplefin-transactions.csv"), "w", encoding="utf-8") as f:
            f.write("key,date,account_id,account,amount,payee,memo,pending,feed_txn\n"
                    "sf:ACT-9:1,2026-12-14,ACT-9,Checking,41.00,MYSTERY CREDIT,,false,t1\n"
                    "sf:ACT-9:2,2028-01-02,ACT-9,Checking,-23.00,NEW YEAR DINER,,false,t2\n")
        self.today = TODAY
        self.money = None   # the person's locale, whose money forms the application passes
        self.days = None    # and the one whose day forms it passes
        self.runs = 0

    def path(self, rel):
        return os.path.join(self.root, rel)

    def session(self, between=None, replies_first=False):
        """A full render as the application runs it, one run of the sequence (`between` done after its first
        generator), and the tools' replies, after it or before: (replies, pages)."""
        self.runs += 1
        run = "run-%d" % self.runs
        replies = {}

        def ask():
            for argv in REPLIES:
                replies[" ".join(argv)] = run_tool(self.root, argv, self.today, money=self.money, days=self.days)
        if replies_first:
            ask()
        for i, g in enumerate(RENDER):
            if i == 1 and between is not None:
                between(self)
            replies[g] = run_tool(self.root, [g], self.today, run, RENDER, money=self.money, days=self.days)
        if not replies_first:
            ask()
        return replies, pages(self.root)

    def cold(self):
        """What a cold run gives from the inputs as they are now: in a copy (links followed) without any cache,
        each generator on its own."""
        copy = tempfile.mkdtemp(prefix="purslet-cold-")
        try:
            root = os.path.join(copy, "data")
            shutil.copytree(self.root, root, symlinks=False)
            os.mkdir(os.path.join(copy, "home"))
            for rel in CACHES:
                shutil.rmtree(os.path.join(root, rel), ignore_errors=True)
                if os.path.exists(os.path.join(root, rel)):
                    os.remove(os.path.join(root, rel))
            replies = {g: run_tool(root, [g], self.today, money=self.money, days=self.days) for g in RENDER}
            for argv in REPLIES:
                replies[" ".join(argv)] = run_tool(root, argv, self.today, money=self.money, days=self.days)
            return replies, pages(root)
        finally:
            shutil.rmtree(copy, ignore_errors=True)

    def cleanup(self):
        shutil.rmtree(self.base, ignore_errors=True)


def damage_stamp_reply(folder):
    """The stamp's recorded reply of the budget page made another reply, the rest of the file as it was."""
    path = folder.path("ledger/.pages-stamp.json")
    with open(path, "rb") as f:
        data = f.read()
    old = "budget.html written".encode().hex().encode()
    assert old in data
    with open(path, "wb") as f:
        f.write(data.replace(old, "bedget.html written".encode().hex().encode()))


def flip_middle(rel):
    def damage(folder):
        path = folder.path(rel)
        with open(path, "r+b") as f:
            data = f.read()
            f.seek(len(data) // 2)
            f.write(bytes([data[len(data) // 2] ^ 0x20]))
    return damage


def forged_columns(how):
    """The columns file with its header changed as `how` says, every sum the file carries made to match: damage no
    sum can see."""
    def damage(folder):
        path = folder.path("ledger/.columns")
        with open(path, "rb") as f:
            data = f.read()
        magic, rest = data.split(b"\n", 1)
        summed = rest[-len(b"crc32 00000000\n"):].startswith(b"crc32 ")
        line, body = (rest[:-len(b"crc32 00000000\n")] if summed else rest).split(b"\n", 1)
        if how == "a section named by a number":
            header = json.loads(line)
            header["sections"][3][0] = 7
            line = json.dumps(header).encode()
        else:
            line = b"[" * 100000 + b"]" * 100000
        data = magic + b"\n" + line + b"\n" + body
        with open(path, "wb") as f:
            f.write(data + (b"crc32 %08x\n" % zlib.crc32(data) if summed else b""))
    return damage


def cases():
    """(name, prepare before the first session, change after it, change between a run's generators, whether the
    figures change)."""
    out = []
    for rel, (old, new) in EDITS.items():
        edit = lambda how, rel=rel, old=old, new=new: lambda f: how(f.path(rel), old, new)  # noqa: E731
        out.append(("%s rewritten in place, size and time kept" % rel, None, edit(in_place), None, True))
        out.append(("%s renamed over" % rel, None, edit(renamed_over), None, True))
        # known by its identity alone when the caches were made (it had not changed for seconds), not its bytes
        out.append(("%s rewritten in place, size and time kept, after seconds still" % rel, settle, edit(in_place),
                    None, True))
        linked = "ledger" if rel.startswith("ledger/") else rel
        out.append(("%s through a link to %s" % (rel, linked), lambda f, linked=linked: link_out(f.root, linked),
                    edit(in_place), None, True))
        out.append(("%s changed between a run's generators" % rel, None, None, edit(in_place), True))
    out += [
        ("today a day later", None, lambda f: setattr(f, "today", "2026-12-16"), None, True),
        ("today in the next year", None, lambda f: setattr(f, "today", "2027-01-04"), None, True),
        # the checking balance is of the 14th: the paycheck of the 15th and the bills of the 16th and the 18th have
        # come due since, and the projection counts them from today's point
        ("today past the days of bills due since the checking balance", None,
         lambda f: setattr(f, "today", "2026-12-18"), None, True),
        ("the person's currency changed", None, lambda f: setattr(f, "money", "de_DE"), None, True),
        ("the person's currency changed back to dollars", lambda f: setattr(f, "money", "en_GB"),
         lambda f: setattr(f, "money", None), None, True),
        # the same currency and marks, the months and their order another locale's
        ("the person's day forms changed", lambda f: setattr(f, "days", "fr_FR"),
         lambda f: setattr(f, "days", "de_DE"), None, True),
        ("the person's day forms no longer told", lambda f: setattr(f, "days", "en_US"),
         lambda f: setattr(f, "days", None), None, True),
        ("an import through a linked ledger folder", lambda f: link_out(f.root, "ledger"),
         lambda f: import_more(f, dry_run=False), None, True),
        ("an import of the other side of a filed transfer", None, import_other_side, None, True),
        ("an import of a third account's row that leaves a transfer's other side unsettled", None,
         import_third_side, None, True),
        ("a rule saved over the other side of a transfer", None, rule_over_other_side, None, True),
        ("the stamp's reply damaged during a run", None, None, damage_stamp_reply, False),
        ("the columns file damaged", None, flip_middle("ledger/.columns"), None, False),
        ("the stamp damaged", None, flip_middle("ledger/.pages-stamp.json"), None, False),
        ("the card rows damaged", None, flip_middle(".cache/cards-rows.bin"), None, False),
        ("the columns file's header naming a section by a number, its sum matching", None,
         forged_columns("a section named by a number"), None, False),
        ("the columns file's header 100,000 deep, its sum matching", None, forged_columns("deep"), None, False),
    ]
    return out


def settle(folder):
    time.sleep(3.2)


def import_more(folder, dry_run=True):
    """A statement of two more rows imported as the application imports one (a dry run, then the import), or by
    the import alone."""
    path = os.path.join(folder.base, "more.csv")
    with open(path, "w", encoding="utf-8") as f:
        f.write("Date,Description,Amount\n2026-12-14,CORNER BAKERY,-7.25\n2026-12-14,MYSTERY CREDIT,12.00\n")
    for extra in (["--dry-run"], []) if dry_run else ([],):
        status, out = run_tool(folder.root, ["import_statements.py", path, "--json", "--account", "Checking",
                                             "--bank"] + extra, folder.today)
        assert status == 0, out


def import_csv(folder, name, text, account):
    """A bank statement of `account` imported as the application imports one: a dry run, then the import."""
    path = os.path.join(folder.base, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    for extra in (["--dry-run"], []):
        status, out = run_tool(folder.root, ["import_statements.py", path, "--json", "--account", account,
                                             "--bank"] + extra, folder.today)
        assert status == 0, out


def import_other_side(folder):
    """The savings account's statement, whose deposit is the other side of the checking account's transfer to it:
    the deposit is a transfer, as a cold reading of the whole ledger finds."""
    import_csv(folder, "savings.csv",
               "Date,Description,Amount\n2026-11-17,DEPOSIT,300.00\n2026-12-02,ZZQ INTEREST,1.25\n", "Savings")


def import_third_side(folder):
    """The savings statement, then a joint account's of the same amount on the same days: neither is the transfer's
    other side any more, as a cold reading finds."""
    import_other_side(folder)
    import_csv(folder, "joint.csv", "Date,Description,Amount\n2026-11-17,TOM BAKER,300.00\n", "Joint")


def rule_over_other_side(folder):
    """The savings statement, then a rule the person saves over its deposit: the rule stands."""
    import_other_side(folder)
    status, out = run_tool(folder.root, ["categorize_cli.py", "set", "deposit", "Income"], folder.today)
    assert status == 0, out


class WarmEqualsCold(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base, _env = make_demo("purslet-caches-base-", TODAY)
        cls.demo = os.path.join(cls.base, "data")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def one(self, case):
        """(warm, cold, what the change did to a cold run) for one case."""
        name, prepare, change, between, _changes = case
        folder = Folder(self.demo)
        try:
            if prepare:
                prepare(folder)
            # the render that follows a change finds what every cache was left as by the last of them
            before = folder.session(replies_first=True)
            if change:
                change(folder)
            warm = folder.session(between)
            cold = folder.cold()
            changed = cold != before
            if between is not None:
                for replies_or_pages in warm + cold:
                    for name in FIRST_DRAWS:
                        replies_or_pages.pop(name, None)
            return warm, cold, changed
        finally:
            folder.cleanup()

    def test_every_input_changed_every_way(self):
        table = cases()
        with ThreadPoolExecutor(4) as pool:
            results = list(pool.map(self.one, table))
        for (name, *_rest, changes), (warm, cold, changed) in zip(table, results):
            with self.subTest(name):
                self.assertEqual(changed, changes, "the change shows in a cold run")
                self.assertEqual(warm[0], cold[0], "replies")
                self.assertEqual(sorted(warm[1]), sorted(cold[1]), "pages")
                for page in cold[1]:
                    self.assertEqual(warm[1][page], cold[1][page], page)

    def test_a_random_walk(self):
        """Changes of every kind one after another in one folder, each session's pages and replies those of a
        cold run."""
        rnd = random.Random(int(os.environ.get("PURSLET_WALK_SEED", "38")))
        folder = Folder(self.demo)
        self.addCleanup(folder.cleanup)
        link_out(folder.root, "ledger")
        folder.session()
        amounts = ["-65.00,VERIZON", "-95.00,VERIZON", "-75.00,VERIZON"]
        categories = ['"category": "Fitness"', '"category": "Sportsy"', '"category": "Fitnezz"']
        steps = []
        for step in range(6):
            how = rnd.choice([in_place, renamed_over])
            what = rnd.choice(["amount", "rule", "today", "damage", "import"])
            if what == "amount":
                old = next(a for a in amounts if a in open(folder.path("ledger/transactions.csv")).read())
                how(folder.path("ledger/transactions.csv"), old, rnd.choice([a for a in amounts if a != old]))
            elif what == "rule":
                old = next(c for c in categories if c in open(folder.path("rules.json")).read())
                how(folder.path("rules.json"), old, rnd.choice([c for c in categories if c != old]))
            elif what == "today":
                folder.today = rnd.choice(["2026-12-15", "2026-12-16", "2027-01-04"])
            elif what == "damage":
                flip_middle(rnd.choice(["ledger/.columns", "ledger/.pages-stamp.json", ".cache/cards-rows.bin"]))(
                    folder)
            else:
                import_more(folder)
            steps.append((what, how.__name__))
            with self.subTest(step=step, steps=steps):
                warm = folder.session()
                self.assertEqual(warm, folder.cold())


class DeadWritersLeftovers(unittest.TestCase):
    def test_the_next_tool_holding_the_lock_clears_them(self):
        base = tempfile.mkdtemp(prefix="purslet-caches-tmp-")
        self.addCleanup(shutil.rmtree, base, True)
        root = os.path.join(base, "data")
        for sub in ("ledger/inbox", ".cache", "cards", "statements", "ai"):
            os.makedirs(os.path.join(root, sub))
        with open(os.path.join(root, "rules.json"), "w", encoding="utf-8") as f:
            f.write('{"rules": []}\n')
        gone = subprocess.Popen(["/bin/true"])
        gone.wait()
        dead = gone.pid
        tag = "purslet-%d-0a1b2c3d4e5f6071" % dead
        left = [os.path.join("ledger", ".columns.%s.tmp" % tag),
                os.path.join("ledger", ".pages-stamp.json.%s.tmp" % tag),
                os.path.join(".cache", ".cards-rows.bin.%s.tmp" % tag),
                os.path.join(".cache", ".statement-rows.bin.%s.tmp" % tag),
                ".ledger.html.%s.tmp" % tag,
                ".rules.json.%s.tmp" % tag,
                os.path.join("cards", ".streaming.html.%s.tmp" % tag),
                os.path.join("ledger", ".commit.json.%s.tmp" % tag),
                os.path.join("ledger", "inbox", ".20261214T090000Z-simplefin-balances.csv.%s.tmp" % tag),
                # the application's own, killed while it saved the cards or wrote the assistant's folder
                ".cards.json.%s.tmp" % tag,
                os.path.join("ai", ".README.md.%s.tmp" % tag)]
        kept = [# the tools' older names, touched within the hour
                os.path.join("ledger", ".transactions.csv.0a1b2c3d4e5f.tmp"),
                ".ledger.html.%d-0a1b2c3d4e5f.tmp" % dead,
                # the application's older names, which a person's could be
                ".cards.json.%d-Xy3kQ9.tmp" % dead,
                # a person's files that merely look like a dead writer's, or lie where no tool writes
                "notes.%s.tmp" % tag,
                ".notes.%s.tmp.txt" % tag,
                ".notes.%d-not-a-tag.tmp" % dead,
                ".notes.%d.tmp" % dead,
                os.path.join("statements", ".march.csv.%s.tmp" % tag)]
        for rel in left + kept:
            with open(os.path.join(root, rel), "wb") as f:
                f.write(b"half a file")
        # Files being written now, by this process: each holds its lock.
        held = []
        for sub, name in (("", "ledger.html"), (".cache", "cards-rows.bin"), ("ledger", "pages-stamp.json")):
            fd, path = tavlib.private_temp(os.path.join(root, sub), name)
            self.addCleanup(os.close, fd)
            held.append(os.path.relpath(path, root))
        kept += held
        folder = ".folder.%s.tmp" % tag
        link = ".link.%s.tmp" % tag
        os.mkdir(os.path.join(root, folder))
        os.symlink("rules.json", os.path.join(root, link))
        kept += [folder, link]
        status, out = run_tool(root, ["categorize_cli.py", "set", "CORNER SHOP", "Groceries"], TODAY)
        self.assertEqual(status, 0, out)
        self.assertEqual([rel for rel in left if os.path.lexists(os.path.join(root, rel))], [])
        self.assertEqual([rel for rel in kept if os.path.lexists(os.path.join(root, rel))], kept)

if __name__ == "__main__":
    unittest.main()
