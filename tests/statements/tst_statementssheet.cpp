// The statements list's balance editor and its keys, and the balances the import sheet asks for, against stand-ins
// for the statements tool that note every balance they are given.

#include "AmountCases.h"
#include "AmountTyping.h"
#include "FakeStatementsTool.h"
#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/gui/AmountField.h"
#include "statements/ImportView.h"
#include "statements/StatementsSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// An engine over `dir` whose statements tool is the stand-in.
bool withStandInTool(const QTemporaryDir& dir, std::unique_ptr<Engine>& engine)
{
    if (!QDir().mkpath(dir.filePath("tav/bin")) || !QDir().mkpath(dir.filePath("data")))
        return false;
    QFile tool(dir.filePath("tav/bin/import_statements.py"));
    if (!tool.open(QIODevice::WriteOnly) || tool.write(kFakeStatementsTool) < 0)
        return false;
    tool.close();
    engine = std::make_unique<Engine>(dir.filePath("home"), dir.filePath("data"), dir.filePath("tav"));
    return true;
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An amount as the tool is handed it: a point, no grouping, every digit it has.
QString plain(double amount)
{
    return QString::number(amount, 'f', QLocale::FloatingPointShortest);
}

const QStringList kLocales{"en_US", "en_GB", "de_DE", "fr_FR"};

// Stands in for the statements tool in an import: every file is two rows of a bank account; an import notes the
// account as having a statement and no balance; every balance it is given is noted in balances-given.txt.
const QByteArray kFakeImportTool = R"(import json, os, sys
args = sys.argv[1:]
if args[:1] == ["balance"]:
    with open("balances-given.txt", "a") as f:
        f.write(" ".join(args[1:]) + "\n")
    print("saved")
elif "--json" in args:
    result = {"file": os.path.basename(args[0]), "ok": True, "rows": 2, "check": "unchecked", "format": "csv"}
    if "--account" in args:
        result["account"] = args[args.index("--account") + 1]
    if "--dry-run" not in args:
        result["added"] = 2
        os.makedirs("ledger", exist_ok=True)
        with open("ledger/statements.csv", "w") as f:
            f.write("id,account\ns1,%s\n" % result.get("account", ""))
    print(json.dumps({"results": [result]}))
)";

} // namespace

class TstStatementsSheet : public QObject
{
    Q_OBJECT

private slots:
    // Each statement shows what its import noted of the file.
    void showsTheImportsNote()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("tav/bin")) && QDir().mkpath(dir.filePath("data")));
        {
            QFile tool(dir.filePath("tav/bin/import_statements.py"));
            QVERIFY(tool.open(QIODevice::WriteOnly));
            tool.write(kFakeStatementsTool);
        }
        auto engine = std::make_unique<Engine>(dir.filePath("home"), dir.filePath("data"), dir.filePath("tav"));
        {
            StatementsSheet sheet(*engine);
            sheet.show();
            QTRY_COMPARE_WITH_TIMEOUT(sheet.records().size(), 1, 30000);
            QStringList notes;
            for (const QLabel* label : sheet.findChildren<QLabel*>(QStringLiteral("statementNote")))
                notes << label->text();
            QCOMPARE(notes, QStringList{"1 row repeats a transaction of the same account given before in the file"});
        }
        QThreadPool::globalInstance()->waitForDone();
    }

    // Return in any field of the balance editor saves that balance and nothing else: the sheet stays open with the
    // saved message, whatever kind of field the day is typed in.
    void returnSavesTheBalanceOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("in the amount") << "amount";
        QTest::newRow("in the as-of day") << "day";
    }
    void returnSavesTheBalanceOnly()
    {
        QFETCH(QString, field);
        QTemporaryDir dir;
        std::unique_ptr<Engine> engine;
        QVERIFY(withStandInTool(dir, engine));
        {
            StatementsSheet sheet(*engine);
            QSignalSpy finished(&sheet, &QDialog::finished);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QTRY_COMPARE_WITH_TIMEOUT(sheet.records().size(), 1, 30000);

            sheet.openBalance("Visa");
            QLineEdit* amount = sheet.amountField();
            QVERIFY(amount);
            amount->setFocus();
            QTest::keyClicks(amount, "250");
            if (field == "day") {
                // the day's field, whatever widget it is: the other field beside the amount that takes the focus
                QWidget* day = nullptr;
                for (QWidget* w : amount->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (w != amount && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractButton*>(w))
                        day = w;
                }
                QVERIFY(day);
                day->setFocus();
                QTRY_VERIFY(day->isAncestorOf(QApplication::focusWidget()) || day == QApplication::focusWidget());
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

            QCOMPARE(finished.count(), 0);
            QVERIFY(sheet.isVisible());
            QCOMPARE(sheet.message(), QStringLiteral("Saved Visa's balance."));
            QVERIFY(!sheet.balanceFor());
            QCOMPARE(readAll(dir.filePath("data/balances-given.txt")),
                     "Visa 250 --as-of " + QDate::currentDate().toString(Qt::ISODate) + " --card\n");
        }
        QThreadPool::globalInstance()->waitForDone();
    }

    // "Set balance…" pressed with Space: the keyboard goes on in the balance's amount; "Cancel" pressed with Space
    // brings it back to the account's "Set balance…". Neither leaves the sheet with nothing focused.
    void keyboardFollowsTheBalanceEditor()
    {
        QTemporaryDir dir;
        std::unique_ptr<Engine> engine;
        QVERIFY(withStandInTool(dir, engine));
        {
            StatementsSheet sheet(*engine);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QTRY_COMPARE_WITH_TIMEOUT(sheet.records().size(), 1, 30000);
            const auto setBalance = [&sheet] { return sheet.findChild<QPushButton*>(QStringLiteral("setBalance")); };
            QVERIFY(setBalance());
            setBalance()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(setBalance(), Qt::Key_Space);
            QVERIFY(sheet.balanceFor());
            QVERIFY(sheet.amountField());
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet.amountField()));
            QTest::keyClicks(QApplication::focusWidget(), "250");
            QCOMPARE(sheet.amountField()->text(), QStringLiteral("250"));

            QPushButton* cancel = nullptr;
            for (QPushButton* b : sheet.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Cancel"))
                    cancel = b;
            QVERIFY(cancel);
            QTRY_VERIFY(cancel->isVisible());
            cancel->setFocus(Qt::TabFocusReason);
            QTest::keyClick(cancel, Qt::Key_Space);
            QVERIFY(!sheet.balanceFor());
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(setBalance()));
        }
        QThreadPool::globalInstance()->waitForDone();
    }

    // "Set balance…" typed key by key in the person's locale: the tool gets the amount meant in one plain form, or
    // the field is red with its word under it and the tool is not run, by Return, by leaving the field, by Save or
    // by closing the sheet.
    void balancesAsTyped_data() { addTypedAmountRows(kLocales); }
    void balancesAsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, stored);
        const LocaleScope scope(locale);
        QTemporaryDir dir;
        std::unique_ptr<Engine> engine;
        QVERIFY(withStandInTool(dir, engine));
        const QString given = dir.filePath("data/balances-given.txt");
        {
            StatementsSheet sheet(*engine);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QTRY_COMPARE_WITH_TIMEOUT(sheet.records().size(), 1, 30000);
            sheet.openBalance("Visa");
            QLineEdit* amount = sheet.amountField();
            QCOMPARE(amount->placeholderText(), QLocale().toString(0.0, 'f', 2));
            typeThenReturn(amount, text);
            if (stored) {
                QCOMPARE(sheet.message(), QStringLiteral("Saved Visa's balance."));
                QCOMPARE(readAll(given), "Visa " + plain(*stored) + " --as-of "
                                             + QDate::currentDate().toString(Qt::ISODate) + " --card\n");
            } else {
                QVERIFY(sheet.balanceFor());
                if (!text.trimmed().isEmpty()) {
                    QVERIFY(shownRed(amount));
                    tabAway(amount);
                    QVERIFY(shownRed(amount));
                    QTRY_COMPARE(shownNotes(&sheet), QStringList{AmountField::refusal(QLocale())});
                    QVERIFY(sheet.message().isEmpty()); // beside the field, not a line at the foot
                }
                QVERIFY(!sheet.saveButton()->isEnabled());
                QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
                sheet.saveBalance();
                QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
                QVERIFY(!sheet.changed());
            }
        }
        QThreadPool::globalInstance()->waitForDone();
        if (!stored)
            QVERIFY(!QFile::exists(given));
    }

    // The balances asked for after an import, typed key by key in the person's locale: the tool gets each amount
    // meant in one plain form, or the field is red with its word under it and no tool is run, by Return (Done), by
    // leaving the field or by Done; the sheet cannot be closed over them another way.
    void importBalancesAsTyped_data() { addTypedAmountRows(kLocales); }
    void importBalancesAsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, stored);
        const LocaleScope scope(locale);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("tav/bin")) && QDir().mkpath(dir.filePath("data")));
        QVERIFY(writeAll(dir.filePath("tav/bin/import_statements.py"), kFakeImportTool));
        QVERIFY(writeAll(dir.filePath("everyday.csv"), "date,amount\n"));
        Engine engine(dir.filePath("home"), dir.filePath("data"), dir.filePath("tav"));
        ConfigStore store(engine);
        const QString given = dir.filePath("data/balances-given.txt");
        QPointer<ImportSheet> sheet =
            new ImportSheet({QUrl::fromLocalFile(dir.filePath("everyday.csv"))}, {}, engine, store);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->items().isEmpty() && !sheet->anyReading(), 30000);
        sheet->setAccount(sheet->items().first().id, "Everyday");
        sheet->doImport();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), ImportSheet::Phase::After, 30000);
        QCOMPARE(sheet->missingBalance(), QStringList{"Everyday"});
        sheet->setChecking("Everyday");
        const QString planBefore = readAll(dir.filePath("data/tav.json"));
        QLineEdit* field = sheet->balanceField("Everyday");
        QCOMPARE(field->placeholderText(), QLocale().toString(0.0, 'f', 2));
        typeThenReturn(field, text);
        if (text.trimmed().isEmpty() || stored) {
            QTRY_VERIFY_WITH_TIMEOUT(!sheet, 60000);
            QCOMPARE(readAll(given), stored ? "Everyday " + plain(*stored) + " --as-of "
                                                  + QDate::currentDate().toString(Qt::ISODate) + "\n"
                                            : QString());
        } else {
            QVERIFY(sheet->isVisible());
            QVERIFY(shownRed(field));
            tabAway(field);
            QVERIFY(shownRed(field));
            QTRY_COMPARE(shownNotes(sheet->afterView()), QStringList{AmountField::refusal(QLocale())});
            QVERIFY(sheet->message().isEmpty()); // beside the field, not a line at the foot
            QVERIFY(!sheet->doneButton()->isEnabled());
            QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
            sheet->finish();
            QTest::keyClick(sheet, Qt::Key_Escape);
            sheet->close();
            QVERIFY(sheet && sheet->isVisible());
            QCOMPARE(sheet->phase(), ImportSheet::Phase::After);
            QVERIFY(!sheet->drawing());
            QVERIFY(!QFile::exists(given));
            QCOMPARE(readAll(dir.filePath("data/tav.json")), planBefore); // nothing of the after view was saved either
            delete sheet;
        }
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_MAIN(TstStatementsSheet)
#include "tst_statementssheet.moc"
