"""The text of a statement's bytes: a byte-order mark settles the encoding; else UTF-8 where the bytes are valid
UTF-8; else the legacy code page whose text reads cleanest, chosen from the text itself.

A wrong code page still gives text: every byte of Windows-1252 or Mac Roman is some character. What tells the
readings apart is what their words look like. A right reading writes words in one script, each in the letters of one
language, capitals where capitals go; a wrong one puts a symbol inside a word ("fÃ¼r"), a capital after small letters
("fŸr", "кАРТА"), letters of several languages in one file ("ąest" beside "řádek"), Chinese characters nobody
writes, or the rare letters of a script where its common ones belong. Each reading is scored by its words, and the
one with the fewest faults per letter is taken; readings that give the same text are one reading, named by the
likeliest code page."""

import re
import unicodedata

# (Python's codec, the name a person knows it by), in the order a tie is settled: the commonest first.
LEGACY = (
    ("cp1252", "Windows-1252"), ("iso8859_15", "ISO-8859-15"), ("latin_1", "ISO-8859-1"),
    ("cp1250", "Windows-1250"), ("iso8859_2", "ISO-8859-2"), ("cp1257", "Windows-1257"),
    ("iso8859_13", "ISO-8859-13"), ("iso8859_4", "ISO-8859-4"), ("cp1254", "Windows-1254"),
    ("iso8859_9", "ISO-8859-9"), ("iso8859_16", "ISO-8859-16"), ("cp1251", "Windows-1251"), ("koi8_r", "KOI8-R"),
    ("koi8_u", "KOI8-U"), ("iso8859_5", "ISO-8859-5"), ("cp1253", "Windows-1253"), ("iso8859_7", "ISO-8859-7"),
    ("mac_roman", "Mac Roman"), ("cp932", "Shift-JIS"), ("euc_jp", "EUC-JP"), ("gb18030", "GB18030"),
    ("big5", "Big5"), ("euc_kr", "EUC-KR"),
)

# The letters beyond ASCII each language that writes in Latin letters uses (small letters): a word, and a file, is
# written in one of them.
LATIN_ALPHABETS = {
    "German": "äöüß", "French": "àâæçéèêëîïôœùûüÿ", "Spanish": "áéíñóúü", "Portuguese": "áâãàçéêíóôõú",
    "Italian": "àèéìíîòóùú", "Catalan": "àçèéíïòóúü", "Dutch": "éëïóöü", "Swedish and Finnish": "åäöé",
    "Danish and Norwegian": "æøåé", "Icelandic": "áðéíóúýþæö", "Czech": "áčďéěíňóřšťúůýž",
    "Slovak": "áäčďéíĺľňóôŕšťúýž", "Polish": "ąćęłńóśźż", "Hungarian": "áéíóöőúüű", "Romanian": "ăâîșțşţ",
    "Croatian and Slovene": "čćđšž", "Lithuanian": "ąčęėįšųūž", "Latvian": "āčēģīķļņšūž", "Estonian": "äöõüšž",
    "Turkish": "çğıöşüâî", "Albanian": "çë",
}
# The Cyrillic letters of each language that writes in them (small letters).
CYRILLIC_ALPHABETS = {
    "Russian": "абвгдеёжзийклмнопрстуфхцчшщъыьэюя", "Ukrainian": "абвгґдеєжзиіїйклмнопрстуфхцчшщьюя",
    "Belarusian": "абвгдеёжзійклмнопрстуўфхцчшыьэюя", "Bulgarian": "абвгдежзийклмнопрстуфхцчшщъьюя",
    "Serbian": "абвгдђежзијклљмнњопрстћуфхцчџш", "Macedonian": "абвгдѓежзѕијклљмнњопрстќуфхцчџш",
}
# The Cyrillic letters Russian writes least often (together about a twentieth of its letters): a code page read as
# another puts common letters in their places.
RARE_CYRILLIC = frozenset("ъюэщфцшжх")
# Characters of the common Chinese words (simplified and traditional), above all those of bank statements.
COMMON_HAN = frozenset(
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能"
    "好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进"
    "把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使"
    "教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九性通目华报立马命张活难神数件安"
    "表原车白应路期叫常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特望直服毛"
    "林题建南度统色字请交让认算论百元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办"
    "运半候七必城父强步完深区即求品士转量空众技程告江语英基派满式李息写识极令黄德收钱未持取设始版双历越史商千片容研像找"
    "友站广改议形委早房音火际则首单据导影失拿网香似专若弟校读志飞观争究包组造落视济离虽兴按线存费余额账户借贷支付款汇卡"
    "号摘要对称备注币类型余微信宝财通扣缴还网银消退息手续转账充值提现商户理工资奖金利"
    "這來國們為時會著過學對裡後麼發當經頭見動兩長樣現將與進實種聲話問機給幾業間電門東聽氣關內軍產萬體別處總場師書員報馬"
    "張難數應車葉計許題達辦運條遠資隊帶變聯權展該領傳紅決區轉眾輕語滿寫識極黃錢餘額賬戶貸匯號備註幣類戶費銀轉帳儲蓄卡"
    "支出收入存款提款利息手續費繳納轉帳扣款餘額交易日期摘要金額對方帳號商店購物")
_WORD = re.compile(r"[^\W\d_]+")
_SCRIPTS = ("LATIN", "CYRILLIC", "GREEK", "CJK", "HIRAGANA", "KATAKANA", "HANGUL", "ARABIC", "HEBREW", "THAI")
# ASCII characters no text writes right beside a letter: what is left of a byte pair read a byte at a time.
_ODD_BESIDE_LETTERS = frozenset("@[\\]^_`{|}~")
# Signs of the 8-bit code pages no statement writes, which a euro or a letter of another page becomes.
_UNWRITTEN = frozenset("¤¦¨¯¸")
# Marks a word may hold inside it: apostrophes, a middle dot (Catalan), hyphens.
_INSIDE_WORDS = frozenset("’'·‐-ʼ")
# How much of a legacy file is read to choose its code page: its lines with bytes beyond ASCII, up to this many bytes.
SAMPLE_BYTES = 1 << 14


def decode_text(data):
    """The text of `data` (bytes), and the name of the code page or UTF it was read as (None for UTF-8), for the
    reply to say."""
    for bom, codec, name in ((b"\xef\xbb\xbf", "utf-8", None), (b"\xff\xfe", "utf-16-le", "UTF-16"),
                             (b"\xfe\xff", "utf-16-be", "UTF-16")):
        if data.startswith(bom):
            return data[len(bom):].decode(codec, errors="replace"), name
    utf16 = _utf16_without_mark(data)
    if utf16:
        return data.decode(utf16, errors="replace"), "UTF-16"
    head = data[:65536]
    if head.count(0) * 20 >= len(head) > 0:
        # text in a code page of bytes holds no NUL: UTF-16 without its mark, in the byte order that reads (a stray
        # NUL or two is a damaged byte, not an encoding)
        utf16 = min(("utf-16-le", "utf-16-be"), key=lambda codec: _utf16_faults(data, codec))
        if _utf16_faults(data, utf16) != float("inf"):
            return data.decode(utf16, errors="replace"), "UTF-16"
    try:
        return data.decode("utf-8"), None
    except UnicodeDecodeError:
        pass
    codec, name = choose_legacy(data)
    return data.decode(codec, errors="replace"), name


def _utf16_without_mark(data):
    """The UTF-16 codec of a file written without a byte-order mark: text of which every other byte is zero."""
    head = data[:4096]
    if len(head) < 8 or len(head) % 2:
        head = head[:len(head) - len(head) % 2]
    if len(head) < 8:
        return None
    even, odd = head[0::2].count(0), head[1::2].count(0)
    half = len(head) // 2
    if odd > half * 0.6 and even < half * 0.1:
        return "utf-16-le"
    if even > half * 0.6 and odd < half * 0.1:
        return "utf-16-be"
    return None


def _utf16_faults(data, codec):
    try:
        text = data[:SAMPLE_BYTES - SAMPLE_BYTES % 2].decode(codec, errors="strict")
    except UnicodeDecodeError:
        return float("inf")
    found = faults(text)
    return float("inf") if found is None else found


def _sample(data):
    """The lines of `data` that hold bytes beyond ASCII, up to SAMPLE_BYTES."""
    picked, size = [], 0
    for line in data.split(b"\n"):
        if max(line, default=0) > 0x7F:
            picked.append(line)
            size += len(line) + 1
            if size >= SAMPLE_BYTES:
                break
    return b"\n".join(picked)


def choose_legacy(data):
    """(codec, name) of the legacy code page whose reading of `data` has the fewest faults per letter."""
    sample = _sample(data)
    best = None
    seen = {}
    for rank, (codec, name) in enumerate(LEGACY):
        try:
            text = sample.decode(codec)
        except UnicodeDecodeError:
            continue
        if text in seen:
            continue   # the same text as a likelier code page gives
        seen[text] = codec
        score = faults(text)
        if score is None:
            continue
        key = (score, rank)
        if best is None or key < best[0]:
            best = (key, codec, name)
    if best is None:
        return "cp1252", "Windows-1252"
    return best[1], best[2]


def _script(ch):
    try:
        name = unicodedata.name(ch)
    except ValueError:
        return None
    for script in _SCRIPTS:
        if name.startswith(script):
            return script
    if name.startswith("HALFWIDTH KATAKANA"):
        return "HALFWIDTH"
    return None


def _han_like(ch):
    """Whether a letter is of the scripts written without blanks and beside digits ("2026年3月2日")."""
    return ch >= "\u2e80"


def faults(text):
    """The faults of a reading per letter beyond ASCII (lower is cleaner), or None for a reading no statement holds
    (control characters of the 8-bit range, characters no code point stands for, private use)."""
    letters = 0
    cost = 0.0
    latin, cyrillic_letters = {}, {}
    cyrillic = rare = 0
    han = uncommon_han = hangul = 0
    for ch in set(text):
        if ord(ch) < 0x80:
            continue
        cat = unicodedata.category(ch)
        if cat in ("Cc", "Co", "Cn", "Cs"):
            return None
    for i, ch in enumerate(text):
        if ord(ch) < 0x80:
            continue
        cat = unicodedata.category(ch)
        before = text[i - 1] if i else " "
        after = text[i + 1] if i + 1 < len(text) else " "
        if cat[0] == "L" and not _han_like(ch):
            if ch.islower() and after.isupper():
                cost += 2   # a capital right after a small letter
            if before in _ODD_BESIDE_LETTERS or after in _ODD_BESIDE_LETTERS:
                cost += 2   # "Ñ@": the second byte of a pair read on its own
            if before.isdigit() or after.isdigit():
                cost += 1.5
        elif ch in _UNWRITTEN or "\u2500" <= ch <= "\u25ff":
            cost += 2   # signs no statement writes, box-drawing lines and blocks
        elif cat == "Sc":
            if after.isalpha() or before.isalpha() and not before.isascii():
                cost += 2   # a currency's sign stands beside digits or a blank, not a letter
        elif cat == "Pd":
            if before.isalpha() and after.isalpha():
                cost += 2   # a dash run into the letters of a word
        elif cat[0] in "SP":
            if ch in _INSIDE_WORDS and before.isalpha() and after.isalpha():
                continue
            if before.isalnum() and after.isalnum():
                cost += 3   # a symbol inside a word
            elif before.isalpha() or after.isalpha():
                cost += 0.5
    for word in _WORD.findall(text):
        if word.isascii():
            continue
        scripts = set()
        for k, ch in enumerate(word):
            script = _script(ch) if ord(ch) >= 0x80 else "LATIN"
            scripts.add(script)
            if ord(ch) < 0x80:
                continue
            letters += 1
            low = ch.lower()
            if script == "LATIN":
                latin[low] = latin.get(low, 0) + 1
            elif script == "CYRILLIC":
                cyrillic += 1
                rare += low in RARE_CYRILLIC
                cyrillic_letters[low] = cyrillic_letters.get(low, 0) + 1
            elif script == "CJK":
                han += 1
                uncommon_han += ch not in COMMON_HAN
            elif script == "HANGUL":
                hangul += 1
            elif script is None:
                cost += 2   # a letter of no script a statement is written in
            if k and ch.isupper() and (word[k - 1].islower() or word[k + 1:k + 2].islower()):
                cost += 2   # a capital after a small letter, or before one inside a word
        alphabetic = scripts - {"CJK", "HIRAGANA", "KATAKANA", "HALFWIDTH"}
        if len(alphabetic) > 1:
            cost += 3 * (len(alphabetic) - 1)   # one word in several scripts
        if "HALFWIDTH" in scripts and scripts & {"CJK", "HIRAGANA", "KATAKANA"}:
            cost += 3   # narrow katakana run into Chinese characters
    if not letters:
        return cost
    for counts, alphabets in ((latin, LATIN_ALPHABETS), (cyrillic_letters, CYRILLIC_ALPHABETS)):
        if counts:
            total = sum(counts.values())
            covered = max(sum(n for ch, n in counts.items() if ch in alphabet) for alphabet in alphabets.values())
            cost += 2 * (total - covered)   # letters of another language than the file's
    if cyrillic >= 20 and rare > cyrillic * 0.12:
        cost += rare
    if han:
        cost += 1.5 * uncommon_han
        if hangul:
            cost += 2 * min(han, hangul)   # Korean statements are written in Hangul
    return cost / letters
