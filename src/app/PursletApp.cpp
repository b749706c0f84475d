#include "app/PursletApp.h"

#include "app/DailyRefresh.h"
#include "app/MenuBarExtra.h"
#include "app/MainView.h"
#include "app/WindowFrame.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "platform/gui/DesktopScheme.h"
#include "platform/gui/FittedScrollArea.h"
#include "platform/gui/Keys.h"
#include "platform/gui/PendingEdits.h"
#include "platform/gui/Pickers.h"
#include "settings/SettingsView.h"
#include "settings/ThemeInfo.h"
#include "settings/ThemedChrome.h"
#include "update/UpdateView.h"
#include "update/Updater.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Schedules the daily refresh each time the main window comes on screen; the
// refresh itself acts only the first time.
class ShownWatcher : public QObject
{
public:
    ShownWatcher(std::function<void()> onShown, QObject* parent) : QObject(parent), m_onShown(std::move(onShown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_onShown)
            m_onShown();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onShown;
};

// Closing the last window (the main window, or Settings left open after it) when that ends the application (no tray
// entry holds it) is a quit like any other.
class LastWindowWatcher : public QObject
{
public:
    LastWindowWatcher(std::function<bool()> readyToQuit, QObject* parent)
        : QObject(parent), m_readyToQuit(std::move(readyToQuit))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && qApp->quitOnLastWindowClosed() && !PendingEdits::quitAgreed()) {
            bool others = false;
            for (QWidget* top : QApplication::topLevelWidgets())
                others = others
                         || (top != watched && top->isVisible() && top->isWindow() && !top->parentWidget()
                             && top->windowType() != Qt::Popup && top->windowType() != Qt::ToolTip);
            if (!others && !m_readyToQuit()) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_readyToQuit;
};

void bringForward(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

PursletApp::PursletApp(QObject* parent) : QObject(parent), m_engine(Engine::shared())
{
    // The first window dresses itself in the chosen theme, so it waits for the theme list: the tool runs while the
    // stores load and the window is built.
    ThemeInfo::listAhead();
    // The desktop's light or dark preference is asked now too; the dressing takes the answer in.
    DesktopScheme::shared();
    // Both stores share the one engine, made first.
    m_store = std::make_unique<ConfigStore>(m_engine);
    m_cards = std::make_unique<CardsStore>(m_engine);

    DailyRefresh::Hooks hooks;
    hooks.now = [] { return QDateTime::currentDateTime(); };
    hooks.zone = [] { return QTimeZone::systemTimeZone(); };
    hooks.linked = [this] { return m_engine.linked(); };
    hooks.hasStatements = [this] { return m_engine.hasStatements(); };
    hooks.busy = [this] { return m_engine.busy(); };
    hooks.demo = [] { return Engine::demoMode(); };
    hooks.morning = [this] { refreshNow(); };
    hooks.pagesInOtherForms = [this] { return m_engine.pagesInOtherForms(); };
    hooks.redraw = [this] { m_engine.redraw(); };
    m_refresh = std::make_unique<DailyRefresh>(std::move(hooks), UserDefaults::shared());
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Pickers::wheelOnlyWhenFocused(*app);
        Pickers::longChoicesCutShort(*app);
    }

    // Edits kept in the stores until a Save of their own (Settings › General, Bills & income and Cards) are dropped by
    // a quit; it names them first.
    PendingEdits::watch(this, [this] {
        QStringList out;
        if (m_store->hasUnsavedEdits())
            out << QStringLiteral("Settings: edits to the plan (General, Bills & income), not saved to tav.json");
        if (m_cards->hasUnsavedEdits())
            out << QStringLiteral(
                "Cards: edits to the cards (Settings › Cards, a card's rules), not saved to cards.json");
        return out;
    });

    // Every way of ending saves what was typed: the ones that ask first (quit(), the last window closing, logging
    // out) have done so already, and this catches the rest (a signal to end), where nobody can be asked.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        readyToQuit(false);
        PendingEdits::setQuitAgreed(false);
    });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& session) {
            PendingEdits::finish();
            if (PendingEdits::wouldDrop().isEmpty())
                return;
            if (!session.allowsInteraction()) {
                readyToQuit(false);
                return;
            }
            if (!readyToQuit(true))
                session.cancel();
            session.release();
        });
    }
}

PursletApp::~PursletApp()
{
    delete m_main;
    delete m_update;
    delete m_settings;
}

void PursletApp::start()
{
    // One dressing for the whole application: every window, sheet, alert and panel wears the chosen theme.
    themedChrome(UserDefaults::shared());
    makeMainWindow();
    m_tray = new MenuBarExtra(
        m_engine, UserDefaults::shared(),
        {[this] { openMain(); }, [this] { refreshNow(); }, [this] { checkForUpdates(); }, [this] { quit(); }}, this);
    // With a tray entry the application lives on when its window is closed; the
    // entry's "Open Purslet" brings the window back. Without one, closing the
    // window ends the application, until a tray comes up and holds the entry.
    qApp->setQuitOnLastWindowClosed(!m_tray->shown());
    connect(m_tray, &MenuBarExtra::shownLater, this, [] { qApp->setQuitOnLastWindowClosed(false); });
    m_main->show();
}

void PursletApp::makeMainWindow()
{
    auto* main = new MainView(m_engine, *m_store, *m_cards);
    connect(main, &MainView::settingsRequested, this, &PursletApp::openSettings);
    m_main = main;
    m_main->setObjectName(QStringLiteral("main"));
    m_main->setWindowTitle(QStringLiteral("Purslet"));
    fitToScreen(m_main, QSize(kMinWidth, kMinHeight));
    m_main->resize(1100, 760);
    WindowFrame::keep(m_main, UserDefaults::shared());
    m_main->installEventFilter(new ShownWatcher([this] { m_refresh->scheduleDailyRefresh(); }, m_main));
    m_main->installEventFilter(new LastWindowWatcher([this] { return readyToQuit(true); }, m_main));
    installMenus(m_main->menuBar());
}

void PursletApp::openMain()
{
    if (!m_main)
        makeMainWindow();
    bringForward(m_main);
}

void PursletApp::checkForUpdates()
{
    const bool first = !m_update;
    if (first) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("update"));
        window->setWindowTitle(QStringLiteral("Software Update"));
        auto* column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        // The window's size follows its content as the state changes.
        column->setSizeConstraint(QLayout::SetFixedSize);
        auto* view = new UpdateView(m_engine, window);
        column->addWidget(view);
        window->adjustSize();
        Keys::closeWithCtrlW(window);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        m_update = window;
    }
    // Showing the window checks when nothing was asked yet; the menu item checks in any case, and the updater
    // ignores the second request while the first runs.
    bringForward(m_update);
    Updater::shared().check();
}

void PursletApp::openSettings()
{
    if (!m_settings) {
        m_settings = new SettingsView(m_engine, *m_store, *m_cards);
        connect(m_settings, &SettingsView::checkForUpdatesRequested, this, &PursletApp::checkForUpdates);
        m_settings->installEventFilter(new LastWindowWatcher([this] { return readyToQuit(true); }, m_settings));
    }
    bringForward(m_settings);
}

void PursletApp::refreshNow()
{
    m_engine.morning(false);
}

bool PursletApp::readyToQuit(bool mayAsk)
{
    PendingEdits::finish();
    if (PendingEdits::quitAgreed())
        return true;
    const QStringList drops = PendingEdits::wouldDrop();
    if (drops.isEmpty())
        return true;
    if (!mayAsk) {
        std::fprintf(stderr, "Purslet ended without saving: %s\n", qPrintable(drops.join(QStringLiteral("; "))));
        return true;
    }
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : m_main.data();
    if (!PendingEdits::askToDrop(parent, QStringLiteral("Quit Purslet?"),
                                 QStringLiteral("Quitting now drops what was not saved:"), drops,
                                 QStringLiteral("Drop and Quit")))
        return false;
    PendingEdits::setQuitAgreed(true);
    return true;
}

void PursletApp::quit()
{
    if (!readyToQuit(true))
        return;
    QCoreApplication::quit();
    // A window that would not close (an import under way) kept the application: the next quit asks again.
    QTimer::singleShot(0, this, [] { PendingEdits::setQuitAgreed(false); });
}

QList<ActionEntry> PursletApp::actionsMenu(const ActionsState& s)
{
    using Kind = ActionEntry::Kind;
    using Act = ActionEntry::Act;
    const auto item = [](const QString& title, const QKeySequence& keys, bool enabled, Act act,
                         const QString& notice = {}) {
        return ActionEntry{Kind::Item, title, keys, enabled, act, notice};
    };
    const ActionEntry divider{Kind::Divider, {}, {}, true, Act::Post, {}};
    return {
        item(QStringLiteral("New Card…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), true, Act::Post,
             Notice::NewCard),
        divider,
        item(!s.linked && s.hasStatements ? QStringLiteral("Redraw Now") : QStringLiteral("Refresh Now"),
             QKeySequence(Qt::CTRL | Qt::Key_R), !s.busy && (s.linked || s.hasStatements), Act::Refresh),
        item(QStringLiteral("Import Statements…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), true, Act::Post,
             Notice::Import),
        item(s.budgetExists ? QStringLiteral("Edit the Budget…") : QStringLiteral("Type a Budget…"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), true, Act::Post, Notice::EditBudget),
        item(QStringLiteral("Import a Budget from a Spreadsheet…"), {}, true, Act::Post, Notice::ImportBudget),
        item(QStringLiteral("Manage Statements…"), {}, s.hasStatements, Act::Post, Notice::Statements),
        item(QStringLiteral("Investments…"), {}, true, Act::Post, Notice::Investments),
        divider,
        item(QStringLiteral("Send to iPhone, iPad or Vision Pro…"), {}, true, Act::Post, Notice::SendToDevice),
        item(QStringLiteral("File Provisional Rows…"), {}, !s.busy, Act::Post, Notice::Ingest),
        item(QStringLiteral("Open Data Folder"), {}, true, Act::OpenDataFolder),
        divider,
        item(QStringLiteral("Setup Assistant…"), {}, true, Act::Post, Notice::FirstRun),
    };
}

ActionsState PursletApp::actionsState() const
{
    return {m_engine.linked(), m_engine.hasStatements(), m_engine.busy(),
            QFileInfo::exists(QDir(m_engine.dataDir()).filePath(QStringLiteral("budget.json")))};
}

void PursletApp::installMenus(QMenuBar* bar)
{
    QMenu* app = bar->addMenu(QStringLiteral("Purslet"));
    app->addAction(QStringLiteral("About Purslet"), this, &PursletApp::showAbout);
    QAction* update = app->addAction(QStringLiteral("Check for Updates…"), this, &PursletApp::checkForUpdates);
    // Unavailable while a check, download or installation runs.
    connect(&Updater::shared(), &Updater::stateChanged, update,
            [update] { update->setEnabled(!Updater::shared().state().busy()); });
    app->addSeparator();
    QAction* settings = app->addAction(QStringLiteral("Settings…"), this, &PursletApp::openSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    app->addSeparator();
    QAction* quit = app->addAction(QStringLiteral("Quit Purslet"), this, &PursletApp::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // From every window of the application, the settings window included.
    quit->setShortcutContext(Qt::ApplicationShortcut);

    m_actions = bar->addMenu(QStringLiteral("Actions"));
    rebuildActions();
    connect(&m_engine, &Engine::busyChanged, m_actions, [this] { rebuildActions(); });
    connect(&m_engine, &Engine::linkedChanged, m_actions, [this] { rebuildActions(); });
    connect(&m_engine, &Engine::hasStatementsChanged, m_actions, [this] { rebuildActions(); });
    connect(&m_engine, &Engine::summaryChanged, m_actions, [this] { rebuildActions(); });
    connect(&m_engine, &Engine::logChanged, m_actions, [this] { rebuildActions(); });
    // The budget entry's title follows budget.json and the statement entries follow ledger/statements.csv; other
    // writers (the tools, the assistant) change both without a signal.
    connect(m_actions, &QMenu::aboutToShow, this, [this] {
        m_engine.refreshStatements();
        rebuildActions();
    });
}

void PursletApp::rebuildActions()
{
    if (!m_actions)
        return;
    m_actions->clear();
    for (const ActionEntry& entry : actionsMenu(actionsState())) {
        if (entry.kind == ActionEntry::Kind::Divider) {
            m_actions->addSeparator();
            continue;
        }
        QAction* action = m_actions->addAction(entry.title);
        action->setShortcut(entry.shortcut);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [this, entry] { runAction(entry); });
    }
}

void PursletApp::runAction(const ActionEntry& entry)
{
    switch (entry.act) {
    case ActionEntry::Act::Post:
        NotificationHub::instance().post(entry.notice);
        break;
    case ActionEntry::Act::Refresh:
        // The shortcut can fire between a change and the menu's rebuild.
        if (actionsMenu(actionsState()).at(2).enabled)
            refreshNow();
        break;
    case ActionEntry::Act::OpenDataFolder:
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_engine.dataDir()));
        break;
    }
}

void PursletApp::showAbout()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About Purslet"),
                    QStringLiteral("Purslet ") + QStringLiteral(PURSLET_VERSION), QMessageBox::Ok, m_main);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(QIcon(QStringLiteral(":/purslet/purslet.svg")).pixmap(64, 64));
    Keys::closeWithCtrlW(&box);
    box.exec();
}
