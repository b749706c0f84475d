"""Board cards: reading and writing cards.json, which ledger rows land on a card,
and the figures the board and the card pages show.

cards.json is shared with the application (which merges three ways when it
saves) and with hand edits, so this module reads it by the application's rules
and, when it adds a card, keeps every other card exactly as it found it.
"""

import contextlib
import datetime as dt
import json
import math
import os
import re
import unicodedata
from itertools import compress
from operator import and_, or_

import tavlib

PALETTE = ["#dd6a52", "#5cae83", "#d6a24e", "#6b9bd2", "#b57ad8", "#c7a866", "#e08bb0", "#7fc4c9"]
STACKS = ("category", "account", "payee", "group")
SHAPES = ("running", "rows", "month")
TRANSFER_CATEGORIES = ("Transfer", "CC Payment")
# Cards are made one at a time in the application: far below this.
MAX_CARDS_BYTES = 64 * 1024 * 1024


class CardsError(Exception):
    """cards.json exists but cannot be read; nothing may be written over it."""


# ---------------------------------------------------------------------------
# The card record

_TEXT_KEYS = ("emoji", "since", "until", "note", "tag", "summary", "created", "updated")
_LIST_KEYS = ("match", "categories", "accounts")


def slug(name):
    """The card id for a name: letters and digits kept lower-cased, every other
    character a "-", runs collapsed, no "-" at either end; "card" when empty."""
    out = []
    keep = False
    for ch in name.lower():
        if unicodedata.category(ch).startswith("M"):
            # a combining mark belongs to the character before it
            if keep:
                out.append(ch)
            continue
        keep = ch.isalpha() or ch.isnumeric()
        out.append(ch if keep else "-")
    pieces = [p for p in "".join(out).split("-") if p]
    return "-".join(pieces) or "card"


def _check(value, kind, where):
    if value is None:
        return None
    ok = {
        "text": isinstance(value, str),
        "list": isinstance(value, list),
        "number": isinstance(value, (int, float)) and not isinstance(value, bool),
        "object": isinstance(value, dict),
    }[kind]
    if not ok:
        raise CardsError("%s is not a %s" % (where, kind))
    return value


def _text_list(value, where):
    items = _check(value, "list", where) or []
    for item in items:
        _check(item, "text", where)
    return list(items)


def read_card(raw, n):
    """One card object as a plain dict with all the keys this module uses."""
    where = "card %d" % (n + 1)
    if not isinstance(raw, dict):
        raise CardsError("%s is not an object" % where)
    name = _check(raw.get("name"), "text", where + " name") or ""
    card_id = _check(raw.get("id"), "text", where + " id")
    card = {"name": name, "id": slug(name) if card_id is None else card_id}
    for key in _TEXT_KEYS:
        card[key] = _check(raw.get(key), "text", "%s %s" % (where, key)) or ""
    card["color"] = _check(raw.get("color"), "text", where + " color") or PALETTE[0]
    card["stack"] = _check(raw.get("stack"), "text", where + " stack") or "category"
    card["shape"] = _check(raw.get("shape"), "text", where + " shape") or "running"
    for key in _LIST_KEYS:
        card[key] = _text_list(raw.get(key), "%s %s" % (where, key))
    budget = _check(raw.get("budget"), "number", where + " budget")
    card["budget"] = float(budget or 0)
    groups = []
    for group in _check(raw.get("groups"), "list", where + " groups") or []:
        _check(group, "object", where + " group")
        label = _check(group.get("label"), "text", where + " group label") or ""
        words = _text_list(group.get("match"), where + " group match")
        if label:
            groups.append({"label": label, "match": words})
    card["groups"] = groups
    for key in ("todo", "done", "links"):
        _check(raw.get(key), "list", "%s %s" % (where, key))
    return card


def _id_map(value, where):
    out = {}
    for key, ids in (_check(value, "object", where) or {}).items():
        out[key] = _text_list(ids, where)
    return out


def read_cards_file(path):
    """(raw top-level object, cards, tags, untags). A missing file is empty;
    a file that does not decode, or that is not a regular file, raises CardsError with the reason."""
    try:
        data = tavlib.read_data_file(path, MAX_CARDS_BYTES)
    except FileNotFoundError:
        return {}, [], {}, {}
    except tavlib.TavError as exc:
        raise CardsError("cards.json could not be read: %s" % exc)
    try:
        top = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as exc:
        raise CardsError("cards.json could not be read: %s" % exc)
    if not isinstance(top, dict):
        raise CardsError("cards.json could not be read: the top level is not an object")
    try:
        raws = _check(top.get("cards"), "list", "cards") or []
        cards = [read_card(raw, n) for n, raw in enumerate(raws)]
        tags = _id_map(top.get("tags"), "tags")
        untags = _id_map(top.get("untags"), "untags")
    except CardsError as exc:
        raise CardsError("cards.json could not be read: %s" % exc)
    cards = [c for c in cards if c["name"]]
    return top, cards, tags, untags


# ---------------------------------------------------------------------------
# Which rows land on a card

def prepare_rows(rows, category_of=None):
    """Ledger rows ready for matching: each with its category ("cat"), set by
    category_of unless the rows have theirs already. A row whose amount is not
    a finite number (a "nan" typed into the ledger) is left out: it cannot be
    added up or written as JSON."""
    out = []
    for row in rows:
        amount = row.get("amount")
        if not isinstance(amount, (int, float)) or not math.isfinite(amount):
            continue
        if category_of is not None:
            row["cat"] = category_of(row)
        out.append(row)
    return out


_lowered = {}   # each payee lower-cased once: a ledger repeats a few hundred payees over many rows


def _payee_lc(row):
    lc = row.get("payee_lc")
    if lc is None:
        payee = row.get("payee") or ""
        lc = _lowered.get(payee)
        if lc is None:
            lc = _lowered[payee] = payee.lower()
    return lc


def window_day(text):
    """The day a "since" or "until" names, as yyyy-mm-dd, or "" for none."""
    text = (text or "").strip()[:10]
    return text if re.fullmatch(r"\d{4}-\d{2}-\d{2}", text) else ""


def window_problems(card):
    """What the card's page says about a "since" or "until" that is not a day
    (yyyy-mm-dd): the rules read it as no bound, so the window would lose that
    end without a word. cards.json keeps the text as it is."""
    problems = []
    for key, label, end in (("since", "From", "start"), ("until", "To", "end")):
        text = (card.get(key) or "").strip()
        if text and not window_day(text):
            problems.append("%s “%s” is not a day (yyyy-mm-dd), so this card's window has no %s. Type the day "
                            "under Edit rules…" % (label, text, end))
    return problems


def rule_matcher(card):
    """The card's own rules as a test of one row: a match word inside the payee
    (any case), or the row's category listed; then only the listed accounts and
    the date window. A card without words and categories catches nothing."""
    words = [w.lower() for w in card.get("match", []) if w.strip()]
    cats = set(card.get("categories", []))
    accounts = set(card.get("accounts", []))
    since, until = window_day(card.get("since")), window_day(card.get("until"))
    if not words and not cats:
        return lambda row: False

    def catches(row):
        if row.get("cat") not in cats:
            payee = _payee_lc(row)
            if not any(w in payee for w in words):
                return False
        if accounts and row.get("account") not in accounts:
            return False
        day = row.get("date", "")
        if since and day < since:
            return False
        if until and day > until:
            return False
        return True
    return catches


_MATCHERS = {}


def rule_catches(card, row):
    """rule_matcher for one row; the test made for a card object is kept for its next rows."""
    held = _MATCHERS.get(id(card))
    if held is None or held[0] is not card:
        held = _MATCHERS[id(card)] = (card, rule_matcher(card))
    return held[1](row)


def card_rows(card, rows, tags, untags):
    """(rows on the card, rows the rules catch but a hand untag took off), in
    the order of `rows`. Each row on the card carries "hand": True when a hand
    tag put it there. For many cards over one ledger, CardRows finds them all
    at far less cost."""
    return CardRows(rows, tags, untags).of(card)


class CardRows:
    """Which rows land on each card, as card_rows gives them, without trying
    every card's words on every row: the rows are grouped once by what a rule
    looks at (the payee lower-cased, the category, the account), each match
    word is looked up once in an index of the ledger's distinct payees, and a
    card visits only the rows of the groups it catches and those its hand tags
    name. A render of many cards of many words over a large ledger then costs
    about one pass over the rows plus the rows the cards hold. Over ledger
    columns no groups are made: each distinct payee, category and account is
    tried once, and a card's rows are picked in one pass over the rows' places
    in those tables."""

    def __init__(self, rows, tags, untags, columns=None):
        self.rows = rows
        self.columns = columns
        self.tags = self._by_card(tags)
        self.untags = self._by_card(untags)
        self._groups = None     # (payee lower-cased, category, account) -> the places of its rows, ascending
        self._by_payee = None   # payee lower-cased -> its groups (over columns: its places in the payee table)
        self._by_cat = None     # category -> its groups
        self._payees = None     # _PayeeIndex of the distinct payees, made when a word first needs it
        self._words = {}        # match word -> the distinct payees that hold it
        self._keys = None       # row key -> the places of its rows, made when a tag first needs it
        self._cards = {}        # a card's rules and id -> places_of

    @staticmethod
    def _by_card(marks):
        out = {}
        for key, ids in marks.items():
            for cid in ids:
                out.setdefault(cid, set()).add(key)
        return out

    @classmethod
    def of_columns(cls, columns, tags, untags):
        """CardRows of the rows of ledger columns (pagelib.ledger_columns): a row's dict is made only when it lands
        on a card or is taken off one."""
        return cls(_ColumnRows(columns), tags, untags, columns)

    def _group(self):
        if self.columns is not None:
            return self._group_columns()
        groups = {}
        for place, row in enumerate(self.rows):
            k = (_payee_lc(row), row.get("cat"), row.get("account"))
            held = groups.get(k)
            if held is None:
                groups[k] = [place]
            else:
                held.append(place)
        self._groups = groups
        self._by_payee, self._by_cat = {}, {}
        for k in groups:
            self._by_payee.setdefault(k[0], []).append(k)
            self._by_cat.setdefault(k[1], []).append(k)

    def _group_columns(self):
        # a card's rules look at the payee (lower-cased), the category and the account: each distinct one of those
        # is tried once, and one pass over the rows' places in those tables picks a card's rows
        payees = self.columns.texts["payee"][0]
        lowered = {}
        for place, payee in enumerate(payees):
            lowered.setdefault((payee or "").lower(), []).append(place)
        self._groups = {}
        self._by_payee = lowered   # payee lower-cased -> its places in the payee table

    def _caught_columns(self, words, cats, accounts):
        """The places of the rows whose payee holds one of `words` or whose category is one of `cats`, and whose
        account is one of `accounts` when there are any; ascending."""
        texts = self.columns.texts
        (payees, payee_at), (cat_table, cat_at), (account_table, account_at) = (
            texts["payee"], texts["cat"], texts["account"])
        payee_holds = bytearray(len(payees))
        for word in words:
            for payee in self._holding(word):
                for place in self._by_payee[payee]:
                    payee_holds[place] = 1
        cat_listed = bytes(c in cats for c in cat_table)
        picked = None
        if any(payee_holds):
            picked = map(payee_holds.__getitem__, payee_at)
        if any(cat_listed):
            by_cat = map(cat_listed.__getitem__, cat_at)
            picked = by_cat if picked is None else map(or_, picked, by_cat)
        if picked is None:
            return []
        if accounts:
            picked = map(and_, picked, map(bytes(a in accounts for a in account_table).__getitem__, account_at))
        return list(compress(range(self.columns.n), picked))

    def _places(self, groups):
        """The places of the rows of `groups`, ascending."""
        return sorted(set().union(*map(self._groups.__getitem__, groups)))

    def _rows_at(self, places):
        """The rows at `places` as dicts of their own."""
        if self.columns is None:
            return [dict(self.rows[place]) for place in places]
        return self.columns.taken(places).rows()

    def _day(self, place):
        if self.columns is not None:
            days, day_at = self.columns.texts["date"]
            return days[day_at[place]]
        return self.rows[place].get("date", "")

    def _holding(self, word):
        payees = self._words.get(word)
        if payees is None:
            if self._payees is None:
                self._payees = _PayeeIndex(self._by_payee)
            payees = self._words[word] = self._payees.holding(word)
        return payees

    def _places_of_keys(self, keys):
        if self._keys is None:
            self._keys = {}
            if self.columns is not None:
                marked = set().union(*self.tags.values(), *self.untags.values())
                keys = self.columns.key
                for place in compress(range(len(keys)), map(marked.__contains__, keys)):
                    self._keys.setdefault(keys[place], []).append(place)
            else:
                for place, row in enumerate(self.rows):
                    self._keys.setdefault(row.get("key", ""), []).append(place)
        return {place for key in keys for place in self._keys.get(key, ())}

    def of(self, card):
        """(rows on the card, rows the rules catch but a hand untag took off)."""
        on, off = self.places_of(card)
        rows = self._rows_at([place for place, _hand in on])
        for row, (_place, hand) in zip(rows, on):
            row["hand"] = hand
        return rows, self._rows_at(off)

    def places_of(self, card):
        """of(card) as places: ([(place, whether a hand tag put it there)] on the card, [place] taken off), each
        ascending. Kept for a card of the same rules and id, which another page of a render asks for again."""
        try:
            held = (card["id"], tuple(card.get("match", [])), tuple(card.get("categories", [])),
                    tuple(card.get("accounts", [])), card.get("since"), card.get("until"))
            hash(held)
        except TypeError:
            return self._places_of_card(card)
        found = self._cards.get(held)
        if found is None:
            found = self._cards[held] = self._places_of_card(card)
        return found

    def _places_of_card(self, card):
        if self._groups is None:
            self._group()
        words = [w.lower() for w in card.get("match", []) if w.strip()]
        cats = set(card.get("categories", []))
        accounts = set(card.get("accounts", []))
        since, until = window_day(card.get("since")), window_day(card.get("until"))
        caught = set()
        if words or cats:
            if self.columns is not None:
                places = self._caught_columns(words, cats, accounts)
            else:
                found = set()
                for word in words:
                    for payee in self._holding(word):
                        found.update(self._by_payee[payee])
                for cat in cats:
                    found.update(self._by_cat.get(cat, ()))
                places = self._places([k for k in found if not accounts or k[2] in accounts])
            if since or until:
                places = [place for place in places if (not since or self._day(place) >= since)
                          and (not until or self._day(place) <= until)]
            caught = set(places)
        cid = card["id"]
        tagged_keys = self.tags.get(cid, set())
        untagged_keys = self.untags.get(cid, set())
        if not tagged_keys and not untagged_keys:
            return [(place, False) for place in sorted(caught)], []
        on, off = [], []
        for place in sorted(caught | self._places_of_keys(tagged_keys | untagged_keys)):
            key = self._key(place)
            tagged = key in tagged_keys
            if key in untagged_keys:
                if tagged or place in caught:
                    off.append(place)
            elif tagged:
                on.append((place, True))
            elif place in caught:
                on.append((place, False))
        return on, off

    def _key(self, place):
        if self.columns is not None:
            return self.columns.key[place]
        return self.rows[place].get("key", "")


class _ColumnRows:
    """The rows of ledger columns as a sequence whose items are made when asked for."""

    def __init__(self, columns):
        self.columns = columns

    def __len__(self):
        return self.columns.n

    def __getitem__(self, place):
        return self.columns.row(place)


class _PayeeIndex:
    """Distinct payee texts (lower-cased) by the three-character pieces they
    hold: the texts holding a word are among those holding the word's rarest
    piece, so a word is tried on a few texts instead of all of them."""

    def __init__(self, payees):
        self.payees = list(payees)
        pieces = {}
        for payee in self.payees:
            for piece in {payee[i:i + 3] for i in range(len(payee) - 2)}:
                pieces.setdefault(piece, []).append(payee)
        self.pieces = pieces

    def holding(self, word):
        if len(word) < 3:
            return [p for p in self.payees if word in p]
        rarest = min((self.pieces.get(word[i:i + 3], ()) for i in range(len(word) - 2)), key=len)
        return [p for p in rarest if word in p]


def transfer_test(card):
    """A test of a row of `card`: money moved between the person's own accounts, unless the card asks for it (a
    row's category alone tells)."""
    moved = {c for c in TRANSFER_CATEGORIES if c not in card.get("categories", [])}
    return lambda row: row.get("cat") in moved


def group_of(card, row):
    payee = (row.get("payee") or "").lower()
    for group in card.get("groups", []):
        if any(w and w in payee for w in group["match"]):
            return group["label"]
    return "Other"


def totals(rows, transfer=lambda row: False):
    """out (positive), in, net = in - out, and the transfers kept apart."""
    out = inn = moved = 0.0
    for row in rows:
        amount = row["amount"]
        if transfer(row):
            moved += amount
        elif amount < 0:
            out -= amount
        else:
            inn += amount
    return tavlib.money(out), tavlib.money(inn), tavlib.money(inn - out), tavlib.money(moved)


def top_payees(rows, limit=5, transfer=lambda row: False):
    spent = {}
    for row in rows:
        if row["amount"] < 0 and not transfer(row):
            name = (row.get("payee") or "").strip() or "—"
            spent[name] = spent.get(name, 0.0) - row["amount"]
    ranked = sorted(spent.items(), key=lambda kv: (-kv[1], kv[0]))[:limit]
    return [{"name": name, "out": tavlib.money(out)} for name, out in ranked]


def months(rows, transfer=lambda row: False):
    per = {}
    for row in rows:
        if transfer(row):
            continue
        month = per.setdefault(row["date"][:7], [0.0, 0.0])
        if row["amount"] < 0:
            month[0] -= row["amount"]
        else:
            month[1] += row["amount"]
    return [{"month": m, "out": tavlib.money(o), "in": tavlib.money(i)} for m, (o, i) in sorted(per.items())]


def by_date(rows):
    return sorted(rows, key=lambda r: r.get("date", ""))


def page_name(card_id):
    """The card page's file, relative to the data folder. Ids come from a file a
    person may edit, so only safe characters reach the file name; an id that
    needed changing gets a short hash so two such ids never share a page."""
    safe = re.sub(r"[^a-z0-9-]+", "-", card_id.lower()).strip("-")[:60] or "card"
    if safe != card_id:
        import hashlib
        safe += "-" + hashlib.sha1(card_id.encode("utf-8")).hexdigest()[:8]
    return "cards/" + safe + ".html"


def summary(card, on, page):
    """One element of cards-summary.json."""
    rows = by_date(on)
    transfer = transfer_test(card)
    out, inn, net, moved = totals(rows, transfer)
    last = rows[-1] if rows else None
    return {
        "id": card["id"],
        "name": card["name"],
        "emoji": card["emoji"],
        "color": card["color"],
        "note": card["note"],
        "budget": tavlib.money(card["budget"]),
        "since": card["since"],
        "until": card["until"],
        "rows": len(rows),
        "hand": sum(1 for r in rows if r.get("hand")),
        "provisional": sum(1 for r in rows if r.get("provisional")),
        "out": out,
        "in": inn,
        "net": net,
        "transfers": moved,
        "first": rows[0]["date"] if rows else "",
        "last": last["date"] if last else "",
        "last_row": {"date": last["date"], "payee": last.get("payee") or "", "amount": tavlib.money(last["amount"])}
        if last else None,
        "top_payees": top_payees(rows, 5, transfer),
        "months": months(rows, transfer),
        "page": page,
    }


# ---------------------------------------------------------------------------
# Suggestions and a dry run of a rule (the assistant's tool and the card wizard)

_PROCESSOR = re.compile(r"^(sq|tst|sp|pp|paypal|py|ppl|dd|doordash|in|ic|pos|ach|debit|purchase)\s*\*\s*", re.I)


def payee_name(payee):
    """A short, recognisable piece of a payee that still appears inside it, so
    that its lower-cased form works as a match word: "UBER *TRIP 4411" gives
    "UBER", "SQ *BLUE BOTTLE 0192" gives "BLUE BOTTLE"."""
    text = " ".join((payee or "").split())
    head = _PROCESSOR.sub("", text)
    if head != text and " ".join(head.split()):
        text = head
    cut = re.split(r"[*#0-9]|\s{2,}|\s-\s", text, maxsplit=1)[0].strip(" .-,/")
    return cut if len(cut) >= 2 else text.strip()


def _suggest_rows(stats, name, row):
    entry = stats.setdefault(name, {"name": name, "rows": 0, "out": 0.0, "in": 0.0})
    entry["rows"] += 1
    if row["amount"] < 0:
        entry["out"] -= row["amount"]
    else:
        entry["in"] += row["amount"]


def _ranked(stats):
    items = sorted(stats.values(), key=lambda e: (-e["out"], -e["rows"], e["name"]))
    return [dict(e, out=tavlib.money(e["out"]), **{"in": tavlib.money(e["in"])}) for e in items]


def suggest(rows):
    """Payees, categories and accounts of the ledger with their counts and totals."""
    payees, cats, accounts = {}, {}, {}
    for row in rows:
        if row.get("cat") not in TRANSFER_CATEGORIES:
            _suggest_rows(payees, payee_name(row.get("payee")) or "—", row)
        _suggest_rows(cats, row.get("cat") or "Uncategorized", row)
        _suggest_rows(accounts, row.get("account") or "—", row)
    dates = sorted(r["date"] for r in rows if r.get("date"))
    return {
        "rows": len(rows),
        "first": dates[0] if dates else "",
        "last": dates[-1] if dates else "",
        "payees": _ranked(payees),
        "categories": _ranked(cats),
        "accounts": _ranked(accounts),
    }


def rule_card(match=(), categories=(), accounts=(), since="", until=""):
    return {
        "id": "", "match": [w.strip().lower() for w in match if w.strip()],
        "categories": [c.strip() for c in categories if c.strip()],
        "accounts": [a.strip() for a in accounts if a.strip()],
        "since": since or "", "until": until or "", "groups": [],
    }


def preview(card, rows, sample=8):
    """What a rule would catch: counts, totals, dates, the biggest row, a sample."""
    catches = rule_matcher(card)
    caught = by_date([r for r in rows if catches(r)])
    transfer = transfer_test(card)
    out, inn, _, _ = totals(caught, transfer)
    biggest = max(caught, key=lambda r: abs(r["amount"]), default=None)
    return {
        "rows": len(caught),
        "out": out,
        "in": inn,
        "first": caught[0]["date"] if caught else "",
        "last": caught[-1]["date"] if caught else "",
        "biggest": {"date": biggest["date"], "payee": biggest.get("payee") or "", "amount": tavlib.money(biggest["amount"])}
        if biggest else None,
        "top_payees": top_payees(caught, 5, transfer),
        "sample": [
            {"date": r["date"], "payee": r.get("payee") or "", "account": r.get("account") or "",
             "category": r.get("cat") or "", "amount": tavlib.money(r["amount"])}
            for r in caught[-sample:]
        ],
    }


# ---------------------------------------------------------------------------
# Adding a card from outside the application

def now_iso(now=None):
    now = now or dt.datetime.now(dt.timezone.utc)
    return now.astimezone(dt.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def new_card(name, ids, count, emoji="", color="", match=(), categories=(), accounts=(),
             since="", until="", budget=0.0, note="", stack="category", shape="running", now=None):
    """A card with all twenty-one keys, a free id (slug, slug-2, slug-3, ...) and,
    without a colour of its own, the palette colour for its place on the board."""
    base = slug(name)
    card_id, n = base, 1
    while card_id in ids:
        n += 1
        card_id = "%s-%d" % (base, n)
    stamp = now_iso(now)
    return {
        "id": card_id, "name": name, "emoji": emoji, "color": color or PALETTE[count % len(PALETTE)],
        "since": since, "until": until,
        "match": [w.strip().lower() for w in match if w.strip()],
        "categories": [c.strip() for c in categories if c.strip()],
        "accounts": [a.strip() for a in accounts if a.strip()],
        "budget": float(budget), "note": note, "stack": stack, "shape": shape,
        "groups": [], "tag": "", "summary": "", "todo": [], "done": [], "links": [],
        "created": stamp, "updated": stamp,
    }


def _raw_id(raw):
    """The id a card object holds, read as the application reads it: without one, the slug of its name."""
    card_id = raw.get("id")
    if isinstance(card_id, str):
        return card_id
    name = raw.get("name")
    return slug(name if isinstance(name, str) else "")


def write_json_atomic(path, obj):
    """Pretty-printed, keys sorted; a temporary file in the same folder, mode
    0600, flushed to disk, then renamed over the old file."""
    data = json.dumps(obj, indent=2, sort_keys=True, ensure_ascii=False, allow_nan=False) + "\n"
    tavlib.write_atomic(path, data)


def add_card(make):
    """Read cards.json under the data folder's lock (the lock every tool and the application's board take to
    write the data folder), append make(ids, count) and write it back.

    Cards already in the file are written back exactly as they were (other keys
    included, and cards without a name, which the board leaves aside), and so are
    the file's other top-level keys; the previous file is kept as cards.json.bak,
    as the application does. Returns the new card. Raises CardsError when the
    file cannot be read: a file the application cannot read is never replaced.
    """
    path = os.path.join(tavlib.data_root(), "cards.json")
    with tavlib.ledger_lock():
        top, cards, tags, untags = read_cards_file(path)
        raws = [c for c in (top.get("cards") or []) if isinstance(c, dict)]
        # A card without a name still holds its id in the file: a new card must not take it.
        ids = {c["id"] for c in cards} | {_raw_id(r) for r in raws}
        card = make(ids, len(cards))
        out = dict(top)
        out.update({
            "cards": raws + [card],
            "tags": {k: sorted(set(v)) for k, v in tags.items() if v},
            "untags": {k: sorted(set(v)) for k, v in untags.items() if v},
        })
        if os.path.exists(path):
            import shutil
            bak = path + ".bak"
            with contextlib.suppress(OSError):
                shutil.copyfile(path, bak)
                os.chmod(bak, 0o600)
        write_json_atomic(path, out)
    return card
