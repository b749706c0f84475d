/*
 * Lists every imported statement in one card per account, lets the person set an account's balance
 * in an editor drawn inside its card, and removes statements after a question whose counts come
 * from a background preview. Engine reads, previews and removals run through inBackground and come
 * back through onMain. A QPointer guards each reply against a deleted sheet, and numbered reads
 * and asks drop stale replies. rebuild redraws the whole list from m_records and m_balanceFor each
 * time, so focus, a half-typed day and a red amount are saved before and put back after. Removals
 * are queued and run one at a time, and any close renders again through the engine when something
 * changed.
 */
#include "statements/StatementsSheet.h"

#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "engine/ToolReplies.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Confirm.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Typing.h"
#include "statements/ImportView.h"
#include "statements/SheetParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using SheetParts::Size;
using Tone = Symbols::Tone;

// ---- the pieces of the rows ----

QStringList StatementsSheet::accountsOf(const QList<Record>& records)
{
    QStringList names;
    for (const Record& r : records) {
        if (r.contains(QStringLiteral("account")))
            names.append(r.value(QStringLiteral("account")));
    }
    // Duplicates are dropped before sorting; e.g. records naming "b", "A", "b" give ["A", "b"],
    // and records with no "account" are left out.
    names.removeDuplicates();
    // Plain character order: upper case before lower case, whatever the locale.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

QList<StatementsSheet::Record> StatementsSheet::recordsOf(const QList<Record>& records, const QString& account)
{
    QList<Record> mine;
    for (const Record& r : records) {
        if (r.contains(QStringLiteral("account")) && r.value(QStringLiteral("account")) == account)
            mine.append(r);
    }
    // The start texts are compared as plain characters, which gives day order for "yyyy-MM-dd"
    // texts; a record with no start sorts first, and equal starts keep their list order.
    std::stable_sort(mine.begin(), mine.end(), [](const Record& a, const Record& b) {
        return a.value(QStringLiteral("start")).compare(b.value(QStringLiteral("start"))) < 0;
    });
    return mine;
}

bool StatementsSheet::isCard(const QList<Record>& records, const QString& account)
{
    // One record of the account with kind "card" is enough, whatever its other records say.
    return std::any_of(records.begin(), records.end(), [&](const Record& r) {
        return r.contains(QStringLiteral("account")) && r.value(QStringLiteral("account")) == account
               && r.value(QStringLiteral("kind")) == QLatin1String("card");
    });
}

QString StatementsSheet::checkWords(const QString& check)
{
    // The three exact words are tried first, so only some other text is searched for "forced"; a
    // text matching nothing is shown as it stands.
    if (check == QLatin1String("tied"))
        return QStringLiteral("adds up to its balances");
    if (check == QLatin1String("exact"))
        return QStringLiteral("the bank's exact download");
    if (check == QLatin1String("unchecked"))
        return QStringLiteral("no balances to check against");
    if (check.contains(QLatin1String("forced")))
        return QStringLiteral("imported anyway (didn't add up)");
    return check;
}

std::pair<QString, Symbols::Tone> StatementsSheet::rowIcon(const QString& check)
{
    // Any check starting with "tied" gets the green seal; every text not matched here, an empty
    // one included, falls to the orange warning.
    if (check.startsWith(QLatin1String("tied")) || check == QLatin1String("exact"))
        return {QStringLiteral("checkmark.seal.fill"), Tone::Green};
    if (check == QLatin1String("unchecked"))
        return {QStringLiteral("circle.dashed"), Tone::Secondary};
    return {QStringLiteral("exclamationmark.triangle.fill"), Tone::Orange};
}

QString StatementsSheet::detailLine(const Record& r, const QLocale& locale)
{
    // A missing "added" or "rows" reads as "0"; e.g. start "2025-01-01", end "2025-01-31", added
    // 12, rows 14 and check "exact" give "Jan 1, 2025 – Jan 31, 2025 · 12 of 14 rows added · the
    // bank's exact download" in an English locale.
    return ImportSheet::day(r.value(QStringLiteral("start")), locale) + QStringLiteral(" – ")
           + ImportSheet::day(r.value(QStringLiteral("end")), locale) + QStringLiteral(" · ")
           + r.value(QStringLiteral("added"), QStringLiteral("0")) + QStringLiteral(" of ")
           + r.value(QStringLiteral("rows"), QStringLiteral("0")) + QStringLiteral(" rows added · ")
           + checkWords(r.value(QStringLiteral("check")));
}

QString StatementsSheet::confirmText(const Record& r)
{
    // Used when no removal preview is in, so it counts the statement's own "added" rows, "0" when
    // it has none.
    return r.value(QStringLiteral("file")) + QStringLiteral(" comes out of ") + r.value(QStringLiteral("account"))
           + QStringLiteral(": its ") + r.value(QStringLiteral("added"), QStringLiteral("0"))
           + QStringLiteral(
               " rows and the balance it gave. You can import it again afterwards, into the right account.");
}

static QString rowCount(qint64 n)
{
    // rowCount(1) gives "1 row" and rowCount(0) gives "0 rows".
    return QString::number(n) + (n == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

// The rows another statement holds as well stay in the ledger as that statement's: the warning counts only the rows
// that leave, and names the others.
QString StatementsSheet::confirmText(const Record& r, const engine::StatementRemoval& removal)
{
    QString text = r.value(QStringLiteral("file")) + QStringLiteral(" comes out of ")
                   + r.value(QStringLiteral("account")) + QStringLiteral(": its ") + QString::number(removal.leave)
                   + QStringLiteral(" rows and the balance it gave.");
    // Only "leave" is counted as the rows; e.g. leave 10 and stay 1 add " 1 row stays: another
    // statement holds it too." before the closing sentence.
    if (removal.stay > 0)
        text += QStringLiteral(" ") + rowCount(removal.stay)
                + (removal.stay == 1 ? QStringLiteral(" stays: another statement holds it too.")
                                     : QStringLiteral(" stay: another statement holds them too."));
    return text + QStringLiteral(" You can import it again afterwards, into the right account.");
}

QString StatementsSheet::removedText(const Record& r, const std::optional<engine::StatementRemoval>& removal)
{
    QString text = QStringLiteral("Removed ") + r.value(QStringLiteral("file")) + QStringLiteral(".");
    // Without a preview only the file is named; with leave 3 and stay 0 the text is "Removed x. 3
    // rows left the ledger."
    if (removal) {
        text += QStringLiteral(" ") + rowCount(removal->leave) + QStringLiteral(" left the ledger");
        if (removal->stay > 0)
            text += QStringLiteral("; ") + rowCount(removal->stay) + QStringLiteral(" stayed with another statement");
        text += QStringLiteral(".");
    }
    return text;
}

// ---- the sheet ----

StatementsSheet::StatementsSheet(Engine& engine, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_asOf(QDate::currentDate())
{
    setWindowTitle(QStringLiteral("Statements"));
    setFixedWidth(680);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(SheetParts::label(QStringLiteral("Statements"), Size::Title2, Tone::Primary, this));
    column->addWidget(SheetParts::label(
        QStringLiteral("Everything imported, by account. Removing one takes its rows and the balance it gave back out "
                       "of the ledger; the file can be imported again."),
        Size::Body, Tone::Secondary, this, true));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar is always shown, so the list's width does not change as cards come and go.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMinimumHeight(260);
    scroll->setMaximumHeight(460);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 6, 0);
    m_listLayout->setSpacing(14);
    scroll->setWidget(m_list);
    column->addWidget(scroll);

    m_msgLabel = SheetParts::label(QString(), Size::Callout, Tone::Secondary, this, true);
    m_msgLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_msgLabel);

    auto* bottom = new QHBoxLayout;
    m_import = new QPushButton(QStringLiteral("Import statements…"), this);
    // Only Done is the default button, so Return outside the balance editor closes the sheet
    // rather than opening the import.
    m_import->setAutoDefault(false);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    bottom->addWidget(m_import);
    bottom->addStretch(1);
    bottom->addWidget(m_done);
    column->addLayout(bottom);

    connect(m_done, &QPushButton::clicked, this, &StatementsSheet::closeSheet);
    connect(m_import, &QPushButton::clicked, this, &StatementsSheet::importMore);
    // The first drawing uses whatever m_records already holds; the records are read from the
    // engine only when the sheet is first shown.
    rebuild();
    refreshMessage();
}

StatementsSheet::~StatementsSheet()
{
    // A question still open when the sheet goes is handed to deleteLater.
    if (m_confirmBox)
        m_confirmBox->deleteLater();
}

void StatementsSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows keep the list as it stands; only the first one starts a read.
    if (m_appeared)
        return;
    m_appeared = true;
    reload();
}

// Escape closes the sheet the way Done does, so a change is still redrawn.
void StatementsSheet::reject()
{
    closeSheet();
}

// List reads are numbered: only the newest one asked for may set the list, so a slow read started before a
// removal cannot bring the removed statement back.
void StatementsSheet::reload()
{
    const quint64 number = ++m_reads;
    QPointer<StatementsSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, number] {
        const QList<Record> records = engine->statementRecords();
        onMain([self, number, records] {
            // The sheet can be deleted while the read runs, and the QPointer is null then.
            if (!self)
                return;
            // listRead goes out for every finished read, a stale one included, but only the newest
            // read replaces the records.
            if (number == self->m_reads) {
                self->m_records = records;
                self->rebuild();
            }
            emit self->listRead();
        });
    });
}

void StatementsSheet::openBalance(const QString& account)
{
    // A fresh editor: nothing typed into the last one's day carries over.
    if (m_asOfField) {
        // The old day field is silenced before rebuild deletes it. Setting the pointer to null
        // also keeps rebuild from carrying its typed text into the new editor.
        m_asOfField->blockSignals(true);
        m_asOfField = nullptr;
    }
    m_balanceFor = account;
    m_amount.clear();
    // Each opened editor starts on today and an empty amount.
    m_asOf = QDate::currentDate();
    rebuild();
    // The button pressed is gone with the old list: the keyboard goes on in the balance it opened.
    if (m_amountField)
        m_amountField->setFocus(Qt::OtherFocusReason);
}

void StatementsSheet::setAmount(const QString& amount)
{
    m_amount = amount;
    // The text is set only when it differs, so a call made from the field's own textEdited leaves
    // the cursor where the person is typing.
    if (m_amountField && m_amountField->text() != amount)
        m_amountField->setText(amount);
    refreshSave();
    emit stateChanged();
}

void StatementsSheet::refreshSave()
{
    if (m_save)
        m_save->setEnabled(!Texts::trimBlanksAndTabs(m_amount).isEmpty() && !(m_amountField && m_amountField->refused())
                           && !(m_asOfField && m_asOfField->refused()));
}

void StatementsSheet::setAsOf(const QDate& date)
{
    m_asOf = date;
    if (m_asOfField)
        m_asOfField->setDate(date);
    emit stateChanged();
}

// The one run the sheet waits for: a typed balance is short and the person is looking at it.
void StatementsSheet::saveBalance()
{
    // Nothing is saved while no account's editor is open or the amount is blank.
    if (!m_balanceFor || Texts::trimBlanksAndTabs(m_amount).isEmpty())
        return;
    // The amount and the day as their fields show them, or nothing at all while one of them holds none: the amount
    // is read whole as the person's locale writes it, and the tool gets it in one plain form ("1650.5").
    const std::optional<double> amount =
        Texts::readAmount(m_amount, m_amountField ? m_amountField->locale() : locale());
    // With no amount field drawn, a readable amount counts as taken.
    const bool amountTaken = m_amountField ? m_amountField->take() : amount.has_value();
    // With no day field drawn, m_asOf stands as it is.
    const bool dayTaken = !m_asOfField || m_asOfField->take();
    if (!amount || !amountTaken || !dayTaken)
        return;
    const QString account = *m_balanceFor;
    const Engine::Result r =
        m_engine.runTool(ToolCommands::statementBalance(account, *amount, m_asOf, isCard(m_records, account)));
    if (r.status == 0) {
        m_msg = QStringLiteral("Saved ") + account + QStringLiteral("'s balance.");
        // The editor is closed before rebuild, so its fields go with the old list and focus
        // returns to the account's Set balance….
        m_balanceFor.reset();
        m_changed = true;
        rebuild();
        focusSetBalance(account);
    } else {
        // On failure the editor stays open with the amount and day as typed, so the person can
        // correct them and save again.
        m_msg = ToolReplies::failureLine(r.output, QStringLiteral("failed"));
    }
    refreshMessage();
}

void StatementsSheet::cancelBalance()
{
    // The account is copied before the reset so the card's button can still be found after the
    // redraw.
    const std::optional<QString> account = m_balanceFor;
    m_balanceFor.reset();
    rebuild();
    if (account)
        focusSetBalance(*account);
}

void StatementsSheet::focusSetBalance(const QString& account)
{
    // The editor's buttons are gone with it: the keyboard goes back to the account's "Set balance…".
    for (auto* card : m_list->findChildren<QFrame*>(QStringLiteral("accountCard")))
        if (card->property("account").toString() == account)
            if (auto* button = card->findChild<QPushButton*>(QStringLiteral("setBalance")))
                button->setFocus(Qt::OtherFocusReason);
}

// The warning counts what the removal would do, so the tool previews it first (the rows another statement holds
// too stay); the question opens when the count is in, or with the statement's own count when the preview fails.
void StatementsSheet::askRemove(const Record& record)
{
    // m_confirm is set at once, so listeners of stateChanged see an ask in progress before the
    // preview returns.
    m_confirm = record;
    // A later ask raises m_asks, and a closed question clears m_confirm; either one makes this
    // preview's reply drop.
    const quint64 number = ++m_asks;
    emit stateChanged();
    // A record without an id cannot be previewed, and queueRemoval would drop it, so the question
    // opens at once with the record's own count.
    if (!record.contains(QStringLiteral("id"))) {
        openConfirm(record, std::nullopt);
        return;
    }
    QPointer<StatementsSheet> self(this);
    Engine* engine = &m_engine;
    const QString id = record.value(QStringLiteral("id"));
    inBackground([self, engine, id, number] {
        const std::optional<engine::StatementRemoval> removal = engine->removalPreview(id);
        onMain([self, number, removal] {
            if (!self || number != self->m_asks || !self->m_confirm)
                return;
            self->openConfirm(*self->m_confirm, removal);
        });
    });
}

void StatementsSheet::openConfirm(const Record& record, const std::optional<engine::StatementRemoval>& removal)
{
    // Closing an earlier question runs its finished handler, which clears m_confirm. That is why
    // the record is set again on the next line.
    if (m_confirmBox)
        m_confirmBox->close();
    m_confirm = record;
    QMessageBox* box = Confirm::destructive(this, QStringLiteral("Remove this statement?"),
                                            removal ? confirmText(record, *removal) : confirmText(record), QString(),
                                            QStringLiteral("Remove"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The handler reads the record from m_confirm and the preview as captured here; Remove queues
    // them, and any other answer only clears the ask.
    connect(box, &QMessageBox::finished, this, [this, box, removal] {
        const std::optional<Record> record = m_confirm;
        m_confirm.reset();
        if (Confirm::goAhead(box) && record)
            queueRemoval(*record, removal);
        emit stateChanged();
    });
    m_confirmBox = box;
    // open() shows the question modal to this window without waiting, so this method returns at
    // once.
    box->open();
    emit stateChanged();
}

// Confirmed removals run one after another: each one's tool run and list read finish before the next starts, so
// two removals never change the ledger at once.
void StatementsSheet::remove(const Record& record)
{
    queueRemoval(record, std::nullopt);
}

void StatementsSheet::queueRemoval(const Record& record, const std::optional<engine::StatementRemoval>& removal)
{
    // A record with no id is dropped here without a message.
    if (!record.contains(QStringLiteral("id")))
        return;
    m_removals.append({record, removal});
    startNextRemoval();
}

void StatementsSheet::startNextRemoval()
{
    // While one removal runs, this returns; that removal's reply calls back here for the next one.
    if (m_removing || m_removals.isEmpty())
        return;
    m_removing = true;
    const auto next = m_removals.takeFirst();
    const Record record = next.first;
    const std::optional<engine::StatementRemoval> removal = next.second;
    QPointer<StatementsSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, record, removal] {
        const Engine::Result r = engine->removeStatement(record.value(QStringLiteral("id")));
        onMain([self, record, removal, r] {
            if (!self)
                return;
            self->m_msg = r.status == 0 ? removedText(record, removal)
                                        : ToolReplies::failureLine(r.output, QStringLiteral("failed"));
            // m_changed is set even when the removal failed, so closing the sheet renders anyway.
            self->m_changed = true;
            // m_removing must be cleared before startNextRemoval below, or the next queued removal
            // would never start.
            self->m_removing = false;
            self->refreshMessage();
            // The new list read is numbered after any read already in flight, so only it sets the
            // list. The next removal starts at once and does not wait for this read.
            self->reload();
            self->startNextRemoval();
        });
    });
}

void StatementsSheet::closeSheet()
{
    if (m_changed) {
        // m_changed is cleared first, so a second close does not render twice.
        m_changed = false;
        Engine* engine = &m_engine;
        // Only the engine is captured, since the sheet may be gone when the render finishes; busy
        // is set here and cleared on the main thread with the log and the Rendered notice.
        engine->setBusy(true);
        inBackground([engine] {
            const Engine::Result r = engine->render();
            onMain(engine, [engine, r] {
                engine->setBusy(false);
                engine->setLog(QStringLiteral("▶ statements changed\n") + r.output);
                NotificationHub::instance().post(Notice::Rendered);
            });
        });
    }
    // done is called directly, because reject is overridden to come here.
    QDialog::done(QDialog::Accepted);
}

void StatementsSheet::importMore()
{
    closeSheet();
    // The Import notice is posted 300 ms after the close, with the application as the timer's
    // context, so it still fires once the sheet has gone.
    QTimer::singleShot(300, qApp, [] { NotificationHub::instance().post(Notice::Import); });
}

QWidget* StatementsSheet::accountCard(const QString& account) const
{
    // Cards are direct children of the list widget, so the editor and buttons inside them are not
    // searched.
    for (QWidget* card : m_list->findChildren<QWidget*>(QStringLiteral("accountCard"), Qt::FindDirectChildrenOnly)) {
        if (card->property("account").toString() == account)
            return card;
    }
    return nullptr;
}

void StatementsSheet::refreshMessage()
{
    m_msgLabel->setText(m_msg);
    // The label is hidden while there is no message, so it takes no room.
    m_msgLabel->setVisible(!m_msg.isEmpty());
    emit stateChanged();
}

void StatementsSheet::rebuild()
{
    // Focus and a red amount are read before the old fields are dropped, so the new editor can
    // take them over.
    const bool hadFocus = m_amountField && m_amountField->hasFocus();
    const bool amountRed = m_amountField && m_amountField->refused();
    // A day being typed goes on in the new field as it stands; the old one says nothing more as it goes.
    const bool asOfHadFocus = m_asOfField && m_asOfField->hasFocus();
    std::optional<Typing> asOfTyping;
    if (m_asOfField) {
        asOfTyping = Typing::of(m_asOfField);
        m_asOfField->blockSignals(true);
    }
    m_asOfField = nullptr;
    // Old widgets go through deleteLater, so the field pointers still point at live widgets and
    // can be silenced just below.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_amountField)
        m_amountField->blockSignals(true);
    m_amountField = nullptr;
    m_save = nullptr;

    m_empty = SheetParts::label(QStringLiteral("Nothing imported yet."), Size::Body, Tone::Secondary, m_list);
    // The empty note is always added but shown only when there are no records.
    m_empty->setVisible(m_records.isEmpty());
    m_listLayout->addWidget(m_empty);

    for (const QString& account : accountsOf(m_records)) {
        QFrame* card = SheetParts::panel(8, m_list);
        card->setObjectName(QStringLiteral("accountCard"));
        // panel's style sheet selects #SheetPanel, so the selector is renamed with the object
        // name, or the card would lose its rounded background.
        card->setStyleSheet(card->styleSheet().replace(QStringLiteral("#SheetPanel"), QStringLiteral("#accountCard")));
        // accountCard and focusSetBalance find a card by this property.
        card->setProperty("account", account);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(10, 10, 10, 10);
        col->setSpacing(6);

        auto* header = new QHBoxLayout;
        header->addWidget(SheetParts::label(account, Size::Headline, Tone::Primary, card));
        header->addStretch(1);
        auto* setBalance = new QPushButton(QStringLiteral("Set balance…"), card);
        setBalance->setObjectName(QStringLiteral("setBalance"));
        setBalance->setAutoDefault(false);
        connect(setBalance, &QPushButton::clicked, this, [this, account] { openBalance(account); });
        header->addWidget(setBalance);
        col->addLayout(header);

        // m_balanceFor matches only when it holds this account, so at most one card draws the
        // editor.
        if (m_balanceFor == account) {
            // Return in any of the balance's fields saves this balance only; "Done" would close the sheet over the
            // balance's message. (The fields go into the box as the layout takes them.)
            auto* box = new QWidget(card);
            box->setObjectName(QStringLiteral("balanceEditor"));
            Keys::returnWithin(box, [this] { saveBalance(); });
            auto* editor = new QHBoxLayout(box);
            editor->setContentsMargins(0, 0, 0, 0);
            // A card account's editor is labelled "Owed"; any other account's is labelled
            // "Balance".
            editor->addWidget(
                SheetParts::label(isCard(m_records, account) ? QStringLiteral("Owed") : QStringLiteral("Balance"),
                                  Size::Callout, Tone::Secondary, card));
            m_amountField = new AmountField(m_amount, card);
            m_amountField->setObjectName(QStringLiteral("amount"));
            // The placeholder is zero with two decimals in the sheet's locale, e.g. "0.00" in
            // English and "0,00" in German.
            m_amountField->setPlaceholderText(locale().toString(0.0, 'f', 2));
            m_amountField->setFixedWidth(110);
            if (amountRed)
                m_amountField->take(); // still red in the editor drawn anew
            connect(m_amountField, &QLineEdit::textEdited, this, [this](const QString& t) { setAmount(t); });
            connect(m_amountField, &AmountField::refusedChanged, this, &StatementsSheet::refreshSave);
            editor->addWidget(m_amountField);
            editor->addWidget(SheetParts::label(QStringLiteral("as of"), Size::Callout, Tone::Primary, card));
            m_asOfField = new DateField(m_asOf, card);
            m_asOfField->setObjectName(QStringLiteral("asOf"));
            m_asOfField->setFixedWidth(150);
            m_asOfField->refuseAfterToday(Texts::balanceAfterToday());
            // The day field writes m_asOf directly, without stateChanged, so a rebuild redraws the
            // editor on the day last picked.
            connect(m_asOfField, &DateField::dateChanged, this, [this](const QDate& d) { m_asOf = d; });
            connect(m_asOfField, &DateField::refusedChanged, this, &StatementsSheet::refreshSave);
            editor->addWidget(m_asOfField);
            m_save = new QPushButton(QStringLiteral("Save"), card);
            m_save->setAutoDefault(false);
            connect(m_save, &QPushButton::clicked, this, &StatementsSheet::saveBalance);
            editor->addWidget(m_save);
            auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
            cancel->setAutoDefault(false);
            connect(cancel, &QPushButton::clicked, this, &StatementsSheet::cancelBalance);
            editor->addWidget(cancel);
            editor->addStretch(1);
            col->addWidget(box);
            // What a red amount or day wants, in words under the row.
            col->addWidget(new FieldNote(m_amountField, card));
            col->addWidget(new FieldNote(m_asOfField, card));
            // The Save button is new, so its enabled state is worked out again from the fields
            // just drawn.
            refreshSave();
            // Focus goes back to whichever field had it, the amount first, since rebuild replaced
            // both.
            if (hadFocus)
                m_amountField->setFocus();
            else if (asOfHadFocus)
                m_asOfField->setFocus();
            if (asOfTyping)
                asOfTyping->into(m_asOfField);
        }

        for (const Record& record : recordsOf(m_records, account)) {
            auto* row = new QHBoxLayout;
            const auto [symbol, tone] = rowIcon(record.value(QStringLiteral("check")));
            row->addWidget(SheetParts::symbolLabel(symbol, tone, 22, card), 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            // A record with no file name is titled "?".
            const QString file = record.value(QStringLiteral("file"), QStringLiteral("?"));
            QLabel* title = SheetParts::label(QString(), Size::Body, Tone::Primary, card);
            // The middle of a long name is cut to fit 480 pixels, so its start and its extension
            // stay visible; the whole name is in the tooltip.
            title->setText(title->fontMetrics().elidedText(file, Qt::ElideMiddle, 480));
            title->setToolTip(file);
            texts->addWidget(title);
            texts->addWidget(SheetParts::label(detailLine(record), Size::Caption, Tone::Secondary, card));
            // what the import noted of the file: rows it gave twice, an account it matched, ...
            const QString note = record.value(QStringLiteral("note"));
            if (!note.isEmpty()) {
                QLabel* noteLabel = SheetParts::label(note, Size::Caption, Tone::Secondary, card, true);
                noteLabel->setObjectName(QStringLiteral("statementNote"));
                texts->addWidget(noteLabel);
            }
            row->addLayout(texts, 1);
            auto* removeButton = new QPushButton(QStringLiteral("Remove…"), card);
            removeButton->setObjectName(QStringLiteral("remove"));
            // The statement's id is kept on its button, so the button can be matched to its
            // statement.
            removeButton->setProperty("statement", record.value(QStringLiteral("id")));
            removeButton->setAutoDefault(false);
            // The record is captured as drawn, so the question works on it even after m_records is
            // replaced by a later read.
            connect(removeButton, &QPushButton::clicked, this, [this, record] { askRemove(record); });
            row->addWidget(removeButton, 0, Qt::AlignTop);
            col->addLayout(row);
        }
        m_listLayout->addWidget(card);
    }
    // The stretch keeps the cards at the top when they do not fill the scroll area.
    m_listLayout->addStretch(1);
    emit stateChanged();
}
