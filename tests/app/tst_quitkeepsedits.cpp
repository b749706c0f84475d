// Every edit typed before the application ends is in its file: typed key by key into the editors that save after a
// quiet time (the plan editor on the Plans tab and in Settings, the card sheet's fields), then ended by each way
// there is, at once, 0.1 s and 0.5 s later, all well inside the quiet time. The application runs in this process,
// with its own event loop, menus, tray menu and signal handling.
//
// A signal is taken once per process (a second one ends it at once), so each row that ends by SIGTERM runs in a copy
// of this test of its own.

#include "app/MenuBarExtra.h"
#include "app/PursletApp.h"
#include "app/QuitOnSignals.h"
#include "board/CardDetailSheet.h"
#include "budget/PlanEditor.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "model/ProjectCard.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/PendingEdits.h"
#include "settings/SettingsView.h"
#include "board/CardRules.h"
#include "board/CardsTab.h"
#include "investments/InvestmentsView.h"
#include "platform/Notifications.h"

#include "TypeKeys.h"
#include "WriteFile.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kPlan = R"({"scenarios":{"A":{"label":"Plan A","events":[["2026-12-20",-100,"rent"]]}}})";

QByteArray cardsFile()
{
    ProjectCard trip(QStringLiteral("Trip"), QString(), QStringLiteral("#5cae83"));
    trip.id = QStringLiteral("trip");
    trip.tag = QStringLiteral("Due");
    return QJsonDocument(
               QJsonObject{{"cards", QJsonArray{trip.toJson()}}, {"tags", QJsonObject()}, {"untags", QJsonObject()}})
        .toJson();
}

QJsonObject readJson(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QAction* titled(const QList<QAction*>& actions, const QString& title)
{
    for (QAction* a : actions) {
        if (a->text() == title)
            return a;
        if (a->menu())
            if (QAction* inner = titled(a->menu()->actions(), title))
                return inner;
    }
    return nullptr;
}

QLineEdit* stepLabel(QWidget* in)
{
    for (QLineEdit* field : in->findChildren<QLineEdit*>())
        if (field->property("field").toString() == QLatin1String("label") && field->text() == QLatin1String("rent"))
            return field;
    return nullptr;
}

void activate(QWidget* window)
{
    window->show();
    window->raise();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// A case that ends the process (a signal to end) runs in a copy of this test, which runs only that case; what the
// copy printed comes back, and it must have ended normally.
QString runInCopy(const QString& function)
{
    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PURSLET_QUIT_TEST_CHILD"), QStringLiteral("1"));
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(),
               {function + QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag())});
    if (!copy.waitForFinished(120000))
        return QStringLiteral("the copy did not end in time");
    const QString said = QString::fromUtf8(copy.readAll());
    if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0)
        return QStringLiteral("the copy failed: ") + said;
    return said;
}

} // namespace

class TstQuitKeepsEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typedThenEnded_data();
    void typedThenEnded();
    void namedBeforeDropped_data();
    void namedBeforeDropped();

private:
    QString data() const { return Engine::shared().dataDir(); }
    QTemporaryDir m_dir;
};

void TstQuitKeepsEdits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The shared engine and settings are made from these on first use: a throwaway demo folder and home.
    qputenv("PURSLET_DEMO_ROOT", m_dir.filePath(QStringLiteral("demo")).toUtf8());
    qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("home/.local/share")).toUtf8());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Engine::shared();
    UserDefaults::shared().setFirstRunDone(true);
}

void TstQuitKeepsEdits::typedThenEnded_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("afterMs");
    // The card sheet is modal over the main window: while it is open, only the tray and the system end the
    // application; the sheet the board closed leaves its save waiting, and every way is open again.
    const QList<std::pair<const char*, QStringList>> editors{
        {"Plans tab", {"Ctrl+Q", "Quit menu", "tray Quit", "last window closed", "SIGTERM"}},
        {"Settings › Plans", {"Ctrl+Q", "Quit menu", "tray Quit", "last window closed", "SIGTERM"}},
        {"Plans tab, a day not yet taken", {"Ctrl+Q", "tray Quit", "last window closed", "SIGTERM"}},
        {"card sheet", {"tray Quit", "SIGTERM"}},
        {"card sheet closed by the board", {"Ctrl+Q", "Quit menu", "tray Quit", "last window closed", "SIGTERM"}},
    };
    for (const auto& [editor, paths] : editors)
        for (const QString& path : paths)
            for (int ms : {0, 100, 500})
                QTest::addRow("%s, %s at %d ms", editor, qPrintable(path), ms)
                    << QString::fromUtf8(editor) << path << ms;
}

void TstQuitKeepsEdits::typedThenEnded()
{
    QFETCH(QString, editor);
    QFETCH(QString, path);
    QFETCH(int, afterMs);
    const bool child = qEnvironmentVariableIsSet("PURSLET_QUIT_TEST_CHILD");
    if (path == QLatin1String("SIGTERM") && !child) {
        const QString said = runInCopy(QStringLiteral("typedThenEnded"));
        QVERIFY2(said.contains(QStringLiteral("PASS   : TstQuitKeepsEdits::typedThenEnded(")), qPrintable(said));
        return;
    }
    if (path == QLatin1String("SIGTERM"))
        quitOnSignals();

    writeFile(data() + "/tav.json", kPlan);
    writeFile(data() + "/cards.json", cardsFile());
    // Nothing is to be dropped in any of these: a question would be a fault, and is answered so the loop goes on.
    QStringList asked;
    PendingEdits::setAnswer([&asked](const QString& title, const QStringList& what) {
        asked << title + QStringLiteral(": ") + what.join(QStringLiteral("; "));
        return true;
    });
    const auto answered = qScopeGuard([] { PendingEdits::setAnswer({}); });

    int status = -1;
    const bool day = editor.endsWith(QLatin1String("a day not yet taken"));
    {
        PursletApp app;
        app.start();
        QMainWindow* main = app.mainWindow();
        activate(main);
        QLineEdit* typedInto = nullptr;
        QPointer<CardDetailSheet> sheet;
        if (editor.startsWith(QLatin1String("Plans tab"))) {
            auto* tabs = main->findChild<QTabWidget*>();
            QVERIFY(tabs);
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QLatin1String("Plans"))
                    tabs->setCurrentIndex(i);
            typedInto = stepLabel(main);
            if (day)
                for (QLineEdit* field : main->findChildren<QLineEdit*>())
                    if (field->property("field").toString() == QLatin1String("date"))
                        typedInto = field;
        } else if (editor == QStringLiteral("Settings › Plans")) {
            app.openSettings();
            auto* settings = qobject_cast<SettingsView*>(QApplication::activeWindow());
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* view = qobject_cast<SettingsView*>(w))
                    settings = view;
            QVERIFY(settings);
            activate(settings);
            for (int i = 0; i < settings->tabs()->count(); ++i)
                if (settings->tabs()->tabText(i) == QLatin1String("Plans"))
                    settings->tabs()->setCurrentIndex(i);
            typedInto = stepLabel(settings->tabs()->currentWidget());
        } else {
            sheet = new CardDetailSheet(app.cards(), &app.engine(), QStringLiteral("trip"), false, main);
            sheet->setRenderer([] {});
            activate(sheet);
            typedInto = sheet->tagField();
        }
        QVERIFY(typedInto);
        QTest::mouseClick(typedInto, Qt::LeftButton);
        QTRY_VERIFY(typedInto->hasFocus());
        if (day) {
            // A day in a short form, still in the field: it is read when the field is left, or at the end.
            QTest::keyClick(typedInto, Qt::Key_A, Qt::ControlModifier);
            typeKeys(typedInto, QStringLiteral("12/24/26"));
            QCOMPARE(app.store().tav().scenarios.value("A").events.value(0).date, QStringLiteral("2026-12-20"));
        } else {
            QTest::keyClick(typedInto, Qt::Key_End);
            typeKeys(typedInto, QStringLiteral(" i7"));
            QCOMPARE(typedInto->text(),
                     editor.startsWith(QLatin1String("card")) ? QStringLiteral("Due i7") : QStringLiteral("rent i7"));
            if (!editor.startsWith(QLatin1String("card")))
                QCOMPARE(app.store().tav().scenarios.value("A").events.value(0).label, QStringLiteral("rent i7"));
        }
        if (editor == QLatin1String("card sheet closed by the board")) {
            sheet->closeWithoutCommit();
            activate(main);
        }

        const auto end = [&] {
            if (path == QLatin1String("Ctrl+Q")) {
                // Keys reach the window that is active; the test's windows come and go, the person's stays.
                if (!QApplication::activeWindow())
                    QApplication::setActiveWindow(typedInto->isVisible() ? typedInto->window() : main);
                QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : main;
                QTest::keyClick(focused, Qt::Key_Q, Qt::ControlModifier);
            } else if (path == QLatin1String("Quit menu")) {
                QAction* quit = titled(main->menuBar()->actions(), QStringLiteral("Quit Purslet"));
                QVERIFY(quit);
                quit->trigger();
            } else if (path == QLatin1String("tray Quit")) {
                auto* tray = app.findChild<MenuBarExtra*>();
                QVERIFY(tray);
                QAction* quit = titled(tray->menu()->actions(), QStringLiteral("Quit Purslet"));
                QVERIFY(quit);
                quit->trigger();
            } else if (path == QLatin1String("last window closed")) {
                QVERIFY(qApp->quitOnLastWindowClosed());
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w != main && w->isVisible() && qobject_cast<SettingsView*>(w))
                        w->close();
                main->close();
            } else {
                std::raise(SIGTERM);
            }
        };
        QTimer::singleShot(afterMs, &app, end);
        // A loop that does not end is a fault of its own, told apart by its status; the timer goes with the row.
        QTimer stuck;
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(9); });
        stuck.start(20000);
        status = qApp->exec();
    }
    QCOMPARE(status, 0);
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
    QVERIFY(waitForBackgroundWork(60000));

    if (editor.startsWith(QLatin1String("card sheet"))) {
        const QJsonArray cards = readJson(data() + "/cards.json").value("cards").toArray();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first().toObject().value("tag").toString(), QStringLiteral("Due i7"));
    } else {
        const QJsonArray steps = readJson(data() + "/tav.json")
                                     .value("scenarios")
                                     .toObject()
                                     .value("A")
                                     .toObject()
                                     .value("events")
                                     .toArray();
        QCOMPARE(steps.size(), 1);
        // A step is kept in the form the file gave it; any form names its label.
        const QJsonValue step = steps.first();
        const QString label =
            step.isArray() ? step.toArray().at(2).toString() : step.toObject().value("label").toString();
        const QString date =
            step.isArray() ? step.toArray().at(0).toString() : step.toObject().value("date").toString();
        QCOMPARE(label, day ? QStringLiteral("rent") : QStringLiteral("rent i7"));
        QCOMPARE(date, day ? QStringLiteral("2026-12-24") : QStringLiteral("2026-12-20"));
    }
}

void TstQuitKeepsEdits::namedBeforeDropped_data()
{
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("named");
    const QString plan = QStringLiteral("Settings: edits to the plan (General, Bills & income), not saved to tav.json");
    for (const char* path :
         {"Ctrl+Q", "Quit menu", "tray Quit", "last window closed", "Settings closed last", "SIGTERM"})
        QTest::addRow("plan edited in Settings, %s", path) << u"plan"_s << QString::fromLatin1(path) << plan;

    for (const char* path : {"Ctrl+Q", "Quit menu", "tray Quit"}) {
        QTest::addRow("a card's note typed in Settings › Cards, %s", path)
            << u"card note"_s << QString::fromLatin1(path)
            << u"Cards: edits to the cards (Settings › Cards, a card's rules), not saved to cards.json"_s;
        QTest::addRow("a red budget in Settings › Cards, %s", path)
            << u"red budget"_s << QString::fromLatin1(path)
            << u"Settings: “abc” in Trip › Budget, which cannot be saved"_s;
    }
    for (const char* path : {"Quit menu", "tray Quit"})
        QTest::addRow("positions typed in Investments, %s", path)
            << u"positions"_s << QString::fromLatin1(path)
            << u"Investments: the positions typed for “Depot”, not saved"_s;
}

// Edits that wait for a Save of their own are dropped by a quit: it names them first, and the person may stay. Asked
// and kept, the application runs on with the edits; asked again and dropped, it ends, and the files are as they were.
// A signal to end asks nobody: the edits are named on standard error.
void TstQuitKeepsEdits::namedBeforeDropped()
{
    QFETCH(QString, holds);
    QFETCH(QString, path);
    QFETCH(QString, named);
    const bool child = qEnvironmentVariableIsSet("PURSLET_QUIT_TEST_CHILD");
    if (path == QLatin1String("SIGTERM") && !child) {
        const QString said = runInCopy(QStringLiteral("namedBeforeDropped"));
        QVERIFY2(said.contains(u"PASS   : TstQuitKeepsEdits::namedBeforeDropped("_s), qPrintable(said));
        QVERIFY2(said.contains(u"Purslet ended without saving: "_s + named), qPrintable(said));
        return;
    }
    if (path == QLatin1String("SIGTERM"))
        quitOnSignals();

    writeFile(data() + "/tav.json", kPlan);
    writeFile(data() + "/cards.json", cardsFile());
    QList<QStringList> asked;
    PendingEdits::setAnswer([&asked](const QString&, const QStringList& what) {
        asked << what;
        return asked.size() > 1; // kept the first time, dropped the second
    });
    const auto answered = qScopeGuard([] { PendingEdits::setAnswer({}); });

    int status = -1;
    bool ranOn = false;
    {
        PursletApp app;
        app.start();
        QMainWindow* main = app.mainWindow();
        activate(main);
        if (holds == QLatin1String("plan")) {
            TavConfig tav = app.store().tav();
            tav.title = QStringLiteral("Changed here");
            app.store().setTav(tav);
            if (path == QLatin1String("Settings closed last")) {
                app.openSettings();
                main->close();
                QVERIFY(!main->isVisible());
            }
        } else if (holds == QLatin1String("positions")) {
            NotificationHub::instance().post(Notice::Investments);
            InvestmentsSheet* sheet = nullptr;
            QTRY_VERIFY((sheet = main->findChild<InvestmentsSheet*>()));
            auto* account = sheet->findChild<QLineEdit*>(QStringLiteral("account"));
            QVERIFY(account);
            activate(sheet);
            QTest::mouseClick(account, Qt::LeftButton);
            typeKeys(account, QStringLiteral("Depot"));
        } else {
            app.openSettings();
            SettingsView* settings = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* view = qobject_cast<SettingsView*>(w))
                    settings = view;
            QVERIFY(settings);
            activate(settings);
            auto* cards = settings->findChild<CardsTab*>();
            QVERIFY(cards);
            settings->tabs()->setCurrentWidget(cards);
            CardRules* rules = cards->editors().first();
            QLineEdit* field = holds == QLatin1String("red budget") ? static_cast<QLineEdit*>(rules->budgetField())
                                                                    : rules->field(CardRules::F::Note);
            QTest::mouseClick(field, Qt::LeftButton);
            QTRY_VERIFY(field->hasFocus());
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            typeKeys(field, holds == QLatin1String("red budget") ? QStringLiteral("abc") : QStringLiteral("x"));
            activate(main);
        }

        const auto end = [&] {
            if (path == QLatin1String("Ctrl+Q")) {
                QApplication::setActiveWindow(main);
                QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
            } else if (path == QLatin1String("Quit menu")) {
                titled(main->menuBar()->actions(), QStringLiteral("Quit Purslet"))->trigger();
            } else if (path == QLatin1String("tray Quit")) {
                titled(app.findChild<MenuBarExtra*>()->menu()->actions(), QStringLiteral("Quit Purslet"))->trigger();
            } else if (path == QLatin1String("last window closed")) {
                main->close();
            } else if (path == QLatin1String("Settings closed last")) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<SettingsView*>(w) && w->isVisible())
                        w->close();
            } else {
                std::raise(SIGTERM);
            }
        };
        const auto shown = [main] {
            if (main->isVisible())
                return true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<SettingsView*>(w) && w->isVisible())
                    return true;
            return false;
        };
        QTimer::singleShot(0, &app, end);
        if (path != QLatin1String("SIGTERM")) {
            // Kept: the application runs on, with its windows; then asked again.
            QTimer::singleShot(300, &app, [&] {
                ranOn = shown();
                end();
            });
        }
        QTimer stuck;
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(9); });
        stuck.start(20000);
        status = qApp->exec();
    }
    QVERIFY2(
        status == 0,
        qPrintable(
            u"asked %1 times: %2"_s.arg(asked.size()).arg(asked.isEmpty() ? QString() : asked.last().join(u" | "_s))));
    QVERIFY(waitForBackgroundWork(60000));
    if (path == QLatin1String("SIGTERM")) {
        QVERIFY(asked.isEmpty());
    } else {
        QVERIFY(ranOn);
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.first().contains(named), qPrintable(asked.first().join(u" | "_s)));
        QCOMPARE(asked.at(1), asked.first());
    }
    // Dropped: the files are as they were.
    QVERIFY(readJson(data() + "/tav.json").value("title").toString() != QStringLiteral("Changed here"));
    QCOMPARE(readJson(data() + "/tav.json")
                 .value("scenarios")
                 .toObject()
                 .value("A")
                 .toObject()
                 .value("events")
                 .toArray()
                 .first()
                 .toArray()
                 .at(1)
                 .toDouble(),
             -100.0);
    QCOMPARE(readJson(data() + "/cards.json").value("cards").toArray().first().toObject().value("note").toString(),
             QString());
    QCOMPARE(readJson(data() + "/cards.json").value("cards").toArray().first().toObject().value("budget").toDouble(),
             0.0);
}

QTEST_MAIN(TstQuitKeepsEdits)
#include "tst_quitkeepsedits.moc"
