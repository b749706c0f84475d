// The statements list's balance editor and its keys, against a stand-in for the statements tool that lists one
// card statement and notes every balance it is given.

#include "FakeStatementsTool.h"
#include "engine/Engine.h"
#include "statements/StatementsSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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
};

QTEST_MAIN(TstStatementsSheet)
#include "tst_statementssheet.moc"
