#!/usr/bin/python3
"""Render benchmark: a synthetic data folder of N transactions over several accounts and years, then every page
generator and the full render sequence, each timed, with its peak memory and the size of the pages it wrote.

  python3 bench/render_bench.py                 # 10k and 100k transactions
  python3 bench/render_bench.py --rows 50000    # one size
  python3 bench/render_bench.py --keep DIR      # leave the data folder in DIR (to look at the pages)

Not a test: it prints figures. The aim is a full render of 100k transactions in under 3 s.
"""
import argparse
import csv
import datetime
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TAV = os.path.join(os.path.dirname(HERE), "tav")
FULL = ["gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py", "gen_holdings.py",
        "gen_accounts.py", "gen_budget.py"]

PAYEES = [
    ("WHOLE FOODS MARKET #10{n}", "", -85, 40), ("TRADER JOE'S #5{n}", "", -55, 25), ("SAFEWAY #{n}", "", -62, 30),
    ("SHELL OIL 5741{n}", "", -48, 12), ("CHEVRON {n}", "", -52, 15), ("STARBUCKS STORE {n}", "", -6.5, 2),
    ("BLUE BOTTLE COFFEE", "", -5.5, 1.5), ("AMAZON MKTPLACE PMTS", "", -38, 30), ("TARGET T-{n}", "", -64, 35),
    ("NETFLIX.COM", "", -15.49, 0), ("SPOTIFY USA", "", -10.99, 0), ("PG&E WEB ONLINE", "", -120, 35),
    ("COMCAST CABLE", "", -89.99, 0), ("UBER *TRIP", "", -23, 10), ("LYFT *RIDE", "", -19, 8),
    ("CHIPOTLE {n}", "", -13, 3), ("SWEETGREEN", "", -15, 3), ("CVS/PHARMACY #{n}", "", -24, 12),
    ("HOME DEPOT #{n}", "", -96, 60), ("REI #{n}", "", -110, 70), ("LOCAL BAKERY", "", -12, 4),
    ("SQ *FARMERS MARKET", "", -28, 10), ("VENMO PAYMENT", "", -40, 25), ("DELTA AIR LINES", "", -380, 120),
    ("AIRBNB HMR{n}", "", -420, 150), ("CITY PARKING", "", -8, 3), ("ACME HARDWARE & <SUPPLY>", "", -31, 9),
]


def _write_csv(path, fields, rows):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        f.write(",".join(fields) + "\n")
        for r in rows:
            w.writerow([r.get(k, "") for k in fields])


def make_data(root, n, *, seed=7, end=datetime.date(2026, 12, 10)):
    """Fill `root` with a believable data folder of about `n` ledger rows ending on `end`."""
    rnd = random.Random(seed)
    accounts = ["Checking", "Savings", "Visa", "Amex"]
    years = 3 if n <= 20000 else 6
    start = end - datetime.timedelta(days=365 * years)
    days = (end - start).days + 1
    rows = []
    per_day = max(1, n // days)
    extra = n - per_day * days
    k = 0
    for i in range(days):
        d = start + datetime.timedelta(days=i)
        count = per_day + (1 if extra > 0 and rnd.random() < extra / days else 0)
        for _ in range(count):
            p, cat, mean, spread = rnd.choice(PAYEES)
            amt = round(min(-0.5, mean + rnd.uniform(-spread, spread)), 2)
            acct = rnd.choice(["Checking", "Visa", "Visa", "Amex"])
            k += 1
            rows.append({"key": "s:%012d" % k, "date": d.isoformat(), "account": acct, "amount": "%.2f" % amt,
                         "payee": p.replace("{n}", str(rnd.randint(10, 99))), "memo": "", "category": "",
                         "source": "statement", "statement": "st-%s-%s" % (acct.lower(), d.strftime("%Y%m")),
                         "feed_id": ""})
        if d.day in (1, 15):
            k += 1
            rows.append({"key": "s:%012d" % k, "date": d.isoformat(), "account": "Checking", "amount": "3150.00",
                         "payee": "ACME CORP PAYROLL", "memo": "", "category": "", "source": "statement",
                         "statement": "", "feed_id": ""})
        if d.day == 3:
            for acct, amt in (("Checking", -2150.0), ("Checking", -500.0), ("Savings", 500.0)):
                k += 1
                payee = {-2150.0: "OAK STREET APTS RENT", -500.0: "TRANSFER TO SAVINGS", 500.0: "TRANSFER FROM CHECKING"}[amt]
                rows.append({"key": "s:%012d" % k, "date": d.isoformat(), "account": acct, "amount": "%.2f" % amt,
                             "payee": payee, "memo": "", "category": "Rent" if amt == -2150.0 else "",
                             "source": "statement", "statement": "", "feed_id": ""})
        if d.day == 20:
            for acct in ("Visa", "Amex"):
                k += 1
                rows.append({"key": "s:%012d" % k, "date": d.isoformat(), "account": "Checking", "amount": "-900.00",
                             "payee": "%s AUTOPAY PAYMENT" % acct.upper(), "memo": "", "category": "",
                             "source": "statement", "statement": "", "feed_id": ""})
    fields = ["key", "date", "account", "amount", "payee", "memo", "category", "source", "statement", "feed_id"]
    _write_csv(os.path.join(root, "ledger", "transactions.csv"), fields, rows)

    # statements: one per account and month, with a gap in Amex to show "months still needed"
    st = []
    for acct in ("Checking", "Visa", "Amex"):
        m = datetime.date(end.year - 1, end.month, 1)
        while m < datetime.date(end.year, end.month, 1):
            nxt = datetime.date(m.year + (m.month == 12), m.month % 12 + 1, 1)
            if not (acct == "Amex" and m.month in (3, 4)):
                st.append({"id": "st-%s-%s" % (acct.lower(), m.strftime("%Y%m")), "file": "%s-%s.csv" % (acct, m),
                           "account": acct, "kind": "credit" if acct in ("Visa", "Amex") else "checking",
                           "start": m.isoformat(), "end": (nxt - datetime.timedelta(days=1)).isoformat(),
                           "rows": "120", "added": "120", "check": "ok", "format": "csv", "opening": "", "closing": "",
                           "sha256": "", "imported": "2026-12-01T09:00:00"})
            m = nxt
    _write_csv(os.path.join(root, "ledger", "statements.csv"),
               ["id", "file", "account", "kind", "start", "end", "rows", "added", "check", "format", "opening",
                "closing", "sha256", "imported"], st)
    bal = [{"account": "Checking", "date": end.isoformat(), "balance": "4821.37", "kind": "checking", "source": "st-1"},
           {"account": "Savings", "date": (end - datetime.timedelta(days=40)).isoformat(), "balance": "12500.00",
            "kind": "savings", "source": "typed"},
           {"account": "Visa", "date": (end - datetime.timedelta(days=2)).isoformat(), "balance": "-1204.18",
            "kind": "credit", "source": "st-2"},
           {"account": "Amex", "date": (end - datetime.timedelta(days=9)).isoformat(), "balance": "-388.02",
            "kind": "credit", "source": "st-3"}]
    _write_csv(os.path.join(root, "ledger", "balances.csv"), ["account", "date", "balance", "kind", "source"], bal)

    tav = {"title": "Where the money is", "checking_account": "Checking",
           "cards": [{"name": "Visa", "autopay_day": 20, "min_payment": 35},
                     {"name": "Amex", "autopay_day": 20, "min_payment": 40}],
           "watch": [{"account": "Savings", "floor": 10000, "label": "Emergency fund"}],
           "monthly": [[3, 2150, "Rent"], [12, 89.99, "Internet"], [18, 120, "Power"]],
           "daily_subs": 2, "daily_variable": 60, "incomes": [[(end + datetime.timedelta(days=5)).isoformat(), 3150, "Pay"]],
           "scenarios": {"A": {"label": "as things are", "events": []},
                         "B": {"label": "new bike", "events": [[(end + datetime.timedelta(days=20)).isoformat(), -1400, "Bike"]]}},
           "milestones": [], "horizon_days": 150, "recurring_income": []}
    with open(os.path.join(root, "tav.json"), "w", encoding="utf-8") as f:
        json.dump(tav, f, indent=1)
    budget = {"source": "typed in the app", "income": 6300, "lines": [
        {"name": "Income", "kind": "income", "monthly": 6300, "categories": ["Income"]},
        {"name": "Rent", "kind": "spend", "monthly": 2150, "categories": ["Rent"]},
        {"name": "Food", "kind": "spend", "monthly": 900, "categories": ["Groceries", "Dining"],
         "parts": [{"name": "Groceries", "monthly": 600, "categories": ["Groceries"]},
                   {"name": "Eating out", "monthly": 300, "categories": ["Dining", "Coffee"]}]},
        {"name": "Getting around", "kind": "spend", "monthly": 350, "categories": ["Gas", "Transport"]},
        {"name": "Bills", "kind": "spend", "monthly": 260, "categories": ["Utilities", "Phone & Internet", "Subscriptions"]},
        {"name": "Savings", "kind": "saving", "monthly": 500, "categories": []},
    ]}
    with open(os.path.join(root, "budget.json"), "w", encoding="utf-8") as f:
        json.dump(budget, f, indent=1)
    cards = {"cards": [
        {"id": "coffee", "name": "Coffee", "emoji": "☕", "color": "#c7a866", "match": ["starbucks", "blue bottle"],
         "categories": [], "accounts": [], "since": "", "until": "", "budget": 60},
        {"id": "summer-trip", "name": "Summer trip", "emoji": "✈️", "color": "#6b9bd2", "match": ["delta", "airbnb"],
         "categories": [], "accounts": [], "since": "%d-06-01" % end.year, "until": "%d-08-31" % end.year, "budget": 2500}],
        "tags": {}, "untags": {}}
    with open(os.path.join(root, "cards.json"), "w", encoding="utf-8") as f:
        json.dump(cards, f, indent=1)
    holdings = {"Brokerage": [
        {"date": (end - datetime.timedelta(days=95)).isoformat(), "source": "import", "positions": [
            {"symbol": "VTI", "description": "Vanguard Total Stock Market ETF", "shares": 120, "price": 251.2, "value": 30144.0, "cost": 24000},
            {"symbol": "BND", "description": "Vanguard Total Bond Market ETF", "shares": 80, "price": 72.1, "value": 5768.0, "cost": 6000},
            {"symbol": "CASH", "description": "Cash", "value": 1200.0}]},
        {"date": (end - datetime.timedelta(days=4)).isoformat(), "source": "import", "positions": [
            {"symbol": "VTI", "description": "Vanguard Total Stock Market ETF", "shares": 125, "price": 266.9, "value": 33362.5, "cost": 25300},
            {"symbol": "BND", "description": "Vanguard Total Bond Market ETF", "shares": 80, "price": 73.4, "value": 5872.0, "cost": 6000},
            {"symbol": "CASH", "description": "Cash", "value": 1450.0}]}],
        "401k": [{"date": (end - datetime.timedelta(days=30)).isoformat(), "source": "typed", "positions": [
            {"symbol": "FXAIX", "description": "Fidelity 500 Index", "shares": 310.5, "price": 201.33, "value": 62512.97}]}]}
    with open(os.path.join(root, "holdings.json"), "w", encoding="utf-8") as f:
        json.dump(holdings, f, indent=1)
    with open(os.path.join(root, "rules.json"), "w", encoding="utf-8") as f:
        json.dump({"rules": [{"match": "oak street apts", "category": "Rent"},
                             {"match": "local bakery", "category": "Dining"}]}, f)
    return len(rows)


def _run(script, root, theme="classic", args=()):
    env = {"HOME": os.path.join(root, ".home"), "PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8",
           "PURSLET_ROOT": root, "PURSLET_THEME": theme, "PURSLET_APP_BIN": ""}
    t0 = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/python3", "-I", os.path.join(TAV, "bin", script), *args], cwd=root, env=env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = p.stdout.read()
    _pid, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return (time.perf_counter() - t0, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, p.returncode,
            out.decode("utf-8", "replace"))


def _pages(root):
    out = {}
    for dirpath, _dirs, files in os.walk(root):
        for f in files:
            if f.endswith(".html") or f in ("today.json", "cards-summary.json"):
                p = os.path.join(dirpath, f)
                out[os.path.relpath(p, root)] = os.path.getsize(p)
    return out


def bench(n, keep=None, theme="midnight"):
    root = keep or tempfile.mkdtemp(prefix="purslet-bench-")
    os.makedirs(root, exist_ok=True)
    try:
        # made in a child process, so that the generators' peak memory does not include the bench's own
        out = subprocess.run([sys.executable, os.path.abspath(__file__), "--make", root, str(n)],
                             check=True, stdout=subprocess.PIPE).stdout
        rows = int(out.decode().strip() or 0)
        print("\n== %d transactions (%s)" % (rows, root))
        print("%-24s %8s %8s %9s %5s" % ("tool", "seconds", "cpu s", "peak MB", "exit"))
        total = cpu_total = 0.0

        def timed(script, args=()):
            if not os.path.exists(os.path.join(TAV, "bin", script)):
                print("%-24s %8s" % (script, "missing"))
                return 0.0, 0.0
            secs, cpu, mb, rc, out = _run(script, root, theme, args)
            print("%-24s %8.3f %8.3f %9.1f %5d%s" % (script, secs, cpu, mb, rc,
                                               "   " + out.strip().splitlines()[-1][:80] if rc and out.strip() else ""))
            return secs, cpu

        for script in FULL:
            secs, cpu = timed(script)
            total += secs
            cpu_total += cpu
        print("%-24s %8.3f %8.3f   (aim: under 3 s at 100k; cpu s is the fairer figure on a busy machine)"
              % ("full render", total, cpu_total))
        # The application's full render needs no theme pass (every page was just drawn in the theme); a render of
        # some of the pages ends with one.
        timed("theme_lib.py", ("apply",))
        print("pages:")
        for name, size in sorted(_pages(root).items()):
            print("  %-32s %10.1f KB" % (name, size / 1024.0))
    finally:
        if not keep:
            shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--make":
        print(make_data(sys.argv[2], int(sys.argv[3])))
        return 0
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rows", type=int, action="append", help="ledger size (repeatable); default 10000 and 100000")
    ap.add_argument("--keep", help="write the data folder here and keep it")
    ap.add_argument("--theme", default="midnight", help="theme for the theme pass (default midnight)")
    a = ap.parse_args()
    for n in a.rows or [10000, 100000]:
        bench(n, a.keep, a.theme)


if __name__ == "__main__":
    sys.exit(main())
