"""The charts of the pages: inline SVG, class "chart", blurred while numbers are hidden."""
import math

import tavlib

from .text import MINUS, _finite, esc, fmt_money


def _nice_step(span, ticks=4):
    if span <= 0:
        return 1.0
    raw = span / ticks
    mag = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 2.5, 5, 10):
        if raw <= m * mag:
            return m * mag
    return 10 * mag


def fmt_short(v):
    """Money for tight places (a calendar's day, a row of twelve months): the amount with its cents below a
    thousand ($6.90, $182.40), in thousands or millions above ($2.3k, $1.2M)."""
    v = _finite(v)
    if tavlib.rounded(abs(v), 2) < 1000:
        return fmt_money(v)
    return _compact(v)


def _compact(v):
    a = abs(v)
    if a >= 1e6:
        body = tavlib.digits_text(a / 1e6, 1, keep=0) + "M"
    elif a >= 1e3:
        body = tavlib.digits_text(a / 1e3, 1, keep=0) + "k"
    else:
        body = tavlib.digits_text(a, 2, keep=0)
    return (MINUS if tavlib.rounded(v, 2) < 0 else "") + tavlib.with_symbol(body)


def _short_money(v):
    """An axis tick: a round figure, as short as it goes ($0, $250, $2.5k, $0.25)."""
    return _compact(_finite(v))


def _axis(lo, hi):
    lo, hi = min(lo, 0.0), max(hi, 0.0)
    if hi == lo:
        hi = lo + 1
    step = _nice_step(hi - lo)
    lo = math.floor(lo / step) * step
    hi = math.ceil(hi / step) * step
    ticks = []
    t = lo
    while t <= hi + step / 2:
        ticks.append(round(t, 6))
        t += step
    return lo, hi, ticks


def bar_chart(items, *, width=1000, height=200, cls="", label_every=1, title=""):
    """Vertical bars. items: [(label, value)] or [(label, value, css_class)]; negative values go below zero."""
    if not items:
        return ""
    vals = [_finite(it[1]) for it in items]
    lo, hi, ticks = _axis(min(vals), max(vals))
    left, right, top, bottom = 52, 8, 8, 22
    pw, ph = width - left - right, height - top - bottom
    y = lambda v: top + ph * (hi - v) / (hi - lo)  # noqa: E731
    slot = pw / len(items)
    bw = max(1.0, min(slot * 0.72, 48))
    out = ['<svg class="chart bars %s" viewBox="0 0 %d %d" width="100%%" role="img" aria-label="%s">'
           % (esc(cls), width, height, esc(title))]
    for t in ticks:
        out.append('<line class="grid%s" x1="%d" x2="%d" y1="%.1f" y2="%.1f"/>'
                   % (" zero" if t == 0 else "", left, width - right, y(t), y(t)))
        out.append('<text class="tick" x="%d" y="%.1f" text-anchor="end">%s</text>' % (left - 6, y(t) + 4, esc(_short_money(t))))
    for i, it in enumerate(items):
        v = vals[i]
        x = left + slot * i + (slot - bw) / 2
        y0, y1 = sorted((y(0), y(v)))
        extra = it[2] if len(it) > 2 else ("neg" if v < 0 else "")
        out.append('<rect class="bar %s" x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="2"><title>%s: %s</title></rect>'
                   % (esc(extra), x, y0, bw, max(y1 - y0, 0.5), esc(it[0]), esc(fmt_money(v))))
        if label_every and i % label_every == 0:
            out.append('<text class="xlabel" x="%.1f" y="%d" text-anchor="middle">%s</text>'
                       % (x + bw / 2, height - 6, esc(it[0])))
    out.append("</svg>")
    return "".join(out)


def line_chart(series, *, labels=None, width=1000, height=240, cls="", markers=(), title="", fill_first=False):
    """Lines over a shared x axis. series: [(name, [values], css_class)]; labels: x labels (a few are shown);
    markers: [(index, text)] drawn as dashed verticals."""
    series = [s for s in series if s[1]]
    if not series:
        return ""
    n = max(len(s[1]) for s in series)
    allv = [_finite(v) for s in series for v in s[1]]
    lo, hi, ticks = _axis(min(allv), max(allv))
    left, right, top, bottom = 56, 10, 10, 22
    pw, ph = width - left - right, height - top - bottom
    x = lambda i: left + (pw * i / (n - 1) if n > 1 else pw / 2)  # noqa: E731
    y = lambda v: top + ph * (hi - v) / (hi - lo)  # noqa: E731
    out = ['<svg class="chart lines %s" viewBox="0 0 %d %d" width="100%%" role="img" aria-label="%s">'
           % (esc(cls), width, height, esc(title))]
    for t in ticks:
        out.append('<line class="grid%s" x1="%d" x2="%d" y1="%.1f" y2="%.1f"/>'
                   % (" zero" if t == 0 else "", left, width - right, y(t), y(t)))
        out.append('<text class="tick" x="%d" y="%.1f" text-anchor="end">%s</text>' % (left - 6, y(t) + 4, esc(_short_money(t))))
    if labels:
        k = max(1, len(labels) // 6)
        for i in range(0, len(labels), k):
            out.append('<text class="xlabel" x="%.1f" y="%d" text-anchor="middle">%s</text>' % (x(i), height - 6, esc(labels[i])))
    for i, text in markers:
        out.append('<line class="marker" x1="%.1f" x2="%.1f" y1="%d" y2="%d"><title>%s</title></line>'
                   % (x(i), x(i), top, top + ph, esc(text)))
    for k, (name, vals, css) in enumerate(series):
        pts = " ".join("%.1f,%.1f" % (x(i), y(_finite(v))) for i, v in enumerate(vals))
        if fill_first and k == 0:
            out.append('<polygon class="area %s" points="%.1f,%.1f %s %.1f,%.1f"/>'
                       % (esc(css), x(0), y(max(lo, 0) if lo >= 0 else lo), pts, x(len(vals) - 1), y(max(lo, 0) if lo >= 0 else lo)))
        out.append('<polyline class="line %s" points="%s"><title>%s</title></polyline>' % (esc(css), pts, esc(name)))
    out.append("</svg>")
    return "".join(out)


def sparkline(values, *, width=120, height=28, cls=""):
    vals = [_finite(v) for v in values]
    if len(vals) < 2:
        return ""
    lo, hi = min(vals), max(vals)
    span = (hi - lo) or 1.0
    pts = " ".join("%.1f,%.1f" % (2 + (width - 4) * i / (len(vals) - 1), 2 + (height - 4) * (hi - v) / span)
                   for i, v in enumerate(vals))
    return ('<svg class="chart spark %s" viewBox="0 0 %d %d" width="%d" height="%d" aria-hidden="true">'
            '<polyline class="line" points="%s"/></svg>' % (esc(cls), width, height, width, height, pts))
