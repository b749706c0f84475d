// The budget editor and the plan editor driven offscreen against the real engine tools.

#include "budget/BudgetEditor.h"
#include "budget/PlanEditor.h"
#include "budget/PlansView.h"
#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/Blur.h"
#include "platform/gui/DateField.h"

#include "DefaultLocale.h"
#include "PaintedText.h"
#include "WriteFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPushButton>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QApplication>
#include <QtTest>

#include <cmath>

namespace {
QJsonObject readObject(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}
} // namespace

using namespace Qt::StringLiterals;

class TstBudgetWindows : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Engine> m_engine;
    // background tool runs of an earlier test may still hold its engine: engines live as long as the test process,
    // as the application's one engine does
    std::vector<std::unique_ptr<Engine>> m_earlier;

    // The Plans tab as the main window lays it out: the plans view filling a tab of the given height, shown.
    PlansView* plansTab(QWidget& tab, ConfigStore& store, int height)
    {
        auto* column = new QVBoxLayout(&tab);
        column->setContentsMargins(0, 0, 0, 0);
        auto* plans = new PlansView(false, *m_engine, store, &tab);
        column->addWidget(plans);
        tab.resize(1100, height);
        tab.show();
        return plans;
    }

    // A plan file whose one plan "A" holds a step of -50 on each of `offsets` days after `from`.
    void writePlanWithSteps(const QDate& from, const QList<int>& offsets)
    {
        QByteArray events;
        for (int offset : offsets)
            events += QByteArray(events.isEmpty() ? "" : ",") + "[\""
                      + from.addDays(offset).toString(Qt::ISODate).toLatin1() + "\",-50,\"x\"]";
        writeFile(m_engine->dataDir() + "/tav.json",
                  R"({"scenarios":{"A":{"label":"as is","events":[)" + events + "]}}}");
    }

    // The budget editor as a sheet over a main window of the usual size, once it has read the file; null when it
    // never finished.
    std::unique_ptr<BudgetEditor> sheetOver(QWidget& window)
    {
        window.resize(1100, 760);
        window.show();
        auto editor = std::make_unique<BudgetEditor>(std::nullopt, *m_engine, &window);
        editor->setWindowModality(Qt::WindowModal);
        QSignalSpy loaded(editor.get(), &BudgetEditor::loadedChanged);
        editor->open();
        if (!loaded.wait(60000))
            return nullptr;
        return editor;
    }

private slots:
    void init()
    {
        qputenv("PURSLET_TODAY", "2026-05-14");
        if (m_engine)
            m_earlier.push_back(std::move(m_engine));
        m_engine = std::make_unique<Engine>(m_dir.path() + "/home", m_dir.path() + "/data",
                                            QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
        QByteArray ledger = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n";
        int k = 0;
        for (const char* m : {"02", "03", "04"}) {
            ledger += QByteArray("k") + QByteArray::number(k++) + ",2026-" + m
                      + "-01,Checking,3000.00,ACME PAYROLL,,,statement,s1,\n";
            ledger += QByteArray("k") + QByteArray::number(k++) + ",2026-" + m
                      + "-05,Checking,-120.40,SHELL OIL,,,statement,s1,\n";
            ledger += QByteArray("k") + QByteArray::number(k++) + ",2026-" + m
                      + "-28,Checking,-35.00,Auto,,Auto,statement,s1,\n";
        }
        writeFile(m_engine->dataDir() + "/ledger/transactions.csv", ledger);
    }

    void fromActualSpendingToTheBudgetPage()
    {
        writeFile(m_engine->dataDir() + "/budget.json",
                  R"({"lines":[{"name":"Car","categories":["Gas","Auto"]}],"mine":7})");
        BudgetEditor editor(QStringLiteral("Car"), *m_engine);
        QSignalSpy loaded(&editor, &BudgetEditor::loadedChanged);
        editor.show();
        QVERIFY(loaded.wait(60000));
        QVERIFY(editor.spending().has_value());
        QCOMPARE(editor.spending()->complete, 3);
        QVERIFY(!editor.choices().contains("Transfer"));
        editor.fillFromSpending();
        QCOMPARE(editor.lines().size(), 2);
        QCOMPARE(editor.lines()[0].name, QString("Income"));
        QCOMPARE(editor.lines()[0].monthly, 3000.0);
        QCOMPARE(editor.lines()[1].monthly, 160.0);
        editor.split(editor.lines()[1].id);
        QCOMPARE(editor.lines()[1].parts.size(), 2);
        QSignalSpy rendered(&NotificationHub::instance(), &NotificationHub::posted);
        QSignalSpy closed(&editor, &QDialog::finished);
        QFile::remove(m_engine->dataDir() + "/budget.html");
        editor.save();
        QVERIFY(closed.wait(60000) || closed.count() == 1);
        QVERIFY(rendered.count() >= 1);
        const QJsonObject top = readObject(m_engine->dataDir() + "/budget.json");
        QCOMPARE(top.value("mine").toInt(), 7);
        QCOMPARE(top.value("income").toDouble(), 3000.0);
        const QJsonObject car = top.value("lines").toArray()[1].toObject();
        QCOMPARE(car.value("parts").toArray().size(), 2);
        QCOMPARE(car.value("monthly").toDouble(), 160.0);
        QFile page(m_engine->dataDir() + "/budget.html");
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(page.readAll().contains("Car"));
    }

    // The category list and the figures come from two tools run side by side: the editor is filled once, when both
    // have answered, whichever is last and whether or not one failed.
    void filledOnceBothToolsAnswered_data()
    {
        QTest::addColumn<QByteArray>("categories"); // the body of the category tool
        QTest::addColumn<QByteArray>("suggest");    // the body of the budget tool
        QTest::addColumn<bool>("haveChoices");
        QTest::addColumn<bool>("haveSpending");
        const QByteArray list = "print('[\"Gas\", \"Transfer\", \"Auto\"]')\n";
        const QByteArray figures =
            "print('{\"months\": 3, \"complete\": 3, \"income\": 3000.0, \"uncategorized\": 0.0, "
            "\"categories\": [{\"category\": \"Gas\", \"monthly\": 120.4}], "
            "\"income_categories\": []}')\n";
        const QByteArray failing = "print('the ledger could not be read')\nsys.exit(1)\n";
        const QByteArray late = "time.sleep(1.5)\n";
        QTest::newRow("the category list fails") << failing << figures << false << true;
        QTest::newRow("the figures fail") << list << failing << true << false;
        QTest::newRow("the category list answers last") << late + list << figures << true << true;
        QTest::newRow("the figures answer last") << list << late + figures << true << true;
    }
    void filledOnceBothToolsAnswered()
    {
        QFETCH(QByteArray, categories);
        QFETCH(QByteArray, suggest);
        QFETCH(bool, haveChoices);
        QFETCH(bool, haveSpending);
        const QString tav = m_dir.path() + "/tav-" + QTest::currentDataTag();
        writeFile(tav + "/bin/categorize_cli.py", "import sys, time\n" + categories);
        writeFile(tav + "/bin/budget_cli.py", "import sys, time\n" + suggest);
        m_earlier.push_back(std::move(m_engine));
        m_engine = std::make_unique<Engine>(m_dir.path() + "/home", m_dir.path() + "/data", tav);
        BudgetEditor editor(std::nullopt, *m_engine);
        QSignalSpy loaded(&editor, &BudgetEditor::loadedChanged);
        editor.load();
        QVERIFY(loaded.wait(60000));
        const QStringList choices = haveChoices ? QStringList{"Gas", "Auto"} : QStringList();
        QCOMPARE(editor.choices(), choices);
        QCOMPARE(editor.spending().has_value(), haveSpending);
        if (haveSpending)
            QCOMPARE(editor.spending()->complete, 3);
        QTest::qWait(300);
        QCOMPARE(loaded.count(), 1);
    }

    void unreadableFileIsNotOverwritten()
    {
        writeFile(m_engine->dataDir() + "/budget.json", "{\"lines\": [1]}");
        BudgetEditor editor(std::nullopt, *m_engine);
        QSignalSpy loaded(&editor, &BudgetEditor::loadedChanged);
        editor.load();
        QVERIFY(loaded.wait(60000));
        QVERIFY(editor.problem().value_or("").contains("cannot read"));
        QVERIFY(!editor.saveButton()->isEnabled());
        editor.addLine(BudgetEditor::Kind::Spend);
        editor.save();
        QFile f(m_engine->dataDir() + "/budget.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{\"lines\": [1]}"));
    }

    void typingGuessesOnceAfterThePause()
    {
        BudgetEditor editor(std::nullopt, *m_engine);
        editor.addLine(BudgetEditor::Kind::Spend);
        auto* field = editor.rowOf(editor.lines()[0].id)->findChild<QLineEdit*>();
        QVERIFY(field);
        QSignalSpy applied(&editor, &BudgetEditor::guessApplied);
        QTest::keyClicks(field, "Gro");
        QTest::qWait(300);
        QTest::keyClicks(field, "ceries");
        QCOMPARE(editor.guessRunsStarted(), 0);
        QVERIFY(applied.wait(60000));
        QCOMPARE(editor.guessRunsStarted(), 1);
        QCOMPARE(editor.lines()[0].categories, QStringList{"Groceries"});
    }

    // What the amount field shows is what will be saved: amounts read as the locale writes them, with its group
    // separators wherever they were typed, and text that is no amount gives way to the amount kept.
    // Typing over a line's amount, then leaving the field: what the field shows and the amount the line keeps.
    void amountTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed"); // typed after what the field shows; "=" first: typed over it
        QTest::addColumn<double>("monthly");
        QTest::addColumn<QString>("shown"); // once the field is left
        QTest::addColumn<bool>("red");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("a 0 typed after 1,650 is no group") << us << "0" << 1650.0 << "1,6500" << true;
        QTest::newRow("separators anywhere") << us << "=1,2,00.5" << 1650.0 << "1,2,00.5" << true;
        QTest::newRow("not an amount: kept, red") << us << "=abc" << 1650.0 << "abc" << true;
        QTest::newRow("emptied: kept, red") << us << "=" << 1650.0 << "" << true;
        QTest::newRow("a 0 after German grouping is no group") << german << "0" << 1650.0 << "1.6500" << true;
        QTest::newRow("German decimal comma") << german << "=1.650,25" << 1650.25 << "1.650,25" << false;
        QTest::newRow("a plain point in Germany") << german << "=1650.25" << 1650.25 << "1650.25" << false;
    }
    void amountTexts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(double, monthly);
        QFETCH(QString, shown);
        QFETCH(bool, red);
        const QLocale before;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QFile::remove(m_engine->dataDir() + "/budget.json");
        BudgetEditor editor(std::nullopt, *m_engine);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        BudgetEditor::Line rent;
        rent.name = QStringLiteral("Rent");
        rent.monthly = 1650;
        editor.setLines({rent});
        QLineEdit* name = nullptr;
        QLineEdit* amount = nullptr;
        for (QLineEdit* edit : editor.rowOf(editor.lines()[0].id)->findChildren<QLineEdit*>())
            (edit->property("field").toString() == "amount" ? amount : name) = edit;
        QVERIFY(name && amount);
        QCOMPARE(amount->text(), locale.toString(1650.0, 'f', 0));
        QTRY_VERIFY(amount->isVisible());
        amount->setFocus();
        amount->end(false);
        if (typed.startsWith('=')) {
            amount->selectAll();
            QTest::keyClick(amount, Qt::Key_Backspace);
            typed.remove(0, 1);
        }
        QTest::keyClicks(amount, typed);
        QCOMPARE(editor.lines()[0].monthly, monthly);
        name->setFocus();
        QTRY_VERIFY(!amount->hasFocus());
        QCOMPARE(amount->text(), shown);
        QCOMPARE(editor.lines()[0].monthly, monthly);
        QCOMPARE(amount->property("refused").toBool(), red);
        QCOMPARE(editor.saveButton()->isEnabled(), !red);
    }

    // Return in a name field commits the name and starts its category guess; it does not save and close the editor
    // from under the guess. Return elsewhere still saves.
    void returnInANameGuesses()
    {
        QFile::remove(m_engine->dataDir() + "/budget.json");
        BudgetEditor editor(std::nullopt, *m_engine);
        QSignalSpy loaded(&editor, &BudgetEditor::loadedChanged);
        editor.show();
        QVERIFY(loaded.wait(60000));
        editor.addLine(BudgetEditor::Kind::Spend);
        QLineEdit* name = nullptr;
        QLineEdit* amount = nullptr;
        for (QLineEdit* edit : editor.rowOf(editor.lines()[0].id)->findChildren<QLineEdit*>())
            (edit->property("field").toString() == "amount" ? amount : name) = edit;
        QVERIFY(name && amount);
        QSignalSpy applied(&editor, &BudgetEditor::guessApplied);
        QSignalSpy closed(&editor, &QDialog::finished);
        name->setFocus();
        QTest::keyClicks(name, "Gas");
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(editor.guessRunsStarted(), 1);
        QVERIFY(applied.wait(60000));
        QCOMPARE(closed.count(), 0);
        QVERIFY(editor.isVisible());
        QVERIFY(!QFile::exists(m_engine->dataDir() + "/budget.json"));

        QTest::keyClicks(amount, "60");
        QTest::keyClick(amount, Qt::Key_Return);
        QVERIFY(closed.wait(60000) || closed.count() == 1);
        const QJsonArray lines = readObject(m_engine->dataDir() + "/budget.json").value("lines").toArray();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].toObject().value("name").toString(), QString("Gas"));
        QCOMPARE(lines[0].toObject().value("monthly").toDouble(), 60.0);
    }

    // A guess landing or a category picked rebuilds the rows: the field being typed in keeps the focus, its text,
    // cursor and selection, and the next keys go on where the earlier ones went.
    void typingGoesOnAcrossRebuilds_data()
    {
        QTest::addColumn<QString>("name");    // typed into a new line's name
        QTest::addColumn<bool>("commit");     // then Return in the name
        QTest::addColumn<QString>("amount");  // then typed into its amount, when not empty
        QTest::addColumn<int>("left");        // then the cursor moved left this many times
        QTest::addColumn<bool>("select");     // with Shift held
        QTest::addColumn<QString>("rebuild"); // "guess": the name's guess lands; "category": Gas is picked
        QTest::addColumn<QString>("after");   // typed once the rows are rebuilt
        QTest::addColumn<QString>("field");   // the field that has the focus at the end
        QTest::addColumn<QString>("text");    // and what it shows
        QTest::addColumn<double>("monthly");
        QTest::newRow("half an amount typed, then a guess lands")
            << "Groceries" << false << "7." << 0 << false << "guess"
            << "5"
            << "amount"
            << "7.5" << 7.5;
        QTest::newRow("a name committed with Return, then a guess lands")
            << "Groceries" << true << "" << 0 << false << "guess"
            << "Z"
            << "name"
            << "GroceriesZ" << 0.0;
        QTest::newRow("the cursor inside a name, then a category is picked")
            << "Rnt" << false << "" << 2 << false << "category"
            << "e"
            << "name"
            << "Rent" << 0.0;
        QTest::newRow("digits selected leftwards, then a category is picked")
            << "Gas" << false << "120" << 2 << true << "category"
            << "9"
            << "amount"
            << "19" << 19.0;
    }
    void typingGoesOnAcrossRebuilds()
    {
        QFETCH(QString, name);
        QFETCH(bool, commit);
        QFETCH(QString, amount);
        QFETCH(int, left);
        QFETCH(bool, select);
        QFETCH(QString, rebuild);
        QFETCH(QString, after);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(double, monthly);
        QFile::remove(m_engine->dataDir() + "/budget.json");
        BudgetEditor editor(std::nullopt, *m_engine);
        QSignalSpy loaded(&editor, &BudgetEditor::loadedChanged);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QVERIFY(loaded.wait(60000));
        editor.addLine(BudgetEditor::Kind::Spend);
        const QUuid id = editor.lines()[0].id;
        const auto fieldOf = [&](const QString& which) -> QLineEdit* {
            for (QLineEdit* edit : editor.rowOf(id)->findChildren<QLineEdit*>())
                if (edit->property("field").toString() == which)
                    return edit;
            return nullptr;
        };
        // keys go where a person's keys go: to the window's focus
        const auto type = [&](const QString& keys) {
            for (const QChar c : keys)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        };
        QSignalSpy applied(&editor, &BudgetEditor::guessApplied);
        QTest::mouseClick(fieldOf("name"), Qt::LeftButton);
        type(name);
        if (commit)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (!amount.isEmpty()) {
            QTest::mouseClick(fieldOf("amount"), Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); // over the "0" shown
            type(amount);
        }
        for (int i = 0; i < left; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, select ? Qt::ShiftModifier : Qt::NoModifier);
        if (rebuild == "guess") {
            QVERIFY(applied.wait(60000));
        } else {
            editor.toggle(QStringLiteral("Gas"), id);
            QCOMPARE(editor.lines()[0].categories, QStringList{"Gas"});
        }
        type(after);
        auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused, fieldOf(field));
        QCOMPARE(focused->text(), text);
        QCOMPARE(editor.lines()[0].name, field == "name" ? text : name);
        QCOMPARE(editor.lines()[0].monthly, monthly);
    }

    void planEditorSavesOnceAfterABurst()
    {
        writeFile(
            m_engine->dataDir() + "/tav.json",
            R"({"title":"t","scenarios":{"A":{"label":"as is","color":"#1a7a6d","events":[["2026-06-01",-50,"x","deposit"]]}},)"
            R"("mystery":{"k":1}})");
        ConfigStore store(*m_engine);
        PlanEditor editor(*m_engine, store, false, true);
        QSignalSpy committed(&editor, &PlanEditor::committed);
        editor.addPlan(QStringLiteral("A"));
        QCOMPARE(editor.selected(), QString("B"));
        QTest::qWait(500);
        editor.addStep("B");
        QTest::qWait(500);
        auto step = store.tav().scenarios["B"].events.last();
        step.amount = PlanEditor::typedAmount(120, step.amount);
        step.label = "laptop";
        QVERIFY(editor.writeStep("B", step));
        QVERIFY(committed.wait(60000));
        QCOMPARE(committed.count(), 1);
        const QJsonObject top = readObject(m_engine->dataDir() + "/tav.json");
        QCOMPARE(top.value("mystery").toObject().value("k").toInt(), 1);
        const QJsonArray events = top.value("scenarios").toObject().value("B").toObject().value("events").toArray();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[1].toArray()[1].toDouble(), -120.0);
        QCOMPARE(top.value("scenarios").toObject().value("B").toObject().value("label").toString(),
                 QString("as is (copy)"));
        // The copy holds what plan A holds beyond its label and steps, and its steps' values beyond the three.
        QCOMPARE(top.value("scenarios").toObject().value("B").toObject().value("color").toString(), QString("#1a7a6d"));
        QCOMPARE(events[0], QJsonValue(QJsonArray{"2026-06-01", -50, "x", "deposit"}));
        // a stale step writes nothing, and never over another step
        TavConfig::Event gone{QUuid::createUuid(), "2026-01-01", 5, "stale"};
        QVERIFY(!editor.writeStep("B", gone));
        QCOMPARE(store.tav().scenarios["B"].events.size(), 2);
    }

    // A saving line's wide text wraps instead of widening every row: no sideways scrolling, every row's remove
    // button in view; the message "Start from…" leaves pushes the rest down instead of lying over it.
    void budgetEditorFits()
    {
        QJsonArray lines{QJsonObject{{"name", "Paychecks"}, {"kind", "income"}, {"monthly", 3960}},
                         QJsonObject{{"name", "Emergency fund"}, {"kind", "saving"}, {"monthly", 300}},
                         QJsonObject{{"name", "Eating out"},
                                     {"kind", "spend"},
                                     {"monthly", 280},
                                     {"parts", QJsonArray{QJsonObject{{"name", "Dining"}, {"monthly", 230}},
                                                          QJsonObject{{"name", "Coffee"}, {"monthly", 50}}}}}};
        for (const char* name : {"Rent", "Groceries", "Gas", "Utilities", "Phone & Internet"})
            lines.append(
                QJsonObject{{"name", name}, {"kind", "spend"}, {"monthly", 100}, {"categories", QJsonArray{name}}});
        writeFile(m_engine->dataDir() + "/budget.json", QJsonDocument(QJsonObject{{"lines", lines}}).toJson());
        QWidget window;
        const auto sheet = sheetOver(window);
        QVERIFY(sheet);
        BudgetEditor& editor = *sheet;
        QScrollArea* list = editor.scrollArea();
        QTRY_VERIFY(list->widget()->width() <= list->viewport()->width());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QVERIFY(list->height() > 280); // the list grew with its lines
        const QRect shown = list->viewport()->rect();
        int removers = 0;
        for (QToolButton* b : list->widget()->findChildren<QToolButton*>()) {
            if (!b->toolTip().startsWith("Remove this"))
                continue;
            ++removers;
            const QRect at(b->mapTo(list->viewport(), QPoint(0, 0)), b->size());
            QVERIFY2(at.left() >= shown.left() && at.right() <= shown.right(), qPrintable(b->toolTip()));
        }
        QCOMPARE(removers, 8 + 2);

        editor.addTypical();
        QVERIFY(!editor.msg().isEmpty());
        // The sheet's own parts, top to bottom, each inside the sheet and none over another.
        QTRY_VERIFY([&] {
            QList<QRect> parts;
            for (int i = 0; i < editor.layout()->count(); ++i) {
                QLayoutItem* item = editor.layout()->itemAt(i);
                if (item->isEmpty())
                    continue;
                const QRect r = item->geometry();
                if (!editor.rect().contains(r))
                    return false;
                for (const QRect& earlier : parts)
                    if (earlier.intersects(r))
                        return false;
                parts << r;
                if (QWidget* w = item->widget();
                    w && w->hasHeightForWidth() && w->height() < w->heightForWidth(w->width()))
                    return false;
            }
            return true;
        }());
    }

    // A Split far down the list shows the line and its new parts where the line was: the list does not jump away.
    void splitKeepsTheLineInSight()
    {
        QJsonArray lines;
        for (int i = 1; i <= 16; ++i)
            lines.append(QJsonObject{{"name", QStringLiteral("Line %1").arg(i)}, {"kind", "spend"}, {"monthly", 100}});
        lines.append(QJsonObject{
            {"name", "Car"}, {"kind", "spend"}, {"monthly", 160}, {"categories", QJsonArray{"Gas", "Auto"}}});
        writeFile(m_engine->dataDir() + "/budget.json", QJsonDocument(QJsonObject{{"lines", lines}}).toJson());
        QWidget window;
        const auto sheet = sheetOver(window);
        QVERIFY(sheet);
        BudgetEditor& editor = *sheet;
        QScrollArea* list = editor.scrollArea();
        QScrollBar* bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const auto inView = [list](QWidget* w) {
            return w && w->isVisible()
                   && list->viewport()->rect().contains(QRect(w->mapTo(list->viewport(), QPoint(0, 0)), w->size()));
        };
        const QUuid car = editor.lines().last().id;
        QToolButton* split = nullptr;
        for (QToolButton* b : editor.rowOf(car)->findChildren<QToolButton*>())
            if (b->text() == "Split")
                split = b;
        QVERIFY(split && inView(split));

        QTest::mouseClick(split, Qt::LeftButton);
        QCOMPARE(editor.lines().last().parts.size(), 2);
        QTest::qWait(100); // the rebuild settles over a few turns of the event loop
        QVERIFY(bar->value() > 0);
        QVERIFY(inView(editor.rowOf(car)));
        for (const auto& part : editor.lines().last().parts)
            QVERIFY2(inView(editor.rowOf(part.id)), qPrintable(part.name));
    }

    // A plan whose label is longer than its card shows the label's beginning.
    void planCardShowsTheLabelsBeginning()
    {
        writeFile(m_engine->dataDir() + "/tav.json",
                  R"({"scenarios":{"B":{"label":"new laptop and a weekend away, then the car","events":[]}}})");
        ConfigStore store(*m_engine);
        PlanEditor editor(*m_engine, store, false, true);
        editor.resize(900, 600);
        editor.show();
        QLineEdit* label = nullptr;
        for (QLineEdit* e : editor.findChildren<QLineEdit*>())
            if (e->text().startsWith("new laptop"))
                label = e;
        QVERIFY(label);
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) > label->width()); // longer than the card
        // The text is not scrolled: the cursor at its start sits at the field's left edge.
        QVERIFY(label->inputMethodQuery(Qt::ImCursorRectangle).toRect().left()
                < label->fontMetrics().averageCharWidth() * 2);
        QCOMPARE(label->cursorPosition(), 0);
    }

    // While numbers are hidden no amount the plan editor shows is left unblurred: the plans' figures, the steps'
    // amounts and the shared base's sentence (without a summary the figures show "—").
    void planEditorHidesEveryAmount()
    {
        writeFile(m_engine->dataDir() + "/tav.json",
                  R"({"monthly":[[1,1200,"Rent"]],"daily_variable":20,)"
                  R"("scenarios":{"B":{"label":"laptop","events":[["2026-06-01",-1500,"laptop"]]}}})");
        ConfigStore store(*m_engine);
        PlanEditor editor(*m_engine, store, true, true);
        editor.resize(900, 600);
        editor.show();
        const QRegularExpression amount(QStringLiteral("\\$\\d|\\d,\\d{3}|^\\d+$"));
        const auto blurred = [](QWidget* w) {
            auto* effect = qobject_cast<Blur::Effect*>(w->graphicsEffect());
            return effect && effect->radius() >= 6;
        };
        QStringList bare;
        int seen = 0;
        for (QLabel* l : editor.findChildren<QLabel*>())
            if (amount.match(l->text()).hasMatch() && ++seen && !blurred(l))
                bare << l->text();
        for (QLineEdit* e : editor.findChildren<QLineEdit*>())
            if (amount.match(e->text()).hasMatch() && ++seen && !blurred(e))
                bare << e->text();
        QVERIFY(seen >= 2); // the shared base's sentence and the step's amount
        QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QStringLiteral(" | "))));
    }

    // The plan editor in the person's locale: the plans' figures and the shared base in their currency, whole amounts
    // rounded (1,169.99 a month is 1,170, not 1,169), the steps' days in their order; in Germany no dollar sign.
    void planEditorInThePersonsLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("de_DE") << "de_DE" << QStringList{u"3.570\u00A0€"_s,      u"13.731\u00A0€"_s,
                                                         u"(1.170\u00A0€/mo)"_s, u"23\u00A0€/day everyday spending"_s,
                                                         u"1. März 2027"_s,      u"1.500"_s};
        QTest::newRow("en_US") << "en_US" << QStringList{u"$3,570"_s,      u"$13,731"_s,
                                                         u"($1,170/mo)"_s, u"$23/day everyday spending"_s,
                                                         u"Mar 1, 2027"_s, u"1,500"_s};
    }

    void planEditorInThePersonsLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        const DefaultLocale here(locale);
        writeFile(m_engine->dataDir() + "/tav.json",
                  R"({"monthly":[[1,1169.99,"Miete"]],"daily_subs":2.5,"daily_variable":20.4,)"
                  R"("scenarios":{"B":{"label":"Urlaub","events":[["2027-03-01",-1500,"Urlaub"]]}}})");
        writeFile(m_engine->dataDir() + "/today.json",
                  R"({"generated":"2026-05-14T08:00:00Z","checking_account":"Girokonto","checking":3569.95,)"
                  R"("effective":3569.95,"networth":3569.95,"assets":3569.95,"debts":0,"stale_days":0,)"
                  R"("balance_date":"2026-05-14","accounts":{"Girokonto":3569.95},)"
                  R"("scenario_lows":{"B":3569.95},"scenario_ends":{"B":13731.2}})");
        m_engine->reloadSummary();
        QVERIFY(m_engine->summary());
        ConfigStore store(*m_engine);
        PlanEditor editor(*m_engine, store, false, true);
        editor.resize(1000, 900);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const QString lacking = PaintedText::lacking(&editor, texts, locale == u"de_DE"_s);
        QVERIFY2(lacking.isEmpty(), qPrintable(lacking));
    }

    void plansTabPanes_data()
    {
        QTest::addColumn<int>("tabHeight");
        QTest::addColumn<int>("chart"); // the chart pane's height when the tab opens; -1: all but the editor's least
        QTest::newRow("a tall window: the whole chart, the rest to the editor") << 900 << 520;
        QTest::newRow("the main window's default size: all but the editor's least") << 672 << -1;
        QTest::newRow("the shortest: both at their least") << 420 << 220;
    }

    void plansTabPanes()
    {
        QFETCH(int, tabHeight);
        QFETCH(int, chart);
        ConfigStore store(*m_engine);
        QWidget tab;
        PlansView* plans = plansTab(tab, store, tabHeight);
        auto* split = plans->findChild<QSplitter*>();
        QVERIFY(split);
        const int room = tabHeight - split->handleWidth();
        QTRY_COMPARE(split->sizes().value(0), chart < 0 ? room - 200 : chart);
        QVERIFY(split->sizes().value(1) >= 200);
        // Once placed, the divider stays where it is when the window changes.
        tab.resize(1100, tabHeight + 100);
        QTRY_COMPARE(split->sizes().value(0) + split->sizes().value(1), room + 100);
    }

    // A new step goes out: its amount, negative zero, is saved as such, so after a restart the row still reads "out"
    // and an amount typed into it is money out.
    void newStepStillGoesOutAfterARestart()
    {
        writeFile(m_engine->dataDir() + "/tav.json", R"({"scenarios":{"A":{"label":"as is","events":[]}}})");
        {
            ConfigStore store(*m_engine);
            PlanEditor editor(*m_engine, store, false, true);
            QSignalSpy committed(&editor, &PlanEditor::committed);
            editor.addStep("A");
            QVERIFY(committed.wait(60000));
        }
        ConfigStore restarted(*m_engine);
        const QList<TavConfig::Event> steps = restarted.tav().scenarios["A"].events;
        QCOMPARE(steps.size(), 1);
        QVERIFY(std::signbit(steps[0].amount));
        QCOMPARE(PlanEditor::typedAmount(120, steps[0].amount), -120.0);
    }

    // "Add a step": the new row (dated today, so placed among the steps by date) is scrolled wholly into the editor
    // pane and its first field has the focus, whichever row it becomes, at the main window's default size and at its
    // smallest; the save's redraw that follows keeps both.
    void newStepRowInViewAndFocused_data()
    {
        QTest::addColumn<int>("tabHeight");
        QTest::addColumn<QList<int>>("steps"); // the plan's steps before, in days from today
        const QList<int> earlier{-270, -240, -210, -180, -150, -120, -90, -60, -30};
        const QList<int> later{30, 60, 90, 120, 150, 180, 210, 240, 270};
        const QList<int> around{-90, -60, -30, 30, 60, 90, 120, 150};
        for (const auto& [size, height] :
             {std::pair{"the main window's default size", 672}, std::pair{"the shortest", 420}}) {
            QTest::addRow("an empty plan: the first row, %s", size) << height << QList<int>{};
            QTest::addRow("one step later: the first of two, %s", size) << height << QList<int>{40};
            QTest::addRow("steps all later: the first row, %s", size) << height << later;
            QTest::addRow("steps around today: a middle row, %s", size) << height << around;
            QTest::addRow("steps all earlier: the last row, %s", size) << height << earlier;
        }
    }
    void newStepRowInViewAndFocused()
    {
        QFETCH(int, tabHeight);
        QFETCH(QList<int>, steps);
        writePlanWithSteps(QDate::currentDate(), steps);
        ConfigStore store(*m_engine);
        QWidget tab;
        PlansView* plans = plansTab(tab, store, tabHeight);
        QApplication::setActiveWindow(&tab);
        QVERIFY(QTest::qWaitForWindowActive(&tab));
        auto* split = plans->findChild<QSplitter*>();
        QTRY_VERIFY(split->sizes().value(0) > 0);
        QPushButton* add = nullptr;
        for (QPushButton* b : plans->findChildren<QPushButton*>())
            if (b->text() == "Add a step")
                add = b;
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(store.tav().scenarios["A"].events.size(), steps.size() + 1);
        const QString id = store.tav().scenarios["A"].events.last().id.toString();
        const auto focusedField = [] {
            QWidget* w = QApplication::focusWidget();
            while (w && !w->property("field").isValid())
                w = w->parentWidget();
            return w;
        };
        auto* scroll = qobject_cast<QScrollArea*>(split->widget(1));
        QVERIFY(scroll);
        // The row is wholly in sight once the pane has settled, and stays so: checked after the events that follow
        // the click are all handled, not merely once on the way.
        const auto rowInSight = [&]() -> QString {
            QWidget* focused = focusedField();
            if (!focused || focused->property("step").toString() != id)
                return QStringLiteral("the new step's field does not have the focus");
            if (focused->property("field").toString() != QLatin1String("date"))
                return QStringLiteral("the focus is in its ") + focused->property("field").toString();
            QWidget* row = focused->parentWidget();
            const QRect at(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
            if (!row->isVisible() || !scroll->viewport()->rect().contains(at))
                return QStringLiteral("row at %1..%2 of %3")
                    .arg(at.top())
                    .arg(at.bottom())
                    .arg(scroll->viewport()->height());
            return QString();
        };
        QTest::qWait(300);
        QVERIFY2(rowInSight().isEmpty(), qPrintable(rowInSight()));

        // The save that follows draws the rows again; the focus and the row stay.
        QSignalSpy committed(plans->findChild<PlanEditor*>(), &PlanEditor::committed);
        QVERIFY(committed.wait(60000));
        QTest::qWait(100);
        QVERIFY2(rowInSight().isEmpty(), qPrintable(rowInSight()));
    }

    // A redraw that lands while a day is being typed into a step (the summary of a save that went before) keeps
    // what is being typed: the text, the cursor and the selection go on in the new field, and the day stored is the
    // one typed in the end.
    void planEditorKeepsADayTypedAcrossARedraw()
    {
        writeFile(m_engine->dataDir() + "/tav.json",
                  R"({"scenarios":{"A":{"label":"as is","events":[["2026-06-01",-50,"x"]]}}})");
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        ConfigStore store(*m_engine);
        PlanEditor editor(*m_engine, store, false, true);
        editor.resize(900, 600);
        editor.show();
        QApplication::setActiveWindow(&editor);
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        DateField* day = editor.findChild<DateField*>();
        QVERIFY(day);
        day->setFocus();
        day->selectAll();
        const auto typing = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
        QTest::keyClicks(typing(), QStringLiteral("2/3/20"));
        QTest::keyClick(typing(), Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(typing(), Qt::Key_Left, Qt::ShiftModifier);

        emit m_engine->summaryChanged(); // the redraw
        QVERIFY(typing());
        QVERIFY(editor.isAncestorOf(typing()));
        QCOMPARE(typing()->text(), QStringLiteral("2/3/20"));
        QCOMPARE(typing()->selectedText(), QStringLiteral("20"));
        QCOMPARE(typing()->cursorPosition(), 4);
        QCOMPARE(store.tav().scenarios["A"].events.first().date, QStringLiteral("2026-06-01")); // nothing taken yet

        QSignalSpy committed(&editor, &PlanEditor::committed);
        QTest::keyClicks(typing(), QStringLiteral("2027"));
        QCOMPARE(typing()->text(), QStringLiteral("2/3/2027"));
        QTest::keyClick(typing(), Qt::Key_Return);
        QVERIFY(committed.wait(60000));
        QCOMPARE(store.tav().scenarios["A"].events.first().date, QStringLiteral("2027-02-03"));
        const QJsonArray events = readObject(m_engine->dataDir() + "/tav.json")
                                      .value("scenarios")
                                      .toObject()
                                      .value("A")
                                      .toObject()
                                      .value("events")
                                      .toArray();
        QCOMPARE(events.first().toArray().first().toString(), QStringLiteral("2027-02-03"));
        QLocale::setDefault(before);
    }

    // A text a step's field refused (Return, red) and a redraw after it: the new field shows the same text, still
    // red with its word in sight, and the step keeps what it had.
    void planEditorKeepsARefusalAcrossARedraw_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        for (const char* locale : {"en_US", "en_GB", "de_DE"}) {
            QTest::addRow("%s day on its way", locale) << QString::fromLatin1(locale) << u"date"_s << u"12/14"_s;
            QTest::addRow("%s no day", locale) << QString::fromLatin1(locale) << u"date"_s << u"hello"_s;
            QTest::addRow("%s no amount", locale) << QString::fromLatin1(locale) << u"amount"_s << u"abc"_s;
        }
    }
    void planEditorKeepsARefusalAcrossARedraw()
    {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        writeFile(m_engine->dataDir() + "/tav.json",
                  R"({"scenarios":{"A":{"label":"as is","events":[["2026-06-01",-50,"x"]]}}})");
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        ConfigStore store(*m_engine);
        PlanEditor editor(*m_engine, store, false, true);
        editor.resize(900, 600);
        editor.show();
        QApplication::setActiveWindow(&editor);
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : editor.findChildren<QLineEdit*>())
            if (e->property("field").toString() == field)
                edit = e;
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        const auto typing = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
        QTest::keyClicks(typing(), typed);
        QTest::keyClick(typing(), Qt::Key_Return);
        QVERIFY(typing()->property("refused").toBool());

        emit m_engine->summaryChanged(); // the redraw
        QVERIFY(typing());
        QVERIFY(typing() != edit);
        QCOMPARE(typing()->text(), typed);
        QVERIFY(typing()->property("refused").toBool());
        QCOMPARE(typing()->palette().color(QPalette::Text), Appearance::color(Appearance::Role::Red));
        bool noteInSight = false;
        for (QLabel* note : editor.findChildren<QLabel*>(u"fieldNote"_s))
            noteInSight = noteInSight || (note->isVisible() && note->text() == typing()->toolTip());
        QVERIFY(noteInSight);
        const TavConfig::Event step = store.tav().scenarios["A"].events.first();
        QCOMPARE(step.date, u"2026-06-01"_s);
        QCOMPARE(step.amount, -50.0);
    }

    // A step whose day is typed whole sorts anew among the others once saved; the pane follows it, so the row being
    // typed in stays in sight with the focus, at the main window's default size and at its smallest.
    void movedStepRowKeptInSight_data()
    {
        QTest::addColumn<int>("tabHeight");
        QTest::addColumn<QString>("typed");
        for (const auto& [size, height] : {std::pair{"the default size", 672}, std::pair{"the shortest", 420}}) {
            QTest::addRow("first row moves last, %s", size) << height << u"2027-12-01"_s;
            QTest::addRow("first row moves last, digits alone, %s", size) << height << u"20271201"_s;
        }
    }
    void movedStepRowKeptInSight()
    {
        QFETCH(int, tabHeight);
        QFETCH(QString, typed);
        QList<int> offsets;
        for (int offset = 10; offset <= 400; offset += 30)
            offsets << offset;
        writePlanWithSteps(QDate(2026, 5, 14), offsets);
        const QLocale before;
        QLocale::setDefault(QLocale(u"en_US"_s));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        ConfigStore store(*m_engine);
        QWidget tab;
        PlansView* plans = plansTab(tab, store, tabHeight);
        QApplication::setActiveWindow(&tab);
        QVERIFY(QTest::qWaitForWindowActive(&tab));
        auto* split = plans->findChild<QSplitter*>();
        QTRY_VERIFY(split->sizes().value(0) > 0);
        auto* scroll = qobject_cast<QScrollArea*>(split->widget(1));
        QVERIFY(scroll);
        const QString id = store.tav().scenarios["A"].events.first().id.toString();
        DateField* first = nullptr;
        for (DateField* d : plans->findChildren<DateField*>())
            if (d->property("step").toString() == id)
                first = d;
        QVERIFY(first);
        scroll->ensureWidgetVisible(first);
        first->setFocus();
        first->selectAll();
        QSignalSpy committed(plans->findChild<PlanEditor*>(), &PlanEditor::committed);
        QTest::keyClicks(first, typed);
        QVERIFY(committed.wait(60000));
        QTest::qWait(100);
        QCOMPARE(store.tav().scenarios["A"].events.first().date, u"2027-12-01"_s);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->property("step").toString(), id);
        QWidget* row = focused->parentWidget();
        const QRect at(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        QVERIFY2(scroll->viewport()->rect().contains(at),
                 qPrintable(u"row at %1..%2 of %3"_s.arg(at.top()).arg(at.bottom()).arg(scroll->viewport()->height())));
    }

    void stepSigns()
    {
        QVERIFY(std::signbit(PlanEditor::withDirection(0.0, true)));
        QVERIFY(!std::signbit(PlanEditor::withDirection(-0.0, false)));
        QCOMPARE(PlanEditor::typedAmount(120, -0.0), -120.0);
        QCOMPARE(PlanEditor::typedAmount(-50, 0.0), -50.0);
    }
};

QTEST_MAIN(TstBudgetWindows)
#include "tst_budgetwindows.moc"
