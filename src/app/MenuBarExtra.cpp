/*
 * Turns the engine's state into the tray entry's menu in two steps. MenuBarContent::items is a
 * pure function that makes a list of TrayItem values from a TrayState snapshot. MenuBarExtra then
 * turns that list into QActions on one QMenu, replacing them all on each rebuild. rebuild runs
 * when the engine's summary, busy, linked or statements state changes, when the updater's state
 * changes, and when the hide-numbers default changes. The menu exists whether or not a tray does,
 * and the tray icon is made either at construction or once TrayHost reports a tray. Each action
 * calls one of the injected callbacks and does nothing when that callback is empty, except Quit,
 * which falls back to ending the event loop.
 */
#include "app/MenuBarExtra.h"

#include "platform/Notifications.h"
#include "platform/Texts.h"
#include "platform/UserDefaults.h"
#include "platform/gui/TrayHost.h"
#include "update/Updater.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace MenuBarContent {

QString menuTitle(const std::optional<Engine::Summary>& summary, bool hideNumbers, const QLocale& locale)
{
    // Whole units in the person's currency, as the pages write the figure (dollars where the locale names none).
    if (summary && !hideNumbers)
        return Texts::wholeMoney(summary->effective, locale);
    // No summary yet, or numbers hidden, both give the plain name, so nothing about money leaks
    // into the tray's title or tooltip.
    return QStringLiteral("Purslet");
}

// The first item is always the title line, which lets rebuild read items.first() for the tooltip.
// Without a shown summary the list has seven items: title, divider, Refresh, Open, Check for
// Updates, divider and Quit. With one shown it has four or five more: checking, net worth, at most
// one source line and a divider.
QList<TrayItem> items(const TrayState& state, const QLocale& locale)
{
    using Kind = TrayItem::Kind;
    using Action = TrayItem::Action;
    QList<TrayItem> menu;
    menu << TrayItem{Kind::Text, menuTitle(state.summary, state.hideNumbers, locale), false, Action::None, {}};
    menu << TrayItem{Kind::Divider, {}, true, Action::None, {}};

    // Account names and figures appear only while numbers are visible; with hiding on, the menu
    // keeps just the commands.
    if (state.summary && !state.hideNumbers) {
        const Engine::Summary& s = *state.summary;
        const auto money = [&locale](double amount) { return Texts::wholeMoney(amount, locale); };
        menu << TrayItem{
            Kind::Button,
            s.checkingAccount + QStringLiteral(": ") + money(s.effective),
            true,
            Action::Jump,
            {{QStringLiteral("tab"), QStringLiteral("ledger")},
             {QStringLiteral("hash"), s.ledgerHash(s.checkingAccount, QStringLiteral("From the menu bar"))}}};
        // A net worth that lacks the investments is no net worth: the accounts page says why.
        menu << TrayItem{Kind::Button,
                         QStringLiteral("Net worth: ")
                             + (s.networthProblem ? QStringLiteral("not known") : money(s.networth)),
                         true,
                         Action::Jump,
                         {{QStringLiteral("tab"), QStringLiteral("accounts")}}};
        // Statements as the source take precedence over staleness, and a feed under one day old
        // adds no line. For example, staleDays 3 reads "⚠️ feed 3 day(s) stale".
        if (s.source && *s.source == QLatin1String("statements"))
            menu << TrayItem{Kind::Text,
                             QStringLiteral("From statements · as of ") + Texts::mediumDay(s.balanceDate, locale),
                             false,
                             Action::None,
                             {}};
        else if (s.staleDays >= 1)
            menu << TrayItem{Kind::Text,
                             QStringLiteral("⚠️ feed ") + QString::number(s.staleDays)
                                 + QStringLiteral(" day(s) stale"),
                             false,
                             Action::None,
                             {}};
        menu << TrayItem{Kind::Divider, {}, true, Action::None, {}};
    }

    // Disabled while the engine is busy, so a second refresh cannot start from here.
    menu << TrayItem{Kind::Button,
                     state.busy ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh Now"),
                     !state.busy,
                     Action::Refresh,
                     {}};
    menu << TrayItem{Kind::Button, QStringLiteral("Open Purslet"), true, Action::Open, {}};
    // Disabled while the updater runs a check, download or installation.
    menu << TrayItem{Kind::Button, QStringLiteral("Check for Updates…"), !state.updating, Action::CheckForUpdates, {}};
    menu << TrayItem{Kind::Divider, {}, true, Action::None, {}};
    menu << TrayItem{Kind::Button, QStringLiteral("Quit Purslet"), true, Action::Quit, {}};
    return menu;
}

} // namespace MenuBarContent

MenuBarExtra::MenuBarExtra(Engine& engine, UserDefaults& defaults, Actions actions, QObject* parent)
    : QObject(parent), m_engine(engine), m_defaults(defaults), m_actions(std::move(actions))
{
    // A QMenu is a widget and cannot take this QObject as its parent, so the destructor deletes
    // it.
    m_menu = new QMenu;
    connect(&engine, &Engine::summaryChanged, this, &MenuBarExtra::rebuild);
    connect(&engine, &Engine::busyChanged, this, &MenuBarExtra::rebuild);
    connect(&engine, &Engine::linkedChanged, this, &MenuBarExtra::rebuild);
    connect(&engine, &Engine::hasStatementsChanged, this, &MenuBarExtra::rebuild);
    connect(&Updater::shared(), &Updater::stateChanged, this, &MenuBarExtra::rebuild);
    // Statements imported elsewhere while the application runs show when the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_engine.refreshStatements(); });
    // Other keys of the defaults are ignored; only the hide flag changes what the menu shows.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == UserDefaults::HideNumbers)
            rebuild();
    });
    TrayHost& host = TrayHost::shared();
    if (host.available()) {
        showInTray();
    } else {
        // The m_tray check keeps a repeated availability signal from adding a second icon. rebuild
        // runs afterwards because the tooltip is set only once m_tray exists.
        connect(&host, &TrayHost::becameAvailable, this, [this] {
            if (m_tray)
                return;
            showInTray();
            rebuild();
            emit shownLater();
        });
    }
    // Fills the menu at once rather than waiting for the first engine signal.
    rebuild();
}

void MenuBarExtra::showInTray()
{
    // Parented to this object, so the icon goes away with the entry.
    m_tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/purslet/purslet.svg")), this);
    m_tray->setContextMenu(m_menu);
    // A plain click opens the main window; the context menu covers the rest.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_actions.openMain)
            m_actions.openMain();
    });
    m_tray->show();
}

MenuBarExtra::~MenuBarExtra()
{
    delete m_menu;
}

bool MenuBarExtra::shown() const
{
    // False both before any tray appeared and while the icon is not visible.
    return m_tray && m_tray->isVisible();
}

TrayState MenuBarExtra::state() const
{
    // Aggregate order follows TrayState: summary, hideNumbers, busy, linked, hasStatements,
    // updating.
    return {m_engine.summary(), m_defaults.hideNumbers(), m_engine.busy(),
            m_engine.linked(),  m_engine.hasStatements(), Updater::shared().state().busy()};
}

void MenuBarExtra::rebuild()
{
    const QList<TrayItem> items = MenuBarContent::items(state(), QLocale());
    // The tooltip is the balance, or the application's name while numbers are hidden or there is
    // no summary.
    if (m_tray)
        m_tray->setToolTip(items.first().title);
    // clear() removes the previous actions and with them their connections, so each rebuild starts
    // from an empty menu instead of patching items.
    m_menu->clear();
    for (const TrayItem& item : items) {
        if (item.kind == TrayItem::Kind::Divider) {
            m_menu->addSeparator();
            continue;
        }
        // Titles carry account names.
        QAction* action = m_menu->addAction(Texts::asLabel(item.title));
        action->setEnabled(item.enabled);
        switch (item.action) {
        case TrayItem::Action::None:
            break;
        case TrayItem::Action::Jump:
            // The jump is copied into the lambda, so it outlives the temporary item list.
            connect(action, &QAction::triggered, this, [this, info = item.info] { show(info); });
            break;
        case TrayItem::Action::Refresh:
            connect(action, &QAction::triggered, this, [this] {
                if (m_actions.refresh)
                    m_actions.refresh();
            });
            break;
        case TrayItem::Action::Open:
            connect(action, &QAction::triggered, this, [this] {
                if (m_actions.openMain)
                    m_actions.openMain();
            });
            break;
        case TrayItem::Action::CheckForUpdates:
            connect(action, &QAction::triggered, this, [this] {
                if (m_actions.checkForUpdates)
                    m_actions.checkForUpdates();
            });
            break;
        case TrayItem::Action::Quit:
            connect(action, &QAction::triggered, this, [this] {
                if (m_actions.quit)
                    m_actions.quit();
                else
                    QCoreApplication::quit();
            });
            break;
        }
    }
}

void MenuBarExtra::show(const QVariantMap& info)
{
    if (m_actions.openMain)
        m_actions.openMain();
    // The timer is tied to the hub rather than to this object, so the jump is still posted 300 ms
    // later even if the tray entry is gone by then.
    QTimer::singleShot(300, &NotificationHub::instance(),
                       [info] { NotificationHub::instance().post(Notice::Open, info); });
}
