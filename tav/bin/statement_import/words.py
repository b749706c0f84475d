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
        "posted date", "post date", "value date", "created", "date created", "completed date", "date completed",
        "started date",
        # German
        "buchungstag", "buchungsdatum", "buchung", "wertstellung", "wertstellungsdatum", "valutadatum", "datum",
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
        # Chinese, Japanese, Korean
        "交易日期", "记账日期", "記帳日期", "交易日", "交易时间", "交易時間", "日期", "日付", "取引日", "お取引日",
        "利用日", "ご利用日", "年月日", "거래일자", "거래일시", "거래일", "일자",
        # Czech, Polish, Hungarian, Turkish, Finnish, Indonesian
        "datum transakce", "data operacji", "datum", "konyvelesi nap", "tarih", "islem tarihi", "tanggal",
        "datum knjizenja", "datum valute",
        "记账日", "入账日期", "ご利用年月日", "利用年月日", "取引日付",
    ],
    # the other party's name
    "payee": [
        "payee", "payee name", "merchant", "merchant name", "counterparty name", "naam tegenpartij", "partner name",
        "beneficiary", "beneficiario", "beneficiaire", "auftraggeber/empfanger", "auftraggeber / empfanger",
        "auftraggeber/begunstigter", "auftraggeber / begunstigter", "begunstigter/zahlungspflichtiger",
        "beguenstigter/zahlungspflichtiger", "empfanger", "zahlungsempfanger", "handelaar", "counterparty",
        "zahlungsempfanger*in", "zahlungspflichtige*r", "zahlungspflichtiger",
        "name", "naam", "namn", "naam / omschrijving", "nom", "nome", "nombre", "favorecido", "mottagare", "modtager",
        "mottaker", "saaja/maksaja", "kontrahent", "nazwa kontrahenta", "protistrana", "nazev protiuctu",
        "gavejas", "moketojas", "gavejas/moketojas", "description of counterparty",
        "beneficiary's name", "beneficiary name", "payer/beneficiary", "remitter/beneficiary",
        "jogosult", "kedvezmenyezett", "kedvezmenyezett neve", "partner neve",
        "对方户名", "对方账户名称", "對方戶名", "交易对方", "商户名称", "利用店名", "ご利用店名", "お取引先", "거래처",
        "받는분", "보낸분", "nazev protistrany", "partner", "karsi taraf",
        "prejemnik / placnik", "prejemnik/placnik", "placnik / prejemnik", "primatelj / platitelj",
        "对手信息", "对方账户名", "交易对手", "交易场所", "ご利用箇所", "ご利用店名・商品名", "摘要内容",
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
        # Slovenian, Croatian, Serbian
        "opis prejemnika", "opis placila", "namen placila", "svrha placanja",
    ] + ["vwz%d" % i for i in range(1, 15)],
    # a kind of booking or a category: a memo only where the file has no description
    "kind": [
        "buchungstext", "category", "kategorie", "notes", "note", "labels", "reference", "mutatiesoort",
        "transaktionstyp", "umsatzart", "categoria", "categorie", "kategori", "kategoria", "typ", "tipo",
        "subcategory", "sub-category", "unterkategorie", "sous-categorie", "subcategoria", "sottocategoria",
        "tranzakcio", "tranzakcio tipusa",
        "摘要", "内容", "お取引内容", "取引内容", "備考", "备注", "交易摘要", "用途", "交易说明", "적요", "내용", "비고",
        "popis transakce", "zprava", "megnevezes", "aciklama", "keterangan",
        "交易摘要", "客户摘要", "附言", "交易描述", "交易备注",
    ],
    "amount": [
        "amount", "transaction amount", "betrag", "importe", "montant", "amount (usd)", "amount (gbp)",
        "amount (eur)", "value", "bedrag", "umsatz", "sum", "importo", "valor", "belopp", "belob", "belop", "maara",
        "kwota", "castka", "suma", "addebiti/accrediti", "gutschrift/lastschrift", "montant de l'operation",
        # the amount in the account's own currency, beside one in the currency the card was used in
        "сумма в валюте счета", "сумма пересчитанная в валюту счета", "сумма", "osszeg",
        "金額", "金额", "交易金额", "交易金額", "利用金額", "ご利用金額", "거래금액", "금액", "tutar", "jumlah",
        "人民币金额", "ご利用額", "利用額", "billing amount",
    ],
    "debit": [
        "debit", "debits", "withdrawal", "withdrawals", "withdrawal (-)", "debit amount", "money out", "paid out",
        "soll", "cargo", "outflow", "amount debit", "ausgang", "charges", "charge", "debet", "af", "addebiti",
        "uscite", "debito", "saida", "uttag", "udbetaling", "obciazenia", "vydaj", "debetas", "belastung",
        "расход", "списание", "дебет",
        "支出金额", "支出", "出金", "出金金額", "お支払金額", "お引出し", "引出額", "出账金额", "借方金额", "借方發生額",
        "출금액", "출금", "terheles", "borc",
        "支払い金額", "お支払い金額",
        "расход", "списание", "дебет", "cargos", "debe", "retiros", "reintegros", "bedrag af", "uitgaven",
        "afschrijvingen", "ausgaben", "belastungen", "retraits", "montant debit", "debit eur",
        # Slovenian, Croatian, Serbian
        "breme", "duguje", "isplata", "odliv",
    ],
    "credit": [
        "credit", "credits", "deposit", "deposits", "deposit (+)", "credit amount", "money in", "paid in", "haben",
        "abono", "inflow", "amount credit", "eingang", "payments", "payment", "bij", "accrediti", "entrate",
        "credito", "entrada", "insattning", "indbetaling", "uznania", "prijem", "kreditas", "gutschrift",
        "приход", "поступление", "кредит",
        "收入金额", "收入", "入金", "入金金額", "お預り金額", "お預入れ", "預入額", "入账金额", "贷方金额", "貸方發生額",
        "입금액", "입금", "jovairas", "alacak",
        "預かり金額", "存入",
        "приход", "поступление", "кредит", "abonos", "haber", "ingresos", "depositos", "bedrag bij",
        "bijschrijvingen", "ontvangsten", "einnahmen", "gutschriften", "versements", "montant credit", "credit eur",
        "payments and credits",
        # Slovenian, Croatian, Serbian
        "dobro", "potrazuje", "uplata", "priliv",
    ],
    "balance": [
        "balance", "running balance", "runningbalance", "running bal.", "current balance", "kontostand", "saldo",
        "solde", "available balance", "balance (usd)", "closing balance", "saldo na trn", "saldo na mutatie",
        "saldo contabile", "saldo disponibile", "saldo po operacji", "zustatek", "likutis", "disponibelt belopp",
        "bokfort saldo", "остаток", "баланс",
        "余额", "餘額", "联机余额", "账户余额", "帳戶餘額", "残高", "差引残高", "잔액", "거래후잔액", "egyenleg", "bakiye",
        "残額",
    ],
    # a column that says which way the money went, or of what kind a card's row is
    "type": [
        "transaction type", "type", "debit/credit", "dr/cr", "cr/dr", "credit/debit", "af bij", "af/bij",
        "bij/af", "d/c", "c/d", "s/h", "soll/haben", "direction", "d/k", "k/d", "debet/kredit", "debetas/kreditas",
        "dare/avere", "c/d (sign)", "sentido",
        "借贷标志", "借贷", "借貸", "收支", "收/支", "入出金",
        "入払区分", "credit / debit", "debit / credit",
    ],
    "currency": [
        # the account's own currency before the one a card was used in
        "валюта счета", "currency", "ccy", "currency code", "curr", "wahrung", "waehrung", "monn.", "monnaie",
        "devise", "moneda", "divisa", "munt", "valuta (iso)", "valuuta", "waluta", "mena", "valiuta", "moeda",
        "валюта", "валюта операции", "deviza",
        "币种", "幣別", "通貨", "통화",
        "币别", "billing currency", "balance currency",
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
    "借", "支出", "支", "出", "转出", "出账", "出金", "引出", "お支払", "출금", "지출", "vydaj", "vydej", "odchozi",
    "odchozi platba", "terheles", "borc", "списание", "расход", "uttag", "otto", "money out", "ausgang",
))
DIRECTION_IN = frozenset((
    "credit", "cr", "c", "bij", "haben", "h", "k", "kredit", "payment", "return", "refund", "credito",
    "gutschrift", "accredito", "entrata", "avere", "abono", "deposit", "uznanie", "kreditas", "in",
    "贷", "收入", "收", "入", "转入", "入账", "入金", "預入", "お預り", "입금", "수입", "prijem", "prichozi",
    "prichozi platba", "jovairas", "alacak", "зачисление", "приход", "insattning", "pano", "money in", "eingang",
))
# What a direction column writes on a row that went neither way (a move between a wallet's own pockets): such a row
# is named and left out.
NEITHER_WAY = frozenset(("/", "-", "\u2013", "\u2014", "n/a", "?"))
# The words a row's text starts with when the row is the total of the rows above it (folded).
TOTAL_WORDS = ("total", "totals", "sum", "summe", "gesamt", "gesamtsumme", "totaal", "totale", "suma", "celkem",
               "yhteensa", "osszesen", "razem", "итого", "合计", "合計", "总计", "總計", "합계")
# The values of a column of two words that are not which way the money went, though the column splits the rows in
# two: a row's state, a yes or a no.
NOT_DIRECTIONS = frozenset((
    "posted", "pending", "booked", "cleared", "uncleared", "completed", "gebucht", "vorgemerkt", "исполнено",
    "в обработке", "yes", "no", "ja", "nein", "true", "false", "y", "n",
))

# What a column of a row's state says of it (folded): the money moved, or it did not (a payment declined, failed,
# cancelled or still pending), and such a row is named and never summed.
STATUS_BOOKED = frozenset((
    "approved", "completed", "complete", "posted", "booked", "cleared", "settled", "success", "successful", "done",
    "executed", "paid", "confirmed", "processed", "gebucht", "ausgefuhrt", "durchgefuhrt", "aprobado", "aprobada",
    "completado", "completada", "effectue", "execute", "eseguito", "completato", "uitgevoerd", "voltooid",
    "concluido", "concluida", "aprovado", "aprovada", "исполнено", "проведено", "выполнено",
))
STATUS_NOT_BOOKED = frozenset((
    "declined", "not approved", "failed", "rejected", "cancelled", "canceled", "pending", "reverted", "refused",
    "voided", "void", "abgelehnt", "storniert", "vorgemerkt", "fehlgeschlagen", "rechazado", "rechazada",
    "pendiente", "cancelado", "cancelada", "en attente", "refuse", "annule", "rejete", "echoue", "in attesa",
    "rifiutato", "annullato", "afgewezen", "geweigerd", "mislukt", "in behandeling", "geannuleerd", "recusado",
    "recusada", "pendente", "отклонено", "отменено", "в обработке",
))

# The names of a column of the day the money was valued or the bank processed the row, beside the day of the row
# itself: of two columns of days, the other is the row's.
LATER_DATES = frozenset((
    "value date", "wertstellung", "wertstellungsdatum", "valutadatum", "rentedatum", "date de valeur", "data valuta", "fecha valor",
    "f. valor", "arvopaiva", "valuta", "erteknap", "posted date", "post date", "posting date", "date processed",
    "datum verrekening", "дата обработки", "дата обработки операции", "дата проводки", "completed date", "completed",
    "date completed",
    "记账日", "银行记账日", "記帳日", "入账日期",
))
# The English names of date columns: a date column named otherwise points to a country that writes the day first.
ENGLISH_DATES = frozenset(("transaction date", "trans date", "trans. date", "date", "booking date",
                           "date processed", "posting date", "posted date", "post date", "value date", "created",
                           "completed date", "started date"))
# A name column beside one of these is the account holder's, not the other party's.
OTHER_PARTY = frozenset(("counterparty name", "naam tegenpartij", "partner name"))

# Words in a card's row that name a payment to the card or money back from a shop (folded, found anywhere in the
# row's text): where every such row has one sign and the others mostly the other, the first are money in.
PAYMENT_WORDS = (
    "payment", "thank you", "refund", "repayment", "autopay", "还款", "退款", "返现", "退货", "還款", "返金",
    "入金", "ご返済", "gutschrift", "remboursement", "reembolso", "devolucion", "rimborso", "погашение", "возврат",
)

# What a line above or below a table calls the totals of its money out and in ("Debits,600,00").
TOTAL_LABELS = {
    "out": frozenset((
        "debits", "debit", "total debits", "total debit", "withdrawals", "total withdrawals", "money out",
        "paid out", "total out", "debet", "total debet", "uitgaven", "ausgaben", "summe soll", "支出合计", "支出合計",
        "出金合計", "出金合计", "总支出", "총출금",
    )),
    "in": frozenset((
        "credits", "credit", "total credits", "total credit", "deposits", "total deposits", "money in", "paid in",
        "total in", "inkomsten", "einnahmen", "summe haben", "收入合计", "收入合計", "入金合計", "入金合计", "总收入",
        "총입금",
    )),
}

# The names some banks write for a currency in its place, and its code.
CURRENCY_NAMES = {
    "人民币": "CNY", "人民幣": "CNY", "rmb": "CNY", "港币": "HKD", "港幣": "HKD", "港元": "HKD", "美元": "USD",
    "日元": "JPY", "円": "JPY", "元": "CNY", "欧元": "EUR", "歐元": "EUR", "英镑": "GBP", "英鎊": "GBP",
}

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
        "баланс на начало периода", "zacetno stanje", "pocetno stanje",
    )),
    "closing": frozenset((
        "closing balance", "saldo finale", "saldo final", "endsaldo", "solde final", "eindsaldo", "utgaende saldo",
        "likutis pabaigai", "galutinis likutis", "saldo koncowe", "konecny zustatek", "исходящии остаток",
        "остаток на конец периода", "баланс на конец периода", "koncno stanje", "zavrsno stanje",
    )),
    "total": frozenset((
        "total", "totals", "turnover", "apyvarta", "obroty", "обороты", "summe", "totale", "totaal", "итого",
        "合计", "合計", "总计", "總計", "합계", "celkem", "osszesen", "razem", "yhteensa", "gesamt", "total general",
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
        "saldo contabile finale", "saldo finale contabile",
    )),
    "opening": frozenset((
        "anfangssaldo", "alter saldo", "alter kontostand", "saldo alt", "vorheriger saldo", "startsaldo",
        "opening balance", "previous balance", "starting balance", "beginning balance", "balance brought forward",
        "solde initial", "ancien solde", "solde precedent", "solde debut de periode", "solde de debut de periode",
        "beginsaldo", "vorig saldo", "oud saldo", "saldo begin periode",
        "saldo anterior", "saldo inicial", "saldo iniziale", "saldo contabile iniziale", "saldo iniziale contabile",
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
        # Italian, Portuguese, Polish
        "saldo iniziale", "saldo precedente", "saldo contabile iniziale", "saldo inicial do periodo",
        "saldo poczatkowe", "saldo otwarcia", "saldo poprzednie",
    ),
    "closing": (
        "closing balance", "ending balance", "new balance", "statement balance", "balance carried forward",
        "carried forward", "balance c/f", "end balance", "final balance", "total amount due", "total balance due",
        "total outstanding",
        "nouveau solde", "solde final", "solde de cloture", "solde a reporter", "solde en fin de periode",
        "endsaldo", "neuer kontostand", "neuer saldo", "saldo neu", "kontostand neu", "schlusssaldo",
        "saldo final", "nuevo saldo", "saldo de cierre", "saldo al cierre",
        "eindsaldo", "nieuw saldo", "nieuwe saldo", "slotsaldo", "saldo einde",
        "saldo finale", "saldo contabile finale", "saldo final do periodo", "saldo koncowe", "saldo zamkniecia",
    ),
    "at": (
        "balance on", "balance as of", "balance as at", "balance at", "solde au", "solde le", "solde en date du",
        "solde crediteur au", "solde debiteur au", "kontostand am", "kontostand zum", "kontostand per", "saldo am",
        "saldo zum", "saldo per", "saldo al", "saldo a fecha", "saldo op",
        "saldo vom", "kontostand vom", "saldo a", "saldo alla data", "saldo em", "stand per", "saldo na dzien",
        "balance as on", "solde du",
    ),
}
# The words of a balance line that say the balance is owed to the bank (an overdrawn account)
PRINTED_OWING = ("solde debiteur", "saldo deudor", "debetsaldo", "saldo debet", "overdrawn", "sollsaldo")
# The words of a line that sums up the rows: it is checked against them and never filed as one.
PRINTED_TOTALS = (
    "total", "totals", "subtotal", "sub-total", "total des operations", "totaux", "summe", "gesamt", "umsatzsumme",
    "zwischensumme", "total movimientos", "totales", "suma", "totaal", "subtotaal", "totale", "totali", "totais",
    "somme", "gesamtsumme", "razem", "net amount",
)
# The words after a printed total that say it is of all the money in or all the money out of the period ("Total
# deposits and additions", "Summe Soll", "Total des débits"), and the words that may stand between them; a total
# with any other word is of a part of it ("Total checks paid", "Total fees") and is not checked against the rows.
PRINTED_TOTAL_WAYS = {
    "in": ("deposits", "deposits and additions", "deposits and other credits", "additions", "credits", "credit",
           "money in", "paid in", "haben", "gutschriften", "eingange", "zahlungseingange", "habenumsatze", "credits",
           "versements", "encaissements", "abonos", "ingresos", "creditos", "bij", "bijschrijvingen", "accrediti",
           "avere", "entradas", "uznania", "uznan", "wplywy"),
    "out": ("withdrawals", "withdrawals and subtractions", "withdrawals and other debits", "subtractions", "debits",
            "debit", "money out", "paid out", "soll", "lastschriften", "belastungen", "ausgange", "zahlungsausgange",
            "sollumsatze", "debits", "retraits", "decaissements", "cargos", "debitos", "af", "afschrijvingen",
            "addebiti", "dare", "saidas", "obciazenia", "obciazen", "wyplywy"),
}
PRINTED_TOTAL_FILLERS = ("and", "of", "the", "all", "this", "period", "for", "des", "de", "du", "la", "les",
                         "operations", "mouvements", "der", "aller", "umsatze", "del", "los", "las", "movimientos",
                         "dei", "delle", "movimenti", "dos", "das", "movimentos", "van", "mutaties", "i", "y", "et",
                         "und", "en", "e")
# A line of a printed statement's own table of balances by day, which lists no transaction.
PRINTED_DAILY_BALANCES = ("daily balance", "daily ending balance", "daily balances", "soldes journaliers",
                          "tagessalden", "saldos diarios", "dagsaldi", "dagsaldo", "saldi giornalieri",
                          "salda dzienne", "saldo dzienne", "end of day balance",
                          "balance of the day", "saldo total disponivel dia", "saldo disponivel dia", "saldo do dia",
                          "saldo del dia", "solde du jour", "tagessaldo", "saldo giornaliero")
# The words that say a line states the statement's period, or the day it is made up to (folded).
PERIOD_WORDS = (
    "period", "statement period", "billing period", "billing cycle", "statement dates", "for the period",
    "periode", "periode du", "releve du", "zeitraum", "abrechnungszeitraum", "kontoauszug vom", "auszug vom",
    "periodo", "periodo del", "extracto del", "periode van", "afschrift van",
    "opening/closing date", "opening / closing date", "statement from", "periodo dal", "periodo de", "extrato de",
    "okres", "okres od", "za okres", "zestawienie za okres", "период", "за период",
    "obdobi", "za obdobi", "obdobie", "za obdobie", "jakso", "kausi", "donem", "hesap donemi",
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
