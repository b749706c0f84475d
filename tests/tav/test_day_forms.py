"""Days on the pages in the person's own forms: every day and month a page writes goes through pagelib, which writes
it in the forms the application passes in PURSLET_DAYS (fixtures/day_forms.json holds the variable as the
application builds it for each locale), and as the tools always wrote them where none are told."""
import json
import os
import re
import subprocess
import unittest

from tools_support import BIN_DIR, DAY_FORMS, DataFolder

import pagelib

# (locale or None, the days' texts): a day with its weekday, a day of this year, of another year, with its year, a
# month of a year (whole, short, short with the year's last two digits), a month's name alone, a range, Sunday's name
CASES = [
    (None, ["Tue 12 Jan 2027", "14 Dec", "3 Oct 2025", "14 Dec 2026", "December 2026", "Mar 2026", "Jan 27",
            "Sep", "20 Aug 2026 \u2192 12 Sep 2026", "Sun"]),
    ("en_US", ["Tue, Jan 12, 2027", "Dec 14", "Oct 3, 2025", "Dec 14, 2026", "December 2026", "Mar 2026",
               "Jan 27", "Sep", "Aug 20, 2026 \u2192 Sep 12, 2026", "Sun"]),
    ("de_DE", ["Di., 12. Jan. 2027", "14. Dez.", "3. Okt. 2025", "14. Dez. 2026", "Dezember 2026", "Mär 2026",
               "Jan 27", "Sep", "20. Aug. 2026 \u2192 12. Sept. 2026", "So."]),
    ("fr_FR", ["mar. 12 janv. 2027", "14 déc.", "3 oct. 2025", "14 déc. 2026", "décembre 2026", "mars 2026",
               "janv. 27", "sept.", "20 août 2026 \u2192 12 sept. 2026", "dim."]),
    ("ja_JP", ["2027年1月12日火", "12月14日", "2025年10月3日", "2026年12月14日", "2026年12月", "2026年3月", "27年1月",
               "9月", "2026年8月20日 \u2192 2026年9月12日", "日"]),
    # a day of this year without the "de" that goes with the year
    ("pt_BR", ["ter., 12 de jan. de 2027", "14 de dez.", "3 de out. de 2025", "14 de dez. de 2026", "dezembro de 2026",
               "mar. de 2026", "jan. de 27", "set.", "20 de ago. de 2026 \u2192 12 de set. de 2026", "dom."]),
]

PRELUDE = "import sys\nsys.path.insert(0, sys.argv[1])\nimport pagelib as P\n"
SCRIPT = r"""
texts = [P.fmt_date("2027-01-12"), P.fmt_day("2026-12-14", other_year=True), P.fmt_day("2025-10-03", other_year=True),
         P.fmt_day("2026-12-14", year=True), P.fmt_month("2026-12"), P.fmt_month("2026-03", short=True),
         P.fmt_month("2027-01", short_year=True), P.month_name("2026-09"), P.fmt_range("2026-08-20", "2026-09-12"),
         P.weekday_names()[6]]
# what is no day comes back as it stands
assert [P.fmt_date("2026-02-30"), P.fmt_day("soon"), P.fmt_month("")] == ["2026-02-30", "soon", ""]
print("\n".join(texts))
"""


def day_texts(variable, script=SCRIPT):
    """What pagelib writes in `script` with PURSLET_DAYS set to `variable` (unset for None), one text a line."""
    env = {"PATH": "/usr/bin:/bin", "LANG": "en_US.UTF-8", "PURSLET_TODAY": "2026-12-16",
           "PYTHONIOENCODING": "utf-8"}
    if variable is not None:
        env["PURSLET_DAYS"] = variable
    p = subprocess.run(["/usr/bin/python3", "-I", "-c", PRELUDE + script, BIN_DIR], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=60, check=False)
    out = p.stdout.decode("utf-8")
    if p.returncode != 0:
        raise AssertionError(out)
    return out.splitlines()


class DayTextsTest(unittest.TestCase):
    def test_each_locale_and_none(self):
        for locale, texts in CASES:
            with self.subTest(locale=locale):
                self.assertEqual(day_texts(DAY_FORMS[locale] if locale else None), texts)

    def test_forms_that_do_not_read_whole_are_no_forms(self):
        plain = CASES[0][1]
        german = DAY_FORMS["de_DE"]
        broken = [
            "", "null", "[]", german[:-1],
            german.replace('"weekdays":[', '"weekdays":["Extra",'),          # eight weekdays
            german.replace('"medium":"d. MMM yyyy"', '"medium":"d. MMM yyyy hh:mm"'),   # a time in a day
            german.replace('"day":"d. MMM"', '"day":"dddd"'),                # a whole weekday no list names
            german.replace('"Jan."', '"<b>Jan.</b>"'),                       # markup for a name
        ]
        for variable in broken:
            with self.subTest(variable=variable[:60]):
                self.assertNotEqual(variable, german)
                self.assertEqual(day_texts(variable), plain)


class PageDaysTest(unittest.TestCase):
    """A page drawn in Germany writes its days in German and carries the forms it was drawn in, which the
    application compares with the person's at a start; drawn where none are told it carries none."""

    def test_accounts_page(self):
        for locale, net_worth, forms in [("de_DE", "as of Mo., 30. Nov. 2026", DAY_FORMS["de_DE"]),
                                         (None, "as of Mon 30 Nov 2026", None)]:
            with self.subTest(locale=locale):
                data = DataFolder()
                self.addCleanup(data.cleanup)
                data.money = locale
                data.write("ledger/balances.csv", "account,date,balance,kind,source\n"
                                                  "Girokonto,2026-11-30,3569.95,checking,statement\n")
                data.write("tav.json", '{"checking_account": "Girokonto"}')
                status, output = data.run("gen_accounts.py")
                self.assertEqual(status, 0, output)
                page = data.read("accounts.html")
                self.assertIn(net_worth, page)
                carried = re.search(r"var PU_DAYS=(null|\{.*?\});", page).group(1)
                if forms is None:
                    self.assertEqual(carried, "null")
                else:
                    self.assertEqual(json.loads(carried), json.loads(forms))


NODE = "/usr/bin/node"
DAYS = ["2026-01-01", "2026-03-01", "2026-09-15", "2026-12-31", "2028-02-29", "2027-01-17"]


@unittest.skipUnless(os.path.exists(NODE), "no JavaScript engine at " + NODE)
class PageScriptDaysTest(unittest.TestCase):
    """The pages' own script writes a day (a jump's "as of", a card's chart) and a month's name as pagelib does."""

    def test_script_writes_days_as_pagelib(self):
        for locale in [None, "de_DE", "fr_FR", "ja_JP", "en_US"]:
            with self.subTest(locale=locale):
                forms = DAY_FORMS[locale] if locale else "null"
                script = ("var window={PU_DAYS:%s,addEventListener:function(){}};"
                          "var document={addEventListener:function(){}};%s\n"
                          "var out=[];%s.forEach(function(d){out.push(puDay(d),puDay(d,'day'))});"
                          "for(var m=1;m<=12;m++)out.push(puMonth(m));console.log(JSON.stringify(out))"
                          % (forms, pagelib.BASE_JS, json.dumps(DAYS)))
                p = subprocess.run([NODE, "-e", script], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   timeout=60, check=False)
                self.assertEqual(p.returncode, 0, p.stdout)
                # where no forms are told the script leaves a day as it stands
                each_day = "print(P.fmt_day(d, year=True)); print(P.fmt_day(d))" if locale else "print(d); print(d)"
                texts = day_texts(forms if locale else None,
                                  "for d in %r:\n    %s\n" % (DAYS, each_day)
                                  + "for m in range(1, 13):\n    print(P.month_name('2026-%02d' % m))\n")
                self.assertEqual(json.loads(p.stdout), texts)


if __name__ == "__main__":
    unittest.main()
