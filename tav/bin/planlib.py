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


def project(plan, start_balance, today, balances=None):
    """Walk the checking balance from `today` over the plan's horizon.

    The first point is today's known balance; days today+1 .. today+horizon each
    take that day's bills, incomes, everyday spending, card autopays and plan
    steps.  A plan step dated today is still to come, and money out from one
    dated earlier (past due) is still owed: both land on the first day of the
    walk; a past income is taken as already in the balance.  `balances` maps
    account names to balances (cards owe negative amounts) and caps each
    autopay at what the card still owes.
    """
    balances = balances or {}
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

    base = _walk(start_balance, shared, plan["daily"], [[] for _ in dates])

    def placed(events):
        """A plan's steps by the day they count on: a step dated today is still to come, and money out from one
        dated earlier (past due) is still owed: both land on the first day of the walk; a past income is taken
        as already in the balance."""
        extra = [[] for _ in dates]
        for day, amount, text in events:
            when = day
            if when < today and amount >= 0:
                continue
            if when <= today:
                when = first  # today's point is the known balance
            if when > last:
                continue
            extra[index[when]].append((amount, text or "Plan step", day))
        return extra

    lines, lows, ends, steps = {}, {}, {}, {}
    for key, (label, events) in plan["scenarios"].items():
        extra = placed(events)
        series = _walk(start_balance, shared, plan["daily"], extra)
        lines[key] = series
        low = min(range(len(series)), key=lambda i: (series[i], i))
        lows[key] = series[low]
        ends[key] = series[-1]
        # (the day it counts, amount, label, the day it was planned for)
        steps[key] = [(dates[i], a, t, d) for i in range(len(dates)) for a, t, d in extra[i]]

    # The line the figures that speak of one future follow (safe to spend, the menu bar): the plan that is "as
    # things are" when there is one; else the shared base with the steps every plan has, which happen whichever
    # plan the person follows.
    key = committed_key(plan)
    every = steps_in_every_plan(plan)
    if key is not None:
        committed = lines[key]
    elif every:
        committed = _walk(start_balance, shared, plan["daily"], placed(every))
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
    }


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
