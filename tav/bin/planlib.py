"""The plan and the projection of the checking account.

Reads the parts of tav.json that describe the future (bills, incomes, everyday
spending, credit-card autopays, plans of one-time steps, milestones, watched
balances) into plain tuples, and walks the checking balance forward one day at
a time.  Nothing here touches a file; gen_today.py feeds it.
"""

import calendar
import datetime as dt
import math

import tavlib

PLAN_COLORS = {"A": "#8a7f6a", "B": "#c0392b", "C": "#1a7a6d"}
DEFAULT_TITLE = "Where the money is"
DEFAULT_CHECKING = "Checking"
DEFAULT_HORIZON = 150
MAX_HORIZON = 3660  # ten years of days; a typo of 1500000 must not hang a render


def plan_color(key):
    return PLAN_COLORS.get(key, PLAN_COLORS["A"])


def parse_day(text):
    """A "yyyy-MM-dd" text (first ten characters) as a date, or None."""
    if not isinstance(text, str) or len(text) < 10:
        return None
    try:
        return dt.date.fromisoformat(text[:10])
    except ValueError:
        return None


def _number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    if isinstance(value, float) and not math.isfinite(value):
        return None
    return float(value)


def _text(value, default=""):
    return value if isinstance(value, str) else default


def _dated_list(items):
    """[date, amount, label] arrays; malformed entries are skipped."""
    out = []
    for item in items if isinstance(items, list) else []:
        if not isinstance(item, list) or len(item) < 3:
            continue
        day = parse_day(item[0])
        amount = _number(item[1])
        if day is None or amount is None:
            continue
        out.append((day, amount, _text(item[2])))
    return out


def _monthly_list(items):
    """[day of month, amount, label] arrays; malformed entries are skipped."""
    out = []
    for item in items if isinstance(items, list) else []:
        if not isinstance(item, list) or len(item) < 3:
            continue
        day = item[0]
        amount = _number(item[1])
        if isinstance(day, bool) or not isinstance(day, (int, float)) or amount is None:
            continue
        if isinstance(day, float) and not day.is_integer():
            continue
        out.append((int(day), amount, _text(item[2])))
    return out


def read_plan(tav):
    """The plan file's content as plain values, tolerant of missing or odd keys."""
    tav = tav if isinstance(tav, dict) else {}
    horizon = tav.get("horizon_days")
    if isinstance(horizon, bool) or not isinstance(horizon, (int, float)) or horizon != horizon:
        horizon = DEFAULT_HORIZON
    horizon = max(1, min(MAX_HORIZON, horizon))  # also pulls an infinite horizon in
    horizon = int(horizon)

    cards = []
    for card in tav.get("cards") or []:
        if not isinstance(card, dict):
            continue
        name = _text(card.get("name")).strip()
        day = _number(card.get("autopay_day"))
        minimum = _number(card.get("min_payment"))
        if not name or day is None:
            continue
        cards.append((name, int(day), minimum or 0.0))

    watch = []
    for item in tav.get("watch") or []:
        if not isinstance(item, dict):
            continue
        account = _text(item.get("account")).strip()
        floor = _number(item.get("floor"))
        if not account or floor is None:
            continue
        watch.append((account, floor, _text(item.get("label")) or account))

    scenarios = {}
    raw = tav.get("scenarios")
    for key in sorted(raw) if isinstance(raw, dict) else []:
        value = raw[key]
        if not isinstance(value, dict):
            continue
        scenarios[key] = (_text(value.get("label")), _dated_list(value.get("events")))

    milestones = []
    for item in tav.get("milestones") or []:
        if isinstance(item, list) and len(item) >= 3 and parse_day(item[0]):
            milestones.append((parse_day(item[0]), _text(item[1]) or "\U0001F4CC", _text(item[2])))

    daily = (_number(tav.get("daily_subs")) or 0.0) + (_number(tav.get("daily_variable")) or 0.0)
    return {
        "title": _text(tav.get("title")) or DEFAULT_TITLE,
        "checking_account": _text(tav.get("checking_account")).strip() or DEFAULT_CHECKING,
        "horizon_days": horizon,
        "bills": _monthly_list(tav.get("monthly")),
        # recurring_income: the same [day, amount, label] form as a bill, money in each month.
        "recurring_income": _monthly_list(tav.get("recurring_income")),
        "daily": daily,
        "incomes": _dated_list(tav.get("incomes")),
        "cards": cards,
        "watch": watch,
        "scenarios": scenarios,
        "milestones": milestones,
    }


def month_day(year, month, day):
    """Day `day` of a month, pulled into the month: the 31st of April is April 30."""
    last = calendar.monthrange(year, month)[1]
    return dt.date(year, month, max(1, min(day, last)))


def _monthly_dates(day, first, last):
    """Every date in first..last on which something due on `day` of the month falls."""
    dates = []
    year, month = first.year, first.month
    while True:
        when = month_day(year, month, day)
        if when > last:
            break
        if when >= first:
            dates.append(when)
        month += 1
        if month > 12:
            year, month = year + 1, 1
    return dates


def cents(x):
    """`x` to the cent, half away from zero (never -0.0)."""
    return tavlib.money(x)


# How many days before its day a bill, an income or a step may have been booked and still be the one booked: a
# standing order falls due on a weekend and is booked on the Friday, a salary comes a day or two early.
BOOKED_DAYS = 7


def project(plan, start_balance, today, balances=None, since=None, booked=()):
    """Walk the checking balance from `today` over the plan's horizon.

    `start_balance` is the checking account's balance on the day `since` (today when None). What the plan has
    dated after that day up to today (bills, incomes, plan steps) has happened since, so it is counted into
    today's point, the first; only what `booked` (the checking account's ledger rows up to `since`, as (day,
    amount)) already holds is not counted twice: a row of the same amount at most BOOKED_DAYS days before the day
    it was due. Days today+1 .. today+horizon each take that day's bills, incomes, everyday spending, card
    autopays and plan steps. A plan step dated today is still to come (when the balance is today's), and money
    out from one dated before the balance's day (past due) is still owed: both land on the first day of the
    walk; an income dated before the balance's day is taken as already in the balance. `balances` maps account
    names to balances (cards owe negative amounts) and caps each autopay at what the card still owes.
    """
    balances = balances or {}
    since = today if since is None or since > today else since
    horizon = plan["horizon_days"]
    first = today + dt.timedelta(days=1)
    last = today + dt.timedelta(days=horizon)
    dates = [today + dt.timedelta(days=i) for i in range(horizon + 1)]
    index = {d: i for i, d in enumerate(dates)}

    shared = [[] for _ in dates]  # per day: (amount, label, kind)
    for day, amount, label in plan["bills"]:
        for when in _monthly_dates(day, first, last):
            shared[index[when]].append((-amount, label or "Bill", "bill"))
    for day, amount, label in plan["recurring_income"]:
        for when in _monthly_dates(day, first, last):
            shared[index[when]].append((amount, label or "Income", "income"))
    for when, amount, label in plan["incomes"]:
        if first <= when <= last:
            shared[index[when]].append((amount, label or "Income", "income"))
    for name, day, minimum in plan["cards"]:
        owed = balances.get(name)
        owed = -owed if isinstance(owed, (int, float)) else None  # cards hold what is owed as negative
        for when in _monthly_dates(day, first, last):
            if owed is None:
                pay = minimum
            else:
                pay = minimum if minimum > 0 else owed
                pay = min(pay, max(owed, 0.0))
                owed -= pay
            if pay > 0:
                shared[index[when]].append((-cents(pay), name + " autopay", "autopay"))

    # what came due between the balance's day and today, and which of it the ledger holds already
    rows = [(day, cents_of(amount)) for day, amount in booked if day <= since]
    taken = set()
    caught_shared, in_ledger = settle_since(since_items(plan, since, today), rows, taken)
    opening = start_balance + sum(amount for _d, amount, _t, _k in caught_shared)

    base = _walk(opening, shared, plan["daily"], [[] for _ in dates])

    def placed(events):
        """A plan's steps by the day they count on, and those counted into today's point: a step dated after the
        balance's day up to today has happened since (unless the ledger holds it); one dated today is still to
        come when the balance is today's, and money out from one dated earlier (past due) is still owed: both
        land on the first day of the walk; a past income is taken as already in the balance."""
        extra = [[] for _ in dates]
        since_steps = []
        for day, amount, text in events:
            if since < day <= today:
                since_steps.append((day, amount, text or "Plan step", "step"))
                continue
            when = day
            if when < today and amount >= 0:
                continue
            if when <= today:
                when = first  # today's point is the known balance
            if when > last:
                continue
            extra[index[when]].append((amount, text or "Plan step", day))
        counted, held = settle_since(sorted(since_steps), rows, set(taken))
        return extra, counted, held

    lines, lows, ends, steps, caught_steps = {}, {}, {}, {}, {}
    for key, (label, events) in plan["scenarios"].items():
        extra, counted, held = placed(events)
        series = _walk(opening + sum(a for _d, a, _t, _k in counted), shared, plan["daily"], extra)
        lines[key] = series
        low = min(range(len(series)), key=lambda i: (series[i], i))
        lows[key] = series[low]
        ends[key] = series[-1]
        # (the day it counts, amount, label, the day it was planned for)
        steps[key] = [(dates[i], a, t, d) for i in range(len(dates)) for a, t, d in extra[i]]
        caught_steps[key] = (counted, held)

    # The line the figures that speak of one future follow (safe to spend, the menu bar): the plan that is "as
    # things are" when there is one; else the shared base with the steps every plan has, which happen whichever
    # plan the person follows.
    key = committed_key(plan)
    every = steps_in_every_plan(plan)
    if key is not None:
        committed = lines[key]
    elif every:
        extra, counted, _held = placed(every)
        committed = _walk(opening + sum(a for _d, a, _t, _k in counted), shared, plan["daily"], extra)
    else:
        committed = base
    return {
        "dates": dates,
        "base": base,
        "lines": lines,
        "lows": lows,
        "ends": ends,
        "steps": steps,
        "shared": [(dates[i], a, t, k) for i in range(len(dates)) for a, t, k in shared[i]],
        "committed": committed,
        "committed_key": key,
        "every_plan_steps": len(every),
        "since": since,
        # counted into today's point: (day, amount, label, kind) of the shared base, and each plan's steps;
        # and what the ledger held already: (day, amount, label, kind, the day it was booked)
        "caught": caught_shared,
        "in_ledger": in_ledger,
        "caught_steps": caught_steps,
    }


def cents_of(amount):
    return int(round(cents(amount) * 100))


def since_items(plan, since, today):
    """The bills and incomes of the shared base that fell due after `since` up to `today`, by day: (day, amount,
    label, kind), money out negative. A card's autopay is not among them: what it paid depends on what the card
    owed then, which the card's own balance tells."""
    if since >= today:
        return []
    first = since + dt.timedelta(days=1)
    out = []
    for day, amount, label in plan["bills"]:
        out += [(when, -amount, label or "Bill", "bill") for when in _monthly_dates(day, first, today)]
    for day, amount, label in plan["recurring_income"]:
        out += [(when, amount, label or "Income", "income") for when in _monthly_dates(day, first, today)]
    out += [(when, amount, label or "Income", "income") for when, amount, label in plan["incomes"]
            if first <= when <= today]
    out.sort(key=lambda item: item[0])
    return out


def settle_since(items, rows, taken):
    """Split `items` ((day, amount, label, kind), by day) into those to count and those the ledger holds already
    ((day, amount, label, kind, the day booked)): an item is held by a row of `rows` ((day, cents)) of its very
    amount booked at most BOOKED_DAYS days before its day and not taken by an earlier item; the nearest such row
    is taken (its place added to `taken`)."""
    counted, held = [], []
    for day, amount, label, kind in items:
        want = cents_of(amount)
        earliest = day - dt.timedelta(days=BOOKED_DAYS)
        found = None
        for i, (booked_day, booked_cents) in enumerate(rows):
            if i in taken or booked_cents != want or not earliest <= booked_day <= day:
                continue
            if found is None or booked_day > rows[found][0]:
                found = i
        if found is None:
            counted.append((day, amount, label, kind))
        else:
            taken.add(found)
            held.append((day, amount, label, kind, rows[found][0]))
    return counted, held


AS_THINGS_ARE = "as things are"


def committed_key(plan):
    """The key of the plan labelled "as things are" (the seeded plan A; case and blanks aside), the first such in
    key order, or None."""
    for key, (label, _events) in sorted(plan["scenarios"].items()):
        if " ".join(label.split()).casefold() == AS_THINGS_ARE:
            return key
    return None


def steps_in_every_plan(plan):
    """The steps (day, amount, label) that every plan holds, as many times as the plan holding fewest of them:
    a step added to every plan. None without a plan."""
    common = None
    for _label, events in plan["scenarios"].values():
        counts = {}
        for step in events:
            counts[step] = counts.get(step, 0) + 1
        common = counts if common is None else {s: min(n, counts.get(s, 0)) for s, n in common.items()}
    return [step for step, n in sorted((common or {}).items()) for _ in range(n)]


def _walk(start, shared, daily, extra):
    balance = start
    series = [cents(balance)]
    for i in range(1, len(shared)):
        balance -= daily
        for amount, _, _ in shared[i]:
            balance += amount
        for amount, _, _ in extra[i]:
            balance += amount
        series.append(cents(balance))
    return series


SAFE_DAYS = 30   # the window of the safe-to-spend figure when no income is in sight


def safe_window(projection, today):
    """The days the safe-to-spend figure looks over: (the number of days after today, the day of the next
    income or None). Up to (not including) the next income of the shared base; with no income in sight, the next
    SAFE_DAYS days (or the whole projection when it is shorter)."""
    dates = projection["dates"]
    for when, amount, _, kind in projection["shared"]:
        if kind == "income" and amount > 0:
            return max(0, (when - today).days - 1), when
    return min(len(dates) - 1, SAFE_DAYS), None


def effective_balance(projection, plan, today):
    """What checking can spend without going under before the next money comes in: the lowest point over
    safe_window of the line that is "as things are" (projection["committed"]), the one the page names beside it."""
    stop, _income = safe_window(projection, today)
    return min(projection["committed"][: stop + 1])
