#!/usr/bin/python3
"""Draw the guide, tav/help/index.html: a page like the others, with the page kit's style and script, but drawn
when the application is built rather than from the data folder.

  guide_page.py <path of the page>

It is written through a temporary file and a rename, readable by everyone (an installed copy is shared by every
person of the computer). It is drawn in the original look, which follows the window's light or dark look (the
system's, read outside the application), whatever theme the other pages are drawn in."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pagelib  # noqa: E402
import tavlib  # noqa: E402

TITLE = "Purslet — the guide"

# The guide's own rules, after the page kit's.
GUIDE_CSS = """
main{max-width:860px}
.guide h2{font-size:17px;margin:0 0 8px}
.guide p,.guide li{line-height:1.6}
.guide ul,.guide ol{padding-left:20px;margin:.4em 0}
.guide code{font:12.5px ui-monospace,"DejaVu Sans Mono",monospace;background:var(--soft);border:1px solid var(--line);
 border-radius:5px;padding:0 4px}
.toc{columns:2;column-gap:28px;list-style:none;padding:0!important}
.toc li{margin:2px 0}
.tabs{display:grid;grid-template-columns:130px 1fr;gap:6px 16px;margin:6px 0}
.tabs dt{font-weight:600}
.tabs dd{margin:0;color:var(--text)}
.step{display:grid;grid-template-columns:28px 1fr;gap:10px;margin:10px 0}
.step .n{width:26px;height:26px;border-radius:50%;background:var(--accent);color:var(--panel);display:flex;
 align-items:center;justify-content:center;font-weight:600;font-size:13px}
kbd{font:12px system-ui,sans-serif;border:1px solid var(--line);border-bottom-width:2px;border-radius:4px;padding:0 5px;
 background:var(--panel)}
"""


GUIDE_BODY = (
    "<div class=\"top\"><div><h1>Purslet — the guide</h1><div class=\"sub\">Where your money is, where it goes, and "
    "what the next months look like</div></div></div><div class=\"guide\">"
    "<section class=\"panel\" id=\"start\"><h2>Start here</h2>"
    "<p>Purslet keeps your money data as plain files on this computer and draws a set of pages from them: today's "
    "balances and where checking is heading, your budget against what you spent, a spending calendar, the ledger "
    "of every transaction, your accounts, and your investments. Nothing leaves this computer unless you link your "
    "bank or send the data to a device yourself.</p>"
    "<div class=\"step\"><div class=\"n\">1</div><div><b>Bring in your transactions.</b> Choose <b>+ → Import "
    "statements…</b> and pick the statements you downloaded from your bank and card sites: CSV, OFX/QFX/QBO or PDF "
    "all work. Start with the last two or three months of your checking account and each credit card.</div></div>"
    "<div class=\"step\"><div class=\"n\">2</div><div><b>Say which account is checking.</b> The Today page projects "
    "that account. Pick it under <b>Setup</b> (or <b>Settings → General</b>).</div></div>"
    "<div class=\"step\"><div class=\"n\">3</div><div><b>Look at the pages.</b> Every tab redraws after an import. "
    "Press <b>Refresh</b> (<kbd>Ctrl</kbd>+<kbd>R</kbd>) to redraw by hand.</div></div>"
    "<div class=\"step\"><div class=\"n\">4</div><div><b>Tidy the categories.</b> On the <b>Budget</b> tab, “What is "
    "this?” lists payees without a category. Give each one a category once; a rule remembers it for every past and "
    "future row.</div></div>"
    "<div class=\"step\"><div class=\"n\">5</div><div><b>Make a budget</b> with <b>+ → Type a budget…</b> (start from "
    "what you actually spent) or import one from a spreadsheet.</div></div>"
    "</section>"
    "<section class=\"panel\" id=\"import\"><h2>What to import</h2>"
    "<ul>"
    "<li><b>Checking and savings</b>: the statement or the transaction download (CSV or OFX) from your bank's web "
    "site. A statement with a closing balance gives the account its balance too.</li>"
    "<li><b>Credit cards</b>: the same, from the card's site. Card balances count as debts.</li>"
    "<li><b>PDF statements</b> are read as text; when a PDF has no closing balance the import asks you to type the "
    "balance in.</li>"
    "<li><b>Investments</b>: <b>+ → Investments…</b> takes the positions file your brokerage lets you download, or "
    "positions you type in. Each save is a dated snapshot.</li>"
    "<li><b>A budget</b>: <b>+ → Import a budget from a spreadsheet…</b> reads CSV or Excel lines with an "
    "amount.</li></ul>"
    "<p>Importing the same statement twice does no harm: rows already in the ledger are recognised and skipped. "
    "<b>+ → Manage statements…</b> lists what you imported, lets you remove a statement with its rows, and shows "
    "which months an account is still missing.</p>"
    "</section>"
    "<section class=\"panel\" id=\"tabs\"><h2>What each tab shows</h2><dl class=\"tabs\">"
    "<dt>Today</dt><dd>Checking's balance and the <i>effective</i> balance (what is left once the bills before "
    "your next income are paid), net worth, every account, a projection of checking over the coming months with "
    "your bills, incomes, everyday spending and card payments, and the upcoming bills. When checking's balance is "
    "of an earlier day (the last statement's), the bills, incomes and plan steps due since are counted in, and the "
    "page lists them.</dd>"
    "<dt>Plans</dt><dd>What-ifs: one line per plan (A, B, C) over the same projection, each with its lowest point "
    "and where it ends. Add a plan step with <b>+ → Plan a step…</b>.</dd>"
    "<dt>Budget</dt><dd>Each budget line against what you actually spent this month, last month and on average "
    "(without a budget, where the money went and, apart, where it came from); payees to categorize; spending no "
    "line counts yet; and which months each account still needs a statement for.</dd>"
    "<dt>Calendar</dt><dd>Money out per day, month by month (transfers between your accounts and card payments "
    "left out). Click a day to see its rows in the ledger.</dd>"
    "<dt>Board</dt><dd>Cards for a trip, a project or the business: each card gathers the rows that match its "
    "words, categories, accounts and dates, with totals, a chart and a budget. <b>+ → New card…</b> makes one.</dd>"
    "<dt>Ledger</dt><dd>Every transaction, newest first, with filters by account, month, category, card and text. "
    "Click a category to change it; use the card button on a row to put it on a card or take it off. Rows marked "
    "PROVISIONAL came from the bank link and are not filed yet.</dd>"
    "<dt>Accounts</dt><dd>Every balance we know, with its date and where it came from (statement, bank link, typed "
    "in, holdings), assets, debts and net worth. Old balances are marked.</dd>"
    "<dt>Holdings</dt><dd>What each investment account holds as of its latest snapshot, and the change since the "
    "one before, split into the market's part and the money you put in.</dd>"
    "<dt>Setup</dt><dd>The bank link, account names, which account is checking, and what is still "
    "missing.</dd></dl>"
    "</section>"
    "<section class=\"panel\" id=\"hide\"><h2>Hidden numbers</h2>"
    "<p>Balances, amounts and charts are blurred until you press <b>Show numbers</b> in the toolbar; labels and "
    "dates stay readable, so the window is safe to have open in a café. Turn this off under <b>Settings → "
    "General</b>.</p>"
    "</section>"
    "<section class=\"panel\" id=\"link\"><h2>The bank link (optional)</h2>"
    "<p>Instead of downloading statements you can link your banks through <b>SimpleFIN Bridge</b>, a small paid "
    "service that reads your accounts for you:</p>"
    "<ol>"
    "<li>Make an account at SimpleFIN Bridge, connect your banks there, and create a <i>setup token</i>.</li>"
    "<li>In Purslet, open <b>Setup</b>, press <b>Link…</b> and paste the token. Purslet trades it for a private "
    "access link kept in <code>~/.config/purslet/</code> (readable only by you).</li>"
    "<li>Name the accounts it finds (<b>Setup → Name accounts…</b>) and pick your checking account.</li></ol>"
    "<p>From then on Purslet pulls new transactions and balances each morning (the time is under <b>Settings → "
    "General</b>) and whenever you press <b>Refresh</b>. Pulled rows show as PROVISIONAL in the ledger until they "
    "are filed (<b>Actions → File Provisional Rows…</b>); statements you import later are matched against them, so "
    "nothing is counted twice.</p>"
    "</section>"
    "<section class=\"panel\" id=\"data\"><h2>Where your data lives</h2>"
    "<p>Everything is in one folder: <code>~/.local/share/Purslet</code> (<b>Actions → Open Data Folder</b>). The "
    "folder and its files are readable only by you. The files are plain text you can open in any editor:</p>"
    "<ul>"
    "<li><code>tav.json</code> — your plan: title, checking account, cards, bills, incomes, everyday spending, "
    "plans and milestones (edited in <b>Settings</b>).</li>"
    "<li><code>accounts.json</code> — the names you gave the bank link's accounts.</li>"
    "<li><code>ledger/</code> — <code>transactions.csv</code> (every filed row), <code>statements.csv</code> (what "
    "you imported), <code>balances.csv</code> (known balances) and the bank link's <code>inbox/</code>.</li>"
    "<li><code>budget.json</code>, <code>cards.json</code>, <code>rules.json</code> (your category rules), "
    "<code>holdings.json</code> (investment snapshots).</li>"
    "<li>The pages themselves (<code>today.html</code>, <code>budget.html</code>, …) are drawn again after every "
    "change; editing them by hand changes nothing.</li></ul>"
    "<p>To keep the data safe, include this folder in your backups. To move it to a phone or tablet, use "
    "<b>Actions → Send…</b>.</p>"
    "</section>"
    "<section class=\"panel\" id=\"trouble\"><h2>When something looks wrong</h2>"
    "<ul>"
    "<li><b>A red banner</b> says what failed and what to do; <b>Log</b> in the toolbar shows the full text of the "
    "last refresh.</li>"
    "<li><b>“The plan file (tav.json) has a typo”</b>: open the data folder, fix the line named in the log, then "
    "<b>Settings → Revert</b>.</li>"
    "<li><b>A payee in the wrong category</b>: click its category in the ledger and choose another; the rule "
    "applies to every row of that payee.</li>"
    "<li><b>A balance is old</b>: import a newer statement, or type the balance when the import asks for it.</li>"
    "<li><b>Pages look empty</b>: import a statement first — every page says what it still needs.</li></ul>"
    "</section></div>"
)


def draw():
    """The guide's text."""
    os.environ["PURSLET_THEME"] = "classic"
    return pagelib.page(TITLE, GUIDE_BODY, tab="guide", extra_css=GUIDE_CSS)


def main(argv):
    if len(argv) != 1:
        print("usage: guide_page.py <path of the page>")
        return 2
    # The folder is made as any folder of the tools is (the guide's may be missing from a fresh tree); only the
    # data folder's own are private.
    os.makedirs(os.path.dirname(os.path.abspath(argv[0])), exist_ok=True)
    tavlib.write_atomic(argv[0], draw(), mode=0o644)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
