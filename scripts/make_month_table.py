#!/usr/bin/python3
"""Write tav/bin/statement_import/month_table.py: the names of the months, full and abbreviated, in their own and
their genitive forms, of every language the C library's locale sources describe (on Debian the package `locales`,
/usr/share/i18n/locales). The table is data that the tools read as it stands; run this again to bring it up to date:

    /usr/bin/python3 -I scripts/make_month_table.py [LOCALES_FOLDER]
"""

import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tav", "bin", "statement_import", "month_table.py")
KEYWORDS = ("mon", "abmon", "alt_mon", "ab_alt_mon")
_CODE = re.compile(r"<U([0-9A-Fa-f]{4,8})>")


def _lines(path):
    """The lines of a locale source with its continuation lines joined and its comments dropped."""
    comment, escape = "%", "/"
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.read().split("\n")
    out, pending = [], ""
    for line in raw:
        stripped = line.strip()
        m = re.match(r"(comment_char|escape_char)\s+(\S)", stripped)
        if m:
            if m.group(1) == "comment_char":
                comment = m.group(2)
            else:
                escape = m.group(2)
            continue
        if not pending and stripped.startswith(comment):
            continue
        if stripped.endswith(escape) and not stripped.endswith(escape * 2):
            pending += stripped[:-1]
            continue
        out.append(pending + stripped)
        pending = ""
    return out


def _strings(value):
    """The quoted strings of a keyword's value, their <Uxxxx> codes made characters."""
    return [_CODE.sub(lambda m: chr(int(m.group(1), 16)), s) for s in re.findall(r'"([^"]*)"', value)]


def _time_section(folder, name, seen=()):
    """The month keywords of a locale's LC_TIME section, {keyword: [12 names]}, following its copy directives."""
    path = os.path.join(folder, name)
    if name in seen or not os.path.isfile(path):
        return {}
    inside, found, copied = False, {}, None
    for line in _lines(path):
        if line == "LC_TIME":
            inside = True
            continue
        if not inside:
            continue
        if line.startswith("END LC_TIME"):
            break
        word, value = (line.split(None, 1) + ["", ""])[:2]
        if word == "copy":
            copied = _strings(value)[0] if _strings(value) else None
        elif word in KEYWORDS:
            names = _strings(value)
            if len(names) == 12:
                found[word] = names
    if copied:
        base = _time_section(folder, copied, tuple(seen) + (name,))
        base.update(found)
        found = base
    return found


def month_key(word):
    """A month's name as the tools look it up: compatibility forms and marks taken off, case folded, without a
    trailing point."""
    word = unicodedata.normalize("NFKD", word)
    word = "".join(ch for ch in word if not unicodedata.category(ch).startswith("M"))
    return word.casefold().strip().rstrip(".")


def _usable(name):
    """Whether a month's name is one word of letters, as a day cell writes it between its day and its year."""
    key = month_key(name)
    return len(key) >= 3 and re.fullmatch(r"[^\W\d_]+", key) is not None


def _wrapped(items, indent, width=120):
    """Lines of `items` joined by blanks, each line at most `width` characters where an item allows."""
    lines, line = [], ""
    for item in items:
        if line and len(indent) + len(line) + 1 + len(item) > width:
            lines.append(indent + line)
            line = item
        else:
            line = (line + " " + item) if line else item
    if line:
        lines.append(indent + line)
    return lines


def main(argv):
    folder = argv[1] if len(argv) > 1 else "/usr/share/i18n/locales"
    if not os.path.isdir(folder):
        print("no locale sources in %s: install them (on Debian: apt-get install locales)" % folder)
        return 1
    languages = {}   # language -> {written name: month}
    for name in sorted(os.listdir(folder)):
        if not re.fullmatch(r"[a-z]{2,3}_[A-Z]{2}(@\w+)?", name):
            continue
        section = _time_section(folder, name)
        if not section:
            continue
        language = name.split("_")[0] + ("@" + name.split("@")[1] if "@" in name else "")
        names = languages.setdefault(language, {})
        for keyword in KEYWORDS:
            for month, written in enumerate(section.get(keyword, ()), 1):
                written = unicodedata.normalize("NFC", written).strip().lower()
                if _usable(written):
                    names.setdefault(written, month)
                    if written.endswith("."):
                        names.setdefault(written.rstrip("."), month)
    # a key that names two months in two languages names none
    months, clash = {}, set()
    for names in languages.values():
        for written, month in names.items():
            key = month_key(written)
            if months.setdefault(key, month) != month:
                clash.add(key)
    table = {language: {w: m for w, m in sorted(names.items()) if month_key(w) not in clash}
             for language, names in sorted(languages.items())}
    # a variant of a language that names the months as another does ("ca@euro", "de_AT"'s "de") is that one
    kept = {}
    for language, names in table.items():
        if names and names not in kept.values():
            kept[language] = names
    table = kept
    out = ['"""The names of the months in the languages of the C library\'s locale sources, as the locales write',
           "them (lower case): full and abbreviated, in their own and their genitive forms. A name that is another",
           "month's in another language is left out. Written by scripts/make_month_table.py; do not edit.\"\"\"",
           "", "# language -> {name: month}", "MONTHS_BY_LANGUAGE = {"]
    for language, names in table.items():
        out.append("    %r: {" % language)
        out += _wrapped(["%r: %d," % item for item in names.items()], "        ")
        out.append("    },")
    out += ["}", "# names that are months of other languages: no month", "LEFT_OUT = ["]
    out += _wrapped(["%r," % key for key in sorted(clash)], "    ")
    out += ["]", ""]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print("%d languages, %d names, %d left out" % (len(table), sum(map(len, table.values())), len(clash)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
