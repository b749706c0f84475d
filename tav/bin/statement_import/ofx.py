"""Reading OFX, QFX and QBO files, SGML (leaf tags left open) or XML."""

import re

import tavlib

from .statement import ImportFailure, Statement, note_accounts, note_amount_text, note_currency

_TAG_RE = re.compile(r"<(/?)([A-Za-z0-9_.]+)\s*>([^<]*)")


class Node:
    __slots__ = ("name", "text", "children")

    def __init__(self, name, text=None):
        self.name = name
        self.text = text
        self.children = []

    def find(self, name):
        for c in self.children:
            if c.name == name:
                return c
        return None

    def value(self, name, default=""):
        c = self.find(name)
        return c.text if c is not None and c.text is not None else default

    def iter(self, name):
        for c in self.children:
            if c.name == name:
                yield c
            yield from c.iter(name)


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
    start = re.search(r"<OFX\s*>", text, re.IGNORECASE)
    if not start:
        raise ImportFailure("not an OFX file: there is no <OFX> element")
    import html  # only OFX needs it
    body = text[start.start():]
    body = _replace_spans(body, "<![CDATA[", "]]>", lambda inner: html.escape(inner, quote=False))
    body = _replace_spans(body, "<!--", "-->", lambda inner: "")
    body = _replace_spans(body, "<?", "?>", lambda inner: "")
    root = Node("#root")
    stack = [root]
    for m in _TAG_RE.finditer(body):
        closing, name, text_after = m.group(1), m.group(2).upper(), m.group(3)
        if closing:
            for i in range(len(stack) - 1, 0, -1):
                if stack[i].name == name:
                    del stack[i:]
                    break
            continue
        value = text_after.strip()
        if value:
            stack[-1].children.append(Node(name, html.unescape(value)))
        else:
            node = Node(name)
            stack[-1].children.append(node)
            stack.append(node)
    return root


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


def parse_ofx(text):
    st = Statement("ofx")
    st.exact = True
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
    # one, and a transaction of it is known by its id (FITID).
    accounts = {}   # account -> {FITID: (date, cents)} of its rows read so far
    numbers = []
    balances = []   # (as of, statement's place, balance) of the statements that give one
    for i, s in enumerate(statements):
        seen = accounts.setdefault(_account_of(s, i), {})
        note_currency(st, s.value("CURDEF"))
        if s.name == "CCSTMTRS":
            st.kind_hint = "card"
        elif st.kind_hint is None:
            st.kind_hint = "bank"
        acct = s.find("BANKACCTFROM") or s.find("CCACCTFROM")
        if acct is not None:
            number = acct.value("ACCTID").strip()
            numbers.append(number)
            if acct.value("ACCTTYPE").upper() in ("CREDITLINE",):
                st.kind_hint = "card"
        tranlist = s.find("BANKTRANLIST")
        if tranlist is not None:
            ps = tavlib.parse_date(tranlist.value("DTSTART"), default=None)
            pe = tavlib.parse_date(tranlist.value("DTEND"), default=None)
            if ps and (st.period_start is None or ps < st.period_start):
                st.period_start = ps
            if pe and (st.period_end is None or pe > st.period_end):
                st.period_end = pe
            for n, t in enumerate(tranlist.iter("STMTTRN")):
                _ofx_row(st, t, n + 1, seen)
        ledger = s.find("LEDGERBAL")
        if ledger is not None and ledger.value("BALAMT").strip():
            balances.append((tavlib.parse_date(ledger.value("DTASOF"), default=None) or "", i,
                             ledger.value("BALAMT")))
    note_accounts(st, len(accounts))
    if len(accounts) == 1:
        digits = [re.sub(r"\D", "", n)[-4:] for n in numbers if re.sub(r"\D", "", n)]
        if digits:
            st.number = digits[0]
        if balances:
            # the latest balance the account's statements give
            as_of, _i, bal_text = max(balances)
            bal = tavlib.parse_amount(bal_text, default=None)
            if bal is None:
                raise ImportFailure("the statement's closing balance %r is not an amount this can file"
                                    % tavlib.short_text(bal_text))
            note_amount_text(st, bal_text, _ofx_decimal(bal_text))
            st.closing = bal
            st.balance_date = as_of or None
    if st.repeated:
        n = st.repeated
        st.notes.append("%d row%s repeat%s a transaction of the same account (the same transaction id) and %s "
                        "counted as duplicate%s" % (n, "" if n == 1 else "s", "s" if n == 1 else "",
                                                   "is" if n == 1 else "are", "" if n == 1 else "s"))
    return st


def _ofx_row(st, t, n, seen):
    """Read one transaction into st.table; `seen`: the rows of its account read so far, by their FITID. The same
    FITID again with the same day and amount is the same transaction again, counted in st.repeated."""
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
    if fitid:
        if seen.get(fitid) == (d, cents):
            st.repeated += 1
            return
        seen.setdefault(fitid, (d, cents))
    st.table.add(d, cents, payee, memo, n, "=", fitid=fitid)
