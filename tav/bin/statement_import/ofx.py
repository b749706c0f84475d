"""Reading OFX, QFX and QBO files, SGML (leaf tags left open) or XML."""

import re

import tavlib

from .keys import CHANGED_DAYS, days_around
from .statement import ImportFailure, Statement, note_accounts, note_amount_text, note_currency

# A tag: "<NAME>", "</NAME>", with stray blanks inside it ("< /STMTTRN >"); the text up to the next tag follows it.
# The unreadable transactions a refusal names
MAX_NAMED = 5
# The transactions one file is read with: a bank's download of years holds a few thousand, and the reading holds
# every one of them at once
MAX_RECORDS = 200000
_RECORD_RE = re.compile(r"<\s*STMTTRN\s*>", re.IGNORECASE)
# How deep elements may stand: a statement's stand a dozen deep
MAX_DEPTH = 200

_TAG_RE = re.compile(r"<\s*(/?)\s*([A-Za-z0-9_.]+)\s*>([^<]*)")

# Where the aggregates of a bank or card statement stand: each one's possible parents. Banks leave aggregates open
# (a <BANKTRANLIST> never closed, a </STMTTRN> missing): an aggregate that opens where it cannot stand closes the
# ones left open above its parent, as the closing tags would have, so no record swallows the next.
_AGGREGATE_PARENTS = {
    "SIGNONMSGSRSV1": ("OFX",), "SONRS": ("SIGNONMSGSRSV1",), "FI": ("SONRS",),
    "BANKMSGSRSV1": ("OFX",), "CREDITCARDMSGSRSV1": ("OFX",), "INVSTMTMSGSRSV1": ("OFX",),
    "SECLISTMSGSRSV1": ("OFX",),
    "STMTTRNRS": ("BANKMSGSRSV1",), "CCSTMTTRNRS": ("CREDITCARDMSGSRSV1",),
    "STMTRS": ("STMTTRNRS", "BANKMSGSRSV1"), "CCSTMTRS": ("CCSTMTTRNRS", "CREDITCARDMSGSRSV1"),
    "BANKACCTFROM": ("STMTRS",), "CCACCTFROM": ("CCSTMTRS",),
    "BANKTRANLIST": ("STMTRS", "CCSTMTRS"),
    "STMTTRN": ("BANKTRANLIST", "STMTRS", "CCSTMTRS", "INVBANKTRAN"),
    "PAYEE": ("STMTTRN",), "BANKACCTTO": ("STMTTRN",), "CCACCTTO": ("STMTTRN",),
    "CURRENCY": ("STMTTRN",), "ORIGCURRENCY": ("STMTTRN",), "IMAGEDATA": ("STMTTRN",),
    "LEDGERBAL": ("STMTRS", "CCSTMTRS"), "AVAILBAL": ("STMTRS", "CCSTMTRS"),
    "BALLIST": ("STMTRS", "CCSTMTRS"), "BAL": ("BALLIST",),
}
# The elements of a statement that hold a value and never anything else, and the aggregates they stand in: an
# element of these left empty is no aggregate, and one that follows an aggregate left open goes back to its own.
_LEAF_PARENTS = {
    "TRNTYPE": ("STMTTRN",), "DTPOSTED": ("STMTTRN",), "DTUSER": ("STMTTRN",), "DTAVAIL": ("STMTTRN",),
    "TRNAMT": ("STMTTRN",), "FITID": ("STMTTRN",), "CORRECTFITID": ("STMTTRN",), "CHECKNUM": ("STMTTRN",),
    "REFNUM": ("STMTTRN",), "SIC": ("STMTTRN",), "PAYEEID": ("STMTTRN",), "MEMO": ("STMTTRN",),
    "NAME": ("STMTTRN", "PAYEE", "BAL"), "EXTDNAME": ("STMTTRN",),
    "DESC": ("BAL",), "BALTYPE": ("BAL",), "VALUE": ("BAL",),
    "DTSTART": ("BANKTRANLIST",), "DTEND": ("BANKTRANLIST",),
    "BALAMT": ("LEDGERBAL", "AVAILBAL", "BAL"), "DTASOF": ("LEDGERBAL", "AVAILBAL", "BAL", "INVSTMTRS"),
    "CURDEF": ("STMTRS", "CCSTMTRS", "INVSTMTRS"),
    "BANKID": ("BANKACCTFROM", "BANKACCTTO"), "BRANCHID": ("BANKACCTFROM", "BANKACCTTO"),
    "ACCTID": ("BANKACCTFROM", "CCACCTFROM", "BANKACCTTO", "CCACCTTO", "INVACCTFROM"),
    "ACCTTYPE": ("BANKACCTFROM", "BANKACCTTO"), "ACCTKEY": ("BANKACCTFROM", "CCACCTFROM"),
    "CURRATE": ("CURRENCY", "ORIGCURRENCY"), "CURSYM": ("CURRENCY", "ORIGCURRENCY"),
    "SEVERITY": ("STATUS",), "CODE": ("STATUS",),
}
# Every aggregate known as one: left open, it ends with its children (an element not known may be an empty leaf)
_AGGREGATES = frozenset(_AGGREGATE_PARENTS) | {"OFX", "STATUS"}
_STATEMENT_AGGREGATES = ("STMTRS", "CCSTMTRS")
# Statements of other kinds, whose transactions are not a bank's rows (an investment account's cash moves)
_OTHER_STATEMENTS = ("INVSTMTRS", "INVSTMTMSGSRSV1", "SECLISTMSGSRSV1")


class Node:
    __slots__ = ("name", "text", "children", "records", "line")

    def __init__(self, name, text=None, line=0):
        self.name = name
        self.text = text
        self.children = []
        self.records = 0   # of the root: the <STMTTRN> records the file's bank and card statements hold
        self.line = line   # the file's line its tag stands on

    def find(self, name):
        for c in self.children:
            if c.name == name:
                return c
        return None

    def value(self, name, default=""):
        c = self.find(name)
        return c.text if c is not None and c.text is not None else default

    def iter(self, name):
        """The elements `name` below this one, in the file's order (a walk with a stack of its own: a file may nest
        elements deeper than Python's calls go)."""
        stack = [iter(self.children)]
        while stack:
            c = next(stack[-1], None)
            if c is None:
                stack.pop()
                continue
            if c.name == name:
                yield c
            if c.children:
                stack.append(iter(c.children))


def _replace_spans(text, opening, closing, replace):
    """`text` with every span from `opening` to the next `closing` replaced by replace(what lies between), as
    re.sub with a lazy ".*?" would, in one pass: such a pattern looks for the end again from every opening
    that has none, which takes quadratic time on a file of openings."""
    out, pos = [], 0
    while True:
        i = text.find(opening, pos)
        j = text.find(closing, i + len(opening)) if i >= 0 else -1
        if j < 0:
            out.append(text[pos:])
            return "".join(out)
        out.append(text[pos:i])
        out.append(replace(text[i + len(opening):j]))
        pos = j + len(closing)


def ofx_tree(text):
    """Parse the body of an OFX file, SGML (leaf tags left open) or XML, into
    a tree of Nodes."""
    start = re.search(r"<\s*OFX\s*>", text, re.IGNORECASE)
    if not start:
        raise ImportFailure("not an OFX file: there is no <OFX> element")
    import html  # only OFX needs it
    body = text[start.start():]
    body = _replace_spans(body, "<![CDATA[", "]]>", lambda inner: html.escape(inner, quote=False))
    # what is dropped keeps its line breaks, so every tag keeps its line
    body = _replace_spans(body, "<!--", "-->", lambda inner: "\n" * inner.count("\n"))
    body = _replace_spans(body, "<?", "?>", lambda inner: "\n" * inner.count("\n"))
    root = Node("#root")
    stack = [root]
    # The records are counted from the tags alone, whatever the tree makes of them: the rows read are held to them.
    in_statement = False
    line, counted = text.count("\n", 0, start.start()) + 1, 0
    for m in _TAG_RE.finditer(body):
        closing, name, text_after = m.group(1), m.group(2).upper(), m.group(3)
        line += body.count("\n", counted, m.start())
        counted = m.start()
        if name in _STATEMENT_AGGREGATES or name in _OTHER_STATEMENTS:
            in_statement = not closing and name in _STATEMENT_AGGREGATES
        elif name == "STMTTRN" and in_statement and not closing:
            root.records += 1
        if closing:
            for i in range(len(stack) - 1, 0, -1):
                if stack[i].name == name:
                    _pop_to(stack, i)
                    break
            continue
        value = text_after.strip()
        parents = _AGGREGATE_PARENTS.get(name) or _LEAF_PARENTS.get(name)
        if parents is not None:
            _close_left_open(stack, name, parents)
        if value:
            stack[-1].children.append(Node(name, html.unescape(value)))
        elif name in _LEAF_PARENTS:
            stack[-1].children.append(Node(name, ""))
        else:
            if len(stack) > MAX_DEPTH:
                raise ImportFailure("the file is nested too deeply (its elements stand more than %d deep) to be a "
                                    "statement a bank writes" % MAX_DEPTH)
            node = Node(name, line=line)
            stack[-1].children.append(node)
            stack.append(node)
    return root


def _pop_to(stack, i, closed=True):
    """End the element at stack[i] (`closed`: by its own end tag) and every element left open above it. Of those
    left open, an aggregate of a statement ends there with its children; anything else was an empty leaf ("<MEMO>"
    with nothing after it), and what followed it belongs to its parent."""
    for j in range(len(stack) - 1, i - (not closed), -1):
        node = stack[j]
        if node.name not in _AGGREGATES:
            stack[j - 1].children.extend(node.children)
            node.children = []
    del stack[i:]


def _close_left_open(stack, name, parents):
    """Before an element `name` opens: end what was left open above the nearest element it can stand in, or an
    aggregate of its own name left open (a record never holds another of its kind); nothing when neither is
    open."""
    for i in range(len(stack) - 1, 0, -1):
        if stack[i].name in parents:
            if i + 1 < len(stack):
                _pop_to(stack, i + 1, closed=False)
            return
        if stack[i].name == name:
            _pop_to(stack, i, closed=False)
            return


def _ofx_decimal(text):
    return "," if re.search(r"\d,\d{1,2}\s*$", text) else "."


def _account_of(s, i):
    """What tells the account of statement `s` (the i-th of the file) apart: its kind, bank, branch, number and
    type; a statement that names no account is one of its own."""
    acct = s.find("BANKACCTFROM") or s.find("CCACCTFROM")
    if acct is None:
        return ("#", i)
    return (acct.name,) + tuple(" ".join(acct.value(tag).split()).upper()
                                for tag in ("BANKID", "BRANCHID", "ACCTID", "ACCTTYPE"))


_ACCOUNT_TYPES = {"CHECKING": "checking", "SAVINGS": "savings", "MONEYMRKT": "money market",
                  "CREDITLINE": "credit line", "CD": "deposit"}


def _account_words(account):
    """An account of the file (_account_of) as a person tells it: its type and the last digits of its number."""
    if account[0] == "#":
        return "a statement that names no account"
    kind = "card" if account[0] == "CCACCTFROM" else _ACCOUNT_TYPES.get(account[4], "account")
    digits = re.sub(r"\D", "", account[3])[-4:]
    return "%s ending %s" % (kind, digits) if digits else "%s %s" % (kind, account[3] or "without a number")


def _same_account(a, b):
    """Whether two statements' accounts are one: the same kind, number and type, and the same bank and branch
    where both name them (a statement may leave its bank id out)."""
    if a[0] == "#" or b[0] == "#" or len(a) != len(b):
        return a == b
    return (a[0], a[3], a[4]) == (b[0], b[3], b[4]) and all(x == y or not x or not y for x, y in zip(a[1:3], b[1:3]))


class _AccountRows:
    """The rows of one account read so far: by FITID with their days, amounts, payees, the statements that gave them
    and their places in the table, and, of those without a FITID, by day and amount with their payees and the
    statements that gave them; and the periods the statements state."""
    __slots__ = ("ids", "plain", "periods")

    def __init__(self):
        self.ids = {}     # fitid -> [[date, cents, payee, place of the statement that gave the row, row's place]]
        self.plain = {}   # (date, cents) -> [(payee, the places of the statements that gave the row)]
        self.periods = {}   # place of a statement -> (start, end) it states, or None

    def repeats(self, place, fitid, d, cents, payee):
        """Whether the row repeats one read before: None when it does not, True when it does, and the row read
        before (its list in `ids`) when it is that row with another amount.

        A row of a FITID repeats one of the same FITID, amount and day, or one of the same FITID and amount that
        another statement of the account gave on a day a few days away, where the two statements cover the same
        days (the day moved between two downloads put together); a statement of another period gives rows of its
        own. One of the same FITID and payee that another statement covering the same days gave with another
        amount on a day near it is that row, pending in one download and posted in the other. A row without a
        FITID repeats only a row another statement of the account gave (two equal rows of one statement are two
        purchases), and a row read before stands for one row of each statement."""
        if fitid:
            seen = self.ids.setdefault(fitid, [])
            for row in seen:
                day, c, other_payee, other = row[:4]
                if c == cents:
                    if day == d or (other != place and self._same_days(place, other) and d in days_around(day)):
                        return True
                elif other != place and self._same_days(place, other, stated=True) and \
                        d in days_around(day, CHANGED_DAYS) and tavlib.payees_match(other_payee, payee):
                    return row
            seen.append([d, cents, payee, place, None])
            return None
        bucket = self.plain.setdefault((d, cents), [])
        for other_payee, places in bucket:
            if place not in places and tavlib.payees_match(other_payee, payee):
                places.add(place)
                return True
        bucket.append((payee, {place}))
        return None

    def _same_days(self, a, b, stated=False):
        """Whether statements `a` and `b` cover days in common by the periods they state; with no period stated by
        either, whether `stated` is false."""
        pa, pb = self.periods.get(a), self.periods.get(b)
        if pa is None or pb is None:
            return not stated
        return pa[0] <= pb[1] and pb[0] <= pa[1]

    def later(self, a, b):
        """Whether statement `a` is a later download than `b`: its period ends later, or as late and it stands
        later in the file."""
        pa, pb = self.periods.get(a), self.periods.get(b)
        return (pa[1], a) > (pb[1], b)


def parse_ofx(text):
    st = Statement("ofx")
    st.exact = True
    st.contradictions = []   # (line, why) of what in the file contradicts its rows
    records = sum(1 for _m in _RECORD_RE.finditer(text))
    if records > MAX_RECORDS:
        raise ImportFailure("the file holds %s transactions, more than the %s one file is read with: download a "
                            "shorter period (a year at a time) and import each file"
                            % (format(records, ","), format(MAX_RECORDS, ",")))
    root = ofx_tree(text)
    statements = list(root.iter("STMTRS")) + list(root.iter("CCSTMTRS"))
    if not statements:
        problems = []
        for status in root.iter("STATUS"):
            if status.value("SEVERITY").upper() == "ERROR":
                problems.append(status.value("MESSAGE") or ("error code " + status.value("CODE")))
        if problems:
            raise ImportFailure("the bank's file reports an error instead of a statement: " + "; ".join(problems))
        raise ImportFailure("the file holds no bank or card statement")
    # A file may hold the statement of one account more than once (two downloads put together): the account is
    # one, and a transaction of it is known by its id (FITID), day and amount.
    accounts = {}   # account -> its rows read so far
    numbers = {}    # account -> the numbers and kinds its statements give: the file's are those of the account kept
    balances = []   # (as of, statement's place, balance, account) of the statements that give one
    with_rows = set()   # the accounts the file gives rows of
    no_bank_id = False
    for i, s in enumerate(statements):
        account = _account_of(s, i)
        same = next((a for a in accounts if _same_account(a, account)), account)
        if same != account:
            no_bank_id = True
        seen = accounts.setdefault(same, _AccountRows())
        note_currency(st, s.value("CURDEF"))
        acct = s.find("BANKACCTFROM") or s.find("CCACCTFROM")
        card = s.name == "CCSTMTRS" or acct is not None and acct.value("ACCTTYPE").upper() in ("CREDITLINE",)
        numbers.setdefault(same, []).append((acct.value("ACCTID").strip() if acct is not None else "", card))
        tranlist = s.find("BANKTRANLIST")
        if tranlist is not None:
            ps = tavlib.parse_date(tranlist.value("DTSTART"), default=None)
            pe = tavlib.parse_date(tranlist.value("DTEND"), default=None)
            if ps and pe and ps <= pe:
                seen.periods[i] = (ps, pe)
            if ps and (st.period_start is None or ps < st.period_start):
                st.period_start = ps
            if pe and (st.period_end is None or pe > st.period_end):
                st.period_end = pe
        # every record of the statement, also one a file put beside its list
        records = []
        for n, t in enumerate(s.iter("STMTTRN")):
            read = _ofx_row(st, t, n + 1, seen, i)
            if read is not None:
                records.append((t, n + 1) + read)
            with_rows.add(same)
        st.contradictions += _contradictions(records, card, seen.periods.get(i))
        opening, said = _balances_contradict(s, records, card, seen.periods.get(i))
        st.contradictions += said
        if opening is not None and len(statements) == 1:
            st.opening = opening
        ledger = s.find("LEDGERBAL")
        if ledger is not None and ledger.value("BALAMT").strip():
            balances.append((tavlib.parse_date(ledger.value("DTASOF"), default=None) or "", i,
                             ledger.value("BALAMT"), same))
    # Where one account has rows, an account the file gives no rows of has nothing to file: the rows and the
    # closing balance are the one account's.
    only_balance = [a for a in accounts if a not in with_rows] if len(with_rows) == 1 else []
    for a in only_balance:
        del accounts[a]
        shown = [b[2].strip() for b in balances if b[3] == a]
        st.notes.append("the file also names %s%s with no rows: it is not filed"
                        % (_account_words(a), " (balance %s)" % shown[-1] if shown else ""))
    balances = [b for b in balances if b[3] in accounts]
    if len(accounts) > 1:
        # Rows of several accounts filed as one would make one account of them, with a check that says "exact"
        # of none of them: the person downloads each account's statement on its own.
        raise ImportFailure("the file holds the statements of %d accounts (%s); each is an account of its own: "
                            "download each account's statement on its own and import it into its account"
                            % (len(accounts), ", ".join(map(_account_words, accounts))))
    read = len(st.table) + st.repeated
    if read != root.records:
        # A bank's own download is taken as exact: it is filed whole or not at all.
        why = "; ".join(why for _n, why in sorted(st.problems)[:MAX_NAMED]) if st.problems else \
            "the file's structure hides the others"
        raise ImportFailure("the file holds %d transaction%s, but %d could be read (%s)"
                            % (root.records, "" if root.records == 1 else "s", read, why))
    note_accounts(st, len(accounts))
    if len(accounts) == 1:
        # the number and kind of the account whose rows are filed, never those of an account the file only names
        given = numbers[next(iter(accounts))]
        st.kind_hint = "card" if any(card for _n, card in given) else "bank"
        digits = [re.sub(r"\D", "", n)[-4:] for n, _card in given if re.sub(r"\D", "", n)]
        if digits:
            st.number = digits[0]
            st.number_kind = "card" if st.kind_hint == "card" else "account"
        if balances:
            # the latest balance the account's statements give
            as_of, _i, bal_text, _a = max(balances)
            bal = tavlib.parse_amount(bal_text, default=None)
            if bal is None:
                raise ImportFailure("the statement's closing balance %r is not an amount this can file"
                                    % tavlib.short_text(bal_text))
            note_amount_text(st, bal_text, _ofx_decimal(bal_text))
            st.closing = bal
            st.balance_date = as_of or None
    if no_bank_id:
        st.notes.append("a statement in the file names no bank for its account: it was taken for the account of "
                        "the same number and type")
    changed = getattr(st, "changed_amounts", None)
    if changed:
        fitid, was, now = changed[0]
        st.notes.append("%d transaction%s changed %s amount between the downloads the file holds (FITID %s: %s, then "
                        "%s)%s: the later download's is filed" % (
                            len(changed), "" if len(changed) == 1 else "s", "its" if len(changed) == 1 else "their",
                            tavlib.short_text(fitid), was, now, "" if len(changed) == 1 else " and others"))
    if st.repeated:
        n = st.repeated
        st.notes.append("%d row%s repeat%s a transaction of the same account given before in the file and %s "
                        "counted as %s in the file" % (n, "" if n == 1 else "s", "s" if n == 1 else "",
                                                       "is" if n == 1 else "are", "a repeat" if n == 1 else "repeats"))
    return st


def _ofx_row(st, t, n, seen, place):
    """Read one transaction of the file's `place`-th statement into st.table; `seen`: the rows of its account read
    so far. A transaction is its account, FITID, day and amount: the same again is counted in st.repeated, as is
    a row without a FITID that another statement of the account gave already. Returns the record's (day, cents,
    FITID), or None where it could not be read."""
    raw_date = t.value("DTPOSTED") or t.value("DTUSER")
    d = tavlib.parse_date(raw_date, default=None)
    amt_text = t.value("TRNAMT")
    decimal = _ofx_decimal(amt_text)
    amt = tavlib.parse_amount(amt_text, default=None, decimal=decimal)
    name = (t.value("NAME") or "").strip()
    memo = (t.value("MEMO") or "").strip()
    payee = name or memo
    if name and memo and memo.startswith(name) and len(memo) > len(name):
        payee = memo
        memo = ""
    elif memo == name:
        memo = ""
    if (t.value("TRNTYPE") or "").strip().upper() == "XFER" and not tavlib.move_words(payee + " " + memo):
        # The bank's type says the row is a transfer where its words may not: the memo keeps the type, which the
        # move words read.
        memo = (memo + " XFER").strip()
    if not payee:
        payee = (t.value("TRNTYPE") or "").strip().title()
        if t.value("CHECKNUM"):
            payee = ("Check " + t.value("CHECKNUM")).strip()
    if d is None:
        st.problems.append((n, "transaction %d has no readable date (%r)" % (n, raw_date)))
        return
    if amt is None:
        st.problems.append((n, "transaction %d has no readable amount (%r)" % (n, amt_text)))
        return
    note_amount_text(st, amt_text, decimal)
    cents = tavlib.cents(amt)
    fitid = t.value("FITID").strip()
    read = (d, cents, fitid)
    before = seen.repeats(place, fitid, d, cents, payee)
    if before is True:
        st.repeated += 1
        return read
    if before is not None:
        # the row of another download with another amount: the later download's day and amount are the row's
        st.repeated += 1
        old_day, old_cents, _p, other, i = before
        first, second = (before, (d, cents)) if seen.later(place, other) else ((d, cents), before)
        if not hasattr(st, "changed_amounts"):
            st.changed_amounts = []
        st.changed_amounts.append((fitid, "%s on %s" % (tavlib.fmt_amount(first[1] / 100), first[0]),
                                   "%s on %s" % (tavlib.fmt_amount(second[1] / 100), second[0])))
        if seen.later(place, other):
            t = st.table
            t.date[i], t.cents[i], t.payee[i], t.memo[i], t.line[i] = d, cents, payee, memo, n
            before[:5] = [d, cents, payee, place, i]
        return read
    st.table.add(d, cents, payee, memo, n, "=", fitid=fitid)
    if fitid:
        seen.ids[fitid][-1][4] = len(st.table) - 1
    return read


# The transaction types that say which way the money went, from the account holder's side: money out, money in.
# A card's statement writes its charges as DEBIT and its payments and refunds as CREDIT as a bank's does, but card
# issuers also write PAYMENT for a purchase and INT for interest charged, so those say nothing on a card. Banks
# write DIRECTDEP for transfers either way (a French bank's "VIREMENT" out and in), so it says nothing anywhere;
# XFER, OTHER, CASH, HOLD and any type not named say nothing either.
_BANK_OUT = frozenset(("DEBIT", "CHECK", "PAYMENT", "FEE", "SRVCHG", "ATM", "POS", "DIRECTDEBIT", "REPEATPMT"))
_BANK_IN = frozenset(("CREDIT", "DEP", "INT", "DIV"))
_CARD_OUT = frozenset(("DEBIT", "CHECK", "FEE", "SRVCHG", "ATM", "POS", "DIRECTDEBIT", "REPEATPMT"))
_CARD_IN = frozenset(("CREDIT", "DEP", "DIV"))
# The days a posting may stand away from the period the statement states: its days are written in the bank's time
# zone or none
_PERIOD_SLACK = 1


def _contradictions(records, card, period):
    """What in one statement contradicts its rows: (line, why) of each record whose type says the money went the
    other way than its sign, whose day lies outside the period the statement states, or whose FITID another record
    of the statement gave with another day or amount. `records`: (element, place in the statement, day, cents,
    FITID) of each record read; `card`: the statement is a card's; `period`: the (start, end) it states, or None.

    A bank's convention is not a contradiction: a type whose every record (two or more) has the sign against it is
    the bank's way of writing that type, and rows outside the period on one side of it, two or more and half the
    rows or more, say the bank's period is another thing (the day of the download) than the rows' days."""
    out_types, in_types = (_CARD_OUT, _CARD_IN) if card else (_BANK_OUT, _BANK_IN)
    found = []

    def name(t, n):
        return "transaction %d (line %d)" % (n, t.line) if t.line else "transaction %d" % n
    by_type = {}
    for r in records:
        kind = r[0].value("TRNTYPE").strip().upper()
        if r[3] and (kind in out_types or kind in in_types):
            by_type.setdefault(kind, []).append(r)
    for kind, rows in by_type.items():
        against = [r for r in rows if (r[3] > 0) == (kind in out_types)]
        if against and (len(against) < len(rows) or len(rows) < 2):
            for t, n, _d, cents, _f in against:
                found.append((t.line, "%s is of type %s, money %s, but its amount %s says money %s" % (
                    name(t, n), kind, "out" if kind in out_types else "in", tavlib.fmt_amount(cents / 100),
                    "in" if cents > 0 else "out")))
    if period is not None and records:
        start, end = days_around(period[0], _PERIOD_SLACK)[0], days_around(period[1], _PERIOD_SLACK)[-1]
        for side in ([r for r in records if r[2] < start], [r for r in records if r[2] > end]):
            if side and (len(side) < 2 or len(side) * 2 < len(records)):
                for t, n, d, _c, _f in side:
                    found.append((t.line, "%s is dated %s, outside the statement's period %s to %s"
                                  % (name(t, n), d, period[0], period[1])))
    first = {}
    for t, n, d, cents, fitid in records:
        if not fitid:
            continue
        other = first.setdefault(fitid, (t, n, d, cents))
        if other[2:] != (d, cents):
            found.append((t.line, "%s has the FITID %s of %s, but %s on %s where that one is %s on %s" % (
                name(t, n), tavlib.short_text(fitid), name(other[0], other[1]), tavlib.fmt_amount(cents / 100), d,
                tavlib.fmt_amount(other[3] / 100), other[2])))
    return sorted(found, key=lambda f: f[0])


def _balances_contradict(s, records, card, period):
    """The opening statement `s` states in its BALLIST (a balance named as one), and what contradicts it: (line,
    why) of the closing (a closing named in the BALLIST, or the LEDGERBAL as of a day within the period) that the
    opening and the statement's rows do not lead to. A card's balances may be what is owed. (None, []) where the
    statement states no opening."""
    from .fact_rows import balance_phrase
    stated = {"opening": [], "closing": []}
    for bal in s.iter("BAL"):
        kind = balance_phrase(bal.value("NAME")) or balance_phrase(bal.value("DESC"))
        value = tavlib.parse_amount(bal.value("VALUE") or bal.value("BALAMT"), default=None,
                                    decimal=_ofx_decimal(bal.value("VALUE") or bal.value("BALAMT")))
        if kind in stated and value is not None and bal.value("BALTYPE").strip().upper() in ("", "DOLLAR"):
            stated[kind].append((bal.line, tavlib.cents(value)))
    if not stated["opening"]:
        return None, []
    ledger = s.find("LEDGERBAL")
    if ledger is not None:
        value = tavlib.parse_amount(ledger.value("BALAMT"), default=None, decimal=_ofx_decimal(ledger.value("BALAMT")))
        as_of = tavlib.parse_date(ledger.value("DTASOF"), default=None)
        # a balance of a day after the period may hold rows the statement does not list
        last = days_around(period[1], _PERIOD_SLACK)[-1] if period is not None else None
        if value is not None and (last is None or as_of is None or as_of <= last):
            stated["closing"].append((ledger.line, tavlib.cents(value)))
    line, opening = stated["opening"][0]
    # a record given again under its FITID with its day and amount is one row
    moved = sum({(f, d, c) if f else k: c for k, (_t, _n, d, c, f) in enumerate(records)}.values())
    said = []
    for where, closing in stated["closing"]:
        if closing != opening + moved and not (card and closing == opening - moved):
            said.append((where, "the balance on line %d (%s) is not what the opening on line %d (%s) and the rows "
                         "lead to (%s)" % (where, tavlib.fmt_amount(closing / 100), line, tavlib.fmt_amount(
                             opening / 100), tavlib.fmt_amount((opening + moved) / 100))))
    return opening / 100, said
