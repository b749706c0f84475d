"""One statement printed in the many ways banks print it, read back through the application's PDF text.

A statement (its rows, its opening and closing balance, its period) is laid out as a page: the columns in one order
or another, amounts set flush right or flush left, each way of writing a sign, the day printed once per day,
sections for money in and out, descriptions wrapped onto one to three lines, a box of messages beside the rows, a
table of balances by day after them, boxes of the period's balances and totals (their labels beside their figures
or over them) and a total under the columns, headers and footers, one page or two, in English, French, German,
Spanish, Dutch, Italian, Portuguese and Polish. Each layout is written as a PDF by the writer of test_import_printed
and read by the application (where the test knows its executable), and as the text the application hands the tool:
every layout gives the statement's rows and balances, the rows lie in the period it states, and the totals it
prints are checked against the rows: one a unit off is named with its line, and the statement never ties."""

import json
import subprocess
import unittest
from datetime import date, timedelta

from test_import_printed import APP, PAGE, pdf_readings, reader_text, stretched
from test_import_statements import ImportCase
from tools_support import BIN_DIR

# ---------------------------------------------------------------------------------------------------------------
# The statement: (day, payee, the lines its description continues on, cents)

OCTOBER = ((date(2026, 10, 1), date(2026, 10, 31)), [
    (date(2026, 10, 2), "GROCER OUTLET", ["OAKLAND CA", "CARD ENDING 1234", "REF AB77 XY"], -5445),
    (date(2026, 10, 2), "SHELL OIL", ["BERKELEY CA", "CARD ENDING 1234", "PUMP SEVEN"], -2000),
    (date(2026, 10, 5), "ACME PAYROLL", ["SALARY OCTOBER", "EMPLOYER ACME INC", "BATCH Q"], 125000),
    (date(2026, 10, 9), "Check 1001", [], -15000),
    (date(2026, 10, 15), "TRANSFER FROM SAVINGS", ["ONLINE BANKING", "FROM SAVINGS", "CONF ZK"], 48000),
    (date(2026, 10, 28), "RENT OCTOBER", ["LANDLORD LLC", "STANDING ORDER", "MONTHLY"], -90000),
])
# the same over the turn of the year
TURN = ((date(2025, 12, 15), date(2026, 1, 14)), [
    (date(2025, 12, 20), "GROCER OUTLET", ["OAKLAND CA"], -5445),
    (date(2025, 12, 20), "SHELL OIL", ["BERKELEY CA"], -2000),
    (date(2025, 12, 28), "ACME PAYROLL", ["SALARY DECEMBER"], 125000),
    (date(2026, 1, 2), "Check 1001", [], -15000),
    (date(2026, 1, 5), "TRANSFER FROM SAVINGS", ["ONLINE BANKING"], 48000),
    (date(2026, 1, 10), "RENT JANUARY", ["LANDLORD LLC"], -90000),
])
OPENING = 100000
# what a card's holder owes before the rows; the payments leave the card in the holder's favour
CARD_OWED = 10000

# The words and forms of each language: the period line ({a} and {b} its days), the balances, the columns' words,
# the sections, the day of a row and of the period, the number's marks, the table of balances by day.
LANGUAGES = {
    "en": dict(at="Balance on", period="Statement period {a} - {b}", opening="Beginning balance", closing="Ending balance",
               date="Date", desc="Description", out="Withdrawals", inn="Deposits", amount="Amount",
               balance="Balance", row_day="{m:02d}/{d:02d}", day="{m:02d}/{d:02d}/{y}", marks=".,",
               daily="Daily balance summary", deposits="Deposits and additions", withdrawals="Withdrawals",
               checks="Checks paid", bank="First Example Bank   Member FDIC   1-800-555-0100",
               page="Page {n} of {m}"),
    "fr": dict(at="Solde au", period="Période du {a} au {b}", opening="Solde précédent", closing="Nouveau solde", date="Date",
               desc="Libellé", out="Débit", inn="Crédit", amount="Montant", balance="Solde",
               row_day="{d:02d}/{m:02d}", day="{d:02d}/{m:02d}/{y}", marks=", ", daily="Soldes journaliers",
               deposits="Versements reçus", withdrawals="Prélèvements et paiements", checks="Chèques",
               bank="Banque Exemple   Relevé de compte", page="Page {n} / {m}"),
    "de": dict(at="Saldo vom", period="Zeitraum {a} bis {b}", opening="Alter Kontostand", closing="Neuer Kontostand",
               date="Buchung", desc="Vorgang", out="Soll", inn="Haben", amount="Betrag", balance="Saldo",
               row_day="{d:02d}.{m:02d}.", day="{d:02d}.{m:02d}.{y}", marks=",.", daily="Tagessalden",
               deposits="Gutschriften", withdrawals="Lastschriften", checks="Schecks und Lastschriften",
               bank="Musterbank AG   Kontoauszug Nr. 10", page="Blatt {n} von {m}"),
    "es": dict(at="Saldo a fecha", period="Periodo: del {a} al {b}", opening="Saldo anterior", closing="Saldo final", date="Fecha",
               desc="Concepto", out="Cargo", inn="Abono", amount="Importe", balance="Saldo",
               row_day="{d:02d}/{m:02d}/{y}", day="{d:02d}/{m:02d}/{y}", marks=",.", daily="Saldos diarios",
               bank="Banco Ejemplo   Extracto de cuenta", page="Página {n} de {m}"),
    "nl": dict(at="Stand per", period="Periode: {a} t/m {b}", opening="Beginsaldo", closing="Eindsaldo", date="Datum",
               desc="Omschrijving", out="Af", inn="Bij", amount="Bedrag", balance="Saldo",
               row_day="{d:02d}-{m:02d}-{y}", day="{d:02d}-{m:02d}-{y}", marks=",.", daily="Dagsaldi",
               bank="Voorbeeldbank N.V.   Rekeningafschrift", page="Pagina {n} van {m}"),
    "it": dict(at="Saldo a", period="Periodo dal {a} al {b}", opening="Saldo iniziale", closing="Saldo finale", date="Data",
               desc="Descrizione", out="Addebiti", inn="Accrediti", amount="Importo", balance="Saldo",
               row_day="{d:02d}/{m:02d}/{y}", day="{d:02d}/{m:02d}/{y}", marks=",.", daily="Saldi giornalieri",
               bank="Banca Esempio   Estratto conto", page="Pagina {n} di {m}"),
    "pt": dict(at="Saldo em", period="Período de {a} a {b}", opening="Saldo anterior", closing="Saldo final", date="Data",
               desc="Descrição", out="Débito", inn="Crédito", amount="Valor", balance="Saldo",
               row_day="{d:02d}/{m:02d}/{y}", day="{d:02d}/{m:02d}/{y}", marks=",.", daily="Saldos diários",
               bank="Banco Exemplo   Extrato de conta", page="Página {n} de {m}"),
    "pl": dict(at="Saldo na dzień", period="Okres od {a} do {b}", opening="Saldo początkowe", closing="Saldo końcowe", date="Data",
               desc="Opis", out="Obciążenia", inn="Uznania", amount="Kwota", balance="Saldo",
               row_day="{d:02d}.{m:02d}.{y}", day="{d:02d}.{m:02d}.{y}", marks=", ", daily="Salda dzienne",
               bank="Bank Przykładowy   Wyciąg z rachunku", page="Strona {n} z {m}"),
}

# The words of a summary of the period in each language: a bare total under the table's columns, the totals of money
# in and out, the currency written beside a box's figures, and the other labels of the boxes above and below the
# table (a statement's number, its page, the account's number, the overdraft limit).
SUMMARIES = {
    "en": ("Total", "Total deposits and additions", "Total withdrawals and subtractions", "USD", "Statement", "Page",
           "Account number", "Overdraft limit"),
    "fr": ("Total des opérations", "Total des crédits", "Total des débits", "EUR", "Relevé", "Page",
           "Numéro de compte", "Découvert autorisé"),
    "de": ("Summe", "Summe Zahlungseingänge", "Summe Zahlungsausgänge", "EUR", "Auszug", "Seite", "Kontonummer",
           "Dispositionskredit"),
    "es": ("Total", "Total abonos", "Total cargos", "EUR", "Extracto", "Página", "Número de cuenta",
           "Límite de descubierto"),
    "nl": ("Totaal", "Totaal bij", "Totaal af", "EUR", "Afschrift", "Blad", "Rekeningnummer", "Kredietlimiet"),
    "it": ("Totale", "Totale accrediti", "Totale addebiti", "EUR", "Estratto", "Pagina", "Numero di conto",
           "Fido accordato"),
    "pt": ("Total", "Total de créditos", "Total de débitos", "EUR", "Extrato", "Página", "Número da conta",
           "Limite de descoberto"),
    "pl": ("Suma", "Suma uznań", "Suma obciążeń", "PLN", "Wyciąg", "Strona", "Numer rachunku", "Limit kredytowy"),
}


def money(cents, marks, sign="lead"):
    """An amount as the statement writes it: `marks` the decimal mark and the thousands' mark; `sign` how a
    negative (and, for some, a positive) amount shows its direction."""
    whole, part = divmod(abs(cents), 100)
    digits = "{:,}".format(whole).replace(",", marks[1]) + marks[0] + "%02d" % part
    neg = cents < 0
    return {
        "lead": ("-" if neg else "") + digits,
        "trail": digits + ("-" if neg else ""),
        "plus": digits + ("-" if neg else "+"),
        "crdr": digits + (" DR" if neg else " CR"),
        "crdr_before": ("DR " if neg else "CR ") + digits,
        "paren": "(%s)" % digits if neg else digits,
        "sh": digits + (" S" if neg else " H"),
        "cd": digits + (" D" if neg else " C"),
        "plain": digits,
    }[sign]


def _place(line, text, at, right=False):
    """`line` with `text` set at column `at` (its first character there, or its last just before it when `right`),
    at least three blanks after what stands before it."""
    start = at - len(text) if right else at
    start = max(start, len(line.rstrip()) + 3 if line.strip() else start)
    return line.ljust(start) + text


def layout(lang="en", cols="oib", sign="lead", once=False, wrap=0, align="right", box=False, daily=False,
           pages=1, turn=False, sections=False, period=None, card=False, mutate=None, indent=0, dated=False,
           valued=False, summary=None):
    """(the statement's page(s) as text, its period, its rows as filed: (day, cents, payee, memo), opening,
    closing). `period`: the period line's form and its days' form, in place of the language's; `card`: a card's
    statement, whose amounts are written as what raises the balance owed (a charge plain, a payment with the
    `sign`), and whose balances are what is owed, a balance in the holder's favour marked CR. `mutate`: "sign" prints
    the second row's amount with the other sign (its balance as before), "closing" prints a closing balance a unit
    higher, "total" a total of money out a unit higher: the statement's truth broken. `summary`: the period's totals
    of money in and out printed in a box above the rows ("box"); in boxes above and below the table that print
    their labels over their figures, the balances among them ("under"); or on a bare total line under the columns
    of money out and in ("total"). `indent`: how much further in than the description its continuing
    lines start. `dated`: the balances printed on their days, the day before the period above the rows and its
    last day under them, in place of the opening and closing balance above the rows. `valued`: each row's value day
    printed under its day, the first of its continuing lines beside it."""
    w = dict(LANGUAGES[lang])
    if period:
        w["period"], w["day"] = period
    (first, last), rows = TURN if turn else OCTOBER
    marks = w["marks"]
    day = lambda d, form: form.format(d=d.day, m=d.month, y=d.year, y2=d.year % 100)  # noqa: E731
    names = {"o": w["out"], "i": w["inn"], "b": w["balance"], "a": w["amount"]}
    # where each column's amounts end (set flush right) or start (flush left)
    at = {c: 52 + 15 * k for k, c in enumerate(cols)}
    desc_at = 14
    head = w["date"].ljust(desc_at) + w["desc"]
    for c in cols:
        head = _place(head, names[c], at[c], right=align == "right")
    opening = -CARD_OWED if card else OPENING
    closing = opening + sum(r[3] for r in rows)
    printed_closing = closing + (100 if mutate == "closing" else 0)
    stated = [money(-v, marks) if -v >= 0 else money(v, marks, "plain") + " CR" for v in (opening, printed_closing)] \
        if card else [money(opening, marks), money(printed_closing, marks)]
    out = [w["bank"], w["period"].format(a=day(first, w["day"]), b=day(last, w["day"])),
           w["opening"].ljust(40) + stated[0], w["closing"].ljust(40) + stated[1], ""]
    totals = {"in": sum(r[3] for r in rows if r[3] > 0), "out": -sum(r[3] for r in rows if r[3] < 0)}
    totals["out"] += 100 if mutate == "total" else 0
    bare, total_in, total_out, currency, number, page_no, account, limit = SUMMARIES[lang]
    if summary == "box":
        out[4:4] = [total_in.ljust(40) + money(totals["in"], marks), total_out.ljust(40) + money(totals["out"], marks)]
    elif summary == "under":
        out[2:4] = [_place(_place(number, page_no, 14), w["opening"], 50),
                    _place(_place(_place("001", "1/%d" % pages, 14), currency, 50), stated[0], 80, right=True)]
    if dated:
        out[2:4] = []
        below = " " * desc_at + w["at"] + " " + day(last, w["day"])
        below = _place(below, stated[1], at[cols[-1]], right=align == "right")
    body = []
    balance = OPENING
    ordered = rows
    if sections:
        ordered = [r for r in rows if r[3] > 0] + [r for r in rows if r[3] < 0 and not r[1].startswith("Check")] + \
                  [r for r in rows if r[1].startswith("Check")]
    section = None
    printed_day = None
    filed = []
    for k, (d, payee, memo, cents) in enumerate(ordered):
        balance += cents
        if mutate == "sign" and k == 1:
            cents = -cents
        if sections:
            now = "checks" if payee.startswith("Check") else "in" if cents > 0 else "out"
            if now != section:
                section = now
                body.append(("heading", {"in": w["deposits"], "out": w["withdrawals"], "checks": w["checks"]}[now]))
                body.append(("heading", w["date"].ljust(desc_at) + w["desc"] + " " * 20 + w["amount"]))
        shown = "" if once and d == printed_day else day(d, w["row_day"])
        printed_day = d
        if sections and section == "checks":
            line = payee.split()[1].ljust(8) + shown
        else:
            line = shown.ljust(desc_at) + payee
        for c in cols:
            if c == "b":
                text = money(balance, marks)
            elif c == "a" and card:
                # CR in the holder's favour; a minus lowers what is owed
                text = money(cents if sign.startswith("crdr") else -cents, marks, "plain" if cents < 0 else sign)
            elif c == "a":
                text = money(cents, marks, "plain" if sections else sign)
            elif (c == "o") == (cents < 0):
                text = money(cents, marks, "plain")
            else:
                continue
            line = _place(line, text, at[c], right=align == "right")
        if box and k < 3:
            line = _place(line, ["Your credit line is 5,000.00", "Questions? Call 1-800-555-0100",
                                 "Fees this period 0.00"][k], 100)
        body.append(("row", line))
        more = memo[:wrap]
        if valued:
            body.append(("more", (day(d, w["row_day"]).ljust(desc_at) + " ".join(more[:1])).rstrip()))
            more = more[1:]
        for extra in more:
            body.append(("more", " " * (desc_at + indent) + extra))
        filed.append((d.isoformat(), "%.2f" % (cents / 100), payee, " ".join(memo[:wrap])))
    filed.sort(key=lambda r: r[0])
    table = [head] + [text for _kind, text in body]
    if dated:
        above = " " * desc_at + w["at"] + " " + day(first - timedelta(days=1), w["day"])
        table.insert(1, _place(above, stated[0], at[cols[-1]], right=align == "right"))
        table.append(below)
    ruled = len(table)
    if summary == "total":
        line = " " * desc_at + bare
        for c, way in (("o", "out"), ("i", "in")):
            line = _place(line, money(totals[way], marks), at[c], right=align == "right")
        table.append(line)
    elif summary == "under":
        table += ["", _place(_place(account, total_in, 30), total_out, 62),
                  _place(_place(_place(_place("123456789", currency, 30), money(totals["in"], marks), 55, right=True),
                                currency, 62), money(-totals["out"], marks), 90, right=True),
                  _place(limit, w["closing"], 30),
                  _place(_place(currency + " " + money(100000, marks), currency, 30), stated[1], 55, right=True)]
    if pages == 2:
        cut = ruled // 2
        while body[cut - 1][0] != "row" or body[cut][0] == "more":
            cut += 1
        page_one = out + table[:cut + 1] + ["", w["page"].format(n=1, m=2)]
        page_two = [w["bank"], ""] + [head] + table[cut + 1:]
        pages_text = page_one, page_two
    else:
        pages_text = (out + table,)
    last_page = pages_text[-1]
    if daily and w["daily"]:
        last_page += ["", w["daily"], (w["date"].ljust(12) + w["balance"]) * 2]
        ends, balance = [], OPENING
        for d, _p, _m, cents in rows:
            balance += cents
            if ends and ends[-1][0] == d:
                ends[-1] = (d, balance)
            else:
                ends.append((d, balance))
        for k in range(0, len(ends), 2):
            last_page.append("   ".join(day(d, w["row_day"]).ljust(12) + money(b, marks).rjust(12)
                                        for d, b in ends[k:k + 2]))
    if pages == 2:
        last_page += ["", w["page"].format(n=2, m=2)]
    text = ("\n" + PAGE).join("\n".join(p) + "\n" for p in pages_text)
    return text, (first.isoformat(), last.isoformat()), filed, opening / 100, closing / 100


# ---------------------------------------------------------------------------------------------------------------
# The layouts: (what the layout is, its settings). The first rows are those a reader read wrongly before.

CARD = dict(lang="en", cols="a", card=True, period=("Opening/Closing Date {a} - {b}", "{m:02d}/{d:02d}/{y2:02d}"))
LAYOUTS = [
    ("a card's period as opening and closing date with two-digit years, a payment with a trailing minus, a "
     "balance in the holder's favour marked CR", dict(CARD, sign="trail")),
    ("the same over the turn of the year", dict(CARD, sign="trail", turn=True)),
    ("the same with four-digit years and payments marked CR", dict(
        CARD, sign="crdr", turn=True, period=("Opening/Closing Date {a} - {b}", "{m:02d}/{d:02d}/{y}"))),
    ("a billing period", dict(CARD, sign="trail", period=("Billing period: {a} to {b}", "{m:02d}/{d:02d}/{y}"))),
    ("a period over the turn of the year, days without their year", dict(turn=True, cols="ab")),
    ("a trailing plus and minus beside a running balance", dict(cols="ab", sign="plus")),
    ("German amounts marked S and H", dict(lang="de", cols="a", sign="sh")),
    ("the day printed once per day", dict(cols="oib", once=True)),
    ("the day printed once per day, one amount column", dict(cols="ab", once=True, sign="trail")),
    ("sections for money in and out, checks with their number before the day", dict(cols="a", sections=True)),
    ("a table of balances by day after the rows", dict(cols="a", daily=True)),
    ("a box of messages beside the rows", dict(cols="oib", box=True)),
    ("descriptions wrapped onto three lines", dict(cols="oib", wrap=3)),
    ("descriptions wrapped onto two lines, the day once per day", dict(cols="ab", wrap=2, once=True)),
    ("details indented under each row", dict(cols="oib", wrap=3, indent=4)),
    ("two pages with a repeated heading", dict(cols="oib", pages=2, wrap=1)),
    ("money in before money out", dict(cols="iob")),
    ("the balance before the amount", dict(cols="ba")),
    ("amounts set flush left", dict(cols="oib", align="left")),
    ("CR and DR after the amount", dict(cols="a", sign="crdr")),
    ("CR and DR before the amount", dict(cols="a", sign="crdr_before")),
    ("a capital C or D after the amount, beside a running balance", dict(cols="ab", sign="cd")),
    ("a trailing minus", dict(cols="a", sign="trail")),
    ("parentheses", dict(cols="ab", sign="paren")),
    ("money out and in without a balance column", dict(cols="oi")),
    ("French sections", dict(lang="fr", cols="a", sections=True)),
    ("balances on their days above and under the rows", dict(cols="a", dated=True)),
    ("German sections", dict(lang="de", cols="a", sections=True, wrap=1)),
    ("each row's value day under its day, the details beside it and under it", dict(
        lang="de", cols="a", valued=True, wrap=3)),
    ("the period after the statement's number, the value day under each row's day, money out and in", dict(
        lang="de", cols="oi", valued=True, period=("Kontoauszug Nummer 10 / 2026 vom {a} bis {b}", "{d:02d}.{m:02d}.{y}"))),
    ("the period after the account's name", dict(
        lang="de", cols="ab", period=("Kontoauszug: Musterbank Giro plus vom {a} bis {b}", "{d:02d}.{m:02d}.{y}"))),
    ("a summary box of the period's totals above the rows", dict(cols="oib", summary="box")),
    ("a summary box above one signed amount column", dict(cols="a", summary="box", wrap=1)),
    ("a total under the columns of money out and in", dict(cols="oi", summary="total")),
    ("boxes above and below the table, their labels over their figures, two pages",
     dict(cols="oib", summary="under", pages=2, wrap=2)),
] + [
    ("%s: %s" % (lang, what), dict(settings, lang=lang))
    for lang in ("fr", "de", "es", "nl", "it", "pt", "pl")
    for what, settings in (("out, in and balance", dict(cols="oib", wrap=1)),
                           ("one signed amount column and a balance, two pages", dict(cols="ab", pages=2)),
                           ("the day once per day, over the turn of the year", dict(cols="oi", once=True, turn=True)),
                           ("a table of balances by day", dict(cols="a", daily=True)),
                           ("balances on their days", dict(cols="a", dated=True, once=True)),
                           ("boxes with their labels over their figures, the period's totals among them",
                            dict(cols="oib", summary="under")),
                           ("a total under the columns", dict(cols="oib", summary="total", wrap=1)))
]

# The ways a PDF of a layout is drawn: (type size, points per column, left margin)
DRAWINGS = [("9-point type", 9, 5.0, 30), ("7-point type, further right", 7, 3.9, 40)]


class PrintedLayouts(ImportCase):
    def texts(self, name, statement):
        """(how it reached the tool, the --pdf-text file): the reader's text, the same with its columns further
        apart, and the application's own reading of a PDF of it in two sizes of type."""
        yield "the reader's text", self.data.write(name + ".txt", reader_text(statement))
        yield "columns further apart", self.data.write(name + ".wide.txt", reader_text(stretched(statement)))
        yield from pdf_readings(self, name, statement, DRAWINGS)

    def test_every_layout_reads_as_the_statement(self):
        if not APP:
            print("\nPURSLET_APP_BINARY is not set: the layouts are read from their text only")
        for what, settings in LAYOUTS:
            statement, (first, last), rows, opening, closing = layout(**settings)
            self.afresh()
            for how, text_file in list(self.texts("statement", statement)):
                with self.subTest(what, reading=how):
                    import shutil
                    shutil.rmtree(self.data.path("ledger"), ignore_errors=True)
                    pdf = self.data.write("statement.pdf", "%PDF-1.4 stand-in")
                    kind = "--card" if settings.get("card") else "--bank"
                    _s, r, out = self.imp(pdf, "--account", "Everyday", kind, "--pdf-text", text_file)
                    self.assertTrue(r["ok"], out + "\n" + statement)
                    got = {k: r.get(k) for k in ("check", "opening", "closing", "start", "end")}
                    self.assertEqual(got, {"check": "tied", "opening": opening, "closing": closing, "start": first,
                                           "end": last}, out + "\n" + statement)
                    self.assertNotIn("left out (", r.get("note", ""), out)
                    # what lists no transaction is named as left out
                    for setting, words in (("box", "the text beside the table"),
                                           ("daily", "a table of balances by day"),
                                           ("summary", "checked: the totals the statement prints agree with its rows")):
                        if settings.get(setting):
                            self.assertIn(words, r.get("note", ""), out)
                    filed = sorted((t["date"], t["amount"], t["payee"], t["memo"]) for t in self.ledger())
                    self.assertEqual(filed, sorted(rows), statement)


    def test_a_layout_whose_truth_is_broken_never_ties(self):
        """Every layout with one row's sign printed the other way, or its closing balance changed, is never
        "tied"."""
        for what, settings in LAYOUTS:
            # (a section's amounts carry no sign of their own: the sign is the section's)
            mutations = ("closing",) if settings.get("sections") else ("sign", "closing")
            for mutate in mutations + (("total",) if settings.get("summary") else ()):
                statement = layout(mutate=mutate, **settings)[0]
                with self.subTest(what, mutated=mutate):
                    self.afresh()
                    pdf = self.data.write("statement.pdf", "%PDF-1.4 stand-in")
                    text_file = self.data.write("statement.txt", reader_text(statement))
                    kind = "--card" if settings.get("card") else "--bank"
                    _s, r, out = self.imp(pdf, "--account", "Everyday", kind, "--dry-run", "--pdf-text", text_file)
                    self.assertNotEqual(r.get("check"), "tied", out + "\n" + statement)
                    if mutate == "total":
                        # the note names the total's line and both figures
                        self.assertRegex(r.get("note", ""), r"the statement's total of money out on line \d+ \(.+\) "
                                         r"is 1125\.45, but its rows bring out 1124\.45", out)


# Pages a reader reads at a glance that the layouts above do not print: (what, the page, arguments, the dry run's
# fields, words its note or error holds, the rows filed as (day, amount, payee, memo) or None)
PAGES = [
    ("a German statement with its number before its day, days without their year", """
Musterbank AG
Kontoauszug Nr. 10 vom 31.10.2026
Buchung  Vorgang                                Soll           Haben
         Alter Kontostand                                   1.500,00
02.10.   Lastschrift Stadtwerke               85,20
15.10.   Gehalt Firma GmbH                                  2.340,00
28.10.   Miete                               950,00
         Neuer Kontostand                                   2.804,80
""", [], {"ok": True, "check": "tied", "opening": 1500.0, "closing": 2804.8}, None,
     [("2026-10-02", "-85.20", "Lastschrift Stadtwerke", ""), ("2026-10-15", "2340.00", "Gehalt Firma GmbH", ""),
      ("2026-10-28", "-950.00", "Miete", "")]),
    ("balances printed under their labels in boxes above and under the table, one with a point before its cents, "
     "the statement's number and page before its IBAN", """
Musterbank AG
Kontoauszug: Musterbank Giro plus vom 01.10.2026 bis 31.10.2026
  Auszug    Seite    IBAN                                             Alter Kontostand
  010       1/2      DE02 1203 0000 0000 2020 51                      EUR     + 1.500.00
  Buchung   Wert     Vorgang                              Soll            Haben
  02.10.    02.10.   Lastschrift Stadtwerke            - 85,20
  15.10.    15.10.   Gehalt Firma GmbH                                 + 2.340,00
  28.10.    28.10.   Miete                             - 950,00
  Auszug    Seite    Kontonummer                                      Neuer Kontostand
  010       2/2      2020510                                          EUR     + 2.804,80
""", [], {"ok": True, "check": "tied", "opening": 1500.0, "closing": 2804.8, "start": "2026-10-01",
          "end": "2026-10-31"}, None,
     [("2026-10-02", "-85.20", "Lastschrift Stadtwerke", ""), ("2026-10-15", "2340.00", "Gehalt Firma GmbH", ""),
      ("2026-10-28", "-950.00", "Miete", "")]),
    ("balances on a day before and after the rows", """
Musterbank
Datum    Vorgang                               Betrag
         Saldo vom 30.09.2026                  1.000,00
02.10.   Miete                                 -950,00
15.10.   Gehalt                               2.800,00
         Saldo vom 31.10.2026                  2.850,00
""", [], {"ok": True, "check": "tied", "opening": 1000.0, "closing": 2850.0, "start": "2026-10-02"}, None,
     [("2026-10-02", "-950.00", "Miete", ""), ("2026-10-15", "2800.00", "Gehalt", "")]),
    ("a summary box's dated balances with two-digit years", """
Banque Exemple                                                  Relevé de compte
                                                                Solde au 01/02/20        1 000,00
                                                                Solde au 01/03/20          789,14
Date       Libellé                                   Débit          Crédit
03/02/20   CB CARREFOUR MARKET                       54,30
12/02/20   VIR SALAIRE                                              100,00
20/02/20   PRLV EDF                                 256,56
""", [], {"ok": True, "check": "tied", "opening": 1000.0, "closing": 789.14}, None,
     [("2020-02-03", "-54.30", "CB CARREFOUR MARKET", ""), ("2020-02-12", "100.00", "VIR SALAIRE", ""),
      ("2020-02-20", "-256.56", "PRLV EDF", "")]),
    ("a summary box sharing the heading's and the rows' lines, its balance on a day the closing one", """
Banque Exemple                                                  Relevé de compte
Solde précédent au 01/02/20    1 000,00
Date       Libellé                                   Débit          Crédit              Solde au 01/03/20   789,14
05/02/20   CB CARREFOUR MARKET                       54,30                              Total débits         310,86
12/02/20   VIR SALAIRE                                              100,00              Total crédits        100,00
20/02/20   PRLV EDF                                 256,56
""", [], {"ok": True, "check": "tied", "opening": 1000.0, "closing": 789.14, "out": 310.86, "in": 100.0},
     "the text beside the table (lines 3, 4, 5) was left out as rows", [
         ("2020-02-05", "-54.30", "CB CARREFOUR MARKET", ""), ("2020-02-12", "100.00", "VIR SALAIRE", ""),
         ("2020-02-20", "-256.56", "PRLV EDF", "")]),
    ("a card's balance marked CR after a payment with a trailing minus", """
Example Card Services                          Visa credit card
Statement period 10/01/2026 - 10/31/2026
Previous balance                         143.52
New balance                               56.48 CR
Date    Description                         Amount
10/05   PAYMENT THANK YOU                  200.00-
""", [], {"ok": True, "check": "tied", "kind": "card", "opening": -143.52, "closing": 56.48, "in": 200.0}, None,
     [("2026-10-05", "200.00", "PAYMENT THANK YOU", "")]),
    ("a reference number before the payee, a fee's amount in its words, a payee cut mid-name", """
Example Bank
Statement period 10/01/2026 - 10/31/2026
Beginning balance                           1,000.00
Ending balance                                849.25
Date    Description                          Amount
10/03   24468123450 AMAZON MKTPLACE         -100.00
10/04   FEE 0.75                              -0.75
10/09   BOARD OF                             -50.00
        WATER COMMISSIONERS
        INVOICE 7731
""", ["--bank"], {"ok": True, "check": "tied"}, None,
     [("2026-10-03", "-100.00", "AMAZON MKTPLACE", "24468123450"), ("2026-10-04", "-0.75", "FEE 0.75", ""),
      ("2026-10-09", "-50.00", "BOARD OF WATER COMMISSIONERS", "INVOICE 7731")]),
    ("a card's foreign amount under a row, the merchant's line after it, a table of exchange rates", """
Example Card Services                          Visa credit card
Statement period 10/01/2026 - 10/31/2026
Previous balance                         100.00
New balance                              197.44
Trans   Post    Description                                  Amount
10/05   10/06   AMAZON.DE                                     45.00
                EUR 40.12
                AMAZON EU SARL LUXEMBOURG
10/09   10/10   SHELL OIL 12345                               52.44
Exchange rates used this period
10/05   EUR/USD   1.1216
10/09   GBP/USD   1.2710
""", ["--card"], {"ok": True, "check": "tied", "opening": -100.0, "closing": -197.44}, "a table of exchange rates",
     [("2026-10-05", "-45.00", "AMAZON.DE", "EUR 40.12 AMAZON EU SARL LUXEMBOURG"),
      ("2026-10-09", "-52.44", "SHELL OIL 12345", "")]),
    ("a row outside the period the statement states is said", """
Example Bank
Statement period 10/01/2026 - 10/31/2026
Date          Description                          Amount
09/28/2026    GROCER STORE                        -100.00
10/05/2026    PAYROLL                              500.00
""", ["--bank"], {"ok": True, "rows": 2},
     "a row lies outside the statement's period (2026-10-01 to 2026-10-31): line 4", None),
    ("days without their year far before the only day the statement names are said", """
Example Card                                   Visa credit card
Statement closing date 10/01/26
Previous balance                      $100.00
New balance                           $250.00
Date    Description                         Amount
10/03   GROCER                              100.00
10/15   FUEL                                 50.00
""", ["--card"], {"ok": True, "rows": 2},
     "which puts 2 rows more than two months before it: lines 6, 7", None),
    ("the day printed once per day, then the text after the rows with an amount under their descriptions", """
Example Card Services                          Visa credit card
Statement period 10/01/2026 - 10/31/2026
Previous balance                         100.00
New balance                              150.00
Date    Description                         Amount
10/03   GROCER                               30.00
        FUEL                                 20.00
How we work out interest
        Interest on a purchase of 1,000.00   14.95
""", ["--card"], {"ok": True, "check": "tied", "opening": -100.0, "closing": -150.0}, None,
     [("2026-10-03", "-30.00", "GROCER", ""), ("2026-10-03", "-20.00", "FUEL", "")]),
    ("a card's payments under their heading, then its charges under a heading in capitals that names no direction",
     """
Example Card Services                          Visa credit card
Statement period 10/01/2026 - 10/31/2026
Previous balance                         500.00
New balance                              150.00
PAYMENTS AND OTHER CREDITS
Date    Description                         Amount
10/02   PAYMENT THANK YOU                  -400.00
NEW TRANSACTIONS
Date    Description                         Amount
10/05   GROCER                               30.00
10/09   FUEL                                 20.00
""", ["--card"], {"ok": True, "check": "tied", "opening": -500.0, "closing": -150.0}, None,
     [("2026-10-02", "400.00", "PAYMENT THANK YOU", ""), ("2026-10-05", "-30.00", "GROCER", ""),
      ("2026-10-09", "-20.00", "FUEL", "")]),
    ("a card's period printed as two dates with nothing before them", """
Example Card Services                          Visa credit card
Account ending in 0123
October 06, 2026 - November 05, 2026
Previous balance                         100.00
New balance                              150.00
Date    Description                         Amount
10/07   GROCER                               30.00
11/04   FUEL                                 20.00
""", ["--card"], {"ok": True, "check": "tied", "start": "2026-10-06", "end": "2026-11-05", "closing": -150.0}, None,
     [("2026-10-07", "-30.00", "GROCER", ""), ("2026-11-04", "-20.00", "FUEL", "")]),
    ("a card's summary, a line of units between its labels and their figures", """
Example Card Services                          Visa credit card
Statement period 10/01/2026 - 10/31/2026
            ACCOUNT SUMMARY
    Previous Balance       Total Outstanding
          (`)                    (`)
         100.00                 150.00
Date    Description                         Amount
10/03   GROCER                               30.00 D
10/05   FUEL                                 20.00 D
""", ["--card"], {"ok": True, "check": "tied", "opening": -100.0, "closing": -150.0}, None,
     [("2026-10-03", "-30.00", "GROCER", ""), ("2026-10-05", "-20.00", "FUEL", "")]),
    ("the same summary the rows do not come to: off by what is owed", """
Example Card Services                          Visa credit card
Statement period 10/01/2026 - 10/31/2026
    Previous Balance       Total Outstanding
          (`)                    (`)
         100.00                 250.00
Date    Description                         Amount
10/03   GROCER                               30.00 D
10/05   FUEL                                 20.00 D
""", ["--card", "--dry-run"], {"ok": True, "check": "failed"},
     "goes from 100.00 on line 5 to 250.00 on line 5 (off by 100.00)", None),
    ("a summary of the period's totals and the rows it counts of each, a total of a part of the money beside it", """
Example Bank
Statement period 10/01/2026 - 10/31/2026
Beginning balance                           1,000.00
Deposits and additions              1         300.00
Withdrawals and subtractions        2         150.00
Total fees for this period                      0.00
Ending balance                              1,150.00
Date    Description                          Amount
10/03   GROCER STORE                        -100.00
10/05   PAYROLL                              300.00
10/09   FUEL                                 -50.00
""", ["--bank"], {"ok": True, "check": "tied"},
     "checked: the totals the statement prints agree with its rows (money in 300.00 on line 4; money out 150.00 on "
     "line 5; 1 row of money in on line 4; 2 rows of money out on line 5)", [
         ("2026-10-03", "-100.00", "GROCER STORE", ""), ("2026-10-05", "300.00", "PAYROLL", ""),
         ("2026-10-09", "-50.00", "FUEL", "")]),
    ("a summary's total the rows do not come to, though the balances tie", """
Example Bank
Statement period 10/01/2026 - 10/31/2026
Beginning balance                           1,000.00
Total deposits and additions                  310.00
Total withdrawals and subtractions            160.00
Ending balance                              1,150.00
Date    Description                          Amount
10/03   GROCER STORE                        -100.00
10/05   PAYROLL                              300.00
10/09   FUEL                                 -50.00
""", ["--bank", "--dry-run"], {"ok": True, "check": "failed"},
     "the statement's total of money in on line 4 (\u201cTotal deposits and additions\u201d) is 310.00, but its rows "
     "bring in 300.00", None),
    ("boxes printing their labels over their figures, a point before the cents, the period in the title", """
Musterbank
Kontoauszug: Giro plus vom 01.10.2026 bis 31.10.2026
Auszug   Seite   IBAN                            Alter Kontostand
001      1/1     DE89 3704 0044 0532 0130 00     EUR          + 1.500.00
Buchung  Wert     Vorgang                              Soll          Haben
02.10.   02.10.   Lastschrift Stadtwerke            - 85,20
                  Referenz 4711
15.10.   15.10.   Gehalt Firma GmbH                              + 2.340,00
28.10.   28.10.   Miete                            - 950,00
Kontonummer          Summe Zahlungseingänge          Summe Zahlungsausgänge
532013000            EUR          + 2.340,00         EUR          - 1.035,20
Dispositionskredit   Neuer Kontostand
EUR 1.000,00         EUR          + 2.804,80
""", [], {"ok": True, "check": "tied", "opening": 1500.0, "closing": 2804.8, "start": "2026-10-01",
          "end": "2026-10-31"},
     "checked: the totals the statement prints agree with its rows (money in 2340.00 on line 11; money out 1035.20 "
     "on line 11)", [
         ("2026-10-02", "-85.20", "Lastschrift Stadtwerke", "Referenz 4711"),
         ("2026-10-15", "2340.00", "Gehalt Firma GmbH", ""), ("2026-10-28", "-950.00", "Miete", "")]),
    ("dated balances and the sums of Soll and Haben printed under their labels, one line holding several", """
Musterbank
Kontoauszug Nr. 10 vom 31.10.2026
Auszug   Blatt   Saldo vom 30.09.2026
010      1/1     EUR     1.000,00 H
Buchung  Vorgang                               Soll          Haben
02.10.   Miete                               950,00
15.10.   Gehalt                                           2.800,00
Saldo vom 31.10.2026       Summe Soll      Summe Haben
EUR      2.850,00 H        950,00          2.800,00
""", ["--bank"], {"ok": True, "check": "tied", "opening": 1000.0, "closing": 2850.0},
     "checked: the totals the statement prints agree with its rows (money in 2800.00 on line 9; money out 950.00 on "
     "line 9)", [("2026-10-02", "-950.00", "Miete", ""), ("2026-10-15", "2800.00", "Gehalt", "")]),
    ("two accounts' sections", """
Example Bank
Statement period 10/01/2026 - 10/31/2026
Everyday Checking   Account number 1234567
Beginning balance                           1,000.00
Date    Description                          Amount
10/03   GROCER STORE                        -100.00
Ending balance                                900.00
Savings   Account number 7654321
Beginning balance                           5,000.00
Date    Description                          Amount
10/31   INTEREST                               2.00
Ending balance                              5,002.00
""", ["--bank"], {"ok": False}, "the statement holds the sections of 2 accounts", None),
]

# Balances on their days whose labels name the currency between their words: each read as the statement's, and with
# its closing changed, the check failed naming the lines
_DATED = """
Example Bank
Date          Description                           Amount
              {label} {first}          1,000.00
02/10/2026    RENT                                 -950.00
15/10/2026    SALARY                              2,800.00
              {label} {last}          {closing}
"""
PAGES += [
    ("balances on their days labelled %s%s" % (label, "" if ties else ", the closing one not where the rows lead"),
     _DATED.format(label=label, first=day.format(d=30, m=9), last=day.format(d=31, m=10),
                   closing="2,850.00" if ties else "2,860.00"), ["--bank"],
     {"ok": True, "check": "tied", "opening": 1000.0, "closing": 2850.0} if ties else
     {"check": "failed", "out": 950.0, "in": 2800.0},
     note if ties else "the statement goes from 1000.00 on line 3 to 2860.00 on line 6",
     [("2026-10-02", "-950.00", "RENT", ""), ("2026-10-15", "2800.00", "SALARY", "")] if ties else None)
    for label, day, note in (("Solde (USD) au", "{d:02d}/{m:02d}/2026 :", None),
                             ("Saldo EUR al", "{d:02d}/{m:02d}/2026", "the statement is in EUR"),
                             ("Balance (GBP) on", "{d:02d}/{m:02d}/2026", "the statement is in GBP"),
                             ("Saldo in EUR vom", "{d:02d}.{m:02d}.2026", "the statement is in EUR"))
    for ties in (True, False)
]

# A page of debits only, under the heading of money out of a table whose money-in column stays empty: they are money
# out, and balances that only money in would lead to contradict the page rather than turn its rows
_DEBITS_ONLY = """
Banque Exemple                                                  Relevé de compte
Période du 01/10/2026 au 31/10/2026
Solde précédent (EUR) : 1 000,00
Date          Libellé                           Débit (EUR)      Crédit (EUR)
02/10/2026    PRLV EDF                              54,30
15/10/2026    CB CARREFOUR                         100,00
Nouveau solde (EUR) : {closing}
"""
PAGES += [
    ("debits only under their column's heading", _DEBITS_ONLY.format(closing="845,70"), ["--bank"],
     {"ok": True, "check": "tied", "opening": 1000.0, "closing": 845.7, "out": 154.3, "in": 0.0}, None,
     [("2026-10-02", "-54.30", "PRLV EDF", ""), ("2026-10-15", "-100.00", "CB CARREFOUR", "")]),
    ("debits only under their column's heading, the balances as if they were money in",
     _DEBITS_ONLY.format(closing="1 154,30"), ["--bank"], {"check": "failed", "out": 154.3, "in": 0.0},
     "the statement goes from 1000.00 on line 3 to 1154.30 on line 7", None),
]
# the same beside a running balance, and with the balance rising with them
_DEBITS_BALANCED = """
Banque Exemple                                                  Relevé de compte
Période du 01/10/2026 au 31/10/2026
Date          Libellé                           Débit (EUR)      Crédit (EUR)      Solde (EUR)
02/10/2026    PRLV EDF                              54,30                            {first}
15/10/2026    CB CARREFOUR                         100,00                            {second}
"""
PAGES += [
    ("debits only under their column's heading beside a running balance",
     _DEBITS_BALANCED.format(first="945,70", second="845,70"), ["--bank"],
     {"ok": True, "check": "tied", "opening": 1000.0, "closing": 845.7, "out": 154.3, "in": 0.0}, None,
     [("2026-10-02", "-54.30", "PRLV EDF", ""), ("2026-10-15", "-100.00", "CB CARREFOUR", "")]),
    ("debits only under their column's heading beside a balance that rises with them",
     _DEBITS_BALANCED.format(first="1 054,30", second="1 154,30"), ["--bank"],
     {"check": "failed", "out": 154.3, "in": 0.0}, "with every row turned the other way than its column's heading",
     None),
]

# The heading lines that name the account: (line, account_number, account_name, words of the note or None)
ACCOUNTS = [
    ("Account ending in 3318", "3318", None, None),
    ("Account number 000123456789", "6789", None, None),
    ("Sort code 12-34-56   Account number 12345678", "5678", None, None),
    ("Everyday Checking   Account number 000123456789", "6789", None, None),
    ("Account: Everyday Checking", None, "Everyday Checking", None),
    ("Betaalrekening IBAN NL91ABNA0417164300", "4300", None, None),
    ("Betaalrekening   IBAN NL91 ABNA 0417 1643 00", "4300", None, None),
    ("IBAN NL92ABNA0417164300", None, None, "the IBAN NL92ABNA0417164300 on line 1 does not pass its check digits"),
    ("Banque Exemple   Relevé de compte", None, None, None),
    ("Numero carta   533317******9706   IBAN -", "9706", None, None),
]


# Periods printed in languages whose months' names the generated table of months holds, as (the line, its first
# day, its last day); the rows print their days without the year, which the period gives them
PERIODS = [
    ("Okres od 1 października 2026 do 31 października 2026", "2026-10-01", "2026-10-31"),
    ("За период с 1 октября 2026 по 31 октября 2026", "2026-10-01", "2026-10-31"),
    ("Období: 1. října 2026 - 31. října 2026", "2026-10-01", "2026-10-31"),
    ("Dönem: 1 Ekim 2026 - 31 Ekim 2026", "2026-10-01", "2026-10-31"),
    ("Period 1 maj 2026 - 31 maj 2026", "2026-05-01", "2026-05-31"),
    ("Kontoauszug: Giro plus vom 1. Mai 2026 bis 31. Mai 2026", "2026-05-01", "2026-05-31"),
    ("Période du 1er octobre 2026 au 31 octobre 2026", "2026-10-01", "2026-10-31"),
]


class PrintedPages(ImportCase):
    def read(self, page, *args):
        self.afresh()
        pdf = self.data.write("statement.pdf", "%PDF-1.4 stand-in")
        text_file = self.data.write("statement.txt", reader_text(page))
        return self.imp(pdf, "--account", "Everyday", *args, "--pdf-text", text_file)

    def test_pages_read_at_a_glance(self):
        for what, page, args, fields, words, rows in PAGES:
            with self.subTest(what):
                _s, r, out = self.read(page, *args)
                self.assertEqual({k: r.get(k) for k in fields}, fields, out)
                if words:
                    self.assertIn(words, r.get("error", "") + r.get("note", ""), out)
                if rows is not None:
                    filed = [(t["date"], t["amount"], t["payee"], t["memo"]) for t in self.ledger()]
                    self.assertEqual(filed, rows, out)

    def test_a_period_in_the_words_of_many_languages(self):
        """A period whose months are named in any language of the table of months is the statement's span, on a
        printed page and above a CSV's table, and gives the rows their year."""
        for line, first, last in PERIODS:
            month = int(first[5:7])
            page = "Bank\n%s\nDate      Description            Amount\n" % line + "".join(
                "%02d.%02d.    %-20s  %8s\n" % (day, month, payee, amount)
                for day, payee, amount in ((5, "GROCER", "-100,00"), (20, "SALARY", "500,00")))
            sheet = "%s\nDate;Description;Amount\n05.%02d.;GROCER;-100,00\n20.%02d.;SALARY;500,00\n" % (
                line, month, month)
            for how in ("a printed page", "a CSV"):
                with self.subTest(line, file=how):
                    if how == "a CSV":
                        self.afresh()
                        _s, r, out = self.imp(self.data.write("statement.csv", sheet), "--account", "Everyday",
                                              "--bank", "--dry-run")
                    else:
                        _s, r, out = self.read(page, "--bank", "--dry-run")
                    self.assertEqual((r.get("ok"), r.get("rows"), r.get("start"), r.get("end")),
                                     (True, 2, first, last), out)

    def test_account_facts_reach_the_sheet(self):
        body = ("\nStatement period 10/01/2026 - 10/31/2026\nBeginning balance      1,000.00\n"
                "Ending balance      900.00\nDate    Description       Amount\n10/03   GROCER STORE   -100.00\n")
        for line, number, name, note in ACCOUNTS:
            with self.subTest(line):
                _s, r, out = self.read(line + body, "--bank", "--dry-run")
                self.assertEqual((r.get("account_number"), r.get("account_name")), (number, name), out)
                if note:
                    self.assertIn(note, r.get("note", ""), out)

    def test_a_failure_is_a_sentence_naming_the_file_and_the_line(self):
        """What a reader cannot follow is said in a sentence with the file, the line where it knows it, and what to
        do that fits the kind of file; never the reader's own error (here a reader made to fail as a fault of its own
        would)."""
        page = "Example Bank\nDate    Description       Amount\n10/03/2026   GROCER STORE   -100.00\n"
        cases = [
            # file, its text, the reader's function that fails, what the sentence says, what it must not advise
            ("kontoauszug.pdf", reader_text(page), "layout._payee_and_memo",
             ["kontoauszug.pdf could not be read: the reader stopped at line 3 of its text",
              "import the bank's CSV or OFX download of the same period"], None),
            ("umsaetze.csv", "Date,Description,Amount\n2026-10-03,GROCER STORE,-100.00\n", "delimited.parse_delimited",
             ["umsaetze.csv could not be read", "check that the file is the bank's export as it was downloaded",
              "import the bank's OFX download"], "CSV"),
            ("download.ofx", "<OFX><BANKMSGSRSV1></BANKMSGSRSV1></OFX>\n", "ofx.parse_ofx",
             ["download.ofx could not be read", "check that the file is the bank's OFX download",
              "import the bank's CSV download"], "OFX download of the same period"),
        ]
        for name, text, broken, says, never in cases:
            with self.subTest(name):
                self.afresh()
                source = self.data.write("source.txt", text)
                args = ["--pdf-text", source] if name.endswith(".pdf") else []
                path = self.data.write(name, "%PDF-1.4 stand-in" if name.endswith(".pdf") else text)
                module, function = broken.split(".")
                proc = subprocess.run(["/usr/bin/python3", "-I", "-c", BROKEN_READER, BIN_DIR, module, function, path,
                                       "--json", "--dry-run", *args], cwd=self.data.root, env=self.data.env(),
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      timeout=60)
                out = proc.stdout.decode("utf-8")
                error = json.loads(out[out.index("{"):])["results"][0]["error"]
                self.assertEqual(proc.returncode, 1, out)
                for words in says:
                    self.assertIn(words, error)
                if never:
                    self.assertNotIn(never, error)
                self.assertNotIn("Error", error)
                self.assertNotIn("float()", error)


# The import tool with one function of a reader failing as a fault of its own would
BROKEN_READER = """
import importlib
import sys
sys.path.insert(0, sys.argv[1])
reader = importlib.import_module("statement_import." + sys.argv[2])
def broken(*_args, **_kwargs):
    raise TypeError("float() argument must be a string or a real number, not 'NoneType'")
setattr(reader, sys.argv[3], broken)
from statement_import import commands
sys.exit(commands.main(sys.argv[4:]))
"""


if __name__ == "__main__":
    unittest.main()
