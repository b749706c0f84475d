/*
 * Draws the Setup tab as a column of cards built afresh from a SetupModel snapshot whenever
 * anything it depends on changes. Store, engine, defaults and notification signals all lead into
 * scheduleRebuild, which merges them into one queued rebuild; refresh first re-reads the link
 * status and the login-item state. Row buttons carry SetupModel actions, which trigger turns into
 * notices, engine calls or the link and names sheets. A change of checking account made in the tab
 * is saved and redrawn at once, but not while the names sheet is open, since that sheet has its
 * own save and cancel.
 */
#include "setup/SetupView.h"

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/Files.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "setup/LinkSheet.h"
#include "setup/NamesSheet.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

SetupView::SetupView(Engine& engine, ConfigStore& store, QWidget* parent) : SetupView(engine, store, Hooks{}, parent)
{
}

SetupView::SetupView(Engine& engine, ConfigStore& store, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_store(store), m_defaults(engine.userDefaults()), m_hooks(std::move(hooks))
{
    // An empty opener in the hooks falls back to the desktop's.
    if (!m_hooks.open)
        m_hooks.open = SetupLook::defaultOpener();
    m_loginItem = loginItemService().enabled();
    // The value checkingChanged compares against, so only a real change of checking account is
    // saved.
    m_seenChecking = m_store.tav().checking_account;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* holder = new QWidget(page);
    holder->setMaximumWidth(860);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(holder, 1);
    centre->addStretch(0); // what is left beyond the column's widest goes to the right
    scroll->setWidget(page);
    outer->addWidget(scroll);

    // Each finished render, from this tab or elsewhere, brings a full refresh.
    connect(&NotificationHub::instance(), &NotificationHub::posted, this, [this](const QString& name) {
        if (name == Notice::Rendered)
            refresh();
    });
    connect(&m_store, &ConfigStore::accountsChanged, this, &SetupView::scheduleRebuild);
    // Connected before the rebuild slot, so for the same signal checkingChanged runs first.
    connect(&m_store, &ConfigStore::tavChanged, this, &SetupView::checkingChanged);
    connect(&m_store, &ConfigStore::tavChanged, this, &SetupView::scheduleRebuild);
    connect(&m_engine, &Engine::pythonOKChanged, this, &SetupView::scheduleRebuild);
    connect(&m_engine, &Engine::hasStatementsChanged, this, &SetupView::scheduleRebuild);
    connect(&m_engine, &Engine::unnamedAccountsChanged, this, &SetupView::scheduleRebuild);
    // Only the refresh-time keys rebuild the tab; other changed defaults are ignored.
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == UserDefaults::RefreshHour || key == UserDefaults::RefreshMinute)
            scheduleRebuild();
    });
    // Built once at once so the tab is never empty before the first queued rebuild.
    rebuild();
}

LoginItem& SetupView::loginItemService() const
{
    return m_hooks.loginItem ? *m_hooks.loginItem : LoginItem::shared();
}

SetupModel SetupView::model() const
{
    // Each call gathers a fresh snapshot; rebuild and showNamesSheet never reuse an older one.
    return SetupModel(SetupModel::gather(m_engine, m_store, m_status, m_loginItem, m_defaults.refreshHour(),
                                         m_defaults.refreshMinute(), m_working, m_copied));
}

void SetupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Taking the snapshot again on show means a checking account changed while the tab was hidden
    // is not saved here.
    m_seenChecking = m_store.tav().checking_account;
    refresh();
}

void SetupView::refresh()
{
    // The link status is only read here, so the tab shows what the last show, render or link
    // found.
    m_status = m_engine.linkStatus();
    m_loginItem = loginItemService().enabled();
    scheduleRebuild();
}

void SetupView::scheduleRebuild()
{
    // Coalesced and queued: a change can come from inside one of the tab's own controls, which a rebuild replaces.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // The view is the timer's context, so a view deleted first never runs the rebuild.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void SetupView::checkingChanged()
{
    const QString now = m_store.tav().checking_account;
    // A tick in the names sheet is the sheet's until it is saved or cancelled there: saving the store here would
    // write it (and every other window's unsaved edits) behind the sheet's back.
    if (m_namesSheet)
        return;
    // An unchanged value, as when tavChanged comes from another field of the plan, saves nothing.
    if (now == m_seenChecking)
        return;
    // Recorded even while hidden, so showing the tab later does not save this value either.
    m_seenChecking = now;
    if (!isVisible())
        return;
    // A checking account picked in the tab reaches the disk and every page is drawn again with it.
    m_store.save();
    redraw();
}

void SetupView::rebuild()
{
    const SetupModel m = model();
    if (m_content) {
        // Hidden now so old and new cards never show together; deleted only once control is back
        // in the event loop.
        m_content->hide();
        m_content->deleteLater();
    }
    // Parented to the holder whose layout is m_column, then added to that layout below.
    m_content = new QWidget(m_column->parentWidget());
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(statusCard(m, m_content));
    // The warning box appears only when something blocks; the status card's colour follows the
    // same test.
    if (!m.blocking().isEmpty())
        column->addWidget(warningBox(m, m_content));
    column->addWidget(checklist(m.statementsTitle(), m.statementsRows(), m, m_content));
    column->addWidget(checklist(m.linkTitle(), m.linkRows(), m, m_content));
    // m_msg holds the last pull outcome, a pull note from the names sheet or a login-item refusal;
    // it stays until the next pull clears it.
    if (!m_msg.isEmpty()) {
        auto* message = SetupLook::text(m_msg, m_content, true);
        message->setObjectName(QStringLiteral("setupMessage"));
        SetupLook::style(message, palette().color(QPalette::WindowText), -1);
        column->addWidget(message);
    }
    column->addStretch(1);
    m_column->addWidget(m_content);
    m_content->show();
    emit redrawn();
}

QWidget* SetupView::statusCard(const SetupModel& m, QWidget* parent)
{
    const bool clear = m.blocking().isEmpty();
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("statusCard"));
    // Green border when nothing blocks, red otherwise; alphas of 153 and 128 out of 255 keep it
    // soft.
    card->setStyleSheet(
        QStringLiteral("#statusCard { background: palette(base); border-radius: 12px; border: 2px solid %1; }")
            .arg(clear ? QStringLiteral("rgba(36,138,61,153)") : QStringLiteral("rgba(201,42,42,128)")));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(14);
    line->addWidget(
        new SymbolView(clear ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
                       clear ? SetupLook::green() : SetupLook::red(), 34, card),
        0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = SetupLook::text(m.statusTitle(), card);
    title->setObjectName(QStringLiteral("statusTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() + 4);
    big.setBold(true);
    title->setFont(big);
    texts->addWidget(title);
    auto* summary = SetupLook::text(m.statusSummary(), card);
    summary->setObjectName(QStringLiteral("statusSummary"));
    SetupLook::style(summary, SetupLook::secondary());
    texts->addWidget(summary);
    auto* folder = SetupLook::text(m.dataFolderLine(), card, true);
    SetupLook::style(folder, SetupLook::secondary(), -2);
    texts->addWidget(folder);
    line->addLayout(texts, 1);
    return card;
}

QWidget* SetupView::warningBox(const SetupModel& m, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("warningBox"));
    box->setStyleSheet(QStringLiteral("#warningBox { background: rgba(194,106,0,36); border-radius: 10px; }"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(10);
    line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), SetupLook::orange(), 20, box), 0,
                    Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* head = SetupLook::text(m.warningTitle(), box);
    head->setObjectName(QStringLiteral("warningTitle"));
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    texts->addWidget(head);
    for (const QString& item : m.warningLines()) {
        auto* label = SetupLook::text(item, box);
        SetupLook::style(label, palette().color(QPalette::WindowText), -1);
        texts->addWidget(label);
    }
    line->addLayout(texts, 1);
    return box;
}

QWidget* SetupView::checklist(const QString& title, const QList<SetupModel::Row>& rows, const SetupModel& m,
                              QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(12, 8, 12, 4);
    column->setSpacing(0);
    for (const SetupModel::Row& r : rows) {
        column->addWidget(row(r, m, group));
        // A rule goes between rows, none after the row marked last.
        if (!r.last) {
            auto* rule = new QFrame(group);
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Plain);
            // A faint rule in the text colour, so it shows on a dark window as on a light one.
            rule->setStyleSheet(
                QStringLiteral("color: %1;").arg(Appearance::styleColor(Appearance::Role::Primary, 0.12)));
            column->addWidget(rule);
        }
    }
    return group;
}

QWidget* SetupView::row(const SetupModel::Row& r, const SetupModel& m, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(12);

    auto* markBox = new QWidget(line);
    markBox->setFixedWidth(92);
    auto* mark = new QHBoxLayout(markBox);
    mark->setContentsMargins(0, 2, 0, 0);
    mark->setSpacing(4);
    // ok wins over neutral: green check, then grey circle, then red cross.
    const QColor markColor = r.ok ? SetupLook::green() : r.neutral ? SetupLook::secondary() : SetupLook::red();
    mark->addWidget(new SymbolView(r.ok        ? QStringLiteral("checkmark.circle.fill")
                                   : r.neutral ? QStringLiteral("circle")
                                               : QStringLiteral("xmark.circle.fill"),
                                   markColor, 14, markBox));
    auto* markText = new QLabel(r.mark(), markBox);
    SetupLook::style(markText, markColor, -2, true);
    mark->addWidget(markText);
    mark->addStretch(1);
    layout->addWidget(markBox, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = SetupLook::text(r.label, line);
    QFont medium = label->font();
    medium.setWeight(QFont::Medium);
    label->setFont(medium);
    texts->addWidget(label);
    auto* detail = SetupLook::text(r.detail, line);
    SetupLook::style(detail, SetupLook::secondary(), -1);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);

    if (!r.actionTitle.isEmpty()) {
        auto* button = new QPushButton(r.actionTitle, line);
        button->setEnabled(!r.disabled);
        // The action is copied into the lambda, so the button does not depend on the row it was
        // built from.
        const SetupModel::Action action = r.action;
        connect(button, &QPushButton::clicked, this, [this, action] { trigger(action); });
        layout->addWidget(button, 0, Qt::AlignTop);
    }
    switch (r.trailing) {
    case SetupModel::Trailing::None:
        break;
    // Button and SettingsLink rows are built alike; only their title and action differ.
    case SetupModel::Trailing::Button:
    case SetupModel::Trailing::SettingsLink: {
        auto* button = new QPushButton(r.trailingTitle, line);
        button->setEnabled(!r.trailingDisabled);
        const SetupModel::Action action = r.trailingAction;
        connect(button, &QPushButton::clicked, this, [this, action] { trigger(action); });
        layout->addWidget(button, 0, Qt::AlignTop);
        break;
    }
    case SetupModel::Trailing::CheckingPicker:
        layout->addWidget(checkingPicker(m, line), 0, Qt::AlignTop);
        break;
    case SetupModel::Trailing::LoginSwitch: {
        auto* toggle = new QCheckBox(line);
        toggle->setObjectName(QStringLiteral("loginSwitch"));
        toggle->setAccessibleName(QStringLiteral("Start at login"));
        toggle->setToolTip(QStringLiteral("Start at login"));
        // Shows the tab's own record, which after a refusal is the person's choice rather than the
        // real state.
        toggle->setChecked(m_loginItem);
        // clicked rather than toggled, so setChecked above does not call setLoginItem.
        connect(toggle, &QCheckBox::clicked, this, [this](bool on) { setLoginItem(on); });
        layout->addWidget(toggle, 0, Qt::AlignTop);
        break;
    }
    }
    return line;
}

QComboBox* SetupView::checkingPicker(const SetupModel& m, QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("checkingPicker"));
    picker->setFixedWidth(220);
    const QStringList choices = m.pickerChoices();
    // The first choice carries an empty string, which clears the checking account when picked;
    // every other item carries its own text as the account name.
    picker->addItem(choices.first(), QString());
    for (int i = 1; i < choices.size(); ++i)
        picker->addItem(choices.at(i), choices.at(i));
    picker->setPlaceholderText(choices.first()); // shown while the plan names an account none of the choices is
    picker->setCurrentIndex(m.pickerIndex());
    // activated fires only for the person's choice, so setCurrentIndex above writes nothing; the
    // new plan emits tavChanged, which saves and redraws through checkingChanged.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        TavConfig tav = m_store.tav();
        tav.checking_account = picker->itemData(index).toString();
        m_store.setTav(tav);
    });
    return picker;
}

void SetupView::trigger(SetupModel::Action action)
{
    using A = SetupModel::Action;
    auto& hub = NotificationHub::instance();
    switch (action) {
    case A::None:
        break;
    case A::Import:
        hub.post(Notice::Import);
        break;
    case A::Manage:
        hub.post(Notice::Statements);
        break;
    case A::EditBudget:
        hub.post(Notice::EditBudget);
        break;
    case A::ImportBudget:
        hub.post(Notice::ImportBudget);
        break;
    case A::Send:
        hub.post(Notice::SendToDevice);
        break;
    case A::Investments:
        hub.post(Notice::Investments);
        break;
    case A::Install:
        m_engine.installCommandLineTools();
        break;
    case A::OpenSite:
        m_hooks.open(Engine::bankFeedSite());
        break;
    case A::Link:
        showLinkSheet();
        break;
    case A::Pull:
        pull();
        break;
    case A::Names:
        showNamesSheet();
        break;
    case A::CopyPrompt:
        copyPrompt();
        break;
    case A::OpenFolder:
        // The trailing slash makes the opener show the folder itself.
        m_hooks.open(QUrl::fromLocalFile(m_engine.aiDir() + QLatin1Char('/')));
        break;
    case A::OpenSettings:
        // A hook, when set, is used instead of the settingsRequested signal.
        if (m_hooks.openSettings)
            m_hooks.openSettings();
        else
            emit settingsRequested();
        break;
    }
}

void SetupView::setLoginItem(bool on)
{
    m_loginItem = on;
    if (const std::optional<QString> refusal = loginItemService().setEnabled(on))
        m_msg = *refusal; // the switch keeps the person's choice until the next refresh reads the real state
    scheduleRebuild();
}

void SetupView::showLinkSheet()
{
    // At most one link sheet: a second request brings the open one to the front.
    if (m_linkSheet) {
        m_linkSheet->raise();
        return;
    }
    QPointer<SetupView> self(this);
    auto* sheet = new LinkSheet(
        m_engine,
        [self] {
            if (self)
                self->refresh();
        },
        this, m_hooks.open);
    // Deletes itself when closed; open() shows it window-modal and returns at once.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_linkSheet = sheet;
    sheet->open();
}

void SetupView::showNamesSheet()
{
    if (m_namesSheet) {
        m_namesSheet->raise();
        return;
    }
    QPointer<SetupView> self(this);
    auto* sheet = new NamesSheet(
        model().mergedFound(),
        [self] {
            if (self)
                self->refresh();
        },
        m_engine, m_store, this);
    // The sheet's pull message lands in this tab's message line even after the sheet has closed.
    sheet->setPullNote([self](const QString& note) {
        if (self) {
            self->m_msg = note;
            self->scheduleRebuild();
        }
    });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Saved or cancelled, the checking account the store now holds is the one this tab has seen.
    connect(sheet, &QDialog::finished, this, [self] {
        if (self)
            self->m_seenChecking = self->m_store.tav().checking_account;
    });
    m_namesSheet = sheet;
    sheet->open();
}

void SetupView::pull()
{
    // One pull at a time; a second press while working does nothing.
    if (m_working)
        return;
    m_working = true;
    m_msg.clear();
    scheduleRebuild();
    QPointer<SetupView> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine] {
        const Engine::Result result = engine->pull(false);
        // The new accounts are read out of the pull's output while still on the background thread.
        const Engine::AccountNames found = Engine::newAccounts(result.output);
        onMain([self, result, found] {
            if (!self)
                return;
            self->m_working = false;
            AccountNameMap accounts = self->m_store.accounts();
            bool added = false;
            // Only ids the store lacks are added, so names already given stay: with A named and a
            // pull finding A and B, only B is added, under the name the pull reported.
            for (auto it = found.cbegin(); it != found.cend(); ++it) {
                if (!accounts.contains(it.key())) {
                    accounts.insert(it.key(), it.value());
                    added = true;
                }
            }
            // setAccounts, and so accountsChanged, happens only when something was added.
            if (added)
                self->m_store.setAccounts(accounts);
            self->refresh();
            // Set after refresh; refresh only queues the rebuild, so the rebuild still shows this
            // message.
            self->m_msg = SetupModel::pullMessage(int(found.size()), result.status, Engine::friendly(result.output));
            // The names sheet opens whenever the pull reported accounts, even known ones, and
            // pulls and renders itself on save; with none, a successful pull goes straight to a
            // render and a failed one only shows its message.
            if (!found.isEmpty())
                self->showNamesSheet();
            else if (result.status == 0)
                self->redraw();
            self->scheduleRebuild();
        });
    });
}

void SetupView::redraw()
{
    Engine* engine = &m_engine;
    inBackground([engine] {
        // The result is not looked at; Rendered is posted either way, so each listening view, this
        // one included, refreshes.
        engine->render();
        onMain([] { NotificationHub::instance().post(Notice::Rendered); });
    });
}

void SetupView::copyPrompt()
{
    const FileBytes file =
        readRegularFile(QDir(m_engine.aiDir()).filePath(QStringLiteral("prompt.txt")), kSmallFileCap);
    // When the read fails nothing is copied and the tab shows no change.
    if (!file.ok())
        return;
    const QString text = QString::fromUtf8(file.bytes);
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(text);
    // Passed into the model on the next rebuild, so the tab can show that the prompt was copied.
    m_copied = true;
    scheduleRebuild();
    QPointer<SetupView> self(this);
    // After 2000 ms the flag drops and the tab is rebuilt without it.
    QTimer::singleShot(2000, this, [self] {
        if (!self)
            return;
        self->m_copied = false;
        self->scheduleRebuild();
    });
}
