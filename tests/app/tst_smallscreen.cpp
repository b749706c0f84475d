// A small screen with large fonts: 1280 by 720 at 150 % (853 by 480 points for the windows), every font half as large
// again as well. No window asks for more than the screen, and every button of the first-run wizard (each of its
// pages), the main window (each tab), the settings window (each tab) and the sheets (a card, with and without its
// page, a card's rules, the new-card wizard's steps, the budget editor) can be reached: on the screen, inside its
// window, and not cut off by what holds it (scrolled into view where it lies in a scrolling part).

#include "app/MainView.h"
#include "board/CardDetailSheet.h"
#include "board/CardRulesSheet.h"
#include "board/CardWizard.h"
#include "board/AddSheet.h"
#include "budget/BudgetEditor.h"
#include "investments/InvestmentsView.h"
#include "send/SendToDevice.h"
#include "setup/LinkSheet.h"
#include "setup/NamesSheet.h"
#include "statements/CategorizeSheet.h"
#include "statements/StatementsSheet.h"
#include "update/UpdateView.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsView.h"
#include "setup/FirstRunWizard.h"

#include "WriteFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QSize kScreen(1280, 720);
constexpr double kScale = 1.5;

// Where `widget` can be seen: its rectangle on the screen, cut by every widget that holds it.
QRect seenRect(const QWidget* widget)
{
    QRect seen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget())
        seen &= QRect(holder->mapToGlobal(QPoint(0, 0)), holder->size());
    return seen;
}

// The buttons of `window` that are shown but cannot be reached whole, each scrolled into view first where it lies in
// a scrolling part; empty when all can be.
QStringList unreachableButtons(QWidget* window)
{
    QStringList out;
    const QRect screen = window->screen()->availableGeometry();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->window() != window)
            continue;
        for (QWidget* holder = button->parentWidget(); holder; holder = holder->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(holder))
                scroll->ensureWidgetVisible(button, 0, 0);
        }
        QCoreApplication::processEvents();
        const QRect whole(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (seenRect(button) != whole || !screen.contains(whole)) {
            out << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 (seen %7x%8)")
                       .arg(QString::fromLatin1(button->metaObject()->className()), button->text())
                       .arg(whole.x())
                       .arg(whole.y())
                       .arg(whole.width())
                       .arg(whole.height())
                       .arg(seenRect(button).width())
                       .arg(seenRect(button).height());
        }
    }
    return out;
}

// Every tab of `window`'s tab view in turn, its buttons reachable.
void everyTabReachable(QWidget* window)
{
    auto* tabs = window->findChild<QTabWidget*>();
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QTest::qWait(50);
        const QStringList faults = unreachableButtons(window);
        QVERIFY2(faults.isEmpty(), qPrintable(tabs->tabText(i) + QStringLiteral(": ") + faults.join(u'\n')));
    }
}

// The window shown, as a person would find it on the screen.
void showOnScreen(QWidget* window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
}

} // namespace

class TstSmallScreen : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A folder of its own for each test and each row of a table.
        const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('/')
                                            + QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(root + "/home");
        m_defaults = std::make_unique<UserDefaults>(root + "/settings.ini");
        m_defaults->setFirstRunDone(true);
        m_engine = std::make_unique<Engine>(root + "/home", root + "/data", m_dir.filePath("tav"));
        m_engine->setUserDefaults(m_defaults.get());
        m_engine->setPythonOK(true);
        m_engine->setHasStatements(true);
        m_store = std::make_unique<ConfigStore>(*m_engine);
        m_cards = std::make_unique<CardsStore>(*m_engine);
    }
    void cleanup()
    {
        waitForBackgroundWork(60000);
        m_cards.reset();
        m_store.reset();
        m_engine.reset();
        m_defaults.reset();
    }

    void theScreen() { QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), kScreen / kScale); }

    void mainWindowMinimum()
    {
        MainView::Hooks hooks;
        hooks.defaults = m_defaults.get();
        MainView view(*m_engine, *m_store, *m_cards, hooks);
        QVERIFY(view.minimumSize().width() <= kScreen.width() / kScale);
        QVERIFY(view.minimumSize().height() <= kScreen.height() / kScale);
    }

    void mainWindow()
    {
        MainView::Hooks hooks;
        hooks.defaults = m_defaults.get();
        MainView view(*m_engine, *m_store, *m_cards, hooks);
        showOnScreen(&view);
        everyTabReachable(&view);
    }

    void settingsWindow()
    {
        SettingsView view(*m_engine, *m_store, *m_cards);
        showOnScreen(&view);
        everyTabReachable(&view);
    }

    void firstRunWizard()
    {
        FirstRunWizard wizard(*m_engine, *m_store, [](const QString&) {});
        showOnScreen(&wizard);
        for (int page = 0; page < wizard.steps().size(); ++page) {
            if (page > 0)
                wizard.go(1);
            QTest::qWait(50);
            const QStringList faults = unreachableButtons(&wizard);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + faults.join(u'\n')));
        }
    }

    // Each sheet as it opens, and again after each step a person takes in it: its buttons reachable every time.
    void sheets_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const char* sheet : {"card", "card with its page", "card rules", "new card", "budget", "investments",
                                  "statements", "categorize", "link", "names", "send", "update"})
            QTest::newRow(sheet) << QString::fromLatin1(sheet);
        for (AddSheet::Kind kind : AddSheet::kinds())
            QTest::newRow(qPrintable("add " + AddSheet::rawValue(kind))) << "add " + AddSheet::rawValue(kind);
    }
    void sheets()
    {
        QFETCH(QString, sheet);
        // One card, and for the card with its page a page of the tools' among the data.
        const QString data = m_engine->dataDir();
        QDir().mkpath(data);
        const QJsonObject card{{"id", "trip"}, {"name", "Trip"}, {"color", "#5cae83"}, {"match", QJsonArray{"hotel"}}};
        writeFile(data + "/cards.json", QJsonDocument(QJsonObject{{"cards", QJsonArray{card}}}).toJson());
        if (sheet == QLatin1String("card with its page")) {
            writeFile(data + "/trip.html", "<html><body>Trip</body></html>");
            const QJsonObject numbers{{"id", "trip"},
                                      {"name", "Trip"},
                                      {"emoji", ""},
                                      {"color", "#5cae83"},
                                      {"note", ""},
                                      {"budget", 0},
                                      {"since", ""},
                                      {"until", ""},
                                      {"rows", 3},
                                      {"hand", 0},
                                      {"provisional", 0},
                                      {"out", 120.5},
                                      {"in", 0},
                                      {"net", -120.5},
                                      {"transfers", 0},
                                      {"first", ""},
                                      {"last", ""},
                                      {"top_payees", QJsonArray()},
                                      {"months", QJsonArray()},
                                      {"page", "trip.html"}};
            writeFile(data + "/cards-summary.json", QJsonDocument(QJsonArray{numbers}).toJson());
        }
        CardsStore cards(data);
        QCOMPARE(cards.cards().size(), 1);

        std::unique_ptr<CardDetailSheet> detail;
        std::unique_ptr<QWidget> window;
        QList<std::function<void()>> steps = {[] {}};
        if (sheet.startsWith(QLatin1String("card"))) {
            detail = std::make_unique<CardDetailSheet>(cards, nullptr, QStringLiteral("trip"), false);
            if (sheet == QLatin1String("card rules")) {
                showOnScreen(detail.get());
                window = std::make_unique<CardRulesSheet>(*detail, cards);
            }
        } else if (sheet == QLatin1String("new card")) {
            auto* wizard = new CardWizard([](const QString&) {}, *m_engine, cards);
            window.reset(wizard);
            // Through its three steps: a name, then on.
            auto next = [wizard] {
                auto* next = wizard->findChild<QPushButton*>(QStringLiteral("next"));
                QVERIFY(next && next->isEnabled());
                QTest::mouseClick(next, Qt::LeftButton);
            };
            steps << [wizard, next] {
                QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("name")), QStringLiteral("Trip"));
                next();
            } << next;
        } else if (sheet.startsWith(QLatin1String("add "))) {
            window = std::make_unique<AddSheet>(
                *AddSheet::fromRawValue(sheet.mid(4)), [](const QString&) {}, *m_engine, *m_store, cards);
        } else if (sheet == QLatin1String("investments")) {
            window = std::make_unique<InvestmentsSheet>(*m_engine);
        } else if (sheet == QLatin1String("statements")) {
            window = std::make_unique<StatementsSheet>(*m_engine);
        } else if (sheet == QLatin1String("categorize")) {
            window = std::make_unique<CategorizeSheet>(QStringLiteral("CORNER SHOP"), QString(), *m_engine);
        } else if (sheet == QLatin1String("link")) {
            window = std::make_unique<LinkSheet>(*m_engine, [] {});
        } else if (sheet == QLatin1String("names")) {
            window = std::make_unique<NamesSheet>(
                QMap<QString, QString>{{"6789", "checking"}}, [] {}, *m_engine, *m_store);
        } else if (sheet == QLatin1String("send")) {
            window = std::make_unique<SendToDeviceSheet>(*m_engine);
        } else if (sheet == QLatin1String("update")) {
            window = std::make_unique<UpdateView>(*m_engine);
        } else {
            window = std::make_unique<BudgetEditor>(std::nullopt, *m_engine);
        }
        QWidget* shown = window ? window.get() : detail.get();
        showOnScreen(shown);
        if (detail) {
            // The page beside the plan only when the card has one.
            const auto* split = detail->findChild<QSplitter*>();
            QCOMPARE(split && split->isVisible(), sheet == QLatin1String("card with its page"));
        }
        QVERIFY(shown->minimumSize().width() <= kScreen.width() / kScale);
        QVERIFY(shown->minimumSize().height() <= kScreen.height() / kScale);
        for (int step = 0; step < steps.size(); ++step) {
            steps.at(step)();
            QTest::qWait(50);
            const QStringList faults = unreachableButtons(shown);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("step %1: ").arg(step) + faults.join(u'\n')));
        }
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<ConfigStore> m_store;
    std::unique_ptr<CardsStore> m_cards;
};

int main(int argc, char** argv)
{
    // A 1280 by 720 screen at 150 %, and every font half as large again as the desktop's own.
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    writeFile(screens, QStringLiteral(R"({"screens":[{"name":"small","x":0,"y":0,"width":%1,"height":%2,)"
                                      R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                           .arg(kScreen.width())
                           .arg(kScreen.height())
                           .toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toUtf8());
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * kScale);
    QApplication::setFont(font);
    TstSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
