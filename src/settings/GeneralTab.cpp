/*
 * Builds the general settings tab: plan fields that edit the store's plan and wait for the save
 * bar, and options written at once to the user defaults or the login item. Hooks stand in for the
 * shared defaults, login item, updater and folder opener; each unset hook is filled with the
 * shared one before any widget uses it. The store's tavChanged and accountsChanged signals and the
 * defaults' changed signal refill the widgets, and fillFromStore and fillDefaults run once at the
 * end of construction, after every widget exists. m_editing keeps a programmatic horizon change
 * from being written back as an edit.
 */
#include "settings/GeneralTab.h"

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/LoginItem.h"
#include "platform/UserDefaults.h"
#include "settings/SaveBar.h"
#include "settings/SettingsForm.h"
#include "update/Updater.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

using namespace SettingsForm;

GeneralTab::GeneralTab(ConfigStore& store, Engine& engine, SaveBar* bar, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_store(store), m_engine(engine), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("generalTab"));
    // Filled before anything below dereferences them; a hook the caller set is kept.
    if (!m_hooks.defaults)
        m_hooks.defaults = &UserDefaults::shared();
    if (!m_hooks.loginItem)
        m_hooks.loginItem = &LoginItem::shared();
    if (!m_hooks.updater)
        m_hooks.updater = &Updater::shared();
    if (!m_hooks.showFolder)
        m_hooks.showFolder = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    UserDefaults& defaults = *m_hooks.defaults;

    // The same layout as the plan tabs: the form scrolls and a given bar sits below it, reparented
    // into this tab.
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    if (bar) {
        bar->setParent(this);
        outer->addWidget(bar);
    }
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);

    auto* plan = new QFormLayout;
    m_title = new QLineEdit(content);
    // textEdited fires only for typing, not for setText, so fillFromStore putting the stored title
    // in is not written back.
    connect(m_title, &QLineEdit::textEdited, this,
            [this](const QString& text) { editTav(m_store, m_editing, [&](TavConfig& t) { t.title = text; }); });
    plan->addRow(QStringLiteral("Page title"), m_title);
    m_checking = new QComboBox(content);
    m_checking->setObjectName(QStringLiteral("checkingAccount"));
    // activated fires only on the person's pick, not on the refills; the item data holds the raw
    // name, so picking the "(none)" entry stores an empty string.
    connect(m_checking, &QComboBox::activated, this, [this](int index) {
        const QString name = m_checking->itemData(index).toString();
        editTav(m_store, m_editing, [&](TavConfig& t) { t.checking_account = name; });
    });
    plan->addRow(QStringLiteral("Checking account"), m_checking);
    m_horizon = new QSpinBox(content);
    // Stored horizons outside 30..400 are clamped for display by fillFromStore, so a stored 500
    // shows as 400 without being written back.
    m_horizon->setRange(30, 400);
    m_horizon->setSingleStep(10);
    m_horizon->setPrefix(QStringLiteral("Projection horizon: "));
    m_horizon->setSuffix(QStringLiteral(" days"));
    // valueChanged also fires on setValue, so this guard keeps fillFromStore's update from turning
    // into an edit.
    connect(m_horizon, &QSpinBox::valueChanged, this, [this](int days) {
        if (m_editing)
            return;
        editTav(m_store, m_editing, [&](TavConfig& t) { t.horizon_days = days; });
    });
    plan->addRow(m_horizon);
    column->addLayout(plan);

    QVBoxLayout* privacy = section(QStringLiteral("Privacy"), column, content);
    m_hide = new QCheckBox(QStringLiteral("Hide the numbers until I click the eye"), content);
    // Written to the defaults at once; these options never go through the save bar.
    connect(m_hide, &QCheckBox::toggled, this, [this](bool on) { m_hooks.defaults->setHideNumbers(on); });
    privacy->addWidget(m_hide);
    privacy->addWidget(
        note(QStringLiteral("Blurs balances, amounts, the chart and the menu-bar figure — so the app can "
                            "sit open on a desk. Labels and dates stay readable."),
             content));

    QVBoxLayout* ticker = section(QStringLiteral("Live ticker"), column, content);
    m_ticker =
        new QCheckBox(QStringLiteral("Scroll my positions with live prices along the bottom of the window"), content);
    // The interval picker is only usable while the ticker is on.
    connect(m_ticker, &QCheckBox::toggled, this, [this](bool on) {
        m_hooks.defaults->setTickerOn(on);
        m_tickerMinutes->setEnabled(on);
    });
    ticker->addWidget(m_ticker);
    auto* every = new QHBoxLayout;
    every->addWidget(new QLabel(QStringLiteral("Update every"), content));
    m_tickerMinutes = new QComboBox(content);
    // The labels read after "Update every", as in "Update every 5 minutes"; the item data holds
    // the minutes that are stored.
    for (const auto& [title, minutes] : {std::pair{"minute", 1}, {"5 minutes", 5}, {"15 minutes", 15}, {"hour", 60}})
        m_tickerMinutes->addItem(QString::fromLatin1(title), minutes);
    connect(m_tickerMinutes, &QComboBox::activated, this,
            [this](int index) { m_hooks.defaults->setTickerMinutes(m_tickerMinutes->itemData(index).toInt()); });
    every->addWidget(m_tickerMinutes);
    every->addStretch();
    ticker->addLayout(every);
    ticker->addWidget(note(QStringLiteral("Off by default. While it's on, the app asks Yahoo's public quote feed for "
                                          "the price of each symbol you hold, "
                                          "every few minutes. The request carries the ticker symbol only — no account, "
                                          "no shares, no amounts — but it "
                                          "does leave your computer, so it's your call. Prices are only shown: your "
                                          "saved values change only when you "
                                          "type or import new ones."),
                           content));

    QVBoxLayout* refresh = section(QStringLiteral("Daily refresh"), column, content);
    auto* at = new QHBoxLayout;
    at->addWidget(new QLabel(QStringLiteral("Refresh every day at"), content));
    m_hour = new QComboBox(content);
    m_hour->setObjectName(QStringLiteral("refreshHour"));
    // Hours 0 to 23 shown with two digits; the item data holds the number that findData matches
    // when filling.
    for (int h = 0; h < 24; ++h)
        m_hour->addItem(QString::asprintf("%02d", h), h);
    m_hour->setFixedWidth(70);
    connect(m_hour, &QComboBox::activated, this,
            [this](int index) { m_hooks.defaults->setRefreshHour(m_hour->itemData(index).toInt()); });
    at->addWidget(m_hour);
    at->addWidget(new QLabel(QStringLiteral(":"), content));
    m_minute = new QComboBox(content);
    m_minute->setObjectName(QStringLiteral("refreshMinute"));
    // Only quarter hours can be picked; a stored minute such as 10 matches no item, so the box
    // shows no choice.
    for (int m : {0, 15, 30, 45})
        m_minute->addItem(QString::asprintf("%02d", m), m);
    m_minute->setFixedWidth(70);
    connect(m_minute, &QComboBox::activated, this,
            [this](int index) { m_hooks.defaults->setRefreshMinute(m_minute->itemData(index).toInt()); });
    at->addWidget(m_minute);
    at->addStretch();
    refresh->addLayout(at);
    m_login = new QCheckBox(QStringLiteral("Start Purslet when I log in (so the refresh happens)"), content);
    m_login->setObjectName(QStringLiteral("loginItem"));
    // Read from the desktop once, when the tab is made; only the person's clicks change it afterwards.
    m_login->setChecked(m_hooks.loginItem->enabled());
    // A failure reported by setEnabled goes into the store's error, which the save bar shows; the
    // box stays as clicked.
    connect(m_login, &QCheckBox::toggled, this, [this](bool on) {
        if (const std::optional<QString> failure = m_hooks.loginItem->setEnabled(on))
            m_store.setError(QStringLiteral("Login item: ") + *failure);
    });
    refresh->addWidget(m_login);

    QVBoxLayout* updates = section(QStringLiteral("Updates"), column, content);
    auto* version = new QHBoxLayout;
    version->addWidget(new QLabel(QStringLiteral("Purslet ") + m_hooks.updater->version(), content));
    version->addStretch();
    m_checkUpdates = new QPushButton(QStringLiteral("Check for Updates"), content);
    // Without a checkForUpdates hook the button does nothing.
    connect(m_checkUpdates, &QPushButton::clicked, this, [this] {
        if (m_hooks.checkForUpdates)
            m_hooks.checkForUpdates();
    });
    // Unavailable while a check, download or installation runs, as in the application menu.
    const auto followUpdater = [this] { m_checkUpdates->setEnabled(!m_hooks.updater->state().busy()); };
    // The button is the context, so the connection ends with the button; the direct call below
    // sets the state for an update already running.
    connect(m_hooks.updater, &Updater::stateChanged, m_checkUpdates, followUpdater);
    followUpdater();
    version->addWidget(m_checkUpdates);
    updates->addLayout(version);
    updates->addWidget(note(QStringLiteral("Asks ") + m_hooks.updater->site().host()
                                + QStringLiteral(" whether there's a newer version. Nothing about you or your money is "
                                                 "sent; installing replaces only the app."),
                            content));

    QVBoxLayout* where = section(QStringLiteral("Where things live"), column, content);
    auto* folder = new QHBoxLayout;
    // Shown with the platform's separators, smaller and selectable so the path can be copied.
    auto* path = new QLabel(QDir::toNativeSeparators(m_engine.dataDir()), content);
    QFont caption = path->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    path->setFont(caption);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setWordWrap(true);
    folder->addWidget(path, 1);
    auto* show = new QPushButton(QStringLiteral("Show in Files"), content);
    connect(show, &QPushButton::clicked, this, [this] { m_hooks.showFolder(m_engine.dataDir()); });
    folder->addWidget(show);
    where->addLayout(folder);
    where->addWidget(note(QStringLiteral("tav.json, accounts.json, your ledger and the pages. Never synced anywhere by "
                                         "this app."),
                          content));
    column->addStretch(1);

    // During an edit from this tab only the checking list is refilled, so the title and horizon
    // keep what is being typed while a new checking choice still shows as current.
    connect(&m_store, &ConfigStore::tavChanged, this, [this] {
        if (!m_editing)
            fillFromStore();
        else
            fillChecking();
    });
    // The account names offered can change without the plan changing.
    connect(&m_store, &ConfigStore::accountsChanged, this, &GeneralTab::fillChecking);
    connect(&defaults, &UserDefaults::changed, this, &GeneralTab::fillDefaults);
    fillFromStore();
    fillDefaults();
}

QStringList GeneralTab::checkingChoices(const QStringList& known, const QString& current)
{
    QStringList choices = known;
    if (!choices.contains(current))
        choices.append(current);
    return choices;
}

void GeneralTab::showEvent(QShowEvent* event)
{
    // The ledger's account files may have changed since the last drawing.
    fillChecking();
    QWidget::showEvent(event);
}

void GeneralTab::fillFromStore()
{
    const TavConfig& tav = m_store.tav();
    if (m_title->text() != tav.title)
        m_title->setText(tav.title);
    m_editing = true;
    // Raised around setValue so the valueChanged handler does not write the clamped value back.
    m_horizon->setValue(int(std::clamp<qint64>(tav.horizon_days, 30, 400)));
    m_editing = false;
    fillChecking();
}

void GeneralTab::fillChecking()
{
    const QString current = m_store.tav().checking_account;
    const QStringList choices = checkingChoices(m_engine.knownAccounts(m_store.accounts().values()), current);
    // clear and setCurrentIndex do not emit activated, so refilling writes nothing; the index is
    // always found because checkingChoices always contains the current name.
    m_checking->clear();
    for (const QString& name : choices)
        m_checking->addItem(name.isEmpty() ? QStringLiteral("(none)") : name, name);
    m_checking->setCurrentIndex(int(choices.indexOf(current)));
}

void GeneralTab::fillDefaults()
{
    const UserDefaults& d = *m_hooks.defaults;
    // Blocked so that setting the boxes from the defaults does not write them back through
    // toggled; the combo boxes need no blocking because they only listen to activated.
    const QSignalBlocker b1(m_hide), b2(m_ticker);
    m_hide->setChecked(d.hideNumbers());
    m_ticker->setChecked(d.tickerOn());
    // Set here because the blocked toggled handler would not do it.
    m_tickerMinutes->setEnabled(d.tickerOn());
    // A stored value outside the choices shows no choice and stays as it is until one is picked.
    m_tickerMinutes->setCurrentIndex(m_tickerMinutes->findData(d.tickerMinutes()));
    m_hour->setCurrentIndex(m_hour->findData(d.refreshHour()));
    m_minute->setCurrentIndex(m_minute->findData(d.refreshMinute()));
}
