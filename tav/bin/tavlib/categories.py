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

# The words that say a row is one side of a move between the person's own accounts: the category each gives, and
# its patterns (regular expressions, matched without regard to case), the first table entry that matches winning.
# A row that reads so is a card payment or a transfer whatever its amount; its other side may say nothing.
MOVE_WORDS = [
    (CC_PAYMENT, [
        r"payment\s*(?:-\s*)?thank\s*you", r"thank\s*you\s*for\s*(?:your\s*)?payment", r"autopay", r"auto\s*pay",
        r"credit\s*(?:card|crd)\s*(?:e?-?pay|payment|pmt)", r"card\s*payment", r"\bepay(?:ment)?\b", r"e-payment",
        r"payment\s*received",
        r"\b(?:chase|amex|american express|discover|citi|capital one|barclaycard|synchrony|wells fargo card|visa|"
        r"mastercard)\b.*\b(?:pmt|payment|pymt|epay)\b", r"\bcr\s*card\s*pmt\b", r"\bcrcardpmt\b",
        # Portuguese, Spanish, German, French, Italian, Dutch
        r"pagamento\s*recebido", r"pagamento\s*(?:de\s*)?fatura", r"pago\s*(?:de\s*)?(?:la\s*)?tarjeta",
        r"kreditkartenabrechnung", r"kreditkarten?\s*-?\s*zahlung", r"ausgleich\s*(?:der\s*)?kreditkarten?",
        r"kreditkarten?\s*-?\s*ausgleich", r"remboursement\s*carte\s*de\s*cr[ée]dit",
        r"pagamento\s*carta\s*di\s*credito", r"aflossing\s*creditcard",
    ]),
    (TRANSFER, [
        r"\btransfer\b", r"\btrnsfr\b", r"\bxfer\b", r"\bxfr\b", r"\bto savings\b", r"\bfrom savings\b",
        r"\bto checking\b", r"\bfrom checking\b", r"\binternal\s+tfr\b",
        # French, German, Dutch, Italian, Spanish, Portuguese, Swedish, Danish, Norwegian, Polish, Czech, Lithuanian
        r"\bvirement\b", r"\bumbuchung\b", r"\beigen[üu]bertrag\b", r"\beigen\s*rekening\b", r"\bgiroconto\b",
        r"\btraspaso\b", r"\btransfer[êe]ncia\s*entre\s*contas\b", r"\begen\s*[öo]verf[öo]ring\b",
        r"\boverf[øo]rsel\s*(?:mellem\s*)?egne\b", r"\boverf[øo]ring\s*(?:mellom\s*)?egne\b",
        r"\bprzelew\s*(?:w[łl]asny|wewn[ęe]trzny)\b", r"\bp[řr]evod\s*mezi\s*(?:sv[ýy]mi\s*)?[úu][čc]ty\b",
        r"\bpervedimas\s*tarp\s*savo\b",
    ]),
]
_MOVE_RES = [(category, re.compile("|".join(patterns), re.IGNORECASE)) for category, patterns in MOVE_WORDS]


def move_words(text):
    """The category the move words give `text`, or ""."""
    for category, pattern in _MOVE_RES:
        if pattern.search(text):
            return category
    return ""


# Money back for something bought, on any account: whole words only ("RETURN" but not "RETURNPATH"); also in German,
# Portuguese, Spanish, French, Italian and Dutch.
_REFUND_RE = re.compile(r"\b(?:refund(?:s|ed)?|returns?|reversals?|(?:r[üu]e?ck)?erstattung|retoure|estorno|"
                        r"reembolsos?|devolu[çc][ãa]o|devoluci[óo]n|remboursement|rimborso|terugbetaling)\b",
                        re.IGNORECASE)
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
        raise TavError("rules.json cannot be read (%s); nothing was changed" % e, code="rules-unreadable")
    if isinstance(data, list):
        data = {"rules": data}
    if not isinstance(data, dict) or not isinstance(data.get("rules", []), list):
        raise TavError("rules.json cannot be read (it holds no list of rules); nothing was changed",
                       code="rules-unreadable")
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
# The categories that make a row one side of a move between one's own accounts, and those a row has from nothing
# but its sign (a card's money in is a refund by its sign alone), which may become the category of the move the row
# is the other side of. A refund the row's words name stays one: money back is never taken for a move.
_MOVE_CATEGORIES = (CC_PAYMENT, TRANSFER)
_PLAIN_CATEGORIES = (UNCATEGORIZED, INCOME, REFUND)


def own_moves(dates, cents, accounts, kinds, payees, memos, cats, why):
    """The rows that are the other side of a card payment or a transfer: {row's place: category}. `cats`: each row's
    category as categorize gives it and `why` what gave it (categorize_why); the rest, each row's day
    ("yyyy-MM-dd"), amount in cents, account, its kind ("card" or "bank"), payee and memo, all sequences of one
    length.

    Two rows of equal and opposite amounts in two accounts, at most MOVE_DAYS days apart, are the two sides of one
    move only where the ledger says so: both rows read as moves, or one row's words name the other's account, or
    one row reads as a move and it has no other row it could be. An equal amount alone is never enough. Only a row
    whose category comes from nothing but its sign takes the move's category: a hand category, a rule and a row's
    own words stand. A card's money out that does not say it is a move is a purchase, never the other side of one.
    Each row is a side of one move at most."""
    import bisect  # only a ledger with moves in it needs these
    import datetime
    n = len(cents)
    moves = set(_MOVE_CATEGORIES)
    said = {i for i in range(n) if cats[i] in moves and cents[i]}
    named = _rows_naming(accounts, payees, memos, cats, why, moves, n)
    evidence = said | set(named)
    if not evidence:
        return {}
    wanted = {-cents[i] for i in evidence}
    days = {}

    def day(d):
        got = days.get(d, 0)
        if got == 0:
            try:
                got = datetime.date.fromisoformat(d).toordinal()
            except ValueError:
                got = None
            days[d] = got
        return got

    def may_be_side(i):
        return cents[i] and (i in said or (why[i] == BY_SIGN and cats[i] in _PLAIN_CATEGORIES)) and day(dates[i])

    by_amount = {}
    for i in range(n):
        if cents[i] in wanted and may_be_side(i):
            by_amount.setdefault(cents[i], []).append((day(dates[i]), i))
    for sides in by_amount.values():
        sides.sort()

    def a_purchase(i, other):
        # a card's money out that neither reads as a move nor names the other account
        return kinds[i] == "card" and cents[i] < 0 and i not in said and accounts[other] not in named.get(i, ())

    plain = _plain_rows(accounts, payees, memos, n, {j for sides in by_amount.values() for _d, j in sides})

    strong, weak = [], {}
    for i in sorted(evidence):
        on = day(dates[i])
        if not on or not may_be_side(i):
            continue
        sides = by_amount.get(-cents[i], [])
        for d, j in sides[bisect.bisect_left(sides, (on - MOVE_DAYS, -1)):bisect.bisect_right(sides, (on + MOVE_DAYS, n))]:
            if accounts[j] == accounts[i] or a_purchase(i, j) or a_purchase(j, i):
                continue
            apart = abs(d - on)
            both = i in said and j in said
            i_names_j = accounts[j] in named.get(i, ())
            j_names_i = accounts[i] in named.get(j, ())
            naming = i_names_j or j_names_i
            # a side naming the other's account pairs with a side that reads as a move, names this one back, or
            # says no more than that money came in or went out: never with one that names a payee of its own
            if both or (i_names_j and (j in said or j_names_i or j in plain)) or \
                    (j_names_i and (i in said or i_names_j or i in plain)):
                if i < j or j not in evidence:
                    # both sides reading as moves first, then a side naming the other's account; then the nearer
                    strong.append((not both, not naming, apart, min(i, j), max(i, j)))
            elif i in said:
                # a candidate by its amount alone: only a plain deposit or withdrawal may be taken, and only as
                # the one row of that amount it can be
                weak.setdefault(i, []).append((apart, j))

    paired = {}

    def pair(i, j):
        cat = cats[i] if i in said else cats[j] if j in said else \
            CC_PAYMENT if "card" in (kinds[i], kinds[j]) else TRANSFER
        paired[i] = paired[j] = cat

    for *_rank, i, j in sorted(strong):
        if i not in paired and j not in paired:
            pair(i, j)
    # one side reads as a move and the other says nothing: only where that row is the one row it can be
    for i, sides in sorted(weak.items(), key=lambda item: (min(item[1]), item[0])):
        free = [j for _apart, j in sides if j not in paired]
        if i not in paired and len(free) == 1 and free[0] in plain:
            pair(i, free[0])
    return {i: cat for i, cat in paired.items() if i not in said}


# The words by which a row names the person themself ("PIX TRANSF RECEBIDO EU MESMO", "an mich selbst"): money from
# or to the person is money between their own accounts, so such a row names every other account of theirs. Written
# folded (_folded), matched as whole words.
SELF_WORDS = ("eu mesmo", "eu mesma", "mesma titularidade", "mesmo titular", "propria conta", "proprio titular",
              "myself", "own account", "me myself", "mich selbst", "eigenes konto", "eigene konten", "moi meme",
              "propre compte", "yo mismo", "mismo titular", "cuenta propia", "me stesso", "mezelf")
_SELF_TEXTS = tuple(" %s " % words for words in SELF_WORDS)


def _folded(text):
    """_match_text with the accents taken off: "Poupança" names the account "Poupanca", and the other way round."""
    return "".join(ch for ch in unicodedata.normalize("NFKD", _match_text(text)) if not unicodedata.combining(ch))


def _rows_naming(accounts, payees, memos, cats, why, moves, n):
    """{row: the names of other accounts its payee or memo names, as whole words, case and accents folded; every
    other account where it names the person themself (SELF_WORDS)}, for the rows that may be a side of a move by
    their words (those whose category comes from their sign, or that read as moves). Each distinct text is looked
    at once."""
    import itertools
    names = {}
    for name in _distinct(accounts, n):
        folded = _folded(name)
        if len(folded.strip()) >= 3:
            names[name] = folded
    if len(names) < 2:
        return {}
    everyone = tuple(names)
    found = {}
    for column in (payees, memos):
        table, places = _table_and_places(column, n)
        named = []
        for text in table:
            text = _folded(text) if text else ""
            if any(words in text for words in _SELF_TEXTS):
                named.append(everyone)
                continue
            named.append(tuple(name for name, folded in names.items() if folded in text))
        for i in itertools.compress(range(n), map(named.__getitem__, places)):
            found[i] = found.get(i, ()) + named[places[i]]
    out = {}
    for i, found_names in found.items():
        if cats[i] in moves or (why[i] == BY_SIGN and cats[i] in _PLAIN_CATEGORIES):
            others = tuple(name for name in found_names if name != accounts[i])
            if others:
                out[i] = others
    return out


# The words a bank writes on a row that names no one, only that money came in or went out and by which way. A row
# whose payee and memo hold nothing but these, numbers, words of one or two letters and the names of the person's
# accounts is a plain deposit or withdrawal; any other word names a payee of its own (a shop, an employer, a
# person), and such a row is never taken for the other side of a move by its amount. Written folded.
PLAIN_WORDS = frozenset("""
deposit deposits withdrawal withdrawals credit credits debit debits online mobile internet banking bank branch
teller atm ach electronic eft pos ref reference transaction trans txn tfr internal from the for via and account
acct savings saving checking cheque chequing current funds fund incoming outgoing received sent paid in out
einzahlung auszahlung gutschrift lastschrift überweisung ueberweisung uberweisung abbuchung buchung sepa
dauerauftrag vom von auf konto eingang ausgang bareinzahlung barauszahlung
virement versement retrait dépôt depot compte
storting opname overboeking rekening naar van
ingreso reintegro abono cargo transferencia cuenta desde
""".split())


def _plain_rows(accounts, payees, memos, n, rows):
    """Which of `rows` (places) are plain deposits or withdrawals (PLAIN_WORDS): their payee and memo name no one."""
    known = {_folded(word).strip() for word in PLAIN_WORDS}
    for name in _distinct(accounts, n):
        known.update(_folded(name).split())
    plain_text = {}

    def says_nothing(word):
        return len(word) <= 2 or word in known or any(ch.isdigit() for ch in word) or not any(map(str.isalpha, word))

    def is_plain(text):
        got = plain_text.get(text)
        if got is None:
            got = plain_text[text] = all(map(says_nothing, _folded(text).split()))
        return got
    return {i for i in rows if is_plain(payees[i] or "") and is_plain(memos[i] or "")}


def _table_and_places(column, n):
    """A text column as the table of its distinct texts and each row's place in it: as kept, where it is kept so."""
    if hasattr(column, "table") and hasattr(column, "places"):
        return column.table, column.places
    table = list(dict.fromkeys(column[i] for i in range(n)))
    place = {text: k for k, text in enumerate(table)}
    return table, [place[column[i]] for i in range(n)]


def _distinct(column, n):
    return _table_and_places(column, n)[0]


def categorize(row, rules):
    """The category of a ledger row (a dict with at least payee and amount;
    category, memo, account and kind are used when present).

    In this order: a hand category stands; then the person's rules (the
    payee, or the memo, contains the rule's words, case-insensitively; the
    longest match wins, then the earlier rule); then card payments ("CC
    Payment") and moves between one's own accounts ("Transfer") by the move
    words; then the built-in merchant table; money in becomes "Refund" on a
    card or where the payee or memo names a refund, a return or a reversal,
    else "Income"; else "Uncategorized"."""
    return categorize_why(row, rules)[0]


# What gave a row its category (categorize_why): the person's hand or rule, the row's own words, or nothing but
# the sign of its amount and the kind of its account.
BY_HAND, BY_RULE, BY_WORDS, BY_SIGN = "hand", "rule", "words", "sign"


def categorize_why(row, rules):
    """categorize(row, rules) and what gave it: BY_HAND, BY_RULE, BY_WORDS or BY_SIGN."""
    hand = (row.get("category") or "").strip()
    if hand:
        return hand, BY_HAND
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
        return best["category"], BY_RULE
    both = payee + " " + memo
    move = move_words(both)
    if move:
        return move, BY_WORDS
    try:
        amount = float(row.get("amount") or 0)
    except (TypeError, ValueError):
        amount = 0.0
    cat = builtin_category(payee) or builtin_category(memo)
    if cat:
        if cat == INCOME and amount < 0:
            return UNCATEGORIZED, BY_SIGN
        return cat, BY_WORDS
    if amount > 0:
        if _REFUND_RE.search(both):
            return REFUND, BY_WORDS
        kind = (row.get("kind") or "").lower()
        if kind in ("card", "credit"):
            return REFUND, BY_SIGN
        return INCOME, BY_SIGN
    return UNCATEGORIZED, BY_SIGN
