/*
 * A modal first-run dialog that walks through the steps Welcome, Tools, Link, Pull, Names and
 * Done, with step capsules on top, a scrolling page area and a footer holding Later or Skip, Back
 * and a primary button. Every change sets plain members (m_step, m_working, m_msg, m_msgOK,
 * m_linked, m_found, m_pythonOK) and then calls rebuildPage(), which drops the old page, builds
 * the current step's page from those members and refreshes the footer. The pull and the render run
 * through inBackground() and come back through onMain(); those callbacks and the link callback
 * check a QPointer and m_closed, so a wizard that is closed or destroyed ignores late results.
 * Every exit goes through finish(), which marks the first run done, hands a tab name to goTo and
 * accepts.
 */
#include "setup/FirstRunWizard.h"

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "platform/gui/FittedScrollArea.h"
#include "setup/AccountNamer.h"
#include "setup/TokenLink.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// One capsule per step, lit up to the current one.
class StepDots : public QWidget
{
public:
    // 22 pixels tall: an 18-pixel top offset plus the 4-pixel capsule that paintEvent draws at y =
    // 18.
    explicit StepDots(QWidget* parent) : QWidget(parent) { setFixedHeight(4 + 18); }
    void set(int count, int index)
    {
        m_count = count;
        m_index = index;
        update();
    }
    int count() const { return m_count; }
    // The current step counts as lit, capped at the number of capsules: count 5 and index 2 give
    // 3, and index 7 gives 5.
    int lit() const { return std::min(m_count, m_index + 1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double gap = 6;
        const double left = 24;
        // The width left after both 24-pixel margins and the gaps is shared among the capsules.
        // For a 640-pixel widget and 5 steps: (640 − 48 − 24) / 5 = 113.6 pixels each. max(1, …)
        // keeps a count of 0 from dividing by zero, and the loop then draws nothing.
        const double width = (double(this->width()) - 2 * left - gap * (m_count - 1)) / std::max(1, m_count);
        QColor off = SetupLook::secondary();
        off.setAlphaF(0.25);
        for (int i = 0; i < m_count; ++i) {
            // Capsules up to and including the current step are in the accent colour; later ones
            // are the secondary colour at a quarter opacity.
            p.setBrush(i <= m_index ? SetupLook::accent() : off);
            p.drawRoundedRect(QRectF(left + i * (width + gap), 18, width, 4), 2, 2);
        }
    }

private:
    int m_count = 0;
    int m_index = 0;
};

namespace {

// Tooltip for the "Later" button on every step except Welcome, where the button reads "Skip" and
// has no tooltip.
const QString kLaterHelp = QStringLiteral("Close this. Everything you did is kept; the Setup page shows what's left.");

} // namespace

// Delegates with empty Hooks; the main constructor fills in the missing opener.
FirstRunWizard::FirstRunWizard(Engine& engine, ConfigStore& store, std::function<void(const QString&)> goTo,
                               QWidget* parent)
    : FirstRunWizard(engine, store, std::move(goTo), Hooks{}, parent)
{
}

FirstRunWizard::FirstRunWizard(Engine& engine, ConfigStore& store, std::function<void(const QString&)> goTo,
                               Hooks hooks, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_store(store), m_goTo(std::move(goTo)), m_hooks(std::move(hooks))
{
    if (!m_hooks.open)
        m_hooks.open = SetupLook::defaultOpener();
    // Read once here; the Done page's toggle starts from this value, and setLoginItem() changes
    // it.
    m_loginItem = loginItemService().enabled();
    setWindowTitle(QStringLiteral("Welcome to Purslet"));
    setModal(true);
    // 640 by 520, or what the screen has room for: a page taller than that scrolls, and the step dots and the
    // buttons below stay in view.
    setFixedSize(640, 520);
    fitToScreen(this, QSize(640, 520));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_dots = new StepDots(this);
    column->addWidget(m_dots);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget() hands it to the scroll area, which then owns it.
    auto* holder = new QWidget;
    m_pageHolder = new QVBoxLayout(holder);
    m_pageHolder->setContentsMargins(24, 24, 24, 24);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    // The leading button leaves for the "setup" tab; its text and visibility are set per step in
    // updateFooter().
    m_leading = new QPushButton(this);
    // Not auto-default, so Enter goes to the primary button, which is the default.
    m_leading->setAutoDefault(false);
    connect(m_leading, &QPushButton::clicked, this, [this] { finish(QStringLiteral("setup")); });
    footer->addWidget(m_leading);
    footer->addStretch(1);
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, [this] { go(-1); });
    footer->addWidget(m_back);
    m_primary = new QPushButton(this);
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, &FirstRunWizard::primaryPressed);
    footer->addWidget(m_primary);
    column->addLayout(footer);

    // Names typed and ticks moved in the AccountNamer reach the wizard only through these store
    // signals, which update the names line and the primary button's state. updateNamesLine() does
    // nothing when the Names page is not shown, because m_namesLine is then null.
    connect(&m_store, &ConfigStore::accountsChanged, this, [this] {
        updateNamesLine();
        updateFooter();
    });
    connect(&m_store, &ConfigStore::tavChanged, this, [this] {
        updateNamesLine();
        updateFooter();
    });
    // Built before the engine has been asked anything; showEvent() rebuilds once the Python and
    // link state are known.
    rebuildPage();
}

LoginItem& FirstRunWizard::loginItemService() const
{
    return m_hooks.loginItem ? *m_hooks.loginItem : LoginItem::shared();
}

void FirstRunWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show asks the engine; a later hide and show keeps the state the wizard
    // already has.
    if (m_appeared)
        return;
    m_appeared = true;
    m_pythonOK = m_engine.pythonOK();
    m_linked = m_engine.linked();
    // Without Python the wizard restarts at Welcome, whatever step it was on.
    if (!m_pythonOK)
        m_step = Step::Welcome;
    rebuildPage();
}

bool FirstRunWizard::namesOK() const
{
    return SetupRules::wizardNamesOK(m_store.accounts(), m_store.tav().checking_account, m_found);
}

QString FirstRunWizard::namesHint() const
{
    return SetupRules::wizardNamesHint(m_store.accounts(), m_found);
}

bool FirstRunWizard::looksRight() const
{
    // False whenever there is no token field, that is, on any page other than Link and on Link
    // once it is linked.
    return m_tokenField && SetupRules::looksRight(m_tokenField->text());
}

int FirstRunWizard::dotCount() const
{
    return m_dots->count();
}

int FirstRunWizard::litDots() const
{
    return m_dots->lit();
}

// --- Moving and leaving -----------------------------------------------------------------------------------------

void FirstRunWizard::go(int delta)
{
    // Cleared so a status message from the step being left does not show on the next one.
    m_msg.clear();
    m_step = SetupRules::moved(m_step, delta, m_pythonOK);
    rebuildPage();
    // Runs after the rebuild, so the Pull page is already on screen when its automatic pull starts
    // and shows its spinner.
    enterStep();
}

void FirstRunWizard::enterStep()
{
    // Entering Pull starts the pull only if no accounts have been found and nothing is running, so
    // coming back to Pull after a good pull does not pull again.
    if (m_step == Step::Pull && m_found.isEmpty() && !m_working)
        doPull();
}

void FirstRunWizard::finish(const QString& tab)
{
    // Marked done before leaving, so every exit (Skip, Later, Escape, statements, Open Today)
    // counts the first run as finished.
    m_engine.userDefaults().setFirstRunDone(true);
    if (m_goTo)
        m_goTo(tab);
    accept();
}

void FirstRunWizard::startWithStatements()
{
    finish(QStringLiteral("budget"));
    // Tied to qApp rather than the wizard, so the timer still fires after the wizard has been
    // accepted and closed.
    QTimer::singleShot(400, qApp, [] { NotificationHub::instance().post(Notice::Import); });
}

void FirstRunWizard::done(int result)
{
    // Set before the dialog closes: callbacks that come back later check it and drop their
    // results, and reject() checks it so it does not finish twice.
    m_closed = true;
    QDialog::done(result);
}

// Escape and the close button end up accepting, through finish(), rather than rejecting; once the
// dialog has closed, a further reject does nothing.
void FirstRunWizard::reject()
{
    // Escape and the window's close button leave the way "Later" does.
    if (!m_closed)
        finish(QStringLiteral("setup"));
}

void FirstRunWizard::primaryPressed()
{
    // Steps with nothing to submit just move on, Names saves and draws first, and Done leaves for
    // the "today" tab.
    switch (m_step) {
    case Step::Welcome:
    case Step::Tools:
    case Step::Link:
    case Step::Pull:
        go(+1);
        break;
    case Step::Names:
        doNames();
        break;
    case Step::Done:
        finish(QStringLiteral("today"));
        break;
    }
}

// --- Actions ----------------------------------------------------------------------------------------------------

void FirstRunWizard::checkAgain()
{
    // A fresh check of Python, reported in the status line in green or red.
    m_pythonOK = m_engine.checkPython();
    m_msg =
        m_pythonOK ? QStringLiteral("✓ Installed.") : QStringLiteral("Not there yet — is the installer still running?");
    m_msgOK = m_pythonOK;
    rebuildPage();
}

void FirstRunWizard::doLink()
{
    QPointer<FirstRunWizard> self(this);
    // The claim's result arrives later, and the wizard may have closed by then, so it is reached
    // only through the QPointer and only while still open.
    auto finished = [self](const Engine::Result& claimed) {
        if (!self || self->m_closed)
            return;
        self->m_working = false;
        // Only a status of 0 counts as linked; the outcome text comes from TokenLink for both
        // success and failure.
        self->m_linked = claimed.status == 0;
        self->m_msgOK = self->m_linked;
        self->m_msg = TokenLink::outcome(claimed, QStringLiteral("Linked."));
        self->rebuildPage();
    };
    // A false return leaves the page and m_working as they were.
    if (!TokenLink::claim(m_engine, m_tokenField, m_working, std::move(finished)))
        return;
    // Set after the claim starts, so the rebuilt page shows "Linking…" and the Link, Back and
    // Continue buttons are disabled.
    m_working = true;
    m_msg.clear();
    rebuildPage();
}

void FirstRunWizard::doPull()
{
    // Both the "Pull now" button and enterStep() can start a pull; this keeps a second one from
    // starting while the first runs.
    if (m_working)
        return;
    m_working = true;
    m_msg.clear();
    rebuildPage();

    QPointer<FirstRunWizard> self(this);
    Engine* engine = &m_engine;
    // The pull and the parsing of its output run off the main thread; only the results are
    // captured for the main-thread part.
    inBackground([self, engine] {
        const Engine::Result pulled = engine->pull(false);
        const Engine::AccountNames fresh = Engine::newAccounts(pulled.output);
        onMain([self, pulled, fresh] {
            if (!self || self->m_closed)
                return;
            FirstRunWizard& w = *self;
            w.m_working = false;
            AccountNameMap accounts = w.m_store.accounts();
            bool added = false;
            // Only ids not already in the store are added, with their suggested names, so names
            // that are already stored are kept. setAccounts() is called only when something was
            // added.
            for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
                if (!accounts.contains(it.key())) {
                    accounts.insert(it.key(), it.value());
                    added = true;
                }
            }
            if (added)
                w.m_store.setAccounts(accounts);
            // Counted as a success when the pull returned 0 or any new account came back, even
            // with a non-zero status. m_found is then every stored account, not only the fresh
            // ones.
            if (pulled.status == 0 || !fresh.isEmpty()) {
                w.m_found = w.m_store.accounts();
                if (!w.m_found.isEmpty()) {
                    w.m_msgOK = true;
                    // go() clears the message and rebuilds the page, so this path returns without
                    // the rebuild below.
                    w.go(+1);
                    return;
                }
                w.m_msgOK = false;
                w.m_msg = QStringLiteral("The Bridge answered, but no accounts came back. Are any banks connected at ")
                          + Engine::bankFeedHost() + QStringLiteral(" yet?");
            } else {
                w.m_msgOK = false;
                w.m_msg = QStringLiteral("✗ ") + Engine::friendly(pulled.output);
            }
            w.rebuildPage();
        });
    });
}

void FirstRunWizard::doNames()
{
    // Ignored while work is running or until the names pass SetupRules; the primary button is also
    // disabled in that case.
    if (m_working || !namesOK())
        return;
    // Saved first, because the pull and render that follow need the names on disk.
    m_store.save();
    if (!m_store.error().isEmpty()) {
        // Moving on would leave the typed names behind unsaved; stay here and say why.
        m_msgOK = false;
        m_msg = QStringLiteral("✗ ") + m_store.error();
        rebuildPage();
        return;
    }
    m_working = true;
    m_msg.clear();
    rebuildPage();

    QPointer<FirstRunWizard> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine] {
        // Pulls with true and then renders, one after the other, on the background thread; the
        // render runs even when the pull failed.
        const Engine::Result pulled = engine->pull(true);
        const Engine::Result drawn = engine->render();
        onMain([self, pulled, drawn] {
            if (!self || self->m_closed)
                return;
            FirstRunWizard& w = *self;
            w.m_working = false;
            // A failed render keeps the wizard on Names with the reason shown.
            if (drawn.status != 0) {
                w.m_msgOK = false;
                w.m_msg = QStringLiteral("✗ ") + Engine::friendly(drawn.output);
                w.rebuildPage();
                return;
            }
            // A good render always moves on to Done. A failed pull is reported only after go(),
            // because go() clears m_msg, so the page is rebuilt again to show it.
            NotificationHub::instance().post(Notice::Rendered);
            w.go(+1);
            if (pulled.status != 0) {
                // The pages are drawn from what the folder holds, but the fresh pull did not happen: say so.
                w.m_msgOK = false;
                w.m_msg = QStringLiteral("✗ ") + Engine::friendly(pulled.output);
                w.rebuildPage();
            }
        });
    });
}

void FirstRunWizard::setLoginItem(bool on)
{
    m_loginItem = on;
    // A refusal from the login-item service is shown in red on the status line of the rebuilt Done
    // page.
    if (const std::optional<QString> refusal = loginItemService().setEnabled(on)) {
        m_msg = *refusal;
        m_msgOK = false;
    }
    rebuildPage();
}

// --- Pages ------------------------------------------------------------------------------------------------------

QVBoxLayout* FirstRunWizard::pageColumn(QWidget* page, int spacing)
{
    // No margins of its own: the page holder already adds 24 pixels on each side.
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QWidget* FirstRunWizard::statusLine(QWidget* parent)
{
    // Every page that shows a status line builds it from m_msg and m_msgOK: green when the last
    // action succeeded, red otherwise, and hidden when there is no message.
    auto* label = SetupLook::text(m_msg, parent, true);
    label->setObjectName(QStringLiteral("statusLine"));
    SetupLook::style(label, m_msgOK ? SetupLook::green() : SetupLook::red(), -1);
    label->setVisible(!m_msg.isEmpty());
    return label;
}

void FirstRunWizard::rebuildPage()
{
    if (m_page) {
        // The old page may be the sender of the signal that got us here: let it finish before it goes.
        m_page->hide();
        // Taken out of the holder at once, so the new page is the only one laid out, while
        // deleting it waits for the event loop.
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    // These point into the old page. Clearing them lets updateLinkControls(), updateNamesLine()
    // and looksRight() skip their work when the new page has no such widgets.
    m_tokenField = nullptr;
    m_linkButton = nullptr;
    m_tokenWarning = nullptr;
    m_namesLine = nullptr;
    switch (m_step) {
    case Step::Welcome:
        m_page = buildWelcome();
        break;
    case Step::Tools:
        m_page = buildTools();
        break;
    case Step::Link:
        m_page = buildLink();
        break;
    case Step::Pull:
        m_page = buildPull();
        break;
    case Step::Names:
        m_page = buildNames();
        break;
    case Step::Done:
        m_page = buildDone();
        break;
    }
    m_pageHolder->addWidget(m_page, 1);
    m_page->show(); // at once, not on the layout's later pass: the page is read right after a rebuild
    // The capsules are set again on every rebuild, from the current list of steps and the current
    // index.
    m_dots->set(int(steps().size()), index());
    updateFooter();
    // On an unlinked Link page the cursor goes straight to the token field, ready for a paste.
    if (m_tokenField)
        m_tokenField->setFocus();
}

QWidget* FirstRunWizard::buildWelcome()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    column->addWidget(SetupLook::titleBlock(
        QStringLiteral("Your money, on your computer, nowhere else."),
        QStringLiteral("Purslet pulls your balances and transactions once a day, keeps them as plain files on this "
                       "disk, and draws where the money is going. No account with us, no cloud, nothing to publish."),
        page));
    column->addLayout(SetupLook::bullets(
        {
            {QStringLiteral("lock.shield"),
             QStringLiteral(
                 "Your bank logins go to one place only: SimpleFIN Bridge's own bank-connection screen. This app "
                 "never asks for them and never sees them.")},
            {QStringLiteral("dollarsign.circle"),
             QStringLiteral(
                 "SimpleFIN Bridge is the one thing that costs money: $1.50 a month or $15 a year, paid to them "
                 "directly. Everything else is free.")},
            {QStringLiteral("folder"), QStringLiteral("Your data lives in ") + m_engine.dataDir()
                                           + QStringLiteral(". Never synced by this app; your backups cover it.")},
            {QStringLiteral("clock"),
             QStringLiteral(
                 "About ten minutes, most of it waiting on your banks. You can stop at any step and pick it up "
                 "later under Setup.")},
        },
        page));

    auto* box = new QGroupBox(page);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    auto* symbolHolder = new QWidget(box);
    symbolHolder->setFixedWidth(20);
    auto* symbolColumn = new QVBoxLayout(symbolHolder);
    symbolColumn->setContentsMargins(0, 2, 0, 0);
    symbolColumn->addWidget(new SymbolView(QStringLiteral("doc.badge.plus"), SetupLook::secondary(), 18, symbolHolder));
    symbolColumn->addStretch(1);
    row->addWidget(symbolHolder, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* head = SetupLook::text(QStringLiteral("Rather not link a bank? Start from statements."), box);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    texts->addWidget(head);
    auto* body = SetupLook::text(
        QStringLiteral("Download a few months of statements from your bank's website — CSV, QFX or PDF, checking and "
                       "every card — and bring in your budget. No account anywhere, nothing to pay; you import each "
                       "new month yourself."),
        box);
    SetupLook::style(body, SetupLook::secondary(), -1);
    texts->addWidget(body);
    auto* start = new QPushButton(QStringLiteral("Start with statements…"), box);
    start->setObjectName(QStringLiteral("startWithStatements"));
    start->setAutoDefault(false);
    // Starting from statements is offered only once Python is there.
    start->setEnabled(m_pythonOK);
    connect(start, &QPushButton::clicked, this, &FirstRunWizard::startWithStatements);
    texts->addWidget(start, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    column->addWidget(box);
    column->addStretch(1);
    return page;
}

QWidget* FirstRunWizard::buildTools()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    column->addWidget(SetupLook::titleBlock(
        QStringLiteral("One thing to install first"),
        QStringLiteral(
            "The engine is a few Python scripts, and Python on this computer arrives with your system's free "
            "Python 3 package. Nothing else on your computer changes."),
        page));
    column->addLayout(SetupLook::bullets(
        {
            {QStringLiteral("1.circle"),
             QStringLiteral(
                 "Click Install. Your system's own installer appears; click Install there too and agree to its "
                 "terms.")},
            {QStringLiteral("2.circle"), QStringLiteral("Wait for it to finish (a few minutes on a fast connection).")},
            {QStringLiteral("3.circle"), QStringLiteral("Come back here and click Check again.")},
        },
        page));
    auto* buttons = new QHBoxLayout;
    auto* install = new QPushButton(QStringLiteral("Install…"), page);
    install->setAutoDefault(false);
    // Only starts the system's installer; the step moves on once Check again finds Python.
    connect(install, &QPushButton::clicked, this, [this] { m_engine.installCommandLineTools(); });
    buttons->addWidget(install);
    auto* check = new QPushButton(QStringLiteral("Check again"), page);
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, this, &FirstRunWizard::checkAgain);
    buttons->addWidget(check);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(statusLine(page));
    column->addStretch(1);
    return page;
}

QWidget* FirstRunWizard::buildLink()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    column->addWidget(SetupLook::titleBlock(
        QStringLiteral("Link your bank through SimpleFIN Bridge"),
        QStringLiteral("The Bridge signs in to your banks and hands this app a read-only feed. You connect the banks "
                       "on their site; the app only ever gets a link."),
        page));
    column->addLayout(SetupLook::bullets(
        {
            {QStringLiteral("1.circle"),
             QStringLiteral(
                 "Open the Bridge, make an account, and connect your banks — the one with your main checking "
                 "account first.")},
            {QStringLiteral("2.circle"),
             QStringLiteral("On the Bridge, choose Create an app (any name) and copy its Setup Token: one long line of "
                            "letters, usually ending in =.")},
            {QStringLiteral("3.circle"),
             QStringLiteral("Paste it below. It's used once, right now, and never stored.")},
        },
        page));

    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(TokenLink::siteButton(QStringLiteral("Open ") + Engine::bankFeedHost(), m_hooks.open, page));
    siteRow->addStretch(1);
    column->addLayout(siteRow);

    // Once linked, the page shows a confirmation instead of the token field. m_tokenField stays
    // null, and Continue depends on m_linked alone.
    if (m_linked) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), SetupLook::green(), 16, page));
        auto* label =
            SetupLook::text(QStringLiteral("Linked. The token was spent; what's stored is a read-only link."), page);
        label->setObjectName(QStringLiteral("linkedLabel"));
        SetupLook::style(label, SetupLook::green());
        row->addWidget(label, 1);
        column->addLayout(row);
    } else {
        auto* tokenColumn = new QVBoxLayout;
        tokenColumn->setSpacing(6);
        auto* row = new QHBoxLayout;
        m_tokenField = TokenLink::tokenField(page);
        // Re-checks the token on every change to update the warning and the Link button.
        connect(m_tokenField, &QLineEdit::textChanged, this, &FirstRunWizard::updateLinkControls);
        // Enter links only a token that looks right; anything else does nothing.
        connect(m_tokenField, &QLineEdit::returnPressed, this, [this] {
            if (looksRight())
                doLink();
        });
        row->addWidget(m_tokenField, 1);
        // The label reflects m_working when the page is built; doLink() rebuilds the page after
        // setting it.
        m_linkButton = new QPushButton(m_working ? QStringLiteral("Linking…") : QStringLiteral("Link"), page);
        m_linkButton->setAutoDefault(false);
        connect(m_linkButton, &QPushButton::clicked, this, &FirstRunWizard::doLink);
        row->addWidget(m_linkButton);
        tokenColumn->addLayout(row);
        m_tokenWarning = SetupLook::text(
            QStringLiteral("That doesn't look like a setup token (a single long line, usually ending in =)."), page);
        SetupLook::style(m_tokenWarning, SetupLook::orange(), -2);
        tokenColumn->addWidget(m_tokenWarning);
        column->addLayout(tokenColumn);
        // Sets the warning and the button for the field's initial empty text.
        updateLinkControls();
    }
    column->addWidget(statusLine(page));
    column->addStretch(1);
    return page;
}

void FirstRunWizard::updateLinkControls()
{
    if (!m_tokenField)
        return;
    const bool right = looksRight();
    // An empty field shows no warning, but the Link button stays disabled, since an empty token
    // never looks right.
    m_tokenWarning->setVisible(!m_tokenField->text().isEmpty() && !right);
    m_linkButton->setEnabled(right && !m_working);
}

QWidget* FirstRunWizard::buildPull()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    column->addWidget(SetupLook::titleBlock(
        QStringLiteral("First pull"),
        QStringLiteral("Downloads about six weeks of balances and transactions from every bank you connected. Banks "
                       "can be slow; give it a minute."),
        page));
    // Three states: a spinner while the pull runs, a "Pull now" button while nothing has been
    // found, and only the status line once accounts are in (Continue is enabled then).
    if (m_working) {
        auto* row = new QHBoxLayout;
        auto* spinner = new QProgressBar(page);
        // A range of 0 to 0 makes the progress bar a busy indicator with no fixed end.
        spinner->setRange(0, 0);
        spinner->setFixedSize(60, 10);
        spinner->setTextVisible(false);
        row->addWidget(spinner);
        row->addWidget(new QLabel(QStringLiteral("Asking the Bridge…"), page));
        row->addStretch(1);
        column->addLayout(row);
    } else if (m_found.isEmpty()) {
        auto* pull = new QPushButton(QStringLiteral("Pull now"), page);
        pull->setObjectName(QStringLiteral("pullNow"));
        pull->setAutoDefault(false);
        connect(pull, &QPushButton::clicked, this, &FirstRunWizard::doPull);
        column->addWidget(pull, 0, Qt::AlignLeft);
    }
    column->addWidget(statusLine(page));
    column->addStretch(1);
    return page;
}

QWidget* FirstRunWizard::buildNames()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page, 14);
    column->addWidget(SetupLook::titleBlock(
        QStringLiteral("Name your accounts"),
        QStringLiteral("The Bridge gives each account an id; you give it a short name — “Checking”, “Savings”, “Visa”. "
                       "Tick the one that is your checking account: the chart is drawn for it."),
        page));
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The namer writes straight into the store; the store signals connected in the constructor
    // keep the names line and the footer in step.
    auto* namer = new AccountNamer(m_found, m_store, scroll);
    scroll->setWidget(namer);
    scroll->setMaximumHeight(220);
    // Tall enough for every row up to 220 pixels, plus 4: a namer 120 pixels tall gets 124, and
    // one 300 pixels tall gets 220 and scrolls.
    scroll->setMinimumHeight(std::min(220, namer->sizeHint().height() + 4));
    column->addWidget(scroll);
    m_namesLine = SetupLook::text(QString(), page);
    m_namesLine->setObjectName(QStringLiteral("namesLine"));
    column->addWidget(m_namesLine);
    updateNamesLine();
    column->addWidget(statusLine(page));
    column->addStretch(1);
    return page;
}

void FirstRunWizard::updateNamesLine()
{
    if (!m_namesLine)
        return;
    const bool ok = namesOK();
    // When the names pass, the line shows the chosen checking account; otherwise it shows
    // SetupRules' hint in orange.
    m_namesLine->setText(ok ? QStringLiteral("Checking: ") + m_store.tav().checking_account : namesHint());
    SetupLook::style(m_namesLine, ok ? SetupLook::secondary() : SetupLook::orange(), -1);
}

QWidget* FirstRunWizard::buildDone()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    column->addWidget(SetupLook::titleBlock(
        QStringLiteral("That's it"),
        QStringLiteral("Your Today page is drawn. From here on the app refreshes itself once a day; everything else is "
                       "optional and lives under Setup and Settings."),
        page));
    auto* list = new QVBoxLayout;
    list->setSpacing(10);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(10);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    auto* head = SetupLook::text(QStringLiteral("Start Purslet when I log in"), page);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    labels->addWidget(head);
    const UserDefaults& defaults = m_engine.userDefaults();
    // Two-digit hour and minute: a refresh at 7 and 5 reads "07:05".
    auto* caption = SetupLook::text(
        QString::asprintf("so the %02d:%02d refresh happens without you opening the app. Your desktop lists it "
                          "under Autostart.",
                          defaults.refreshHour(), defaults.refreshMinute()),
        page);
    caption->setObjectName(QStringLiteral("loginCaption"));
    SetupLook::style(caption, SetupLook::secondary(), -1);
    labels->addWidget(caption);
    switchRow->addLayout(labels, 1);
    auto* toggle = new QCheckBox(page);
    toggle->setObjectName(QStringLiteral("loginSwitch"));
    toggle->setAccessibleName(QStringLiteral("Start Purslet when I log in"));
    // Starts from the state last read or set, not from a fresh query.
    toggle->setChecked(m_loginItem);
    connect(toggle, &QCheckBox::clicked, this, &FirstRunWizard::setLoginItem);
    switchRow->addWidget(toggle, 0, Qt::AlignTop);
    list->addLayout(switchRow);
    list->addWidget(SetupLook::bullet(
        QStringLiteral("calendar"),
        QStringLiteral(
            "Tell it your bills and incomes under Settings → Bills, and the projection becomes yours instead "
            "of a flat line."),
        page));
    list->addWidget(SetupLook::bullet(
        QStringLiteral("rectangle.stack"),
        QStringLiteral("Make a card for a trip, a project, or the business: + → New card… (Ctrl+Shift+N)."), page));
    list->addWidget(SetupLook::bullet(
        QStringLiteral("eye.slash"),
        QStringLiteral("Numbers are hidden by default. The eye in the toolbar shows them; Settings turns that off."),
        page));
    column->addLayout(list);
    column->addWidget(statusLine(page));
    column->addStretch(1);
    return page;
}

void FirstRunWizard::updateFooter()
{
    const bool notDone = m_step != Step::Done;
    // No leaving button on Done; Welcome offers "Skip" and every other step offers "Later".
    m_leading->setVisible(notDone);
    m_leading->setText(m_step == Step::Welcome ? QStringLiteral("Skip — I'll use the Setup page")
                                               : QStringLiteral("Later"));
    m_leading->setToolTip(m_step == Step::Welcome ? QString() : kLaterHelp);

    // Back appears only on Tools, Link and Names, and is disabled while work is running.
    m_back->setVisible(m_step == Step::Tools || m_step == Step::Link || m_step == Step::Names);
    m_back->setEnabled(!m_working);

    bool enabled = true;
    QString title = QStringLiteral("Continue");
    switch (m_step) {
    case Step::Welcome:
        title = QStringLiteral("Get started");
        break;
    case Step::Tools:
        // Each step enables Continue only once its own condition holds: Python found, a link made,
        // accounts found, or names that pass.
        enabled = m_pythonOK;
        break;
    case Step::Link:
        enabled = m_linked && !m_working;
        break;
    case Step::Pull:
        enabled = !m_found.isEmpty() && !m_working;
        break;
    case Step::Names:
        // "&&" shows as a single "&" in the button text, since a lone "&" would mark a keyboard
        // shortcut.
        title = m_working ? QStringLiteral("Working…") : QStringLiteral("Save && draw");
        enabled = namesOK() && !m_working;
        break;
    case Step::Done:
        title = QStringLiteral("Open Today");
        break;
    }
    m_primary->setText(title);
    m_primary->setEnabled(enabled);
}
