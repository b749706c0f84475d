"""Category guesses for a budget line from its name: the words lines are often called, the categories the
ledger and the rules know, and the payees of the ledger's spending."""

import functools
import re

from .budget import NOT_INCOME, NOT_SPENDING
from .categories import BUILTIN_CATEGORIES, INCOME, builtin_category, load_rules
from .columns import categories_in_use
from .shown import shown_rows

SAVING_WORDS = ("saving", "savings", "emergency", "rainy day", "retirement", "401k", "401(k)", "ira", "roth",
                "pension", "invest", "investing", "investments", "nest egg", "college fund", "sinking fund")
INCOME_WORDS = ("income", "salary", "salaries", "pay", "paycheck", "paychecks", "payroll", "wage", "wages",
                "take-home", "take home", "bonus", "freelance", "side job", "side hustle", "dividend", "dividends",
                "interest", "pension", "benefits", "allowance", "rental income", "tips", "commission")

# Words a budget line is often called, and the categories they usually mean.
LINE_WORDS = [
    (("groceries", "grocery", "food", "supermarket", "food shopping"), ["Groceries"]),
    (("eating out", "dining out", "dining", "restaurants", "restaurant", "takeout", "take-out", "takeaway",
      "lunch", "lunches", "meals out"), ["Dining", "Coffee"]),
    (("coffee", "cafe", "cafes"), ["Coffee"]),
    (("rent", "housing", "mortgage", "home loan"), ["Rent", "Housing"]),
    (("utilities", "utility", "electric", "electricity", "power", "water", "energy", "heating", "gas and electric",
      "electric & gas"), ["Utilities"]),
    (("phone", "mobile", "cell", "internet", "broadband", "wifi", "phone & internet", "phone and internet"),
     ["Phone & Internet"]),
    (("gas", "fuel", "petrol", "gasoline"), ["Gas"]),
    (("car", "auto", "vehicle", "getting around"), ["Gas", "Auto", "Transport"]),
    (("transport", "transportation", "transit", "commute", "commuting", "bus", "train", "subway", "uber",
      "taxi", "parking"), ["Transport"]),
    (("insurance",), ["Insurance"]),
    (("health", "medical", "doctor", "doctors", "pharmacy", "dental", "dentist", "healthcare", "medicine"),
     ["Health"]),
    (("fitness", "gym", "yoga", "sport", "sports"), ["Fitness"]),
    (("subscriptions", "subscription", "streaming", "netflix", "spotify"), ["Subscriptions"]),
    (("shopping", "clothes", "clothing", "stuff", "amazon", "shopping & home"), ["Shopping", "Home"]),
    (("home", "household", "furniture", "home improvement"), ["Home"]),
    (("travel", "vacation", "vacations", "holiday", "holidays", "trips", "flights"), ["Travel"]),
    (("fun", "entertainment", "going out", "hobbies", "fun & travel"), ["Entertainment", "Travel"]),
    (("books",), ["Books"]),
    (("fees", "bank fees", "charges"), ["Fees"]),
    (("cash", "atm"), ["Cash"]),
    (("gifts", "gift", "friends & family", "family", "charity", "donations"), ["Friends & family"]),
]
_WORD_TABLE = {w: cats for words, cats in LINE_WORDS for w in words}


def _words(text):
    return re.findall(r"[\w&'()+-]+", text.casefold())


def _has_phrase(text, phrases):
    padded = " " + " ".join(_words(text)) + " "
    return any(" " + p + " " in padded for p in phrases)


@functools.lru_cache(maxsize=None)
def _known_categories():
    """Every category the ledger, the rules and the built-in table know (read once a run: an import guesses for
    every line)."""
    names = set(BUILTIN_CATEGORIES) | {r["category"] for r in load_rules() if r["category"]}
    names |= set(categories_in_use())
    return names


@functools.lru_cache(maxsize=None)
def _spending_payees():
    """{(payee folded, category): rows} of the ledger's spending, read once a run."""
    counts = {}
    for r in shown_rows(include_provisional=True):
        if r["amount"] < 0 and r["cat"] not in NOT_SPENDING:
            key = ((r.get("payee") or "").casefold(), r["cat"])
            counts[key] = counts.get(key, 0) + 1
    return counts


# No category, table word or merchant runs longer: a longer run of a name is not asked, so that a name of
# thousands of words takes linear time.
MAX_PHRASE_WORDS = 8


def _phrases_from_end(words):
    """The whole name first, then shorter runs of words, the last word (the head of an English name) before
    earlier ones: "car insurance" asks "car insurance", "insurance", "car"."""
    out = []
    for size in range(min(len(words), MAX_PHRASE_WORDS), 0, -1):
        for start in range(len(words) - size, -1, -1):
            out.append(" ".join(words[start:start + size]))
    return out


def guess(name, taken, income):
    """{"categories", "saving", "kind"} for a budget line called `name`."""
    taken = set(taken)
    text = name.strip()
    if not income and _has_phrase(text, SAVING_WORDS):
        return {"categories": [], "saving": True, "kind": "saving"}
    if income or _has_phrase(text, INCOME_WORDS):
        known = _known_categories()
        exact = [c for c in known if c.casefold() == text.casefold() and c not in NOT_INCOME]
        if exact and exact[0] not in taken:
            return {"categories": exact[:1], "saving": False, "kind": "income"}
        if INCOME not in taken:
            return {"categories": [INCOME], "saving": False, "kind": "income"}
        return {"categories": [text] if text else [], "saving": False, "kind": "income"}
    known = _known_categories()
    by_fold = {}
    for c in sorted(known):
        by_fold.setdefault(c.casefold(), c)
    for phrase in _phrases_from_end(_words(text)):
        found = []
        if phrase in by_fold and by_fold[phrase] not in NOT_SPENDING:
            found.append(by_fold[phrase])
        for c in _WORD_TABLE.get(phrase, []):
            if c not in found:
                found.append(c)
        merchant = builtin_category(phrase)
        if merchant and merchant not in NOT_SPENDING and merchant not in found and not found:
            found.append(merchant)
        found = [c for c in found if c not in taken]
        if found:
            return {"categories": found, "saving": False, "kind": "spend"}
    # a payee the ledger knows ("Blue Cedar") tells its category
    folded = text.casefold()
    if len(folded) >= 3:
        counts = {}
        for (payee, cat), n in _spending_payees().items():
            if folded in payee:
                counts[cat] = counts.get(cat, 0) + n
        best = [c for c, _n in sorted(counts.items(), key=lambda kv: -kv[1]) if c not in taken]
        if best:
            return {"categories": best[:1], "saving": False, "kind": "spend"}
    return {"categories": [], "saving": False, "kind": "spend"}
