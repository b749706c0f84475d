#!/usr/bin/env python3
"""Fill a demo folder for Purslet: a plan, statements, rules, board cards and a budget.

  make_demo.py <demo root> <tav folder>

The first run (when <root>/data has no ledger yet) writes a plan file, makes
synthetic statements for the last four months under <root>/statements, imports
them with the engine tools exactly as the application runs them, adds a few
categorization rules, board cards and a budget, and renders every page. Later
runs leave the folder alone.

The data folder is built beside the real one and moved into place at the end,
so a run that fails half-way leaves nothing half-made behind and the next run
starts over. Standard library only.
"""

import datetime as dt
import json
import os
import random
import shutil
import subprocess
import sys
import uuid

CHECKING = "Checking"
CARD = "Visa"
SAVINGS = "Savings"
RENDER = ["gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py",
          "gen_holdings.py", "gen_accounts.py", "gen_budget.py"]


class DemoError(Exception):
    pass


# ---------------------------------------------------------------------------
# Dates and money


def day_in_month(year, month, day):
    if month > 12:
        year, month = year + (month - 1) // 12, (month - 1) % 12 + 1
    last = (dt.date(year + (month == 12), month % 12 + 1, 1) - dt.timedelta(days=1)).day
    return dt.date(year, month, min(day, last))


def weekday_before(d):
    """Pay and rent land on the working day on or before `d`."""
    while d.weekday() >= 5:
        d -= dt.timedelta(days=1)
    return d


def months_between(first, last):
    """(year, month) of every month that overlaps first..last, and the month before."""
    y, m = first.year, first.month - 1
    if m == 0:
        y, m = y - 1, 12
    out = []
    while (y, m) <= (last.year, last.month):
        out.append((y, m))
        y, m = (y + 1, 1) if m == 12 else (y, m + 1)
    return out


def cents(x):
    return int(round(x * 100))


def money_text(c):
    return "%s%d.%02d" % ("-" if c < 0 else "", abs(c) // 100, abs(c) % 100)


# ---------------------------------------------------------------------------
# The statements


def make_activity(today):
    """Checking rows and card rows from about four months back to two days ago:
    (checking rows, card rows, card balance owed in cents, first day, last day).
    A row is (date, cents, payee); money out is negative."""
    rnd = random.Random(20260814)
    last = today - dt.timedelta(days=2)
    first = last - dt.timedelta(days=120)
    checking, card = [], []

    def add(rows, d, amount, payee):
        if first <= d <= last:
            rows.append((d, cents(amount), payee))

    trip_start = None
    for y, m in months_between(first, last):
        # Pay, rent and the bills on checking.
        add(checking, weekday_before(day_in_month(y, m, 1)), 1980.00, "ACME ROBOTICS PAYROLL DIRECT DEP")
        add(checking, weekday_before(day_in_month(y, m, 15)), 1980.00, "ACME ROBOTICS PAYROLL DIRECT DEP")
        add(checking, day_in_month(y, m, 1), -1650.00, "MAPLE COURT APTS RENT")
        add(checking, day_in_month(y, m, 5), -132.40, "GEICO AUTO INSURANCE")
        add(checking, day_in_month(y, m, 8), -79.99, "COMCAST XFINITY")
        add(checking, day_in_month(y, m, 12), -round(rnd.uniform(78, 142), 2), "PGE WEB ONLINE")
        add(checking, day_in_month(y, m, 18), -65.00, "VERIZON WIRELESS")
        add(checking, day_in_month(y, m, 16), -300.00, "ONLINE TRANSFER TO SAVINGS 4471")
        add(checking, day_in_month(y, m, 3), -49.00, "BLUE CEDAR YOGA STUDIO")
        add(checking, day_in_month(y, m, rnd.randint(6, 26)), -60.00, "ATM WITHDRAWAL 4TH ST")
        add(checking, day_in_month(y, m, rnd.randint(9, 25)), -round(rnd.choice([25, 40, 18.5, 32]), 2),
            "VENMO PAYMENT")
        add(checking, day_in_month(y, m, rnd.randint(2, 27)), -round(rnd.uniform(35, 90), 2), "TRADER JOE'S #128")
        # Card spending.
        add(card, day_in_month(y, m, 3), -15.49, "NETFLIX.COM")
        add(card, day_in_month(y, m, 9), -11.99, "SPOTIFY USA")
        for _ in range(4):
            add(card, day_in_month(y, m, rnd.randint(1, 28)), -round(rnd.uniform(48, 165), 2),
                rnd.choice(["WHOLE FOODS MKT #10234", "SAFEWAY #1829", "TRADER JOE'S #128"]))
        for _ in range(2):
            add(card, day_in_month(y, m, rnd.randint(1, 28)), -round(rnd.uniform(38, 61), 2),
                rnd.choice(["SHELL OIL 57442", "CHEVRON 0093412"]))
        for _ in range(5):
            add(card, day_in_month(y, m, rnd.randint(1, 28)), -round(rnd.uniform(11, 68), 2),
                rnd.choice(["CHIPOTLE 2291", "DOORDASH*THAI BASIL", "SWEETGREEN OAKLAND", "PIZZA MOMO"]))
        for _ in range(6):
            add(card, day_in_month(y, m, rnd.randint(1, 28)), -round(rnd.uniform(4.5, 7.8), 2),
                rnd.choice(["STARBUCKS STORE 0821", "BLUE BOTTLE COFFEE"]))
        for _ in range(2):
            add(card, day_in_month(y, m, rnd.randint(1, 28)), -round(rnd.uniform(14, 120), 2),
                rnd.choice(["AMAZON MKTPL*2K4T19", "TARGET 00012", "AMZN MKTP US*1X9"]))
        add(card, day_in_month(y, m, rnd.randint(1, 28)), -round(rnd.uniform(9, 31), 2), "UBER *TRIP")
        if trip_start is None and (y, m) != (first.year, first.month) and day_in_month(y, m, 10) >= first:
            trip_start = day_in_month(y, m, 10)
    # A weekend trip and a bit of furniture: what the board cards gather.
    if trip_start:
        for offset, amount, payee in [(-21, 286.40, "ALASKA AIR 0272151"), (0, 412.00, "AIRBNB * HMQ4ZT"),
                                      (1, 64.20, "POWELL'S BOOKS PORTLAND"), (1, 48.75, "PORTLAND CITY GRILL"),
                                      (2, 23.10, "STUMPTOWN COFFEE PORTLAND")]:
            add(card, trip_start + dt.timedelta(days=offset), -amount, payee)
    add(card, last - dt.timedelta(days=30), -189.00, "IKEA EMERYVILLE")
    add(card, last - dt.timedelta(days=12), -249.99, "BEST BUY 00317")
    add(card, last - dt.timedelta(days=25), 34.99, "AMAZON MKTPL RETURN")

    # The card is paid in full on the 22nd: what it owed at the 1st of that month.
    card.sort()
    opening_owed = 84617  # cents owed on the card before the first row
    for y, m in months_between(first, last):
        closing = day_in_month(y, m, 1)
        pay_day = day_in_month(y, m, 22)
        if not (first <= pay_day <= last):
            continue
        # Charges are negative and payments positive, so minus their sum is what is owed.
        owed = opening_owed - sum(a for d, a, _p in card if d < closing)
        if owed > 0:
            checking.append((pay_day, -owed, "CHASE CARD AUTOPAY PPD"))
            card.append((pay_day, owed, "AUTOMATIC PAYMENT - THANK YOU"))
    card.sort()
    checking.sort()
    owed_now = opening_owed - sum(a for _d, a, _p in card)
    return checking, card, owed_now, first, last


def checking_csv(rows, opening):
    """The bank's download: newest first, with a running balance."""
    lines = ["Date,Description,Amount,Running Bal."]
    bal = opening
    withbal = []
    for d, a, p in rows:
        bal += a
        withbal.append((d, a, p, bal))
    for d, a, p, b in reversed(withbal):
        lines.append('%s,"%s",%s,%s' % (d.strftime("%m/%d/%Y"), p, money_text(a), money_text(b)))
    return "\r\n".join(lines) + "\r\n", bal


def min_running(rows, opening):
    low = bal = opening
    for _d, a, _p in rows:
        bal += a
        low = min(low, bal)
    return low


def card_ofx(rows, owed, first, last):
    stamp = last.strftime("%Y%m%d") + "120000"
    out = ["OFXHEADER:100", "DATA:OFXSGML", "VERSION:102", "SECURITY:NONE", "ENCODING:USASCII",
           "CHARSET:1252", "COMPRESSION:NONE", "OLDFILEUID:NONE", "NEWFILEUID:NONE", "",
           "<OFX>", "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>",
           "<DTSERVER>%s</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>" % stamp,
           "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1</TRNUID>",
           "<STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>",
           "<CCSTMTRS><CURDEF>USD</CURDEF><CCACCTFROM><ACCTID>4147202211093318</ACCTID></CCACCTFROM>",
           "<BANKTRANLIST><DTSTART>%s</DTSTART><DTEND>%s</DTEND>" % (first.strftime("%Y%m%d"), stamp)]
    for n, (d, a, p) in enumerate(rows):
        out.append("<STMTTRN><TRNTYPE>%s</TRNTYPE><DTPOSTED>%s120000</DTPOSTED><TRNAMT>%s</TRNAMT>"
                   "<FITID>%s%04d</FITID><NAME>%s</NAME></STMTTRN>"
                   % ("DEBIT" if a < 0 else "CREDIT", d.strftime("%Y%m%d"), money_text(a),
                      d.strftime("%Y%m%d"), n, p.replace("&", "&amp;")))
    out += ["</BANKTRANLIST>",
            "<LEDGERBAL><BALAMT>%s</BALAMT><DTASOF>%s</DTASOF></LEDGERBAL>" % (money_text(-owed), stamp),
            "</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>"]
    return "\r\n".join(out) + "\r\n"


# ---------------------------------------------------------------------------
# The files a person would have typed


def plan(today):
    def d(days):
        return (today + dt.timedelta(days=days)).isoformat()

    return {
        "title": "Where the money is",
        "checking_account": CHECKING,
        "spark_order": [],
        "cards": [{"name": CARD, "autopay_day": 22, "min_payment": 0}],
        "watch": [{"account": SAVINGS, "floor": 5000, "label": "Emergency fund"}],
        "monthly": [[1, 1650, "Rent"], [3, 49, "Yoga"], [5, 132.4, "Car insurance"], [8, 79.99, "Internet"],
                    [12, 110, "Electric & gas"], [16, 300, "To savings"], [18, 65, "Phone"]],
        "daily_subs": 0.9,
        "daily_variable": 38,
        "incomes": [[d(47), 860, "Tax refund"]],
        "recurring_income": [[1, 1980, "Paycheck"], [15, 1980, "Paycheck"]],
        "milestones": [[d(60), "\u2708\ufe0f", "Visit Mum"]],
        "horizon_days": 150,
        "scenarios": {
            "A": {"label": "as things are", "events": []},
            "B": {"label": "new laptop and a weekend away",
                  "events": [[d(9), -1899, "New laptop"], [d(38), -640, "Weekend in Tahoe"]]},
        },
        "estimates": {},
    }


def budget():
    def line(name, monthly, cats, kind="spend"):
        return {"name": name, "kind": kind, "monthly": monthly, "categories": cats, "saving": kind == "saving"}

    eating = {"name": "Eating out", "kind": "spend", "monthly": 280, "saving": False,
              "categories": ["Dining", "Coffee"],
              "parts": [{"name": "Dining", "monthly": 230, "categories": ["Dining"]},
                        {"name": "Coffee", "monthly": 50, "categories": ["Coffee"]}]}
    return {
        "lines": [line("Paychecks", 3960, ["Income"], "income"),
                  line("Rent", 1650, ["Rent"]), line("Groceries", 650, ["Groceries"]), eating,
                  line("Gas", 110, ["Gas"]), line("Utilities", 110, ["Utilities"]),
                  line("Phone & Internet", 145, ["Phone & Internet"]), line("Insurance", 133, ["Insurance"]),
                  line("Subscriptions", 30, ["Subscriptions"]), line("Fitness", 49, ["Fitness"]),
                  line("Shopping", 150, ["Shopping", "Home"]), line("Getting around", 40, ["Transport"]),
                  line("Emergency fund", 300, [], "saving")],
        "income": 3960,
        "source": "typed in the app",
    }


def holdings(today):
    def snap(days_ago, vti, vxus, cash):
        return {"date": (today - dt.timedelta(days=days_ago)).isoformat(), "source": "typed",
                "positions": [
                    {"symbol": "VTI", "description": "Vanguard Total Stock Market ETF", "shares": 41,
                     "price": vti, "value": round(41 * vti, 2), "cost": 9120.0},
                    {"symbol": "VXUS", "description": "Vanguard Total International Stock ETF", "shares": 60,
                     "price": vxus, "value": round(60 * vxus, 2), "cost": 3480.0},
                    {"symbol": "CASH", "description": "Money market", "value": cash}]}
    return {"Brokerage": [snap(62, 281.40, 61.12, 412.55), snap(3, 296.85, 63.40, 612.55)]}


def write_private(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)


def write_json(path, value):
    write_private(path, json.dumps(value, indent=2, sort_keys=True, ensure_ascii=False) + "\n")


# ---------------------------------------------------------------------------
# Running the tools as the application does


class Tools:
    def __init__(self, tav, data, home):
        self.tav, self.data = tav, data
        self.env = {"PURSLET_ROOT": data, "HOME": home, "PATH": "/usr/bin:/bin",
                    "PURSLET_THEME": "classic", "LANG": "en_US.UTF-8", "PURSLET_APP_BIN": ""}
        if os.environ.get("PURSLET_TODAY"):
            self.env["PURSLET_TODAY"] = os.environ["PURSLET_TODAY"]

    def run(self, program, args, timeout=120):
        cmd = ["/usr/bin/python3", "-I", program] + list(args)
        try:
            proc = subprocess.run(cmd, cwd=self.data, env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        except (OSError, subprocess.TimeoutExpired) as e:
            raise DemoError("%s: %s" % (os.path.basename(program), e))
        out = proc.stdout.decode("utf-8", errors="replace")
        if proc.returncode != 0:
            raise DemoError("%s %s failed (status %d):\n%s" % (
                os.path.basename(program), " ".join(args), proc.returncode, out.strip()))
        return out

    def tool(self, script, *args, timeout=120):
        return self.run(os.path.join(self.tav, "bin", script), args, timeout)

    def import_statement(self, path, account, kind):
        out = self.tool("import_statements.py", path, "--json", "--account", account, "--" + kind)
        brace = out.find("{")
        try:
            result = json.loads(out[brace:])["results"][0] if brace >= 0 else None
        except (ValueError, KeyError, IndexError, TypeError):
            result = None
        if not isinstance(result, dict) or not result.get("ok"):
            raise DemoError("import of %s gave no good reply:\n%s" % (os.path.basename(path), out.strip()))
        if result.get("check") not in ("exact", "tied"):
            raise DemoError("import of %s did not tie to its balances:\n%s" % (os.path.basename(path), out.strip()))
        return result


def build(root, tav, staging, today):
    home = os.path.join(root, "home")
    statements = os.path.join(root, "statements")
    for folder in (home, statements):
        os.makedirs(folder, mode=0o700, exist_ok=True)

    checking, card, owed, first, last = make_activity(today)
    csv_text, checking_balance = checking_csv(checking, 318240)
    if checking_balance <= 0 or min_running(checking, 318240) <= 0:
        raise DemoError("the demo's checking balance would go below zero")
    span = "%s_to_%s" % (first.isoformat(), last.isoformat())
    csv_path = os.path.join(statements, "checking-activity_%s.csv" % span)
    ofx_path = os.path.join(statements, "visa-card_%s.ofx" % span)
    for path, text in ((csv_path, csv_text), (ofx_path, card_ofx(card, owed, first, last))):
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)

    write_json(os.path.join(staging, "tav.json"), plan(today))
    write_private(os.path.join(staging, "accounts.json"), "{}\n")
    write_json(os.path.join(staging, "budget.json"), budget())
    write_json(os.path.join(staging, "holdings.json"), holdings(today))

    tools = Tools(tav, staging, home)
    tools.import_statement(csv_path, CHECKING, "bank")
    tools.import_statement(ofx_path, CARD, "card")
    tools.tool("import_statements.py", "balance", SAVINGS, "8412.37", "--as-of", last.isoformat(), timeout=30)

    tools.tool("categorize_cli.py", "set", "blue cedar yoga", "Fitness", timeout=30)
    tools.tool("categorize_cli.py", "set", "venmo", "Friends & family", timeout=30)
    tools.tool("categorize_cli.py", "set", "powell's books", "Books", timeout=30)

    trip_until = None
    for d, _a, p in card:
        if p.startswith("STUMPTOWN"):
            trip_until = d
    purslet = os.path.join(tav, "purslet")
    if trip_until:
        since = trip_until - dt.timedelta(days=24)
        tools.run(purslet, ["cards", "add", "Portland weekend", "--emoji", "\U0001F332", "--color", "#5cae83",
                            "--match", "alaska air,airbnb,portland,stumptown",
                            "--since", since.isoformat(), "--until", trip_until.isoformat(),
                            "--budget", "900", "--note", "Flights, a flat near Alberta St and too many books."])
    tools.run(purslet, ["cards", "add", "Home office", "--emoji", "\U0001F5A5\ufe0f", "--color", "#6b9bd2",
                        "--match", "ikea,best buy", "--budget", "600",
                        "--note", "Desk, chair and a second screen."])

    add_board_notes(staging, today)

    for script in RENDER:
        tools.tool(script, timeout=60)


def add_board_notes(staging, today):
    """A card with a tag and steps, and two plain notes, so the board shows every kind of note."""
    path = os.path.join(staging, "cards.json")
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    stamp = (dt.datetime.combine(today, dt.time(9, 30)) - dt.timedelta(days=2)).strftime("%Y-%m-%dT%H:%M:%SZ")

    def step(text):
        return {"id": str(uuid.uuid4()).upper(), "text": text}

    base = {"accounts": [], "budget": 0, "categories": [], "created": stamp, "done": [], "groups": [], "links": [],
            "match": [], "note": "", "shape": "running", "since": "", "stack": "category", "summary": "", "tag": "",
            "todo": [], "until": "", "updated": stamp}
    doc["cards"] += [
        dict(base, id="streaming", name="Streaming", emoji="\U0001F4FA", color="#b57ad8",
             match=["netflix", "spotify"], budget=40, tag="\u23F0 Review in March",
             summary="Two services; drop one if the budget runs over.",
             todo=[step("Compare family plans")], done=[step("Cancel the trial")]),
        dict(base, id="kitchen-repaint", name="Kitchen repaint", emoji="\U0001F3A8", color="#d6a24e",
             summary="Warm white on the walls, sage on the cabinets. Ask Sam about the ladder.",
             todo=[step("Pick up sample pots"), step("Tape the trim"), step("Book a Saturday")],
             done=[step("Measure the walls")],
             links=[{"title": "Colour ideas", "url": "https://example.com/sage-kitchens"}]),
        dict(base, id="gift-ideas", name="Gift ideas", emoji="\U0001F381", color="#e08bb0",
             summary="Mum: a good teapot. Leo: the climbing book. Ada: concert tickets in spring."),
    ]
    write_json(path, doc)


def move_into(staging, data):
    """Put the built data folder in place. A data folder that is already there
    (the application may have seeded an empty plan in it) gets the new files."""
    if not os.path.isdir(data):
        os.rename(staging, data)
        return
    for name in os.listdir(staging):
        src, dst = os.path.join(staging, name), os.path.join(data, name)
        if os.path.isdir(dst) and not os.path.islink(dst):
            shutil.rmtree(dst)
        os.replace(src, dst)
    os.rmdir(staging)
    os.chmod(data, 0o700)


def main(argv):
    if len(argv) != 2:
        print("usage: make_demo.py <demo root> <tav folder>", file=sys.stderr)
        return 2
    root, tav = os.path.abspath(argv[0]), os.path.abspath(argv[1])
    try:
        # PURSLET_TODAY fixes the day for tests, as it does for the page tools.
        today = dt.date.fromisoformat(os.environ.get("PURSLET_TODAY", "").strip() or dt.date.today().isoformat())
    except ValueError:
        print("make-demo: PURSLET_TODAY is not a yyyy-MM-dd date", file=sys.stderr)
        return 2
    data = os.path.join(root, "data")
    if os.path.isdir(os.path.join(data, "ledger")):
        return 0
    os.makedirs(root, exist_ok=True)
    staging = os.path.join(root, ".data-building")
    if os.path.isdir(staging):
        shutil.rmtree(staging)
    os.mkdir(staging, 0o700)
    try:
        build(root, tav, staging, today)
        move_into(staging, data)
    except DemoError as e:
        print("make-demo: %s" % e, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(staging, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
