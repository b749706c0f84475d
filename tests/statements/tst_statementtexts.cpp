// The texts and icons of the statement and category sheets, worked out from tool replies alone.

#include "engine/ImportResult.h"
#include "statements/CategorizeSheet.h"
#include "statements/CategoriesView.h"
#include "statements/ImportRows.h"
#include "statements/ImportView.h"
#include "statements/StatementsSheet.h"

#include <QJsonDocument>
#include <QtTest>

using engine::ImportResult;
using Tone = Symbols::Tone;

namespace {

// Turns a tool reply written as JSON into the optional result the sheets take. Empty text stands
// for no reply at all, so rows can check what is shown when the tool gave nothing.
std::optional<ImportResult> reply(const QByteArray& json)
{
    if (json.isEmpty())
        return std::nullopt;
    // QJsonDocument::fromJson gives a null document for text that is not JSON, and its object() is
    // then empty, so a broken fixture reaches ImportResult::fromJson as an empty object.
    const auto r = ImportResult::fromJson(QJsonDocument::fromJson(json).object());
    // A fixture that ImportResult::fromJson rejects stops a debug build here. With asserts off, r
    // is returned unchanged.
    Q_ASSERT(r);
    return r;
}

// A fixed US English locale, so that the expected texts do not depend on the machine the tests run
// on. Only moneyInOtherLocales builds locales of its own.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

} // namespace

// Each pair of slots is a Qt data-driven test. The _data slot declares the columns and adds the
// rows, and the slot of the same name is run once per row, fetching that row's values.
// accountsAndOrder has no rows and runs once.
class TstStatementTexts : public QObject
{
    Q_OBJECT

private slots:
    void moneyAndDay_data();
    void moneyAndDay();
    void moneyInOtherLocales_data();
    void moneyInOtherLocales();
    void checkingGuess_data();
    void checkingGuess();
    void reviewRows_data();
    void reviewRows();
    void afterRows_data();
    void afterRows();
    void statementRecords_data();
    void statementRecords();
    void accountsAndOrder();
    void categoryChoices_data();
    void categoryChoices();
};

void TstStatementTexts::moneyAndDay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("money with cents") << "money"
                                      << "1234.5"
                                      << "$1,234.50";
    QTest::newRow("money zero") << "money"
                                << "0"
                                << "$0.00";
    QTest::newRow("money negative, a true minus as on the pages") << "money"
                                                                  << "-1111.01"
                                                                  << "−$1,111.01";
    // 2.005001 sits just above the tie, so the row does not hang on how 2.005 is held in binary;
    // it must come out as 2.01.
    QTest::newRow("money rounds to cents") << "money"
                                           << "2.005001"
                                           << "$2.01";
    QTest::newRow("day") << "day"
                         << "2025-02-03"
                         << "Feb 3, 2025";
    QTest::newRow("day single digit") << "day"
                                      << "2025-01-05"
                                      << "Jan 5, 2025";
    // Text that is not a real yyyy-MM-dd day, whether an impossible month and day, empty text or
    // another shape, is expected back exactly as given.
    QTest::newRow("impossible day unchanged") << "day"
                                              << "2025-13-40"
                                              << "2025-13-40";
    QTest::newRow("empty day unchanged") << "day"
                                         << ""
                                         << "";
    QTest::newRow("other shape unchanged") << "day"
                                           << "01/02/2025"
                                           << "01/02/2025";
}

void TstStatementTexts::moneyAndDay()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString got = kind == "money" ? ImportSheet::money(input.toDouble(), kUS) : ImportSheet::day(input, kUS);
    QCOMPARE(got, expected);
}

// The person's own currency and number format, with never more than two decimals and never fewer than the
// currency's own.
void TstStatementTexts::moneyInOtherLocales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    // The expected strings hold U+00A0 before the currency and, for fr_TN, U+202F between digit
    // groups; an ordinary space in their place would fail the compare.
    QTest::newRow("euro after the amount, decimal comma") << "de_DE" << 1234.5 << QStringLiteral("1.234,50\u00A0€");
    QTest::newRow("franc with apostrophe grouping") << "de_CH" << -1234.5 << QStringLiteral("\u22121’234.50\u00A0CHF");
    // 1234.4 rounds to whole yen because the currency itself has no decimals.
    QTest::newRow("yen has no cents") << "ja_JP" << 1234.4 << QStringLiteral("￥1,234");
    QTest::newRow("rupee with lakh grouping") << "en_IN" << 1234567.5 << QStringLiteral("₹12,34,567.50");
    // The dinar has three decimals of its own, but the row expects two, as the comment above the
    // _data slot requires.
    QTest::newRow("three-decimal dinar shows two") << "fr_TN" << 1234.5 << QStringLiteral("1\u202F234,50\u00A0DT");
    // -1234.5678 rounds to 1234.57, and the sign is the true minus here too.
    QTest::newRow("three-decimal dinar rounds the third away")
        << "fr_TN" << -1234.5678 << QStringLiteral("\u22121\u202F234,57\u00A0DT");
}

void TstStatementTexts::moneyInOtherLocales()
{
    QFETCH(QString, locale);
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(ImportSheet::money(amount, QLocale(locale)), expected);
}

// Which account the after view offers as the checking account when the plan names none that exists.
void TstStatementTexts::checkingGuess_data()
{
    // "known" holds the account names already in the ledger, in the order the guess may scan them.
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QStringList>("imported"); // "kind:account as typed"
    QTest::addColumn<QString>("guess");

    // A known name holding "check" in any case wins over whatever was imported. This row also
    // expects the first such name in list order, not "Checking 2".
    QTest::newRow("a known name holding check, in any case, wins")
        << QStringList{"Amex", "My CHECKING 1234", "Checking 2"} << QStringList{"bank:Everyday"} << "My CHECKING 1234";
    QTest::newRow("one bank account imported")
        << QStringList{"Everyday", "Visa"} << QStringList{"bank:Everyday", "card:Visa"} << "Everyday";
    // Failing that, a single distinct bank account among the imported items is the guess. Entries
    // that differ only in surrounding blanks or tabs count as one account, and the guess is the
    // trimmed name.
    QTest::newRow("the same bank account in two files, typed with blanks")
        << QStringList{"Everyday"} << QStringList{"bank:Everyday", "bank: \tEveryday "} << "Everyday";
    // U+00A0 and U+2007 around the name are expected to be trimmed like blanks.
    QTest::newRow("a no-break space trimmed as the engine trims the account")
        << QStringList{"Everyday"} << QStringList{"bank:Everyday\u00A0", "bank:\u2007Everyday"} << "Everyday";
    // Two different bank accounts, or none at all, give the empty string, meaning no guess.
    QTest::newRow("two bank accounts: no guess")
        << QStringList{"Everyday", "Savings"} << QStringList{"bank:Everyday", "bank:Savings"} << "";
    QTest::newRow("cards only: no guess") << QStringList{"Visa"} << QStringList{"card:Visa"} << "";
}

void TstStatementTexts::checkingGuess()
{
    QFETCH(QStringList, known);
    QFETCH(QStringList, imported);
    QFETCH(QString, guess);
    QList<ImportSheet::Item> items;
    for (const QString& entry : imported) {
        ImportSheet::Item item;
        // section(':', 0, 0) keeps the text before the first colon. section(':', 1) keeps
        // everything after it, so an account name holding a colon stays whole.
        item.kind = entry.section(u':', 0, 0);
        item.account = entry.section(u':', 1);
        items << item;
    }
    QCOMPARE(ImportSheet::checkingGuess(known, items), guess);
}

// One table over dry-run replies: the summary line, the check icon, the status lines and whether the row offers
// the signs or force choice.
void TstStatementTexts::reviewRows_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("tone");
    QTest::addColumn<QStringList>("lines");

    // Tones are stored as plain ints, so the column and QCOMPARE need no metatype for the enum.
    const auto T = [](Tone t) { return int(t); };
    // "ofx" reads as "bank download". The dates go through day, the amounts through money with
    // kUS, and the parts are joined by " · ". The "exact" check gives the green seal.
    QTest::newRow("full bank download")
        << QByteArray(R"({"file":"a.ofx","ok":true,"format":"ofx","start":"2025-01-01","end":"2025-01-31","rows":42,
                        "out":1234.56,"in":2000,"closing":3210,"check":"exact"})")
        << false << ""
        << "checkmark.seal.fill" << T(Tone::Green)
        << QStringList{"bank download · Jan 1, 2025 – Jan 31, 2025 · 42 rows · out $1,234.56 · in $2,000.00 · "
                       "ending balance $3,210.00"};
    // With no format, dates, amounts or check, only the row count is left, and the icon falls back
    // to the grey document.
    QTest::newRow("bare reply reads 0 rows") << QByteArray(R"({"file":"a","ok":true})") << false << ""
                                             << "doc" << T(Tone::Secondary) << QStringList{"0 rows"};
    // A zero "out" is left out, but a zero closing balance is still shown. One row reads "1 row".
    // Duplicates become "already in the ledger", flipped becomes "signs flipped", and "unchecked"
    // gives the dashed circle.
    QTest::newRow("txt format, zero closing, zero out, one row, duplicates, flipped")
        << QByteArray(R"({"file":"a","ok":true,"format":"txt","rows":1,"out":0,"closing":0,"duplicates":2,
                        "flipped":true,"check":"unchecked"})")
        << false << ""
        << "circle.dashed" << T(Tone::Secondary)
        << QStringList{"txt · 1 row · ending balance $0.00 · 2 already in the ledger · signs flipped"};
    // Zero duplicates are left out, while repeats within the file get their own words. The note
    // comes as a second line.
    QTest::newRow("rows the file repeats are not said to be in the ledger")
        << QByteArray(R"({"file":"a","ok":true,"format":"ofx","rows":6,"duplicates":0,"repeated":2,"check":"exact",
                        "note":"2 rows repeat a transaction of the same account given before in the file"})")
        << false << ""
        << "checkmark.seal.fill" << T(Tone::Green)
        << QStringList{"bank download · 6 rows · 2 repeated in the file",
                       "2 rows repeat a transaction of the same account given before in the file"};
    // "csv" is shown upper-cased. The "failed" check gives the red triangle. With needs_force set,
    // the error text is not shown, though the note is.
    QTest::newRow("failed check: red note, error hidden by needs_force")
        << QByteArray(R"({"file":"a","ok":false,"format":"csv","rows":3,"check":"failed",
                        "note":"rows add to 10, balances say 12","error":"does not add up","needs_force":true})")
        << false << ""
        << "exclamationmark.triangle.fill" << T(Tone::Red)
        << QStringList{"CSV · 3 rows", "rows add to 10, balances say 12"};
    // Without any needs_ flag, the error becomes a line of its own. With no check, the icon is the
    // grey document, even though ok is false.
    QTest::newRow("error shown without needs flags")
        << QByteArray(R"({"file":"a","ok":false,"format":"pdf","rows":0,"error":"no rows found"})") << false << ""
        << "doc" << T(Tone::Secondary) << QStringList{"PDF · 0 rows", "no rows found"};
    // needs_account hides the error in the same way. With no format, the line starts with the row
    // count.
    QTest::newRow("needs_account hides the error")
        << QByteArray(R"({"file":"a","ok":true,"rows":2,"check":"tied","needs_account":true,
                        "error":"which account is this? type its name"})")
        << false << ""
        << "checkmark.seal.fill" << T(Tone::Green) << QStringList{"2 rows"};
    // A skipped reply shows its note in place of "already imported" when it has one.
    QTest::newRow("skipped without note")
        << QByteArray(R"({"file":"a","ok":true,"skipped":true})") << false << ""
        << "checkmark.circle" << T(Tone::Secondary) << QStringList{"already imported"};
    QTest::newRow("skipped with note") << QByteArray(R"({"file":"a","ok":true,"skipped":true,"note":"seen on May 2"})")
                                       << false << ""
                                       << "checkmark.circle" << T(Tone::Secondary) << QStringList{"seen on May 2"};
    // With no reply, the last non-empty line of the raw output is shown; the trailing blank lines
    // are passed over.
    QTest::newRow("no reply: last line of output") << QByteArray() << false << "Traceback\nerror: bad file\n\n"
                                                   << "doc" << T(Tone::Secondary) << QStringList{"error: bad file"};
    QTest::newRow("no reply, no output") << QByteArray() << false << ""
                                         << "doc" << T(Tone::Secondary) << QStringList{"Could not read this file."};
    // While reading, only "Reading…" is shown, whatever the reply holds. The icon still comes from
    // the reply: the grey document, since the reply has no check.
    QTest::newRow("reading") << QByteArray(R"({"file":"a","ok":true,"rows":5})") << true << ""
                             << "doc" << T(Tone::Secondary) << QStringList{"Reading…"};
}

void TstStatementTexts::reviewRows()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, reading);
    QFETCH(QString, raw);
    QFETCH(QString, symbol);
    QFETCH(int, tone);
    QFETCH(QStringList, lines);

    const auto preview = reply(json);
    // The icon depends on the reply alone, while the status lines also take the reading flag, the
    // raw output and the locale.
    const ImportRows::Icon icon = ImportRows::checkIcon(preview);
    QCOMPARE(icon.symbol, symbol);
    QCOMPARE(int(icon.tone), tone);
    QStringList got;
    // Only the text of each line is compared.
    for (const ImportRows::Line& line : ImportRows::statusLines(reading, preview, raw, kUS))
        got << line.text;
    QCOMPARE(got, lines);
}

void TstStatementTexts::afterRows_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("symbol");
    // These rows cover the result of a real import, not a dry run. No result at all reads "not
    // imported" with the red octagon.
    QTest::newRow("no result") << QByteArray() << "not imported"
                               << "xmark.octagon.fill";
    QTest::newRow("added with duplicates")
        << QByteArray(R"({"file":"a","ok":true,"added":12,"account":"Visa","duplicates":3})")
        << "12 rows added to Visa · 3 were already there"
        << "checkmark.circle.fill";
    QTest::newRow("added with repeats in the file")
        << QByteArray(R"({"file":"a","ok":true,"added":4,"account":"Visa","duplicates":1,"repeated":2})")
        << "4 rows added to Visa · 1 were already there · 2 repeated in the file"
        << "checkmark.circle.fill";
    // One row reads "1 row", a missing account is shown as "?", and zero duplicates are left out.
    QTest::newRow("one row, no account, zero duplicates")
        << QByteArray(R"({"file":"a","ok":true,"added":1,"duplicates":0})") << "1 row added to ?"
        << "checkmark.circle.fill";
    // A skipped file counts as a success and gets the filled check mark.
    QTest::newRow("skipped") << QByteArray(R"({"file":"a","ok":true,"skipped":true})") << "already imported"
                             << "checkmark.circle.fill";
    // On failure the error text replaces the line; with no error, "not imported" is shown.
    QTest::newRow("failed with error") << QByteArray(R"({"file":"a","ok":false,"error":"locked"})") << "locked"
                                       << "xmark.octagon.fill";
    QTest::newRow("failed without error") << QByteArray(R"({"file":"a","ok":false})") << "not imported"
                                          << "xmark.octagon.fill";
}

void TstStatementTexts::afterRows()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, line);
    QFETCH(QString, symbol);
    const auto result = reply(json);
    QCOMPARE(ImportRows::resultLine(result), line);
    // Only the symbol of the result icon is compared here, not its tone.
    QCOMPARE(ImportRows::resultIcon(result).symbol, symbol);
}

void TstStatementTexts::statementRecords_data()
{
    // "check" is the value a statement record keeps. Empty stands for a record that lacks the key.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("tone");
    QTest::newRow("tied") << "tied"
                          << "adds up to its balances"
                          << "checkmark.seal.fill" << int(Tone::Green);
    QTest::newRow("exact") << "exact"
                           << "the bank's exact download"
                           << "checkmark.seal.fill" << int(Tone::Green);
    QTest::newRow("unchecked") << "unchecked"
                               << "no balances to check against"
                               << "circle.dashed" << int(Tone::Secondary);
    QTest::newRow("forced") << "forced"
                            << "imported anyway (didn't add up)"
                            << "exclamationmark.triangle.fill" << int(Tone::Orange);
    // "tied-forced" takes the words of "forced" but the green seal of "tied".
    QTest::newRow("tied and forced") << "tied-forced"
                                     << "imported anyway (didn't add up)"
                                     << "checkmark.seal.fill" << int(Tone::Green);
    // "failed" is expected back as its own word. The absent row expects empty words; both get the
    // orange triangle.
    QTest::newRow("failed") << "failed"
                            << "failed"
                            << "exclamationmark.triangle.fill" << int(Tone::Orange);
    QTest::newRow("absent") << ""
                            << ""
                            << "exclamationmark.triangle.fill" << int(Tone::Orange);
}

void TstStatementTexts::statementRecords()
{
    QFETCH(QString, check);
    QFETCH(QString, words);
    QFETCH(QString, symbol);
    QFETCH(int, tone);
    QCOMPARE(StatementsSheet::checkWords(check), words);
    QCOMPARE(StatementsSheet::rowIcon(check).first, symbol);
    QCOMPARE(int(StatementsSheet::rowIcon(check).second), tone);

    // Every value is a string, counts included. The check key is added only for rows that have
    // one, so the absent row tests a missing key, not an empty value.
    StatementsSheet::Record record{{"file", "s.csv"},     {"account", "Visa"}, {"start", "2025-01-02"},
                                   {"end", "2025-01-31"}, {"rows", "5"},       {"added", "4"}};
    if (!check.isEmpty())
        record.insert("check", check);
    // Expected: start and end through day, then "added of rows rows added", then the check words.
    // For the absent row, the line ends in "· " with nothing after it.
    QCOMPARE(StatementsSheet::detailLine(record, kUS), "Jan 2, 2025 – Jan 31, 2025 · 4 of 5 rows added · " + words);
}

void TstStatementTexts::accountsAndOrder()
{
    using Record = StatementsSheet::Record;
    // The fixture mixes upper and lower case names, records with no start, one card record and one
    // record with no account.
    const QList<Record> records{
        {{"id", "1"}, {"account", "checking"}, {"start", "2025-02-01"}},
        {{"id", "2"}, {"account", "Savings"}, {"start", "2025-03-01"}, {"kind", "card"}},
        {{"id", "3"}, {"account", "Brokerage"}},
        {{"id", "4"}, {"account", "Savings"}, {"start", "2025-01-01"}},
        {{"id", "5"}, {"account", "Savings"}, {"start", "2025-03-01"}},
        {{"id", "6"}, {"account", "Savings"}},
        {{"id", "7"}, {"file", "no account"}},
    };
    // Record 7, which has no account, is left out. The names come once each, in the order a
    // case-sensitive compare gives, so "checking" comes last.
    QCOMPARE(StatementsSheet::accountsOf(records), (QStringList{"Brokerage", "Savings", "checking"}));
    QStringList ids;
    for (const Record& r : StatementsSheet::recordsOf(records, "Savings"))
        ids << r.value("id");
    // Savings records come ordered by start: record 6, with no start, first, then January, then
    // the two March records in their list order.
    QCOMPARE(ids, (QStringList{"6", "4", "2", "5"}));
    // One Savings record of kind "card" is enough here for the account to count as a card.
    QVERIFY(StatementsSheet::isCard(records, "Savings"));
    QVERIFY(!StatementsSheet::isCard(records, "checking"));

    // With an empty record, every field reads as empty text and the counts read as 0.
    QCOMPARE(StatementsSheet::detailLine({}, kUS), " –  · 0 of 0 rows added · ");
    // Without a tool preview, the row count comes from "added".
    QCOMPARE(StatementsSheet::confirmText({{"file", "may.csv"}, {"account", "Visa"}, {"added", "12"}}),
             "may.csv comes out of Visa: its 12 rows and the balance it gave. You can import it again afterwards, "
             "into the right account.");
    // With the tool's preview: the rows that leave, and those another statement holds, which stay.
    const StatementsSheet::Record may{{"file", "may.csv"}, {"account", "Visa"}, {"added", "36"}};
    // The stay sentence appears only when the second count of the removal is non-zero. With 1, it
    // reads "1 row stays" and "it".
    QCOMPARE(StatementsSheet::confirmText(may, engine::StatementRemoval{30, 6, true}),
             "may.csv comes out of Visa: its 30 rows and the balance it gave. 6 rows stay: another statement holds "
             "them too. You can import it again afterwards, into the right account.");
    QCOMPARE(StatementsSheet::confirmText(may, engine::StatementRemoval{35, 1, true}),
             "may.csv comes out of Visa: its 35 rows and the balance it gave. 1 row stays: another statement holds "
             "it too. You can import it again afterwards, into the right account.");
    // With nothing staying, the text matches the one given without a preview.
    QCOMPARE(StatementsSheet::confirmText(may, engine::StatementRemoval{36, 0, true}),
             StatementsSheet::confirmText({{"file", "may.csv"}, {"account", "Visa"}, {"added", "36"}}));
    QCOMPARE(StatementsSheet::removedText(may, engine::StatementRemoval{30, 6, true}),
             "Removed may.csv. 30 rows left the ledger; 6 rows stayed with another statement.");
    // One row left reads "1 row", and with nothing staying there is no stay clause.
    QCOMPARE(StatementsSheet::removedText(may, engine::StatementRemoval{1, 0, false}),
             "Removed may.csv. 1 row left the ledger.");
    // With no removal counts, only the file name is given.
    QCOMPARE(StatementsSheet::removedText(may, std::nullopt), "Removed may.csv.");
}

void TstStatementTexts::categoryChoices_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // The typed text is trimmed; blank text shows every name in the order given.
    QTest::newRow("nothing typed shows all") << "  " << QStringList{"Groceries", "Travel", "Transfer"};
    // Matching is a case-insensitive substring search, and the names keep their order.
    QTest::newRow("tra matches names in any case") << " tRa " << QStringList{"Travel", "Transfer"};
    // "money" occurs only in Transfer's label, so finding nothing shows that the search looks at
    // names alone.
    QTest::newRow("the label is not searched") << "money" << QStringList{};
}

void TstStatementTexts::categoryChoices()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QCOMPARE(CategorizeSheet::filtered({"Groceries", "Travel", "Transfer"}, typed), shown);
    // choiceLabel adds its explanation to "Transfer".
    QCOMPARE(CategorizeSheet::choiceLabel("Transfer"), "Transfer (my own money moving)");

    // Lengths are counted as a person sees them, once trimmed of blanks and tabs.
    QVERIFY(!CategorizeSheet::canSave(" a ", "Travel"));
    // A name of two characters is accepted where one, once trimmed, is refused.
    QVERIFY(CategorizeSheet::canSave("ab", "x"));
    // Up to 80 characters are allowed in the first value and 40 in the second; 81 or 41 are
    // refused.
    QVERIFY(CategorizeSheet::canSave(QString(80, 'w'), QString(40, 'c')));
    QVERIFY(!CategorizeSheet::canSave(QString(81, 'w'), "x"));
    QVERIFY(!CategorizeSheet::canSave("ab", QString(41, 'c')));
    // A second value that is blank once trimmed is refused.
    QVERIFY(!CategorizeSheet::canSave("ab", " \t "));
    // "é" written as e and a combining accent is two code units but one character.
    QVERIFY(!CategorizeSheet::canSave(QString::fromUtf8("e\xcc\x81") + "\t", "x"));

    // canAdd has the same trimmed minimums as canSave, but no 80 and 40 caps: 300 and 90
    // characters still pass.
    QVERIFY(!CategoriesTab::canAdd(" a ", "Travel"));
    QVERIFY(!CategoriesTab::canAdd("ab", "   "));
    QVERIFY(CategoriesTab::canAdd("ab", "x"));
    QVERIFY(CategoriesTab::canAdd(QString(300, 'w'), QString(90, 'c')));
}

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstStatementTexts)
#include "tst_statementtexts.moc"
