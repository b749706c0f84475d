"""The words banks write above their columns and in their direction columns, in the languages of the banks we have
seen (English, German, Dutch, French, Italian, Spanish, Portuguese, the Nordic languages, Polish, Czech,
Lithuanian, Hungarian, Russian). They are hints: the cells decide what a column is (columns.py), and a word only says
which of the columns the cells allow is which, and tells a person's payee from a bank's description. A word missing here costs a
hint, never a column's text. Words are written folded (columns.fold: no accents, lower case, single blanks)."""

# role -> the header words, the likeliest first where a file may hold several columns of the role
HEADER_WORDS = {
    "date": [
        # English
        "transaction date", "trans date", "trans. date", "date", "booking date", "date processed", "posting date",
        "posted date", "post date", "value date", "created", "completed date", "started date",
        # German
        "buchungstag", "buchungsdatum", "wertstellung", "valutadatum", "datum",
        # Dutch
        "datum verrichting", "transactiedatum", "boekingsdatum", "rentedatum",
        # French
        "date operation", "date de l'operation", "date de valeur", "date de transaction", "date de comptabilisation",
        # Italian
        "data", "data operazione", "data contabile", "data valuta",
        # Spanish
        "fecha", "fecha operacion", "fecha valor", "f. valor", "f. operacion",
        # Portuguese
        "data de lancamento", "data lancamento", "data movimento", "data do movimento",
        # Nordic
        "bokforingsdag", "bokforingsdatum", "transaktionsdatum", "dato", "bogforingsdato", "rentedato",
        "kirjauspaiva", "arvopaiva", "paivamaara",
        # Polish, Czech, Lithuanian
        "data ksiegowania", "data transakcji", "datum zauctovani", "datum provedeni", "data operacijos",
        "valuta",
        # Russian
        "дата операции", "дата совершения операции", "дата проводки", "дата обработки", "дата обработки операции",
        "дата",
        # Hungarian
        "erteknap", "konyveles datuma", "konyvelesi datum", "tranzakcio datuma",
    ],
    # the other party's name
    "payee": [
        "payee", "payee name", "merchant", "merchant name", "counterparty name", "naam tegenpartij", "partner name",
        "beneficiary", "beneficiario", "beneficiaire", "auftraggeber/empfanger", "auftraggeber / empfanger",
        "auftraggeber/begunstigter", "auftraggeber / begunstigter", "begunstigter/zahlungspflichtiger",
        "beguenstigter/zahlungspflichtiger", "empfanger", "zahlungsempfanger", "handelaar", "counterparty",
        "name", "naam", "namn", "naam / omschrijving", "nom", "nome", "nombre", "favorecido", "mottagare", "modtager",
        "mottaker", "saaja/maksaja", "kontrahent", "nazwa kontrahenta", "protistrana", "nazev protiuctu",
        "gavejas", "moketojas", "gavejas/moketojas", "description of counterparty",
        "beneficiary's name", "beneficiary name", "payer/beneficiary", "remitter/beneficiary",
        "jogosult", "kedvezmenyezett", "kedvezmenyezett neve", "partner neve",
    ],
    # what the row was for, in the bank's words: a column named for a part of it ("Omschrijving-2") is one line of it
    "description": [
        "description", "transaction description", "details", "transaction details", "desc", "narrative",
        "original description", "text", "omschrijving", "omschrijving-1", "omschrijving-2", "omschrijving-3",
        "mededelingen", "vrije mededeling", "verwendungszweck", "beschreibung", "buchungsdetails",
        "description 1", "description 2", "description 3", "concepto", "descripcion", "libelle", "libelle operation",
        "memo", "payment reference", "transaction ref1", "transaction ref2", "transaction ref3", "toelichting",
        "descrizione", "causale", "descrizione operazione", "historico", "descricao", "meddelande", "beskrivning",
        "tekst", "tekstur", "viesti", "selite", "opis", "tytul", "tytul operacji", "popis", "zprava pro prijemce",
        "paskirtis", "aprasymas", "mokejimo paskirtis",
        "описание", "описание операции", "основание", "назначение платежа", "содержание операции",
        "kozlemeny", "kozlemeny 1", "kozlemeny 2", "kozlemeny 3",
    ] + ["vwz%d" % i for i in range(1, 15)],
    # a kind of booking or a category: a memo only where the file has no description
    "kind": [
        "buchungstext", "category", "kategorie", "notes", "note", "labels", "reference", "mutatiesoort",
        "transaktionstyp", "umsatzart", "categoria", "categorie", "kategori", "kategoria", "typ", "tipo",
        "subcategory", "sub-category", "unterkategorie", "sous-categorie", "subcategoria", "sottocategoria",
        "tranzakcio", "tranzakcio tipusa",
    ],
    "amount": [
        "amount", "transaction amount", "betrag", "importe", "montant", "amount (usd)", "amount (gbp)",
        "amount (eur)", "value", "bedrag", "umsatz", "sum", "importo", "valor", "belopp", "belob", "belop", "maara",
        "kwota", "castka", "suma", "addebiti/accrediti", "gutschrift/lastschrift", "montant de l'operation",
        # the amount in the account's own currency, beside one in the currency the card was used in
        "сумма в валюте счета", "сумма пересчитанная в валюту счета", "сумма", "osszeg",
    ],
    "debit": [
        "debit", "debits", "withdrawal", "withdrawals", "withdrawal (-)", "debit amount", "money out", "paid out",
        "soll", "cargo", "outflow", "amount debit", "ausgang", "charges", "charge", "debet", "af", "addebiti",
        "uscite", "debito", "saida", "uttag", "udbetaling", "obciazenia", "vydaj", "debetas", "belastung",
        "расход", "списание", "дебет", "cargos", "debe", "retiros", "reintegros", "bedrag af", "uitgaven",
        "afschrijvingen", "ausgaben", "belastungen", "retraits", "montant debit", "debit eur",
    ],
    "credit": [
        "credit", "credits", "deposit", "deposits", "deposit (+)", "credit amount", "money in", "paid in", "haben",
        "abono", "inflow", "amount credit", "eingang", "payments", "payment", "bij", "accrediti", "entrate",
        "credito", "entrada", "insattning", "indbetaling", "uznania", "prijem", "kreditas", "gutschrift",
        "приход", "поступление", "кредит", "abonos", "haber", "ingresos", "depositos", "bedrag bij",
        "bijschrijvingen", "ontvangsten", "einnahmen", "gutschriften", "versements", "montant credit", "credit eur",
        "payments and credits",
    ],
    "balance": [
        "balance", "running balance", "runningbalance", "running bal.", "current balance", "kontostand", "saldo",
        "solde", "available balance", "balance (usd)", "closing balance", "saldo na trn", "saldo na mutatie",
        "saldo contabile", "saldo disponibile", "saldo po operacji", "zustatek", "likutis", "disponibelt belopp",
        "bokfort saldo", "остаток", "баланс",
    ],
    # a column that says which way the money went, or of what kind a card's row is
    "type": [
        "transaction type", "type", "debit/credit", "dr/cr", "cr/dr", "credit/debit", "af bij", "af/bij",
        "bij/af", "d/c", "c/d", "s/h", "soll/haben", "direction", "d/k", "k/d", "debet/kredit", "debetas/kreditas",
        "dare/avere", "c/d (sign)", "sentido",
    ],
    "currency": [
        # the account's own currency before the one a card was used in
        "валюта счета", "currency", "ccy", "currency code", "curr", "wahrung", "waehrung", "monn.", "monnaie",
        "devise", "moneda", "divisa", "munt", "valuta (iso)", "valuuta", "waluta", "mena", "valiuta", "moeda",
        "валюта", "валюта операции", "deviza",
    ],
    # the account a row is of, in an export of several accounts
    "account": [
        "auftragskonto", "account", "account name", "account number", "account no.", "account no", "konto",
        "kontonummer", "iban", "iban/bban", "rekening", "rekeningnummer", "compte", "numero de compte", "cuenta",
        "conto", "conta", "rachunek", "ucet", "saskaita", "kontoname", "kontobezeichnung", "номер счета",
    ],
}

# The words of a direction or card-kind column, for money out and money in. A card's payment, return, refund and
# credit are money in.
DIRECTION_OUT = frozenset((
    "debit", "dr", "d", "af", "soll", "s", "debet", "sale", "purchase", "fee", "interest", "charge", "debito",
    "lastschrift", "addebito", "uscita", "dare", "cargo", "w", "withdrawal", "obciazenie", "debetas", "out",
))
DIRECTION_IN = frozenset((
    "credit", "cr", "c", "bij", "haben", "h", "k", "kredit", "payment", "return", "refund", "credito",
    "gutschrift", "accredito", "entrata", "avere", "abono", "deposit", "uznanie", "kreditas", "in",
))

# The English names of date columns: a date column named otherwise points to a country that writes the day first.
ENGLISH_DATES = frozenset(("transaction date", "trans date", "trans. date", "date", "booking date",
                           "date processed", "posting date", "posted date", "post date", "value date", "created",
                           "completed date", "started date"))
# A name column beside one of these is the account holder's, not the other party's.
OTHER_PARTY = frozenset(("counterparty name", "naam tegenpartij", "partner name"))

# The currencies' codes (ISO 4217, with the old codes banks still write, such as RUR for the rouble): a column of
# three capital letters is the currency only where they are these; a country's code (RUS, SWE) is not one.
CURRENCY_CODES = frozenset("""
AED AFN ALL AMD ANG AOA ARS AUD AWG AZN BAM BBD BDT BGN BHD BIF BMD BND BOB BRL BSD BTN BWP BYN BYR BZD CAD CDF CHF
CLP CNY COP CRC CUC CUP CVE CZK DJF DKK DOP DZD EEK EGP ERN ETB EUR FJD FKP GBP GEL GHS GIP GMD GNF GTQ GYD HKD HNL
HRK HTG HUF IDR ILS INR IQD IRR ISK JMD JOD JPY KES KGS KHR KMF KPW KRW KWD KYD KZT LAK LBP LKR LRD LSL LTL LVL LYD
MAD MDL MGA MKD MMK MNT MOP MRO MRU MUR MVR MWK MXN MYR MZN NAD NGN NIO NOK NPR NZD OMR PAB PEN PGK PHP PKR PLN PYG
QAR RON RSD RUB RUR RWF SAR SBD SCR SDG SEK SGD SHP SKK SLE SLL SOS SRD SSP STD STN SVC SYP SZL THB TJS TMT TND TOP
TRY TTD TWD TZS UAH UGX USD UYU UZS VES VEF VND VUV WST XAF XCD XOF XPF YER ZAR ZMW ZWL
""".split())

# What a line inside a table says it is when it is a fact of the statement, not a row: the balance before the first
# row, the balance after the last, a total of the rows (folded; a cell that is one of these names the line).
BALANCE_LABELS = {
    "opening": frozenset((
        "opening balance", "saldo iniziale", "saldo inicial", "saldo anterior", "anfangssaldo", "solde initial",
        "solde precedent", "beginsaldo", "ingaende saldo", "likutis pradziai", "pradinis likutis",
        "saldo poczatkowe", "pocatecni zustatek", "входящии остаток", "остаток на начало периода",
        "баланс на начало периода",
    )),
    "closing": frozenset((
        "closing balance", "saldo finale", "saldo final", "endsaldo", "solde final", "eindsaldo", "utgaende saldo",
        "likutis pabaigai", "galutinis likutis", "saldo koncowe", "konecny zustatek", "исходящии остаток",
        "остаток на конец периода", "баланс на конец периода",
    )),
    "total": frozenset((
        "total", "totals", "turnover", "apyvarta", "obroty", "обороты", "summe", "totale", "totaal",
    )),
}

# The labels of a period a file states over two lines, its first day on one and its last on the next ("Von:
# 01.09.2026", "Bis: 30.09.2026"), folded and without the colon.
PERIOD_FROM = frozenset(("from", "von", "vom", "du", "van", "vanaf", "desde", "dal", "od", "fran", "fra"))
PERIOD_TO = frozenset(("to", "until", "bis", "au", "tot", "tot en met", "hasta", "al", "do", "till", "til"))
# What a statement's heading lines ("Kontoname;Girokonto", "IBAN: DE89 …", "Kreditkarte;4930 **** **** 1234") say of
# the account the statement is of. The labels are written as facts.label() leaves them: folded, with the marks
# ". : # ° * ( )" and dashes made blanks. A label only says which line to read: the cells beside it decide what they
# hold (an IBAN whose check digits hold, a card's number, a name).
ACCOUNT_LABELS = {
    # the account's own name, as the bank or the person gave it (never its holder's name)
    "name": frozenset((
        "account name", "account nickname", "account description", "nickname", "product", "product name",
        "kontoname", "kontobezeichnung", "produkt", "produktbezeichnung", "bezeichnung",
        "nom du compte", "intitule du compte", "libelle du compte", "produit",
        "rekeningnaam", "naam rekening", "omschrijving rekening", "productnaam",
        "nombre de la cuenta", "nome conto", "descrizione conto",
    )),
    # the account's (or card's) number: an IBAN, a number, a card's number
    "number": frozenset((
        "account", "account number", "account no", "acct", "acct no", "iban", "account iban",
        "konto", "kontonummer", "konto nr", "kontonr", "iban konto", "girokonto", "sparkonto",
        "compte", "numero de compte", "n de compte", "no de compte", "compte n", "iban du compte",
        "rekening", "rekeningnummer", "rekeningnr", "rekening nr", "iban rekening", "bankrekening",
        "cuenta", "numero de cuenta", "conto", "numero conto", "conta", "numero da conta",
    )),
    # a card's number (a debit card's too): a number of a card's length written out whole is a card's only here
    "card number": frozenset((
        "card", "card number", "card no", "karte", "kartennummer", "karten nr", "karte nr", "carte",
        "numero de carte", "n de carte", "no de carte", "kaart", "kaartnummer", "tarjeta", "numero de tarjeta",
        "carta", "numero carta",
    )),
    # a label that says the account is a credit card's (its number beside it, or nothing); a card's number too
    "card": frozenset((
        "kreditkarte", "kreditkartennummer", "kreditkarten nr", "kreditkartenkonto", "credit card",
        "credit card number", "credit card account", "creditcard", "creditcardnummer", "carte de credit",
        "numero de carte de credit", "tarjeta de credito", "carta di credito", "visa", "visa card", "mastercard",
        "amex", "american express",
    )),
}
# A line of its own that says the statement is a credit card's: "Kreditkarte", "Credit card statement".
CARD_TITLES = frozenset((
    "kreditkarte", "kreditkartenabrechnung", "kreditkartenumsatze", "kreditkartenumsaetze", "umsatze kreditkarte",
    "kreditkartentransaktionen", "credit card", "credit card statement", "credit card transactions",
    "card statement", "creditcard", "creditcardafschrift", "creditcard transacties", "carte de credit",
    "releve de carte de credit", "releve carte de credit", "tarjeta de credito", "carta di credito",
    "estratto conto carta di credito",
))
# The balance a statement's heading states beside a label ("Saldo:;-1.234,56 EUR", "Kontostand vom 31.01.2026:").
HEADING_BALANCES = {
    "closing": frozenset((
        "saldo", "kontostand", "aktueller saldo", "aktueller kontostand", "neuer saldo", "neuer kontostand",
        "endsaldo", "schlusssaldo", "saldo neu", "buchungssaldo",
        "balance", "current balance", "closing balance", "ending balance", "new balance", "statement balance",
        "ledger balance", "account balance", "balance at end of period",
        "solde", "solde actuel", "nouveau solde", "solde final", "solde comptable", "solde fin de periode",
        "solde de fin de periode",
        "eindsaldo", "nieuw saldo", "huidig saldo", "saldo einde periode",
        "saldo actual", "saldo final", "saldo attuale", "saldo finale", "saldo contabile", "saldo atual",
    )),
    "opening": frozenset((
        "anfangssaldo", "alter saldo", "alter kontostand", "saldo alt", "vorheriger saldo", "startsaldo",
        "opening balance", "previous balance", "starting balance", "beginning balance", "balance brought forward",
        "solde initial", "ancien solde", "solde precedent", "solde debut de periode", "solde de debut de periode",
        "beginsaldo", "vorig saldo", "oud saldo", "saldo begin periode",
        "saldo anterior", "saldo inicial", "saldo iniziale",
    )),
}
# The label of the day a heading's balance is of, on a line of its own next to it ("Saldo:;…" then "Datum:;31.01.2026").
BALANCE_DAY_LABELS = frozenset((
    "datum", "date", "stand", "stichtag", "as of", "as at", "fecha", "data", "per", "au",
))
# The words that join a balance's label to its day: "Saldo vom 31.01.2026", "Balance as of 01/31/2026".
DAY_JOINERS = frozenset((
    "vom", "am", "per", "zum", "stand", "as of", "as at", "on", "at", "au", "du", "le", "op", "van", "al", "del",
    "a fecha", "a", "em",
))
# The words of a printed statement's lines that state a balance (folded). "opening": the balance before the rows;
# "closing": the balance after them; "at": a balance on a day, which its place among the rows (or its day) tells
# as opening, closing or a balance on the way ("Solde au 15/01", carried from one page to the next).
PRINTED_BALANCES = {
    "opening": (
        # English
        "opening balance", "beginning balance", "previous balance", "starting balance", "prior balance",
        "balance brought forward", "brought forward", "balance forward", "balance b/f", "last statement balance",
        "balance from last statement", "balance from previous statement", "old balance", "start balance",
        "last month's balance", "previous statement balance",
        # French
        "solde precedent", "ancien solde", "solde initial", "solde d'ouverture", "solde de debut", "solde reporte",
        "report de solde", "solde anterieur",
        # German
        "anfangssaldo", "alter kontostand", "alter saldo", "saldo alt", "saldo vormonat", "saldovortrag", "vortrag",
        "kontostand alt", "saldo vorheriger auszug",
        # Spanish
        "saldo anterior", "saldo inicial", "saldo de apertura", "saldo previo",
        # Dutch
        "beginsaldo", "vorig saldo", "oud saldo", "openingssaldo", "aanvangssaldo", "saldo vorig afschrift",
        "vorige saldo",
    ),
    "closing": (
        "closing balance", "ending balance", "new balance", "statement balance", "balance carried forward",
        "carried forward", "balance c/f", "end balance", "final balance", "total amount due", "total balance due",
        "nouveau solde", "solde final", "solde de cloture", "solde a reporter", "solde en fin de periode",
        "endsaldo", "neuer kontostand", "neuer saldo", "saldo neu", "kontostand neu", "schlusssaldo",
        "saldo final", "nuevo saldo", "saldo de cierre", "saldo al cierre",
        "eindsaldo", "nieuw saldo", "nieuwe saldo", "slotsaldo", "saldo einde",
    ),
    "at": (
        "balance on", "balance as of", "balance as at", "balance at", "solde au", "solde le", "solde en date du",
        "solde crediteur au", "solde debiteur au", "kontostand am", "kontostand zum", "kontostand per", "saldo am",
        "saldo zum", "saldo per", "saldo al", "saldo a fecha", "saldo op",
    ),
}
# The words of a balance line that say the balance is owed to the bank (an overdrawn account)
PRINTED_OWING = ("solde debiteur", "saldo deudor", "debetsaldo", "saldo debet", "overdrawn", "sollsaldo")
# The words of a line that sums up the rows: it is checked against them and never filed as one.
PRINTED_TOTALS = (
    "total", "totals", "subtotal", "sub-total", "total des operations", "totaux", "summe", "gesamt", "umsatzsumme",
    "zwischensumme", "total movimientos", "totales", "suma", "totaal", "subtotaal",
)
# A line of a printed statement's own table of balances by day, which lists no transaction.
PRINTED_DAILY_BALANCES = ("daily balance", "daily ending balance", "daily balances", "soldes journaliers",
                          "tagessalden", "saldos diarios", "dagsaldi", "dagsaldo")
# The words that say a line states the statement's period, or the day it is made up to (folded).
PERIOD_WORDS = (
    "period", "statement period", "billing period", "billing cycle", "statement dates", "for the period",
    "periode", "periode du", "releve du", "zeitraum", "abrechnungszeitraum", "kontoauszug vom", "auszug vom",
    "periodo", "periodo del", "extracto del", "periode van", "afschrift van",
)
# The day the statement's period ends on, where it prints no period (folded)
CLOSING_DATE_WORDS = (
    "statement closing date", "closing date", "date d'arrete", "arrete au", "fecha de corte", "fecha de cierre",
    "abschlussdatum",
)
# The day the statement was made (folded): its year is the rows' where they print none, but it may fall after the
# period's end
STATEMENT_DATE_WORDS = (
    "statement date", "date du releve", "releve au", "kontoauszug vom", "auszug vom", "auszugsdatum",
    "abrechnungsdatum", "rechnungsdatum", "erstellt am", "fecha de emision", "fecha del extracto", "datum afschrift",
    "afschriftdatum",
)
# Month names and their short forms as statements print them (folded), in English, French, German, Spanish, Dutch,
# Italian and Portuguese, with the month each names.
MONTH_NAMES = {}
for _number, _names in enumerate((
        "january jan janvier janv januar janner jaenner enero ene januari gennaio janeiro",
        "february feb fevrier fevr fev februar febrero februari febbraio fevereiro",
        "march mar mars marz maerz mrz marzo maart mrt marco",
        "april apr avril avr abril abr aprile",
        "may mai mayo mei maggio mag maio",
        "june jun juin juni junio giugno giu junho",
        "july jul juillet juil juli julio luglio lug julho",
        "august aug aout agosto ago augustus",
        "september sep sept septembre septiembre setiembre settembre setembro",
        "october oct octobre oktober okt octubre ottobre ott outubro",
        "november nov novembre noviembre novembro",
        "december dec decembre dezember dez diciembre dic dicembre dezembro"), 1):
    for _name in _names.split():
        MONTH_NAMES[_name] = _number
del _number, _names, _name
