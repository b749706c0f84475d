"""What is worked out from the filed rows: each row's account as shown, the kind of its account and its category,
and what they were worked out from (the Derivation a columns file records), so that a reader can tell whether they
still follow the files."""

import array
import operator

from ..categories import BY_SIGN, categorize_why, load_rules, own_moves
from ..ledger import RowKinds, feed_account_name
from ..plan import load_accounts
from .frame import DERIVED_TEXTS, _indexed, _places


class Derivation:
    """What the derived columns were worked out from, as the file records it: the statements' kinds, and for the
    names and kinds actually asked for, the answers accounts.json and tav.json gave; and the rules."""

    def __init__(self, kinds, names, account_kinds, rules):
        self.kinds = kinds                    # {statement id: "card" or "bank"}
        self.names = names                    # [[feed id, filed name, shown name]]
        self.account_kinds = account_kinds    # [[account, "card" or "bank"]]
        self.rules = rules                    # [[match, category]]

    def as_json(self):
        return {"kinds": self.kinds, "names": self.names, "account_kinds": self.account_kinds, "rules": self.rules}

    @classmethod
    def from_json(cls, d):
        """The derivation a file records; ValueError when it is not one."""
        texts = lambda items, width: type(items) is list and all(  # noqa: E731
            type(i) is list and len(i) == width and all(type(t) is str for t in i) for i in items)
        kinds = d["kinds"]
        if type(kinds) is not dict or not all(type(v) is str for v in kinds.values()) or \
                not texts(d["names"], 3) or not texts(d["account_kinds"], 2) or \
                not (d["rules"] is None or texts(d["rules"], 2)):
            raise ValueError("not a derivation")
        return cls(kinds, d["names"], d["account_kinds"], d["rules"])


def _rules_now():
    return [[r["match"], r["category"]] for r in load_rules()]


def _accounts_valid(derivation, kinds=None, new_statements=()):
    """The shown names and account kinds the derivation records are the ones accounts.json, statements.csv and
    tav.json give now (statements listed in `new_statements` left out: no row it was worked out for has them)."""
    kinds = kinds or RowKinds()
    listed = kinds.by_statement
    if new_statements:
        listed = {k: v for k, v in listed.items() if k not in new_statements}
    if listed != derivation.kinds:
        return False
    if derivation.names:
        accounts = load_accounts()
        if any(feed_account_name(feed, filed, accounts) != shown for feed, filed, shown in derivation.names):
            return False
    return all(kinds.of_account(account) == kind for account, kind in derivation.account_kinds)


def derive(columns, derivation=None, rules=None):
    """Work out the shown account, the kind and the category of every row of `columns` (which hold the filed
    texts), keeping what `derivation` says was worked out before where it still holds. Returns the Derivation the
    columns now follow."""
    texts = columns.texts
    if derivation is None or not _accounts_valid(derivation):
        derivation = derive_accounts(columns)
        texts.pop("cat", None)
    if rules is None:
        rules = _rules_now()
    if "cat" not in texts or derivation.rules != rules:
        texts["cat"] = _categories(columns, rules)
        derivation.rules = rules
    for name in DERIVED_TEXTS:
        columns.__dict__.pop(name, None)
    return derivation


def derive_accounts(columns, accounts=None):
    """Work out the shown account and the kind of every row of `columns`; returns the Derivation (without rules)."""
    texts = columns.texts
    filed_table, filed_index = texts["filed_account"]
    feed_table, feed_index = texts["feed_id"]
    names = []
    if any(feed_table):
        if accounts is None:
            accounts = load_accounts()
        shown_of = {}
        for pair in set(zip(feed_index, filed_index)):
            feed, filed = feed_table[pair[0]], filed_table[pair[1]]
            if feed:
                shown = feed_account_name(feed, filed, accounts)
                names.append([feed, filed, shown])
            else:
                shown = filed
            shown_of[pair] = shown
        texts["account"] = _indexed(list(map(shown_of.__getitem__, zip(feed_index, filed_index))))
    else:
        texts["account"] = (filed_table, filed_index)
    kinds = RowKinds()
    statement_table, statement_index = texts["statement"]
    account_table, account_index = texts["account"]
    if columns.n and len(statement_table) == 1 and len(account_table) == 1:
        # one statement of one account (an import's rows): one kind
        texts["kind"] = ([kinds(statement_table[0], account_table[0])], array.array("B", bytes(columns.n)))
    else:
        kind_of = {pair: kinds(statement_table[pair[0]], account_table[pair[1]])
                   for pair in set(zip(statement_index, account_index))}
        texts["kind"] = _indexed(list(map(kind_of.__getitem__, zip(statement_index, account_index))))
    for name in ("account", "kind"):
        columns.__dict__.pop(name, None)
    names.sort()
    return Derivation(kinds.by_statement, names, sorted(map(list, kinds.by_account.items())), None)


class _Column:
    """A text column's row texts, each looked up when asked for."""
    __slots__ = ("table", "places")

    def __init__(self, table, places):
        self.table, self.places = table, places

    def __getitem__(self, i):
        return self.table[self.places[i]]


def _categories(columns, rules):
    """The category column: categorize() asked once for each distinct thing it looks at (the typed category,
    payee, memo, the amount's sign and the kind), each row's such things numbered as one integer."""
    texts = columns.texts
    rule_dicts = [{"match": m, "category": c} for m, c in rules]
    parts = [texts[name] for name in ("category", "payee", "memo", "kind")]
    # the sign as 0, 1 or 2 (money out, none, money in); a column of one text adds nothing to the number
    amounts = columns.amount
    combos = map(operator.add, map((0.0).__lt__, amounts), map((0.0).__le__, amounts))
    width = 3
    for table, places in parts:
        if len(table) > 1:
            combos = map(operator.add, combos, map(width.__mul__, places))
        width *= max(len(table), 1)
    # numbers kept as machine integers: no object for each row
    combos = array.array("q", combos) if width < 1 << 63 else list(combos)
    # each combination's category, and the categories' table in the order the rows first meet them
    # each combination's category and whether the sign alone gave it, numbered in the order the rows first meet them
    place_of = {}
    cat_place = {}
    for combo in dict.fromkeys(combos):
        rest, s = divmod(combo, 3)
        found = []
        for table, _unused in parts:
            rest, i = divmod(rest, max(len(table), 1))
            found.append(table[i])
        c, p, m, k = found
        cat, why = categorize_why({"category": c, "payee": p, "memo": m, "amount": float(s - 1), "kind": k},
                                  rule_dicts)
        cat_place[combo] = place_of.setdefault((cat, why == BY_SIGN), len(place_of))
    given = list(place_of)
    cat_of = [cat for cat, _sign in given]
    places = list(map(cat_place.__getitem__, combos))
    # the other sides of card payments and transfers, which their own words may not tell
    moves = own_moves(_Column(*texts["date"]), list(map(round, map((100.0).__mul__, amounts))),
                      _Column(*texts["account"]), _Column(*texts["kind"]), _Column(*texts["payee"]),
                      _Column(*texts["memo"]), _Column(cat_of, places),
                      _Why({p for p, (_cat, sign) in enumerate(given) if sign}, places))
    table = list(dict.fromkeys(cat_of + sorted(set(moves.values()))))
    number = {cat: n for n, cat in enumerate(table)}
    renumber = [number[cat] for cat in cat_of]
    places = list(map(renumber.__getitem__, places))
    for i, cat in moves.items():
        places[i] = number[cat]
    return table, _places(table, places)


class _Why:
    """What gave each row its category: "sign" where the category's place is one given by the sign alone."""
    __slots__ = ("by_sign", "places")

    def __init__(self, by_sign, places):
        self.by_sign, self.places = by_sign, places

    def __getitem__(self, i):
        return BY_SIGN if self.places[i] in self.by_sign else ""
