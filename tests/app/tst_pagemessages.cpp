/*
 * Table-driven checks for the PageMessages rules that turn a page's message map into a decision: a
 * tab jump with its fragment, a budget or ledger action, or a note after a budget import. Each
 * `_data` slot builds rows from maps made by `msg`, and its paired slot feeds one row at a time to
 * a single PageMessages function and compares the fields the row names. The helpers `repeat` and
 * `msg` only build inputs; no state is shared between slots. `stampedFragment` and `at` are
 * checked on their own, with fixed times and a fixed page path.
 */
#include "app/MainViewRules.h"
#include "app/PageMessages.h"

#include <QtTest>

using namespace PageMessages;

// Needed so `std::optional<QString>` can be a QTest column in `budget_data` and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Returns `piece` joined `times` times; zero or a negative count gives an empty string. Used to
// build inputs exactly at or one past a length limit.
QString repeat(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Builds a message map from literal pairs, reading each key as Latin-1. A repeated key keeps its
// last value, since `insert` replaces.
QVariantMap msg(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    QVariantMap m;
    for (const auto& [k, v] : entries)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

} // namespace

class TstPageMessages : public QObject
{
    Q_OBJECT
private slots:
    void jumps_data();
    void jumps();
    void stamp();
    void address_data();
    void address();
    void budget_data();
    void budget();
    void ledger_data();
    void ledger();
    void importNote_data();
    void importNote();
};

void TstPageMessages::jumps_data()
{
    QTest::addColumn<QVariantMap>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("fragment");

    // The full set of characters a fragment may hold; row "all 75 allowed characters" expects it
    // to come back unchanged.
    const QString allowed = fragmentCharacters();
    QTest::newRow("no tab does nothing") << msg({{"hash", "x"}}) << false << QString() << QString();
    QTest::newRow("tab that is a number does nothing") << msg({{"tab", 3}}) << false << QString() << QString();
    // "cards" is an alias: the jump is accepted but its tab reads "board".
    QTest::newRow("cards is read as board") << msg({{"tab", "cards"}}) << true << "board" << QString();
    QTest::newRow("setup cannot be reached") << msg({{"tab", "setup"}}) << false << QString() << QString();
    QTest::newRow("guide cannot be reached") << msg({{"tab", "guide"}}) << false << QString() << QString();
    // Tab names are matched exactly, so a capitalised "Ledger" is unknown.
    QTest::newRow("unknown tab") << msg({{"tab", "Ledger"}}) << false << QString() << QString();
    // Accounts are percent-encoded with uppercase hex, and the next row shows that even `-`, `.`,
    // `_` and `~` are encoded, so only the plain letters and digits seen here pass as they are.
    QTest::newRow("account with a blank is percent-encoded")
        << msg({{"tab", "ledger"}, {"account", "Joint Checking"}}) << true << "ledger"
        << "account=Joint%20Checking";
    QTest::newRow("account punctuation is encoded too")
        << msg({{"tab", "ledger"}, {"account", "a-b.c_d~e"}}) << true << "ledger"
        << "account=a%2Db%2Ec%5Fd%7Ee";
    QTest::newRow("non-ASCII account is encoded per UTF-8 byte")
        << msg({{"tab", "accounts"}, {"account", QStringLiteral("Épargne")}}) << true << "accounts"
        << "account=%C3%89pargne";
    // A non-empty text hash takes the fragment over the account; an empty hash or one that is not
    // text falls back to the account.
    QTest::newRow("hash wins over account")
        << msg({{"tab", "ledger"}, {"hash", "row-12"}, {"account", "Joint"}}) << true << "ledger"
        << "row-12";
    QTest::newRow("empty hash falls back to account")
        << msg({{"tab", "ledger"}, {"hash", ""}, {"account", "Joint"}}) << true << "ledger"
        << "account=Joint";
    QTest::newRow("hash that is not text falls back to account")
        << msg({{"tab", "ledger"}, {"hash", 5}, {"account", "Joint"}}) << true << "ledger"
        << "account=Joint";
    QTest::newRow("account of 199 characters is kept")
        << msg({{"tab", "ledger"}, {"account", repeat("a", 199)}}) << true << "ledger"
        << "account=" + repeat("a", 199);
    // The 200 limit counts characters, not UTF-16 units: 199 emoji are 398 units yet are kept,
    // each written as its four UTF-8 bytes.
    QTest::newRow("account of 199 emoji counts as 199 characters")
        << msg({{"tab", "ledger"}, {"account", repeat(QString::fromUtf8("😀"), 199)}}) << true << "ledger"
        << "account=" + repeat("%F0%9F%98%80", 199);
    // An account that is too long or not valid text is dropped, but the jump itself still succeeds
    // with an empty fragment.
    QTest::newRow("account of 200 characters only switches the tab")
        << msg({{"tab", "ledger"}, {"account", repeat("a", 200)}}) << true << "ledger" << QString();
    QTest::newRow("account with a broken surrogate only switches the tab")
        << msg({{"tab", "ledger"}, {"account", QString(QChar(0xD800))}}) << true << "ledger" << QString();
    QTest::newRow("all 75 allowed characters pass")
        << msg({{"tab", "today"}, {"hash", allowed}}) << true << "today" << allowed;
    QTest::newRow("fragment of 7999 characters is accepted")
        << msg({{"tab", "budget"}, {"hash", repeat("a", 7999)}}) << true << "budget" << repeat("a", 7999);
    // A fragment of 8000 or more characters refuses the whole jump, unlike an over-long account.
    QTest::newRow("fragment of 8000 characters is refused")
        << msg({{"tab", "budget"}, {"hash", repeat("a", 8000)}}) << false << QString() << QString();
    // Each listed character in the middle of an otherwise valid hash refuses the whole jump rather
    // than being stripped or encoded.
    for (const char* bad : {" ", "#", "/", "?", "\xC3\xA9", "<", "\""}) {
        QTest::newRow(qPrintable(QStringLiteral("fragment with '%1' is refused whole").arg(QString::fromUtf8(bad))))
            << msg({{"tab", "ledger"}, {"hash", QStringLiteral("ok") + QString::fromUtf8(bad) + "ok"}}) << false
            << QString() << QString();
    }
}

void TstPageMessages::jumps()
{
    QFETCH(QVariantMap, message);
    QFETCH(bool, accepted);
    // When the jump is refused, the row's tab and fragment columns are not read, so refused rows
    // carry empty strings there.
    const auto jump = decideJump(message);
    QCOMPARE(jump.has_value(), accepted);
    if (jump) {
        QFETCH(QString, tab);
        QFETCH(QString, fragment);
        QCOMPARE(jump->tab, tab);
        QCOMPARE(jump->fragment, fragment);
    }
}

void TstPageMessages::stamp()
{
    // The stamp appends `&n=` and a number taken from the time; the rows expect its last six
    // digits without leading zeros, so 1'700'000'000'007 gives `n=7`. Two times one apart must
    // give different fragments.
    QCOMPARE(stampedFragment("a=1", 1'700'000'123'456), QStringLiteral("a=1&n=123456"));
    QCOMPARE(stampedFragment("a=1", 1'700'000'000'007), QStringLiteral("a=1&n=7"));
    QVERIFY(stampedFragment("x", 1000) != stampedFragment("x", 1001));
}

void TstPageMessages::address_data()
{
    QTest::addColumn<QString>("jump");
    QTest::addColumn<QString>("expected");
    const QString page = QStringLiteral("file:///data/ledger.html");
    QTest::newRow("no jump gives the page itself") << QString() << page;
    QTest::newRow("jump is appended as the fragment")
        << "account=Joint%20Checking&n=42" << page + "#account=Joint%20Checking&n=42";
    // A fragment that does not parse as percent-encoding is left off, giving the page address
    // alone.
    QTest::newRow("a fragment that does not parse gives the page itself") << "bad%zz" << page;
}

void TstPageMessages::address()
{
    QFETCH(QString, jump);
    QFETCH(QString, expected);
    QHash<QString, QString> jumps;
    // An empty jump leaves the hash without a "ledger" entry, so `at` finds nothing to append.
    if (!jump.isEmpty())
        jumps.insert("ledger", jump);
    const QUrl url = at(QUrl::fromLocalFile("/data/ledger.html"), "ledger", jumps);
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    // The today tab has no entry in the hash, so its page address comes back unchanged.
    QCOMPARE(at(QUrl::fromLocalFile("/data/today.html"), "today", jumps), QUrl::fromLocalFile("/data/today.html"));
}

void TstPageMessages::budget_data()
{
    QTest::addColumn<QVariantMap>("message");
    QTest::addColumn<int>("kind");
    // Fields are read by position per kind: Categorize uses 0 and 1, BudgetMap 1 and 2 with 0 a
    // placeholder, PickCategory 0 and 1.
    QTest::addColumn<QStringList>("fields");           // match|category|line
    // Holds the part for BudgetMap and the focus line for EditBudget; other kinds leave it empty.
    QTest::addColumn<std::optional<QString>>("extra"); // part or focus line

    using A = BudgetAction;
    const std::optional<QString> none;
    // Rows that end in Drop leave the fields empty, as `budget` compares only the kind for them.
    QTest::newRow("no type is dropped") << msg({{"match", "ab"}}) << int(A::Drop) << QStringList() << none;
    QTest::newRow("unknown type is dropped") << msg({{"type", "delete-all"}}) << int(A::Drop) << QStringList() << none;
    // Categorize bounds traced by the rows: the trimmed match needs 2 to 80 characters of text,
    // and the category 1 to 40.
    QTest::newRow("categorize with 2-character match and 40-character category runs")
        << msg({{"type", "categorize"}, {"match", "ab"}, {"category", repeat("c", 40)}}) << int(A::Categorize)
        << QStringList{"ab", repeat("c", 40)} << none;
    QTest::newRow("categorize with one-character match does nothing")
        << msg({{"type", "categorize"}, {"match", "a"}, {"category", "Food"}}) << int(A::Drop) << QStringList() << none;
    QTest::newRow("categorize with 81-character match does nothing")
        << msg({{"type", "categorize"}, {"match", repeat("m", 81)}, {"category", "Food"}}) << int(A::Drop)
        << QStringList() << none;
    QTest::newRow("categorize with 80-character match runs")
        << msg({{"type", "categorize"}, {"match", repeat("m", 80)}, {"category", "Food"}}) << int(A::Categorize)
        << QStringList{repeat("m", 80), "Food"} << none;
    QTest::newRow("categorize with empty category does nothing")
        << msg({{"type", "categorize"}, {"match", "ab"}, {"category", ""}}) << int(A::Drop) << QStringList() << none;
    QTest::newRow("categorize with 41-character category does nothing")
        << msg({{"type", "categorize"}, {"match", "ab"}, {"category", repeat("c", 41)}}) << int(A::Drop)
        << QStringList() << none;
    QTest::newRow("categorize without category does nothing")
        << msg({{"type", "categorize"}, {"match", "ab"}}) << int(A::Drop) << QStringList() << none;
    QTest::newRow("categorize with numeric match does nothing")
        << msg({{"type", "categorize"}, {"match", 12}, {"category", "Food"}}) << int(A::Drop) << QStringList() << none;
    QTest::newRow("categorize match of two blanks is refused")
        << msg({{"type", "categorize"}, {"match", "  "}, {"category", "Food"}}) << int(A::Drop) << QStringList()
        << none;
    // The match is trimmed before its length is checked and before it is passed on: "  Costco \n"
    // becomes "Costco", while " x " trims to one letter and is refused.
    QTest::newRow("categorize match is trimmed before it reaches the tool")
        << msg({{"type", "categorize"}, {"match", "  Costco \n"}, {"category", "Groceries"}}) << int(A::Categorize)
        << QStringList{"Costco", "Groceries"} << none;
    QTest::newRow("categorize match of one letter in blanks is refused")
        << msg({{"type", "categorize"}, {"match", " x "}, {"category", "Food"}}) << int(A::Drop) << QStringList()
        << none;
    // For budget-map, line and category may be empty but the line must be present; the line is
    // capped at 60 and the category at 40, and either limit drops the action.
    QTest::newRow("budget-map with empty line and category runs")
        << msg({{"type", "budget-map"}, {"line", ""}, {"category", ""}}) << int(A::BudgetMap)
        << QStringList{QString(), QString(), QString()} << none;
    // The part is optional: a text of 1 to 60 characters is passed on, while an empty, numeric or
    // over-long part is dropped and the action still runs.
    QTest::newRow("budget-map passes a part of 60 characters")
        << msg({{"type", "budget-map"}, {"line", "Food"}, {"category", "Groceries"}, {"part", repeat("p", 60)}})
        << int(A::BudgetMap) << QStringList{QString(), "Groceries", "Food"} << std::optional<QString>(repeat("p", 60));
    QTest::newRow("budget-map with 61-character part runs without the part")
        << msg({{"type", "budget-map"}, {"line", "Food"}, {"category", "Groceries"}, {"part", repeat("p", 61)}})
        << int(A::BudgetMap) << QStringList{QString(), "Groceries", "Food"} << none;
    QTest::newRow("budget-map with an empty part runs without the part")
        << msg({{"type", "budget-map"}, {"line", "Food"}, {"category", "Groceries"}, {"part", ""}}) << int(A::BudgetMap)
        << QStringList{QString(), "Groceries", "Food"} << none;
    QTest::newRow("budget-map with a numeric part runs without the part")
        << msg({{"type", "budget-map"}, {"line", "Food"}, {"category", "Groceries"}, {"part", 4}}) << int(A::BudgetMap)
        << QStringList{QString(), "Groceries", "Food"} << none;
    QTest::newRow("budget-map with 61-character line does nothing")
        << msg({{"type", "budget-map"}, {"line", repeat("l", 61)}, {"category", "Groceries"}}) << int(A::Drop)
        << QStringList() << none;
    QTest::newRow("budget-map with 41-character category does nothing")
        << msg({{"type", "budget-map"}, {"line", "Food"}, {"category", repeat("c", 41)}}) << int(A::Drop)
        << QStringList() << none;
    QTest::newRow("budget-map without line does nothing")
        << msg({{"type", "budget-map"}, {"category", "Groceries"}}) << int(A::Drop) << QStringList() << none;
    QTest::newRow("import") << msg({{"type", "import"}}) << int(A::Import) << QStringList() << none;
    QTest::newRow("import-budget") << msg({{"type", "import-budget"}}) << int(A::ImportBudget) << QStringList() << none;
    QTest::newRow("statements") << msg({{"type", "statements"}}) << int(A::Statements) << QStringList() << none;
    // The focus line keeps a distinction between absent and empty: an empty line is passed on as
    // an empty string, while a missing or over-long line gives no focus at all.
    QTest::newRow("edit-budget with a line scrolls to it")
        << msg({{"type", "edit-budget"}, {"line", "Rent"}}) << int(A::EditBudget) << QStringList()
        << std::optional<QString>("Rent");
    QTest::newRow("edit-budget passes an empty line on")
        << msg({{"type", "edit-budget"}, {"line", ""}}) << int(A::EditBudget) << QStringList()
        << std::optional<QString>(QString(""));
    QTest::newRow("edit-budget with 61-character line opens without a line")
        << msg({{"type", "edit-budget"}, {"line", repeat("l", 61)}}) << int(A::EditBudget) << QStringList() << none;
    QTest::newRow("edit-budget without line")
        << msg({{"type", "edit-budget"}}) << int(A::EditBudget) << QStringList() << none;
    // The payee must hold 1 to 299 characters; a missing current category becomes an empty string.
    QTest::newRow("pick-category with payee and current")
        << msg({{"type", "pick-category"}, {"payee", "COSTCO #12"}, {"current", "Groceries"}}) << int(A::PickCategory)
        << QStringList{"COSTCO #12", "Groceries"} << none;
    QTest::newRow("pick-category without current opens with an empty one")
        << msg({{"type", "pick-category"}, {"payee", "COSTCO"}}) << int(A::PickCategory)
        << QStringList{"COSTCO", QString()} << none;
    QTest::newRow("pick-category with empty payee does nothing")
        << msg({{"type", "pick-category"}, {"payee", ""}}) << int(A::Drop) << QStringList() << none;
    QTest::newRow("pick-category with 300-character payee does nothing")
        << msg({{"type", "pick-category"}, {"payee", repeat("p", 300)}}) << int(A::Drop) << QStringList() << none;
    QTest::newRow("pick-category with 299-character payee opens")
        << msg({{"type", "pick-category"}, {"payee", repeat("p", 299)}}) << int(A::PickCategory)
        << QStringList{repeat("p", 299), QString()} << none;
}

void TstPageMessages::budget()
{
    QFETCH(QVariantMap, message);
    QFETCH(int, kind);
    QFETCH(QStringList, fields);
    QFETCH(std::optional<QString>, extra);
    const BudgetAction a = decideBudgetMessage(message);
    // The kind travels as an int, a type QTest columns already accept, so the enum is cast on both
    // sides.
    QCOMPARE(int(a.kind), kind);
    switch (a.kind) {
    case BudgetAction::Categorize:
        QCOMPARE(a.match, fields.at(0));
        QCOMPARE(a.category, fields.at(1));
        break;
    case BudgetAction::BudgetMap:
        QCOMPARE(a.category, fields.at(1));
        QCOMPARE(a.line, fields.at(2));
        QCOMPARE(a.part, extra);
        break;
    case BudgetAction::EditBudget:
        QCOMPARE(a.focusLine, extra);
        break;
    case BudgetAction::PickCategory:
        QCOMPARE(a.pick.payee, fields.at(0));
        QCOMPARE(a.pick.current, fields.at(1));
        break;
    // Drop, Import, ImportBudget and Statements carry no fields, so only the kind is compared for
    // them.
    default:
        break;
    }
}

void TstPageMessages::ledger_data()
{
    QTest::addColumn<QVariantMap>("message");
    QTest::addColumn<int>("kind");
    using L = LedgerAction;
    QTest::newRow("pick-category opens the sheet")
        << msg({{"type", "pick-category"}, {"payee", "COSTCO"}}) << int(L::PickCategory);
    // A pick-category that fails its own checks becomes Drop instead of falling through to
    // ToCards.
    QTest::newRow("pick-category over the limit is dropped, not passed to the cards")
        << msg({{"type", "pick-category"}, {"payee", ""}}) << int(L::Drop);
    QTest::newRow("tag goes to the card store") << msg({{"type", "tag"}, {"key", "k"}}) << int(L::ToCards);
    QTest::newRow("card-option goes to the card store") << msg({{"type", "card-option"}}) << int(L::ToCards);
    // Every other message, including one with no type or a non-text type, goes to the card store.
    QTest::newRow("no type goes to the card store") << msg({{"key", "k"}}) << int(L::ToCards);
    QTest::newRow("numeric type goes to the card store") << msg({{"type", 1}}) << int(L::ToCards);
}

void TstPageMessages::ledger()
{
    QFETCH(QVariantMap, message);
    QFETCH(int, kind);
    QCOMPARE(int(decideLedgerMessage(message).kind), kind);
}

void TstPageMessages::importNote_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QString>("note");
    // Status 0 writes "imported" for a first import and "updated" when the budget existed, then a
    // blank line and the trimmed output.
    QTest::newRow("first import") << 0 << "  12 lines read\n"
                                  << false << "Budget imported from budget.xlsx.\n\n12 lines read";
    QTest::newRow("later import") << 0 << "12 lines read" << true
                                  << "Budget updated from budget.xlsx.\n\n12 lines read";
    // Any non-zero status gives only the trimmed output, and nothing when there is no output.
    QTest::newRow("failure shows the output alone") << 2 << "\nNo sheet found\n" << true << "No sheet found";
    QTest::newRow("failure without output is empty") << 1 << QString() << false << QString();
}

void TstPageMessages::importNote()
{
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(bool, existed);
    QFETCH(QString, note);
    QCOMPARE(budgetImportNote(status, output, existed, "budget.xlsx"), note);
}

// Runs the slots under a non-GUI application object; the `.moc` include that follows is needed
// because the `Q_OBJECT` class is declared in this `.cpp` file.
QTEST_GUILESS_MAIN(TstPageMessages)
#include "tst_pagemessages.moc"
