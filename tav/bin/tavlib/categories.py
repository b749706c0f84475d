"""Categorization: the built-in merchant table, the person's rules in rules.json, and a row's category."""

import functools
import json
import re
import unicodedata

from .core import TavError, rules_path
from .files import data_text, write_atomic
from .outside import read_json_document

# Rules are typed one by one: far below this.
RULES_BYTES = 16 * 1024 * 1024


TRANSFER = "Transfer"
CC_PAYMENT = "CC Payment"
INCOME = "Income"
UNCATEGORIZED = "Uncategorized"

# Built-in merchant table: (pattern, category). Patterns are whole words of the
# folded payee; the first that occurs wins.
BUILTIN_MERCHANTS = [
    ("whole foods", "Groceries"), ("trader joe", "Groceries"), ("trader joe's", "Groceries"),
    ("safeway", "Groceries"), ("kroger", "Groceries"), ("aldi", "Groceries"), ("lidl", "Groceries"),
    ("publix", "Groceries"), ("wegmans", "Groceries"), ("sprouts", "Groceries"), ("heb", "Groceries"),
    ("h-e-b", "Groceries"), ("food lion", "Groceries"), ("giant eagle", "Groceries"), ("meijer", "Groceries"),
    ("albertsons", "Groceries"), ("vons", "Groceries"), ("ralphs", "Groceries"), ("tesco", "Groceries"),
    ("sainsbury", "Groceries"), ("sainsbury's", "Groceries"), ("waitrose", "Groceries"), ("asda", "Groceries"),
    ("instacart", "Groceries"), ("grocery", "Groceries"), ("supermarket", "Groceries"),
    ("market basket", "Groceries"), ("stop & shop", "Groceries"), ("hannaford", "Groceries"),
    ("shell", "Gas"), ("chevron", "Gas"), ("exxon", "Gas"), ("exxonmobil", "Gas"), ("mobil", "Gas"),
    ("texaco", "Gas"), ("arco", "Gas"), ("valero", "Gas"), ("sunoco", "Gas"),
    ("bp", "Gas"), ("citgo", "Gas"), ("marathon petro", "Gas"), ("speedway", "Gas"), ("wawa", "Gas"),
    ("sheetz", "Gas"), ("circle k", "Gas"), ("gas station", "Gas"), ("fuel", "Gas"),
    ("starbucks", "Coffee"), ("dunkin", "Coffee"), ("peet's", "Coffee"), ("peets", "Coffee"),
    ("blue bottle", "Coffee"), ("philz", "Coffee"), ("coffee", "Coffee"), ("cafe", "Coffee"),
    ("mcdonald's", "Dining"), ("mcdonalds", "Dining"), ("chipotle", "Dining"), ("subway", "Dining"),
    ("burger king", "Dining"), ("wendy's", "Dining"), ("taco bell", "Dining"), ("domino's", "Dining"),
    ("pizza", "Dining"), ("doordash", "Dining"), ("grubhub", "Dining"), ("uber eats", "Dining"),
    ("ubereats", "Dining"), ("postmates", "Dining"), ("restaurant", "Dining"), ("sweetgreen", "Dining"),
    ("panera", "Dining"), ("chick-fil-a", "Dining"), ("deliveroo", "Dining"), ("just eat", "Dining"),
    ("uber", "Transport"), ("lyft", "Transport"), ("bart", "Transport"), ("clipper", "Transport"),
    ("mta", "Transport"), ("metro", "Transport"), ("parking", "Transport"), ("transit", "Transport"),
    ("tfl", "Transport"), ("amtrak", "Travel"),
    ("united airlines", "Travel"), ("delta air", "Travel"), ("american airlines", "Travel"),
    ("southwest", "Travel"), ("jetblue", "Travel"), ("alaska air", "Travel"), ("airbnb", "Travel"),
    ("hotel", "Travel"), ("marriott", "Travel"), ("hilton", "Travel"), ("expedia", "Travel"),
    ("airplanes", "Travel"), ("airline", "Travel"),
    ("amazon", "Shopping"), ("amzn", "Shopping"), ("target", "Shopping"), ("walmart", "Shopping"),
    ("costco", "Shopping"), ("ebay", "Shopping"), ("etsy", "Shopping"), ("best buy", "Shopping"),
    ("ikea", "Home"), ("home depot", "Home"), ("lowe's", "Home"), ("lowes", "Home"),
    ("netflix", "Subscriptions"), ("spotify", "Subscriptions"), ("hulu", "Subscriptions"),
    ("disney plus", "Subscriptions"), ("disney+", "Subscriptions"), ("apple.com", "Subscriptions"),
    ("itunes", "Subscriptions"), ("youtube premium", "Subscriptions"), ("hbo max", "Subscriptions"),
    ("patreon", "Subscriptions"), ("audible", "Subscriptions"), ("dropbox", "Subscriptions"),
    ("comcast", "Phone & Internet"), ("xfinity", "Phone & Internet"), ("verizon", "Phone & Internet"),
    ("at&t", "Phone & Internet"), ("t-mobile", "Phone & Internet"), ("sprint", "Phone & Internet"),
    ("spectrum", "Phone & Internet"), ("vodafone", "Phone & Internet"),
    ("pg&e", "Utilities"), ("pge", "Utilities"), ("con edison", "Utilities"), ("coned", "Utilities"),
    ("duke energy", "Utilities"), ("water", "Utilities"), ("electric", "Utilities"), ("edison", "Utilities"),
    ("cvs", "Health"), ("walgreens", "Health"), ("pharmacy", "Health"), ("rite aid", "Health"),
    ("kaiser", "Health"), ("dental", "Health"), ("doctor", "Health"),
    ("geico", "Insurance"), ("state farm", "Insurance"), ("allstate", "Insurance"),
    ("progressive", "Insurance"), ("insurance", "Insurance"),
    ("atm", "Cash"), ("cash withdrawal", "Cash"),
    ("overdraft", "Fees"), ("service charge", "Fees"), ("monthly fee", "Fees"), ("late fee", "Fees"),
    ("interest charge", "Fees"), ("finance charge", "Fees"), ("fee", "Fees"),
    ("payroll", "Income"), ("direct dep", "Income"), ("salary", "Income"), ("paycheck", "Income"),
    ("interest paid", "Income"), ("interest earned", "Income"), ("dividend", "Income"),
    ("rent", "Rent"), ("mortgage", "Rent"),
]

REFUND = "Refund"

BUILTIN_CATEGORIES = sorted({c for _p, c in BUILTIN_MERCHANTS} | {TRANSFER, CC_PAYMENT, INCOME, REFUND, UNCATEGORIZED})

_CC_PAYMENT_RE = re.compile(
    r"payment\s*(?:-\s*)?thank\s*you|thank\s*you\s*for\s*(?:your\s*)?payment|autopay|auto\s*pay|"
    r"credit\s*(?:card|crd)\s*(?:e?-?pay|payment|pmt)|card\s*payment|\bepay(?:ment)?\b|e-payment|"
    r"payment\s*received|pagamento\s*recebido|\b(?:chase|amex|american express|discover|citi|capital one|"
    r"barclaycard|synchrony|wells fargo card)\b.*\b(?:pmt|payment|pymt|epay)\b", re.IGNORECASE)
# Money back for something bought, on any account: whole words only ("RETURN" but not "RETURNPATH").
_REFUND_RE = re.compile(r"\b(?:refund(?:s|ed)?|returns?|reversals?)\b", re.IGNORECASE)
_TRANSFER_RE = re.compile(
    r"\btransfer\b|\btrnsfr\b|\bxfer\b|\bxfr\b|\bto savings\b|\bfrom savings\b|\bto checking\b|"
    r"\bfrom checking\b|\binternal\s+tfr\b|\bvirement\b|\bumbuchung\b", re.IGNORECASE)


def load_rules():
    """The person's rules from rules.json as a list of {"match", "category"}
    dicts in file order (match lower-cased). A missing or broken file gives []; one that is not a regular file
    raises TavError."""
    try:
        data = json.loads(data_text(rules_path(), RULES_BYTES))
    except (FileNotFoundError, ValueError, RecursionError):
        return []
    items = data.get("rules") if isinstance(data, dict) else data
    out = []
    for r in items if isinstance(items, list) else []:
        if isinstance(r, dict) and isinstance(r.get("match"), str) and isinstance(r.get("category"), str):
            m = r["match"].strip().casefold()
            if m:
                out.append({"match": m, "category": r["category"].strip()})
    return out


def load_rules_document():
    """rules.json as it stands, for changing it: (document, its list of rules).
    A missing file gives a new document. A file that cannot be read whole
    (broken JSON, not UTF-8, nested too deeply, not a regular file, no list
    of rules) raises TavError saying why: saving over it would lose the
    person's rules."""
    try:
        data = read_json_document(rules_path(), RULES_BYTES)
    except FileNotFoundError:
        doc = {"rules": []}
        return doc, doc["rules"]
    except TavError as e:
        raise TavError("rules.json cannot be read (%s); nothing was changed" % e)
    if isinstance(data, list):
        data = {"rules": data}
    if not isinstance(data, dict) or not isinstance(data.get("rules", []), list):
        raise TavError("rules.json cannot be read (it holds no list of rules); nothing was changed")
    data.setdefault("rules", [])
    return data, data["rules"]


def save_rules_document(doc):
    write_atomic(rules_path(), json.dumps(doc, indent=2, ensure_ascii=False) + "\n")


def save_rules(rules):
    """Write rules.json atomically: {"rules": [...]}."""
    write_atomic(rules_path(), json.dumps({"rules": rules}, indent=2, ensure_ascii=False) + "\n")


def _match_text(text):
    """Folded text padded with blanks, for whole-word merchant matching."""
    s = unicodedata.normalize("NFKC", str(text or "")).casefold()
    return " " + " ".join(re.sub(r"[^\w&'+-]+", " ", s).split()) + " "


_MERCHANT_PATTERNS = [(_match_text(p), c) for p, c in BUILTIN_MERCHANTS]


def builtin_category(payee):
    """The built-in merchant table's category for `payee`, or ""."""
    return _builtin_category(payee if isinstance(payee, str) else str(payee or ""))


@functools.lru_cache(maxsize=1 << 16)
def _builtin_category(payee):
    # a ledger names the same merchants over and over: each text is looked up in the table once
    text = _match_text(payee)
    for pattern, cat in _MERCHANT_PATTERNS:
        if pattern in text:
            return cat
    return ""


# How many days apart the two sides of a move between one's own accounts may be filed.
MOVE_DAYS = 5
# The categories a row's words give a move between one's own accounts, and those its other side may have had from
# nothing better than its sign (a refund stays one: money back is never taken for a move).
_MOVE_CATEGORIES = (CC_PAYMENT, TRANSFER)
_PLAIN_CATEGORIES = (UNCATEGORIZED, INCOME)


def own_moves(dates, cents, accounts, typed, cats):
    """The rows that are the other side of a card payment or a transfer: {row's place: category}. `cats`: each
    row's category as its own words give it (categorize); `typed`: each row's hand category; the rest, each row's
    day ("yyyy-MM-dd"), amount in cents and account, all sequences of one length.

    A row whose words read as a card payment or a transfer is one side of a move between two of the person's own
    accounts; the row of the equal and opposite amount in another account within MOVE_DAYS days is its other side,
    whatever its words, unless it has a hand category or a category of its own beyond money in or out. Each row is
    the other side of one move at most: two rows that both read as moves pair first, then the nearest day, then the
    earlier row."""
    import bisect  # only a ledger with moves in it needs these
    import datetime
    import itertools
    moves = set(_MOVE_CATEGORIES)
    seeds = [i for i in itertools.compress(range(len(cats)), map(moves.__contains__, cats)) if cents[i]]
    if not seeds:
        return {}
    wanted = {-cents[i] for i in seeds}
    days = {}

    def day(d):
        n = days.get(d, 0)
        if n == 0:
            try:
                n = datetime.date.fromisoformat(d).toordinal()
            except ValueError:
                n = None
            days[d] = n
        return n

    # the rows that may be a side, by amount, account and whether their words read as a move, in the order of
    # their days; a row leaves its list once it is paired
    lists = {}
    for i in itertools.compress(range(len(cents)), map(wanted.__contains__, cents)):
        seed = cats[i] in moves
        if (seed or (cats[i] in _PLAIN_CATEGORIES and not typed[i].strip())) and day(dates[i]):
            lists.setdefault((cents[i], seed), {}).setdefault(accounts[i], []).append((day(dates[i]), i))
    for by_account in lists.values():
        for sides in by_account.values():
            sides.sort()

    def nearest(sides, on):
        """The side nearest `on` (the earlier row of two as near) within MOVE_DAYS days: (days apart, place)."""
        found = []
        at = bisect.bisect_left(sides, (on, -1))
        if at < len(sides):
            found.append((sides[at][0] - on, sides[at][1]))
        if at:
            before = sides[at - 1][0]
            found.append((on - before, sides[bisect.bisect_left(sides, (before, -1))][1]))
        best = min(found) if found else None
        return best if best is not None and best[0] <= MOVE_DAYS else None

    def leave(i):
        sides = lists.get((cents[i], cats[i] in moves), {}).get(accounts[i], [])
        at = bisect.bisect_left(sides, (day(dates[i]), i))
        if at < len(sides) and sides[at][1] == i:
            del sides[at]

    paired = set()
    out = {}
    for seeds_only in (True, False):
        for i in seeds:
            on = day(dates[i])
            if i in paired or not on:
                continue
            best = None
            for seed in ((True,) if seeds_only else (True, False)):
                for account, sides in lists.get((-cents[i], seed), {}).items():
                    if account != accounts[i] and sides:
                        side = nearest(sides, on)
                        if side is not None and (best is None or side < best):
                            best = side
            if best is not None:
                j = best[1]
                paired.update((i, j))
                leave(i)
                leave(j)
                if cats[j] not in moves:
                    out[j] = cats[i]
    return out


def categorize(row, rules):
    """The category of a ledger row (a dict with at least payee and amount;
    category, memo, account and kind are used when present).

    In this order: a hand category stands; then the person's rules (the
    payee, or the memo, contains the rule's words, case-insensitively; the
    longest match wins, then the earlier rule); then card payments ("CC
    Payment") and moves between one's own accounts ("Transfer"); then the
    built-in merchant table; money in becomes "Refund" on a card or where the
    payee or memo names a refund, a return or a reversal, else "Income"; else
    "Uncategorized"."""
    hand = (row.get("category") or "").strip()
    if hand:
        return hand
    payee = row.get("payee") or ""
    memo = row.get("memo") or ""
    text = (payee + " " + memo).casefold()
    best = None
    for r in rules:
        m = r.get("match", "")
        if m and m.casefold() in text:
            if best is None or len(m) > len(best["match"]):
                best = r
    if best is not None:
        return best["category"]
    both = payee + " " + memo
    if _CC_PAYMENT_RE.search(both):
        return CC_PAYMENT
    if _TRANSFER_RE.search(both):
        return TRANSFER
    cat = builtin_category(payee) or builtin_category(memo)
    if cat:
        if cat == INCOME and float(row.get("amount") or 0) < 0:
            return UNCATEGORIZED
        return cat
    try:
        amount = float(row.get("amount") or 0)
    except (TypeError, ValueError):
        amount = 0.0
    if amount > 0:
        kind = (row.get("kind") or "").lower()
        if kind in ("card", "credit") or _REFUND_RE.search(both):
            return REFUND
        return INCOME
    return UNCATEGORIZED

