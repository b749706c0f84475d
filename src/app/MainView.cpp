/*
 * Builds and runs the main window: a column of banners, tabs, ticker strip and log pane under a
 * toolbar. Engine signals, store signals, notification-hub notices and settings changes all end in
 * refreshState, which recomputes every visible part from the engine and the window's fields
 * (current tab, reveal, log shown). Tab contents are built only when their tab is first shown,
 * after the window's first frame. Dialogs go through presentSheet, one at a time and queued by
 * kind; message boxes go through presentAlert, where each new box closes the one before it. Empty
 * hooks are filled with the real services in the constructor.
 */
#include "app/MainView.h"

#include "app/Banners.h"
#include "app/Icons.h"
#include "app/PageMessages.h"
#include "app/WebView.h"
#include "board/AddSheet.h"
#include "board/BoardView.h"
#include "board/CardWizard.h"
#include "budget/BudgetEditor.h"
#include "budget/PlansView.h"
#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "investments/InvestmentsView.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "platform/gui/BusyBar.h"
#include "platform/gui/Confirm.h"
#include "platform/gui/FittedScrollArea.h"
#include "send/SendToDevice.h"
#include "setup/FirstRunWizard.h"
#include "setup/SetupView.h"
#include "statements/ImportView.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QQuickWidget>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// One of the main window's tabs: its id, label and icon, and the rendered page it shows, if any.
struct MainTab
{
    // The tab's key: m_tab, setTab, page jumps and the m_tabHosts map all use this string.
    const char* id;
    const char* label;
    const char* icon;
    const char* file; // data page file; null for the views and the help page
};

// The order here is the tab order. buildWindow adds one tab per entry in sequence, so an index
// from tabIndex is also the QTabWidget index. Entries with a file become page views; the four
// without one are built by name in ensureTabContent.
const MainTab kTabs[] = {
    {"today", "Today", "office-chart-line", "today.html"},
    {"plans", "Plans", "view-list-tree", nullptr},
    {"budget", "Budget", "office-chart-bar", "budget.html"},
    {"calendar", "Calendar", "x-office-calendar", "spend-calendar.html"},
    {"board", "Board", "view-list-icons", nullptr},
    {"ledger", "Ledger", "view-list-details", "ledger.html"},
    {"accounts", "Accounts", "view-bank", "accounts.html"},
    {"holdings", "Holdings", "office-chart-pie", "holdings.html"},
    {"setup", "Setup", "insert-link", nullptr},
    {"guide", "Help", "help-contents", nullptr},
};

// Runs `then` once the window has come on screen with its first frame drawn (the frame is drawn while the expose
// event is handled; `then` runs after it). Owned by the widget that asked, so it goes with it.
class AfterFirstFrame : public QObject
{
public:
    // The filter goes on the QWindow rather than on a widget, because expose events are sent to
    // the window.
    AfterFirstFrame(QWindow* window, std::function<void()> then, QObject* owner)
        : QObject(owner), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first expose that leaves the window exposed counts. The filter removes itself
        // at once, so later exposes (after a minimise, for example) do not run the callback again.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // Queued, so the callback runs once the expose event, and with it the first frame, has
            // been handled. deleteLater then frees the helper and the callback it owns.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_then();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        // The event is never consumed, so the window still paints normally.
        return false;
    }

private:
    std::function<void()> m_then;
};

// Linear search of kTabs. It returns -1 for an unknown id, and callers treat that as no tab or no
// page.
int tabIndex(const QString& id)
{
    for (int i = 0; i < int(std::size(kTabs)); ++i) {
        if (id == QLatin1String(kTabs[i].id))
            return i;
    }
    return -1;
}

} // namespace

// Delegates with empty Hooks, so every hook takes its default in the constructor below.
MainView::MainView(Engine& engine, ConfigStore& store, CardsStore& cards, QWidget* parent)
    : MainView(engine, store, cards, Hooks{}, parent)
{
}

MainView::MainView(Engine& engine, ConfigStore& store, CardsStore& cards, Hooks hooks, QWidget* parent)
    : QMainWindow(parent), m_engine(engine), m_store(store), m_cards(cards), m_hooks(std::move(hooks))
{
    // Each empty hook gets the real service, so a caller may fill in only the hooks it wants to
    // replace.
    if (!m_hooks.defaults)
        m_hooks.defaults = &UserDefaults::shared();
    if (!m_hooks.ticker)
        m_hooks.ticker = &TickerModel::shared();
    if (!m_hooks.pickStatements)
        m_hooks.pickStatements = [](QWidget* parent) { return ImportPanels::pickStatements(parent); };
    if (!m_hooks.pickBudget)
        m_hooks.pickBudget = [](QWidget* parent) { return ImportPanels::pickBudget(parent); };
    if (!m_hooks.nowMsecs)
        m_hooks.nowMsecs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!m_hooks.environment)
        m_hooks.environment = [] { return QProcessEnvironment::systemEnvironment(); };
    if (!m_hooks.toCards)
        m_hooks.toCards = [this](const QVariantMap& message) { m_cards.handle(message); };

    // These copies are read once here. connectDefaults compares each change against them, so a
    // write that changes nothing is skipped.
    m_tickerOn = m_hooks.defaults->tickerOn();
    m_tickerMinutes = m_hooks.defaults->tickerMinutes();
    m_hideNumbersDefault = m_hooks.defaults->hideNumbers();

    setWindowTitle(QStringLiteral("Purslet"));
    fitToScreen(this, QSize(900, 620));
    // The order matters: refreshState touches the banners, toolbar items, ticker strip and log
    // pane, so both build steps must run before it.
    buildWindow();
    buildToolbar();
    connectEngine();
    connectNotifications();
    connectDefaults();
    refreshState();
}

MainView::~MainView() = default;

// ---- layout ----

void MainView::buildWindow()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // None of the three banners sets its own visibility; refreshState shows or hides each one
    // against the engine's state.
    m_pythonBanner = new PythonBanner([this] { m_engine.installCommandLineTools(); }, central);
    column->addWidget(m_pythonBanner);

    // The click only clears the engine's error. The banner hides later, in refreshState, once the
    // engine's last error reads empty.
    m_errorBanner = new ErrorBanner(
        QString(), [this] { m_engine.clearLastError(); }, central);
    column->addWidget(m_errorBanner);

    // Its button moves to Setup. refreshState hides this banner whenever Setup is the tab, so the
    // click also makes it go.
    m_newAccountsBanner = new ErrorBanner(
        QStringLiteral("New account(s) found at the bank — give them names under Setup."),
        [this] { setTab(QStringLiteral("setup")); }, central);
    column->addWidget(m_newAccountsBanner);

    m_tabs = new QTabWidget(central);
    m_tabs->setDocumentMode(true);
    // Each tab gets an empty host with a layout, and ensureTabContent puts at most one widget in
    // it. Both tabContent and ensureTabContent read the layout's count to tell a built tab from an
    // unbuilt one.
    for (const MainTab& tab : kTabs) {
        auto* host = new QWidget(m_tabs);
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        m_tabHosts.insert(QString::fromLatin1(tab.id), host);
        m_tabs->addTab(host, themedIcon(QString::fromLatin1(tab.icon)), QString::fromLatin1(tab.label));
    }
    // This fires both for the person's clicks and for setCurrentIndex in refreshState. In the
    // second case m_tab already equals the id, so the check stops refreshState from calling itself
    // again.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0)
            return;
        // While the window is hidden, no content is built; showEvent builds the current tab's
        // content later.
        if (isVisible())
            ensureTabContent(index);
        const QString id = QString::fromLatin1(kTabs[index].id);
        if (id != m_tab) {
            m_tab = id;
            refreshState();
        }
    });
    column->addWidget(m_tabs, 1);

    // The strip starts with the current hide state; applyPageState keeps it in step from then on.
    m_tickerStrip = new TickerStrip(*m_hooks.ticker, pageHide(), central);
    connect(m_tickerStrip, &TickerStrip::tapped, this, [this] { setTab(QStringLiteral("holdings")); });
    column->addWidget(m_tickerStrip);

    m_logPane = new QPlainTextEdit(central);
    m_logPane->setReadOnly(true);
    m_logPane->setFixedHeight(160);
    m_logPane->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The log font is one and a half points under the window font, but never under 7 points. With
    // an 11-point window font the log uses 9.5 points; with 8 points it uses 7.
    mono.setPointSizeF(qMax(7.0, font().pointSizeF() - 1.5));
    m_logPane->setFont(mono);
    m_logPane->document()->setDocumentMargin(8);
    m_logPane->setBackgroundRole(QPalette::Base);
    column->addWidget(m_logPane);

    // A page view draws through Qt Quick, and a window composes such views only when it was made for them: one
    // added to a window already on screen has the window made anew, and it blinks. This Qt Quick view, never shown,
    // has the window made the way its pages need from the start, so that the page can follow the first frame.
    (new QQuickWidget(central))->hide();

    setCentralWidget(central);
}

void MainView::buildToolbar()
{
    auto* bar = addToolBar(QStringLiteral("Main"));
    bar->setObjectName(QStringLiteral("mainToolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);

    // The expanding spacer pushes every item added after it to the right end of the bar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);

    // The busy bar's visibility comes from the toolbar rules applied in refreshState.
    m_busyItem = bar->addWidget(BusyBar::make(48, 10, bar));

    m_revealItem = bar->addAction(QString());
    // This toggles only this window's choice. refreshState then retitles the action, and pages
    // hide numbers only while hiding is the default and the choice is off.
    connect(m_revealItem, &QAction::triggered, this, [this] { setRevealed(!m_revealed); });

    m_addMenu = new QMenu(this);
    // Statements can arrive from the tools or the assistant while the window is open; no signal tells of them.
    connect(m_addMenu, &QMenu::aboutToShow, this, [this] {
        m_engine.refreshStatements();
        rebuildAddMenu();
    });
    auto* addButton = new QToolButton(bar);
    addButton->setText(QStringLiteral("Add"));
    addButton->setIcon(themedIcon(QStringLiteral("list-add")));
    addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addButton->setToolTip(QStringLiteral(
        "New card, import statements or a budget, plan a step, watch a balance, add a bill or a milestone"));
    addButton->setMenu(m_addMenu);
    addButton->setPopupMode(QToolButton::InstantPopup);
    // The menu is filled here as well, so it has items before it first opens.
    m_addItem = bar->addWidget(addButton);
    rebuildAddMenu();

    m_refreshItem = bar->addAction(themedIcon(QStringLiteral("view-refresh")), QStringLiteral("Refresh"));
    // Ignored while the engine is busy, so a click never starts a refresh on top of one that is
    // running.
    connect(m_refreshItem, &QAction::triggered, this, [this] {
        if (!m_engine.busy())
            m_engine.morning(false);
    });

    m_logItem = bar->addAction(themedIcon(QStringLiteral("format-justify-left")), QStringLiteral("Log"));
    m_logItem->setCheckable(true);
    // m_showLog is shared by the action and refreshState. refreshState sets the check only when it
    // differs, so toggled does not fire back in a loop.
    connect(m_logItem, &QAction::toggled, this, [this](bool on) {
        m_showLog = on;
        refreshState();
    });

    m_settingsItem = bar->addAction(themedIcon(QStringLiteral("preferences-system")), QStringLiteral("Settings"));
    connect(m_settingsItem, &QAction::triggered, this, &MainView::settingsRequested);
}

void MainView::rebuildAddMenu()
{
    const auto icon = [](const char* name) { return themedIcon(QString::fromLatin1(name)); };
    // The menu is cleared and rebuilt each time, so the budget title and the statements entry
    // match the data folder as it is now.
    m_addMenu->clear();
    m_addMenu->addAction(icon("document-new"), QStringLiteral("New card… (a trip, a project, the business)"), this,
                         &MainView::showCardWizard);
    m_addMenu->addSeparator();
    m_addMenu->addAction(icon("document-import"), QStringLiteral("Import statements…"), this, [this] {
        const QList<QUrl> files = m_hooks.pickStatements(this);
        if (!files.isEmpty())
            showImport(files);
    });
    // The budget entry's title depends on whether budget.json exists in the data folder.
    const bool budgetExists = QFileInfo::exists(QDir(m_engine.dataDir()).filePath(QStringLiteral("budget.json")));
    m_addMenu->addAction(icon("document-edit"), MainViewRules::budgetMenuTitle(budgetExists), this,
                         [this] { showEditBudget(std::nullopt); });
    m_addMenu->addAction(icon("x-office-spreadsheet"), QStringLiteral("Import a budget from a spreadsheet…"), this,
                         &MainView::startBudgetImport);
    // Manage statements is offered only when the engine has statements.
    if (m_engine.hasStatements())
        m_addMenu->addAction(icon("edit-copy"), QStringLiteral("Manage statements…"), this, &MainView::showStatements);
    m_addMenu->addAction(icon("office-chart-pie"), QStringLiteral("Investments…"), this, &MainView::showInvestments);
    m_addMenu->addSeparator();
    m_addMenu->addAction(icon("view-list-tree"), QStringLiteral("Plan a step…"), this,
                         [this] { showAdd(int(AddSheet::Kind::Event)); });
    m_addMenu->addAction(icon("view-visible"), QStringLiteral("Watch a balance…"), this,
                         [this] { showAdd(int(AddSheet::Kind::Watch)); });
    m_addMenu->addAction(icon("x-office-calendar"), QStringLiteral("Monthly bill…"), this,
                         [this] { showAdd(int(AddSheet::Kind::Bill)); });
    m_addMenu->addAction(icon("flag"), QStringLiteral("Milestone…"), this,
                         [this] { showAdd(int(AddSheet::Kind::Milestone)); });
}

// Returns null when the tab is unknown or its content has not been built yet.
QWidget* MainView::tabContent(const QString& tab) const
{
    const QWidget* host = m_tabHosts.value(tab);
    if (!host || !host->layout() || host->layout()->count() == 0)
        return nullptr;
    return host->layout()->itemAt(0)->widget();
}

// Returns an empty URL for the views and the help tab. Otherwise it gives the page file in the
// data folder, with any jump fragment stored for that tab applied through PageMessages::at.
QUrl MainView::pageUrl(const QString& tab) const
{
    const int index = tabIndex(tab);
    if (index < 0 || !kTabs[index].file)
        return {};
    const QUrl file = QUrl::fromLocalFile(QDir(m_engine.dataDir()).filePath(QString::fromLatin1(kTabs[index].file)));
    return PageMessages::at(file, tab, m_jumps);
}

// Pages are made when their tab is first shown, so a window that is never
// looked at starts no web engine processes.
void MainView::ensureTabContent(int index)
{
    // Guards against indexes outside kTabs; -1 can arrive when the tab widget has no current tab.
    if (index < 0 || index >= int(std::size(kTabs)))
        return;
    const QString id = QString::fromLatin1(kTabs[index].id);
    QWidget* host = m_tabHosts.value(id);
    // Content is already built here: a host holds at most one widget, so a second call does
    // nothing.
    if (!host || host->layout()->count() > 0)
        return;

    QWidget* content = nullptr;
    if (kTabs[index].file) {
        // Today reloads when plans are rendered as well; every other page reloads only on the
        // general render notice.
        const QStringList reloadOn = id == QLatin1String("today") ? QStringList{Notice::Rendered, Notice::PlansRendered}
                                                                  : QStringList{Notice::Rendered};
        std::function<void(const QVariantMap&)> onMessage;
        if (id == QLatin1String("budget"))
            onMessage = [this](const QVariantMap& m) { budgetMessage(m); };
        else if (id == QLatin1String("ledger"))
            onMessage = [this](const QVariantMap& m) { ledgerMessage(m); };
        // The page is kept in m_pages, so applyPageState can set its file and hide state again
        // later.
        auto* page = new LocalPage(pageUrl(id), m_engine.dataDir(), pageHide(), reloadOn, onMessage, host);
        m_pages.insert(id, page);
        content = page;
    } else if (id == QLatin1String("plans")) {
        m_plans = new PlansView(pageHide(), m_engine, m_store, host);
        content = m_plans;
    } else if (id == QLatin1String("board")) {
        m_board = new BoardView(m_cards, m_engine, pageHide(), host);
        content = m_board;
    } else if (id == QLatin1String("setup")) {
        auto* setup = new SetupView(m_engine, m_store, host);
        connect(setup, &SetupView::settingsRequested, this, &MainView::settingsRequested);
        content = setup;
    } else if (id == QLatin1String("guide")) {
        // The guide reads below its own tav folder (the build's own, run from the build tree).
        const QString guide = m_engine.guideHTML();
        // The guide's own folder plus "..", cleaned. A guide at /opt/tav/guide/index.html gives
        // /opt/tav. The help page never hides numbers and reloads only on the render notice.
        const QString root = QDir::cleanPath(QFileInfo(guide).absolutePath() + QStringLiteral("/.."));
        auto* page = new LocalPage(QUrl::fromLocalFile(guide), root, false, QStringList{Notice::Rendered}, {}, host);
        m_pages.insert(id, page);
        content = page;
    }
    if (content)
        host->layout()->addWidget(content);
}

// Brings every shown part of the window in line with the engine, the settings
// and the window's own state.
void MainView::refreshState()
{
    // The Python banner shows while the engine reports Python missing. The error banner shows
    // while there is error text, and it carries that text.
    m_pythonBanner->setVisible(!m_engine.pythonOK());

    const QString lastError = m_engine.lastError();
    m_errorBanner->setVisible(!lastError.isEmpty());
    if (!lastError.isEmpty())
        m_errorBanner->setText(lastError);

    // The banner is hidden on Setup itself, where the accounts get their names.
    m_newAccountsBanner->setVisible(!m_engine.unnamedAccounts().isEmpty() && m_tab != QLatin1String("setup"));

    // MainViewRules decides what the toolbar shows from these five facts; this code only applies
    // its answer.
    const auto bar = MainViewRules::toolbar(m_engine.busy(), m_engine.linked(), m_engine.hasStatements(),
                                            m_hideNumbersDefault, m_revealed);
    m_busyItem->setVisible(bar.busyShown);
    m_revealItem->setVisible(bar.revealShown);
    m_revealItem->setText(bar.revealTitle);
    m_revealItem->setIcon(themedIcon(m_revealed ? QStringLiteral("view-hidden") : QStringLiteral("view-visible")));
    m_revealItem->setToolTip(bar.revealHelp);
    m_refreshItem->setEnabled(bar.refreshEnabled);
    m_refreshItem->setToolTip(bar.refreshHelp);

    m_tickerStrip->setVisible(m_tickerOn);
    m_logPane->setVisible(m_showLog);
    if (m_logItem->isChecked() != m_showLog)
        m_logItem->setChecked(m_showLog);
    const QString log = m_engine.log();
    const QString shown = log.isEmpty() ? QStringLiteral("No refresh yet.") : log;
    // The text is compared first, so a log that has not changed does not reset the pane's scroll
    // position and selection.
    if (m_logPane->toPlainText() != shown)
        m_logPane->setPlainText(shown);

    // m_tab drives the tab widget, never the reverse. An unknown id leaves the current tab as it
    // is.
    const int index = tabIndex(m_tab);
    if (index >= 0 && m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);

    applyPageState();
}

void MainView::applyPageState()
{
    const bool hide = pageHide();
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        // The help page is skipped: its URL is not built by pageUrl, and it never hides numbers.
        if (it.key() == QLatin1String("guide"))
            continue;
        // Each page gets its URL again, so a jump fragment stored since the last pass reaches it.
        it.value()->setFile(pageUrl(it.key()));
        it.value()->setHideNumbers(hide);
    }
    // A view that has not been built yet leaves its pointer null, so qobject_cast gives null and
    // that view is skipped.
    if (auto* plans = qobject_cast<PlansView*>(m_plans))
        plans->setHide(hide);
    if (auto* board = qobject_cast<BoardView*>(m_board))
        board->setHide(hide);
    // Of all the sheets, only the card wizard follows the hide state.
    if (auto* wizard = qobject_cast<CardWizard*>(m_sheet.data()))
        wizard->setHide(hide);
    m_tickerStrip->setHide(hide);
}

bool MainView::pageHide() const
{
    // Numbers are hidden only while hiding is the default and this window has not revealed them.
    return m_hideNumbersDefault && !m_revealed;
}

void MainView::setRevealed(bool revealed)
{
    m_revealed = revealed;
    refreshState();
}

// Every tab change goes through here: the field is set, and refreshState moves the tab widget to
// match.
void MainView::setTab(const QString& tab)
{
    m_tab = tab;
    refreshState();
}

void MainView::goTo(const QString& tab)
{
    setTab(tab);
}

// ---- events ----

void MainView::connectEngine()
{
    // Each of these engine changes runs the whole of refreshState, which recomputes every part
    // rather than only the one that changed.
    const auto update = [this] { refreshState(); };
    connect(&m_engine, &Engine::busyChanged, this, update);
    connect(&m_engine, &Engine::logChanged, this, update);
    connect(&m_engine, &Engine::linkedChanged, this, update);
    connect(&m_engine, &Engine::pythonOKChanged, this, update);
    connect(&m_engine, &Engine::lastErrorChanged, this, update);
    connect(&m_engine, &Engine::hasStatementsChanged, this, update);
    connectStores();
    // Newly found unnamed accounts force the Setup tab, which also keeps their banner hidden.
    connect(&m_engine, &Engine::unnamedAccountsChanged, this, [this] {
        if (!m_engine.unnamedAccounts().isEmpty())
            m_tab = QStringLiteral("setup");
        refreshState();
    });
}

bool MainView::bannerNames(const QString& fileName) const
{
    // True when MainViewRules finds the named file in the engine's current error text.
    return MainViewRules::errorNamesFile(m_engine.lastError(), fileName);
}

void MainView::connectStores()
{
    // The banner follows the person's files: an error about tav.json or cards.json goes as soon as the file reads
    // again, whatever mended it. The stores watch a file they cannot read; one the tools found broken first is
    // checked here, so that its store starts watching too.
    const QString tavName = QStringLiteral("tav.json");
    const QString cardsName = QStringLiteral("cards.json");
    connect(&m_store, &ConfigStore::fileReadsAgain, this, [this, tavName] {
        if (bannerNames(tavName))
            m_engine.clearLastError();
    });
    connect(&m_cards, &CardsStore::fileReadsAgain, this, [this, cardsName] {
        if (bannerNames(cardsName))
            m_engine.clearLastError();
    });
    // When the tools report one of these files broken, its store is refreshed unless it already
    // counts the file as failed (loadFailed, readOnly).
    connect(&m_engine, &Engine::lastErrorChanged, this, [this, tavName, cardsName] {
        if (bannerNames(tavName) && !m_store.loadFailed())
            m_store.refresh();
        if (bannerNames(cardsName) && !m_cards.readOnly())
            m_cards.refresh();
    });
    // Appends the note on its own line, first adding a newline if the log lacks one. A log of "a"
    // with the note "b" becomes "a\nb\n".
    const auto logNote = [this](const QString& note) {
        QString log = m_engine.log();
        if (!log.isEmpty() && !log.endsWith(QLatin1Char('\n')))
            log += QLatin1Char('\n');
        m_engine.setLog(log + note + QLatin1Char('\n'));
    };
    // A save that kept its own version of something changed elsewhere too says so in the log and the banner.
    const auto tell = [this, logNote](const QString& note) {
        logNote(note);
        m_engine.setLastError(note);
    };
    connect(&m_store, &ConfigStore::clashed, this, tell);
    connect(&m_cards, &CardsStore::clashed, this, tell);
    // Cards the board cannot show stay in the file; the log names them, once in each transcript.
    const auto setAside = [this, logNote](const QString& note) {
        // Checking the whole log keeps the same note from being written twice until the log is
        // replaced.
        if (!m_engine.log().contains(note))
            logNote(note);
    };
    connect(&m_cards, &CardsStore::cardsSetAside, this, setAside);
    // A note raised before this connection existed is logged now.
    if (!m_cards.setAsideNote().isEmpty())
        setAside(m_cards.setAsideNote());
}

void MainView::connectNotifications()
{
    // One handler serves every hub notice; names that are not listed are ignored.
    connect(&NotificationHub::instance(), &NotificationHub::posted, this,
            [this](const QString& name, const QVariantMap& info) {
                if (name == Notice::Import) {
                    const QList<QUrl> files = m_hooks.pickStatements(this);
                    if (!files.isEmpty())
                        showImport(files);
                } else if (name == Notice::ImportBudget) {
                    startBudgetImport();
                } else if (name == Notice::EditBudget) {
                    showEditBudget(std::nullopt);
                } else if (name == Notice::Statements) {
                    showStatements();
                } else if (name == Notice::Investments) {
                    showInvestments();
                } else if (name == Notice::SendToDevice) {
                    showSend();
                } else if (name == Notice::Open) {
                    openFromPage(info);
                } else if (name == Notice::Rendered) {
                    // The ticker refreshes after each render only while it is on.
                    if (m_tickerOn)
                        m_hooks.ticker->refresh();
                } else if (name == Notice::FirstRun) {
                    showFirstRun();
                } else if (name == Notice::NewCard) {
                    showCardWizard();
                } else if (name == Notice::Ingest) {
                    previewIngest();
                }
            });
}

void MainView::connectDefaults()
{
    connect(m_hooks.defaults, &UserDefaults::changed, this, [this](const QString& key) {
        UserDefaults& defaults = *m_hooks.defaults;
        // Each branch returns early when the new value equals the stored copy, so repeating a
        // write does nothing.
        if (key == UserDefaults::TickerOn) {
            const bool on = defaults.tickerOn();
            if (on == m_tickerOn)
                return;
            m_tickerOn = on;
            // Switching the ticker on starts it at the stored interval.
            if (on)
                m_hooks.ticker->start(m_tickerMinutes);
            else
                m_hooks.ticker->stop();
            refreshState();
        } else if (key == UserDefaults::TickerMinutes) {
            const int minutes = defaults.tickerMinutes();
            if (minutes == m_tickerMinutes)
                return;
            m_tickerMinutes = minutes;
            // A new interval restarts a running ticker. A stopped ticker picks up the new interval
            // the next time it starts.
            if (m_tickerOn)
                m_hooks.ticker->start(minutes);
        } else if (key == UserDefaults::HideNumbers) {
            const bool hide = defaults.hideNumbers();
            if (hide == m_hideNumbersDefault)
                return;
            // What the person revealed in this window stays revealed when hiding
            // is switched off and on again: the setting is the default, the eye
            // their choice for this window.
            m_hideNumbersDefault = hide;
            refreshState();
        }
    });
}

void MainView::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The web engine behind the pages takes a while to start, the first time: the window comes on screen first and
    // its page follows, rather than the window waiting for the engine.
    QWindow* window = windowHandle();
    // A window that is not yet exposed builds its page after the first frame; a window already on
    // screen builds it at once.
    if (window && !window->isExposed())
        new AfterFirstFrame(
            window, [this] { ensureTabContent(m_tabs->currentIndex()); }, this);
    else
        ensureTabContent(m_tabs->currentIndex());
    // Spontaneous shows come from the window system, such as un-minimising. Only the first show
    // asked for by code since the last hide counts as the window appearing.
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        // Numbers someone chose to see stay on screen only while they look at it.
        if (m_revealed)
            setRevealed(false);
        // Queued, so onAppear runs after the show has finished and can open sheets over a window
        // that is already up.
        QMetaObject::invokeMethod(this, &MainView::onAppear, Qt::QueuedConnection);
    }
}

void MainView::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Coming back to the window is when statements imported elsewhere should show up in Refresh.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_engine.refreshStatements();
        // A file mended while the window was away is read again here too, should its watch have missed it.
        if (m_store.loadFailed())
            m_store.refresh();
        if (m_cards.readOnly())
            m_cards.refresh();
    }
}

void MainView::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // m_shown is reset only when code really hid the window, so the next show runs onAppear again.
    if (!event->spontaneous() && !isVisible())
        m_shown = false;
}

void MainView::onAppear()
{
    // The tab is chosen first, then the first-run wizard, then the demo import. Both sheets go
    // through presentSheet, so the import waits until the wizard has closed.
    const bool linked = m_engine.linked();
    const bool statements = m_engine.hasStatements();
    if (MainViewRules::startsOnSetup(linked, statements))
        setTab(QStringLiteral("setup"));
    if (MainViewRules::opensFirstRun(m_hooks.defaults->firstRunDone(), linked, statements))
        showFirstRun();
    const QList<QUrl> demo = MainViewRules::demoImportFiles(Engine::demoMode(), m_hooks.environment());
    if (!demo.isEmpty())
        showImport(demo);
    if (m_tickerOn)
        m_hooks.ticker->start(m_tickerMinutes);
}

// ---- page messages and jumps ----

void MainView::openFromPage(const QVariantMap& message)
{
    // A jump that PageMessages rejects is dropped.
    const auto jump = PageMessages::decideJump(message);
    if (!jump)
        return;
    // The fragment is stamped with the current time and stored for the target tab. setTab's
    // refreshState hands it to that page through pageUrl.
    if (!jump->fragment.isEmpty())
        m_jumps.insert(jump->tab, PageMessages::stampedFragment(jump->fragment, m_hooks.nowMsecs()));
    setTab(jump->tab);
}

void MainView::budgetMessage(const QVariantMap& message)
{
    using PageMessages::BudgetAction;
    const BudgetAction action = PageMessages::decideBudgetMessage(message);
    // The background jobs capture the engine, not the window.
    Engine* engine = &m_engine;
    switch (action.kind) {
    case BudgetAction::Drop:
        return;
    case BudgetAction::Categorize:
        // The edit runs off the main thread. The redraw request is posted back through onMain,
        // with the engine as its context.
        inBackground([engine, match = action.match, category = action.category] {
            engine->categorize(match, category);
            onMain(engine, [engine] { engine->redrawSoon(Engine::kEditBurstSeconds); });
        });
        return;
    case BudgetAction::BudgetMap:
        inBackground([engine, line = action.line, category = action.category, part = action.part] {
            engine->budgetAdd(line, category, part);
            onMain(engine, [engine] { engine->redrawSoon(Engine::kEditBurstSeconds); });
        });
        return;
    case BudgetAction::Import: {
        const QList<QUrl> files = m_hooks.pickStatements(this);
        if (!files.isEmpty())
            showImport(files);
        return;
    }
    case BudgetAction::ImportBudget:
        startBudgetImport();
        return;
    case BudgetAction::EditBudget:
        showEditBudget(action.focusLine);
        return;
    case BudgetAction::PickCategory:
        showPickCategory(action.pick.payee, action.pick.current);
        return;
    case BudgetAction::Statements:
        showStatements();
        return;
    }
}

void MainView::ledgerMessage(const QVariantMap& message)
{
    const auto action = PageMessages::decideLedgerMessage(message);
    // Any other ledger action is ignored.
    if (action.kind == PageMessages::LedgerAction::PickCategory)
        showPickCategory(action.pick.payee, action.pick.current);
    else if (action.kind == PageMessages::LedgerAction::ToCards)
        m_hooks.toCards(message);
}

void MainView::pickCategoryFrom(const QVariantMap& message)
{
    // A message without a valid pick does nothing.
    if (const auto pick = PageMessages::decidePickCategory(message))
        showPickCategory(pick->payee, pick->current);
}

void MainView::startBudgetImport()
{
    const auto file = m_hooks.pickBudget(this);
    if (!file)
        return;
    // Whether budget.json existed is read before the import, so budgetImportNote can tell a first
    // import from a replacement.
    const bool existed = QFileInfo::exists(QDir(m_engine.dataDir()).filePath(QStringLiteral("budget.json")));
    const QString path = file->toLocalFile();
    const QString name = QFileInfo(path).fileName();
    Engine* engine = &m_engine;
    // The window may be gone by the time the tool finishes. The guarded pointer skips the note and
    // the tab change, while the render notice is still posted.
    QPointer<MainView> self(this);
    inBackground([engine, self, path, name, existed] {
        const Engine::Result result = engine->runTool(ToolCommands::budgetImport(path));
        // Categories are rendered whatever the tool's status was.
        engine->renderCategories();
        const QString note = PageMessages::budgetImportNote(result.status, result.output, existed, name);
        onMain([self, note] {
            if (self)
                self->showBudgetNote(note);
            NotificationHub::instance().post(Notice::Rendered);
            if (self)
                self->setTab(QStringLiteral("budget"));
        });
    });
}

// ---- the provisional rows ----

void MainView::previewIngest()
{
    // No preview is made while the engine is busy.
    if (m_engine.busy())
        return;
    Engine* engine = &m_engine;
    QPointer<MainView> self(this);
    inBackground([engine, self] {
        const Engine::Result result = engine->runTool(ToolCommands::ingestDryRun());
        const IngestPreview preview = MainViewRules::ingestPreviewFrom(result.status, result.output);
        onMain([self, preview] {
            if (self)
                self->showIngestAlert(preview);
        });
    });
}

void MainView::showIngestAlert(const IngestPreview& preview)
{
    // The preview is kept until its own alert closes. The id check in the finished handler stops
    // an older alert's close from clearing a newer preview.
    m_ingestPreview = preview;
    const auto alert = MainViewRules::ingestAlert(preview);
    QMessageBox* box = nullptr;
    if (alert.offersFiling) {
        // Filing cannot be undone: asked as a deletion is, so Return and Escape both leave the rows in the inbox.
        box = Confirm::destructive(this, alert.title, alert.message, QString(), QStringLiteral("File Them"));
        // Only the destructive button files the rows; every other way out leaves them in the
        // inbox.
        connect(box, &QMessageBox::buttonClicked, this, [this, box](QAbstractButton* button) {
            if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                fileProvisionalRows();
        });
    } else {
        // An information box with a single OK button, which Escape also presses.
        box = new QMessageBox(QMessageBox::NoIcon, alert.title, alert.message, QMessageBox::NoButton, this);
        box->setTextFormat(Qt::PlainText);
        box->setEscapeButton(box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole));
    }
    const QUuid id = preview.id;
    connect(box, &QMessageBox::finished, this, [this, id] {
        if (m_ingestPreview && m_ingestPreview->id == id)
            m_ingestPreview.reset();
    });
    presentAlert(box);
}

// A refresh may have started while the alert was open; filing then would run
// the ingest tool against the ledger the refresh is rewriting.
void MainView::fileProvisionalRows()
{
    if (m_engine.busy()) {
        auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Not filed"),
                                    QStringLiteral("A refresh is running. Try again when it has finished."),
                                    QMessageBox::NoButton, this);
        box->setTextFormat(Qt::PlainText);
        box->setEscapeButton(box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole));
        // Queued, so the notice is presented after the click handler of the alert that is closing
        // has returned, not inside it.
        QMetaObject::invokeMethod(
            this, [this, box] { presentAlert(box); }, Qt::QueuedConnection);
        return;
    }
    m_engine.fileProvisional();
}

void MainView::showBudgetNote(const QString& note)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Budget"), note, QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setEscapeButton(box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole));
    presentAlert(box);
    // The note is set after presentAlert. On close it is cleared only if this box is still the
    // current alert, or if no alert remains.
    m_budgetNote = note;
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_alert == box || !m_alert)
            m_budgetNote.reset();
    });
}

void MainView::presentAlert(QMessageBox* alert)
{
    // A guarded pointer, because the previous alert deletes itself on close and may already be
    // gone.
    QPointer<QMessageBox> previous = m_alert;
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // m_alert is set before the old box closes, so handlers run by that close already see the new
    // alert as current.
    m_alert = alert;
    if (previous)
        previous->close();
    // open is window-modal and does not block; callers attach their handlers to the box's signals.
    alert->open();
    emit alertShown(alert);
}

// ---- sheets ----

// One sheet at a time. A request for the sheet that is up raises it; a request for another sheet waits and opens
// when the one up has closed, in the order asked (a later request for a waiting sheet takes its place).
void MainView::presentSheet(const QString& kind, const std::function<QDialog*()>& make)
{
    if (m_sheet) {
        m_sheet->raise();
        m_sheet->activateWindow();
        if (m_sheetKind == kind)
            return;
        // A request for a kind that is already waiting replaces its factory but keeps its place in
        // the queue.
        for (WaitingSheet& waiting : m_waitingSheets) {
            if (waiting.kind == kind) {
                waiting.make = make;
                return;
            }
        }
        m_waitingSheets.append({kind, make});
        return;
    }
    // A sheet is built only when its turn comes, from whatever its factory captured at request
    // time.
    QDialog* sheet = make();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_sheet = sheet;
    m_sheetKind = kind;
    // Gone, not just hidden: the next sheet comes up once this one has left the screen and its owner.
    connect(sheet, &QObject::destroyed, this, &MainView::presentWaitingSheet, Qt::QueuedConnection);
    sheet->open();
    emit sheetShown(sheet);
}

void MainView::presentWaitingSheet()
{
    // Does nothing if another sheet opened in the meantime or if the queue is empty.
    if (m_sheet || m_waitingSheets.isEmpty())
        return;
    // Waiting sheets are taken in the order they were first asked for.
    const WaitingSheet next = m_waitingSheets.takeFirst();
    presentSheet(next.kind, next.make);
}

// While an import sheet is up, a second import request only raises it, and the new files are not
// added.
void MainView::showImport(const QList<QUrl>& urls)
{
    const ImportFiles item{QUuid::createUuid(), urls};
    presentSheet(QStringLiteral("import"), [this, item] {
        return new ImportSheet(
            item.urls, [this](const QString& tab) { goTo(tab); }, m_engine, m_store, this);
    });
}

void MainView::showEditBudget(const std::optional<QString>& line)
{
    presentSheet(QStringLiteral("budget"), [this, line] { return new BudgetEditor(line, m_engine, this); });
}

void MainView::showPickCategory(const QString& payee, const QString& current)
{
    presentSheet(QStringLiteral("category"),
                 [this, payee, current] { return new CategorizeSheet(payee, current, m_engine, this); });
}

void MainView::showStatements()
{
    presentSheet(QStringLiteral("statements"), [this] { return new StatementsSheet(m_engine, this); });
}

void MainView::showInvestments()
{
    presentSheet(QStringLiteral("investments"), [this] { return new InvestmentsSheet(m_engine, this); });
}

void MainView::showSend()
{
    presentSheet(QStringLiteral("send"), [this] { return new SendToDeviceSheet(m_engine, this); });
}

void MainView::showFirstRun()
{
    presentSheet(QStringLiteral("firstRun"), [this] {
        return new FirstRunWizard(
            m_engine, m_store, [this](const QString& tab) { goTo(tab); }, this);
    });
}

void MainView::showAdd(int kind)
{
    presentSheet(QStringLiteral("add"), [this, kind] {
        return new AddSheet(
            AddSheet::Kind(kind), [this](const QString& tab) { goTo(tab); }, m_engine, m_store, m_cards, this);
    });
}

void MainView::showCardWizard()
{
    presentSheet(QStringLiteral("cardWizard"), [this] {
        auto* wizard = new CardWizard([this](const QString& tab) { goTo(tab); }, m_engine, m_cards, this);
        // The wizard starts with the current hide state; applyPageState keeps it in step while it
        // stays open.
        wizard->setHide(pageHide());
        return wizard;
    });
}
