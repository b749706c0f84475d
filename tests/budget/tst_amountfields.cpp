// The amounts of the budget editor and of the plan editor typed key by key as people in four locales type them,
// from the shared table: each saves the amount meant, or stays red and saves nothing.

#include "budget/BudgetEditor.h"
#include "budget/PlanEditor.h"
#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/Queues.h"

#include "AmountCases.h"
#include "AmountTyping.h"
#include "TypeKeys.h"
#include "WriteFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject readObject(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// The plan editor alone in a window of its own, over the plan file of the data folder under `root` and no tools.
struct PlanEditorWindow
{
    Engine engine;
    ConfigStore store;
    PlanEditor editor;

    explicit PlanEditorWindow(const QString& root)
        : engine(root + "/home", root + "/data", root + "/no-tools"), store(engine), editor(engine, store, false, true)
    {
        editor.resize(900, 600);
        editor.show();
        QApplication::setActiveWindow(&editor);
    }
};

} // namespace

class TstAmountFields : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void init()
    {
        qputenv("PURSLET_TODAY", "2026-05-14");
        // No tools: the lists the editors ask for and the redraw after a save fail at once; what is on disk is what
        // these tests look at.
        QDir().mkpath(m_dir.filePath(QStringLiteral("no-tools")));
    }

    // Each row of the shared table typed key by key into a budget line's amount, then Return (the window's save):
    // budget.json holds the amount meant, or the field is red, the window stays open and nothing is written. A red
    // field holds the Save button too, and a rebuild of the rows keeps it red.
    void budgetAmountsAsTyped_data() { addTypedAmountRows(kTypingLocales); }
    void budgetAmountsAsTyped()
    {
        const TypedAmountRow row;
        const QString& text = row.text;
        const std::optional<double>& stored = row.stored;
        const QByteArray onDisk =
            R"({"lines": [{"name": "Rent", "kind": "spend", "monthly": 1650, "categories": []}]})";
        writeFile(m_dir.path() + "/data/budget.json", onDisk);
        const QString noTools = m_dir.filePath(QStringLiteral("no-tools"));
        Engine engine(m_dir.path() + "/home", m_dir.path() + "/data", noTools);
        BudgetEditor editor(std::nullopt, engine);
        QSignalSpy loaded(&editor, &BudgetEditor::loadedChanged);
        QSignalSpy closed(&editor, &QDialog::finished);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QVERIFY(loaded.count() == 1 || loaded.wait(60000));
        const auto amountField = [&editor]() -> QLineEdit* {
            for (QLineEdit* edit : editor.rowOf(editor.lines()[0].id)->findChildren<QLineEdit*>())
                if (edit->property("field").toString() == "amount")
                    return edit;
            return nullptr;
        };
        QLineEdit* amount = amountField();
        QVERIFY(amount);
        amount->setFocus();
        amount->selectAll();
        QTest::keyClick(amount, Qt::Key_Backspace);
        typeKeys(amount, text);
        QCOMPARE(amount->text(), text);
        if (stored && *stored < 0) {
            // taken, yet no budget line may be negative: the editor says so and saves nothing
            QTest::keyClick(amount, Qt::Key_Return);
            QCOMPARE(editor.lines()[0].monthly, *stored);
            QVERIFY(!amount->property("refused").toBool());
            QVERIFY(!editor.saveButton()->isEnabled());
            QCOMPARE(closed.count(), 0);
            QCOMPARE(readFile(engine.dataDir() + "/budget.json"), onDisk);
            return;
        }
        if (stored) {
            QTest::keyClick(amount, Qt::Key_Return);
            QVERIFY(closed.wait(60000) || closed.count() == 1);
            const QJsonArray lines = readObject(engine.dataDir() + "/budget.json").value("lines").toArray();
            QCOMPARE(lines[0].toObject().value("monthly").toDouble(), std::round(*stored * 100) / 100); // in cents
            return;
        }
        QTest::keyClick(amount, Qt::Key_Return);
        QVERIFY(amount->property("refused").toBool());
        QTest::keyClick(amount, Qt::Key_Tab);
        QVERIFY(!editor.saveButton()->isEnabled());
        editor.saveButton()->click();
        QCOMPARE(editor.lines()[0].monthly, 1650.0);
        // the rows drawn anew (a kind picked, a guess landing): still red, still held
        editor.setLines(editor.lines());
        QVERIFY(amountField() != amount);
        QCOMPARE(amountField()->text(), text);
        QVERIFY(amountField()->property("refused").toBool());
        QVERIFY(!editor.saveButton()->isEnabled());
        editor.saveButton()->click();
        QTest::qWait(100);
        QVERIFY(editor.isVisible());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(readFile(engine.dataDir() + "/budget.json"), onDisk);
    }

    // Each row of the shared table typed key by key into a step's amount (money out), then Return and Tab away: what
    // the editor saves holds the amount meant, or the field is red and the step's amount on disk is the one it had.
    // The editor saves as the person types, yet no reading of a text on its way stays behind: "12" of "12 dollars",
    // "0" of "0,99".
    void planStepAmountsAsTyped_data() { addTypedAmountRows(kTypingLocales); }
    void planStepAmountsAsTyped()
    {
        const TypedAmountRow row;
        const QString& text = row.text;
        const std::optional<double>& stored = row.stored;
        writeFile(m_dir.path() + "/data/tav.json",
                  R"({"scenarios":{"A":{"label":"as is","events":[["2026-06-01",-50,"x"]]}}})");
        PlanEditorWindow window(m_dir.path());
        const Engine& engine = window.engine;
        ConfigStore& store = window.store;
        PlanEditor& editor = window.editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QLineEdit* amount = nullptr;
        for (QLineEdit* e : editor.findChildren<QLineEdit*>())
            if (e->property("field").toString() == u"amount"_s)
                amount = e;
        QVERIFY(amount);
        amount->setFocus();
        amount->selectAll();
        QTest::keyClick(amount, Qt::Key_Backspace);
        typeKeys(amount, text);
        const auto typing = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
        QTest::keyClick(typing(), Qt::Key_Return);
        const bool red = typing()->property("refused").toBool();
        if (!stored || *stored >= 0) // below zero the row turns to money in and the field shows the magnitude
            QCOMPARE(typing()->text(), text);
        QTest::keyClick(typing(), Qt::Key_Tab);
        // What the editor's save writes, made now rather than after its pause: the plans as the store holds them.
        QVERIFY(store.saveScenarios());
        const QJsonArray events = readObject(engine.dataDir() + "/tav.json")
                                      .value("scenarios")
                                      .toObject()
                                      .value("A")
                                      .toObject()
                                      .value("events")
                                      .toArray();
        const double onDisk = events.first().toArray().at(1).toDouble();
        QCOMPARE(red, !stored.has_value());
        // typed into a step going out: a number typed below zero turns it to money in
        QCOMPARE(onDisk, stored ? -*stored : -50.0);
        QCOMPARE(store.tav().scenarios["A"].events.first().amount, stored ? -*stored : -50.0);
        QVERIFY(waitForBackgroundWork(60000)); // a redraw the editor began uses the engine made here
    }

    // A new step's amount shows 0 at the right of its field; a click lands left of it. What the person types then
    // replaces the 0 (the click selects the field's text), so 320 is 320 going out, not 3200.
    void newStepClickedAndTyped()
    {
        const LocaleScope scope(u"en_US"_s);
        writeFile(m_dir.path() + "/data/tav.json", R"({"scenarios":{"A":{"label":"as is","events":[]}}})");
        PlanEditorWindow window(m_dir.path());
        const ConfigStore& store = window.store;
        PlanEditor& editor = window.editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QPushButton* add = nullptr;
        for (QPushButton* b : editor.findChildren<QPushButton*>())
            if (b->text() == u"Add a step"_s)
                add = b;
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        // The step's rows are drawn anew as the store changes: the field is looked up each time.
        const auto amountField = [&editor]() -> QLineEdit* {
            for (QLineEdit* e : editor.findChildren<QLineEdit*>())
                if (e->property("field").toString() == u"amount"_s && e->isVisible())
                    return e;
            return nullptr;
        };
        QTRY_VERIFY(amountField());
        QCOMPARE(amountField()->text(), u"0"_s);
        const auto clickLeftIn = [](QLineEdit* field) {
            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(8, field->height() / 2));
        };
        clickLeftIn(amountField());
        QVERIFY(amountField()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "320");
        QCOMPARE(amountField()->text(), u"320"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(store.tav().scenarios["A"].events.size(), 1);
        QCOMPARE(store.tav().scenarios["A"].events.first().amount, -320.0);
        // Only the click that brings the focus selects; the next places the cursor as usual.
        clickLeftIn(amountField());
        QVERIFY(amountField()->hasSelectedText());
        clickLeftIn(amountField());
        QVERIFY(!amountField()->hasSelectedText());
        QVERIFY(waitForBackgroundWork(60000));
    }
};

QTEST_MAIN(TstAmountFields)
#include "tst_amountfields.moc"
