/*
 * A dialog in which the person types, or imports from a brokerage file, the positions an
 * investment account holds on a day, and saves them as a snapshot through the Holdings calls. The
 * editor page edits m_rows in place through PositionsModel and PositionsView. An import swaps a
 * second page into the same QStackedWidget until it is cancelled or done. Engine work runs through
 * inBackground and returns through onMain, guarded by a QPointer, while m_working holds the
 * buttons off. refreshDerived recomputes the total, the Pick menu and every button's state after
 * each change. Each background step ends by emitting settled, directly or through the reload it
 * starts.
 */
#include "investments/InvestmentsView.h"

#include "engine/Engine.h"
#include "engine/ToolReplies.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/UserDefaults.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/Confirm.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/FittedScrollArea.h"
#include "platform/gui/PendingEdits.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Case-sensitive code-unit order, so "Zeta" sorts before "alpha"; this is the order of the Pick
// menus and of the account loaded first.
QStringList sortedNames(const QMap<QString, Holdings::Snapshot>& accounts)
{
    QStringList names = accounts.keys(); // QMap keys are in code-unit order already
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

QLabel* secondary(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    Appearance::setTextRole(label, Appearance::Role::Secondary);
    return label;
}

QFont captionFont(QWidget* w)
{
    QFont f = w->font();
    // 85 percent of the widget's own size: a 10-point font gives 8.5 points.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    return f;
}

// An empty or malformed day gives today, so the import's date field always starts on a valid day.
QDate readDay(const QString& text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : QDate::currentDate();
}

} // namespace

// The table's model edits m_rows in place, and an open cell commits its text when the window's children are
// torn down: the table and its model go first, while the rows they edit are still there.
InvestmentsSheet::~InvestmentsSheet()
{
    delete m_table;
    delete m_model;
}

// Builds both header and editor before the first rebuildRows, since refreshDerived touches the
// import button, the table's model, the note and every button; the first listing then arrives in
// the background.
InvestmentsSheet::InvestmentsSheet(Engine& engine, QWidget* parent) : QDialog(parent), m_engine(engine)
{
    setWindowTitle(QStringLiteral("Investments"));
    // 820 wide, or what the screen has room for; on a screen too low for the whole sheet the form scrolls above its
    // buttons, which stay in view.
    setFixedWidth(820);
    fitToScreen(this, QSize(820, 0));
    // The file chooser is held in a member that pickFile calls; it gives the first chosen file, or
    // nothing when the person cancels or chooses none.
    m_picker = [](QWidget* parent) -> std::optional<QUrl> {
        QFileDialog panel(parent, QStringLiteral("Import a positions file"));
        panel.setLabelText(QFileDialog::Accept, QStringLiteral("Read"));
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setNameFilters({QStringLiteral("Positions files (*.csv *.txt *.qfx *.ofx *.CSV *.TXT *.QFX *.OFX)"),
                              QStringLiteral("All files (*)")});
        panel.setOption(QFileDialog::DontUseNativeDialog, false);
        panel.setToolTip(
            QStringLiteral("Choose the positions (or portfolio) download from your brokerage: CSV, or QFX / OFX."));
        if (panel.exec() != QDialog::Accepted || panel.selectedUrls().isEmpty())
            return std::nullopt;
        return panel.selectedUrls().first();
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Investments"), this);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.45);
    tf.setBold(true);
    title->setFont(tf);
    titles->addWidget(title);
    auto* explain = secondary(
        QStringLiteral("What a brokerage or retirement account holds, as of a day. Type it in, or import the positions "
                       "file the brokerage lets you download. Each save is a snapshot: the Holdings tab shows the "
                       "change between them — the market's part and the money you put in."),
        this);
    explain->setWordWrap(true);
    titles->addWidget(explain);
    header->addLayout(titles, 1);
    m_importButton = new QPushButton(QStringLiteral("Import a positions file…"), this);
    m_importButton->setObjectName(QStringLiteral("importFile"));
    connect(m_importButton, &QPushButton::clicked, this, &InvestmentsSheet::pickFile);
    header->addWidget(m_importButton, 0, Qt::AlignTop);
    column->addLayout(header);

    // Page 0 of the stack is the editor; rebuildImportPanel adds the import panel as a further
    // page and returns to page 0 when the import ends.
    m_body = new QStackedWidget(this);
    m_body->addWidget(buildEditor());
    column->addWidget(m_body);

    m_message = secondary(QString(), this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);

    // One empty row before the first rebuild, so the table opens with a row to type into while the
    // listing loads.
    m_rows.append(Holdings::Position{});
    rebuildRows();
    reload();
    PendingEdits::watch(this, [this] { return unsavedEdits(); });
    // As tall as its content, up to the screen's height (a dialog left to size itself takes at most two thirds).
    fitWindowHeight(this);
}

QStringList InvestmentsSheet::unsavedEdits() const
{
    // Right after a load, a save's reload or a removal m_typed is false, so rows shown from a
    // saved account never count as unsaved.
    if (!m_typed)
        return {};
    // Anything typed counts: a non-blank account name, text the model has not yet read as a
    // number, or any row with a symbol, description or number.
    const bool typed = !Texts::trimBlanksAndTabs(account()).isEmpty() || m_model->anyUnread()
                       || std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Holdings::Position& r) {
                              return !r.symbol.isEmpty() || !r.description.isEmpty() || r.shares || r.price || r.value;
                          });
    if (!typed)
        return {};
    const QString name = Texts::trimBlanksAndTabs(account());
    return {QStringLiteral("Investments: the positions typed for %1, not saved")
                .arg(name.isEmpty() ? QStringLiteral("a new account") : QStringLiteral("“%1”").arg(name))};
}

void InvestmentsSheet::reject()
{
    // When PendingEdits::quitAgreed() reports true the sheet closes without asking.
    const QStringList unsaved = PendingEdits::quitAgreed() ? QStringList() : unsavedEdits();
    // Declining the question keeps the sheet open with its edits.
    if (!unsaved.isEmpty()
        && !PendingEdits::askToDrop(this, QStringLiteral("Close Investments?"),
                                    QStringLiteral("Closing drops what was not saved:"), unsaved,
                                    QStringLiteral("Drop and Close")))
        return;
    QDialog::reject();
}

// Builds the editor page and keeps pointers to the widgets that refreshDerived, save and load read
// later.
QWidget* InvestmentsSheet::buildEditor()
{
    auto* page = new QWidget(this);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(12);
    auto* editor = new QWidget;
    auto* col = new QVBoxLayout(editor);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // The form scrolls inside this area, while the buttons, added to pageColumn after it, stay
    // outside it and in view.
    auto* formScroll = new FittedScrollArea(0, QWIDGETSIZE_MAX, page);
    formScroll->setObjectName(QStringLiteral("formScroll"));
    formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    formScroll->setFrameShape(QFrame::NoFrame);
    formScroll->setWidget(editor);
    pageColumn->addWidget(formScroll, 1);

    auto* accountRow = new QHBoxLayout;
    auto* accountLabel = new QLabel(QStringLiteral("Account"), editor);
    accountLabel->setFixedWidth(70);
    accountRow->addWidget(accountLabel);
    m_accountField = new QLineEdit(editor);
    m_accountField->setObjectName(QStringLiteral("account"));
    m_accountField->setPlaceholderText(QStringLiteral("e.g. Fidelity IRA"));
    m_accountField->setFixedWidth(220);
    // textEdited fires only for the person's typing, not for setText, so load filling the field
    // does not mark the sheet typed.
    connect(m_accountField, &QLineEdit::textEdited, this, [this] {
        m_typed = true;
        refreshDerived();
    });
    accountRow->addWidget(m_accountField);
    m_pick = new QToolButton(editor);
    m_pick->setObjectName(QStringLiteral("pick"));
    m_pick->setText(QStringLiteral("Pick"));
    m_pick->setFixedWidth(64);
    m_pick->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty; refreshDerived fills it with the saved accounts each time it runs.
    m_pick->setMenu(new QMenu(m_pick));
    accountRow->addWidget(m_pick);
    accountRow->addStretch(1);
    accountRow->addWidget(new QLabel(QStringLiteral("As of"), editor));
    m_asOf = new DateField(QDate::currentDate(), editor);
    m_asOf->setObjectName(QStringLiteral("asOf"));
    m_asOf->setFixedWidth(160);
    m_asOf->refuseAfterToday(Texts::positionsAfterToday());
    // Accepting or refusing a day changes whether Save is allowed, so the derived state is
    // recomputed.
    connect(m_asOf, &DateField::refusedChanged, this, &InvestmentsSheet::refreshDerived);
    accountRow->addWidget(m_asOf);
    col->addLayout(accountRow);
    col->addWidget(new FieldNote(m_asOf, editor));

    m_model = new PositionsModel(m_rows, this);
    // Every edit the model reports marks the sheet typed and recomputes the total and the buttons.
    connect(m_model, &PositionsModel::edited, this, [this] {
        m_typed = true;
        refreshDerived();
    });
    m_table = new PositionsView(m_model, editor);
    // The view reports a row's delete button by index; the model removes that row from m_rows.
    connect(m_table, &PositionsView::deleteClicked, this, [this](int row) { m_model->removeRowAt(row); });
    col->addWidget(m_table);
    // What a red number wants, in words under the table, where a keyboard user sees it.
    m_numbersNote = new FieldNote(editor);
    m_numbersNote->setWordWrap(false); // one line, as wide as the table: its height is what the sheet grows by
    col->addWidget(m_numbersNote);

    auto* adds = new QHBoxLayout;
    auto* addPosition = new QPushButton(Appearance::bundledSymbol(QStringLiteral("list-add")),
                                        QStringLiteral("Add a position"), editor);
    addPosition->setObjectName(QStringLiteral("addPosition"));
    connect(addPosition, &QPushButton::clicked, this, [this] { addRow(Holdings::Position{}); });
    auto* addCash =
        new QPushButton(Appearance::bundledSymbol(QStringLiteral("wallet-open")), QStringLiteral("Add cash"), editor);
    addCash->setObjectName(QStringLiteral("addCash"));
    connect(addCash, &QPushButton::clicked, this, [this] {
        Holdings::Position cash;
        // A cash row comes pre-filled with symbol CASH and description Cash, ready for an amount.
        cash.symbol = QStringLiteral("CASH");
        cash.description = QStringLiteral("Cash");
        addRow(cash);
    });
    adds->addWidget(addPosition);
    adds->addWidget(addCash);
    adds->addStretch(1);
    col->addLayout(adds);

    auto* line = new QFrame(editor);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    col->addWidget(line);

    auto* totalRow = new QHBoxLayout;
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    m_total = new QLabel(editor);
    m_total->setObjectName(QStringLiteral("total"));
    QFont f = m_total->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    m_total->setFont(f);
    totals->addWidget(m_total);
    auto* note = secondary(QStringLiteral("Saved values never change by themselves. The live ticker shows today's "
                                          "prices without changing them."),
                           editor);
    note->setFont(captionFont(note));
    note->setWordWrap(true);
    totals->addWidget(note);
    totalRow->addLayout(totals);
    totalRow->addStretch(1);
    m_ticker = new QCheckBox(QStringLiteral("Live ticker"), editor);
    m_ticker->setObjectName(QStringLiteral("liveTicker"));
    m_ticker->setToolTip(QStringLiteral("Scroll your positions with live prices along the bottom of the window. Asks a "
                                        "quote service on the internet, sending ticker symbols only."));
    // The checkbox mirrors a user default: toggling writes it, and a change made elsewhere is
    // copied back under a QSignalBlocker so the copy does not fire toggled and write the value
    // again.
    m_ticker->setChecked(m_engine.userDefaults().tickerOn());
    connect(m_ticker, &QCheckBox::toggled, this, [this](bool on) { m_engine.userDefaults().setTickerOn(on); });
    connect(&m_engine.userDefaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == UserDefaults::TickerOn) {
            QSignalBlocker block(m_ticker);
            m_ticker->setChecked(m_engine.userDefaults().tickerOn());
        }
    });
    totalRow->addWidget(m_ticker, 0, Qt::AlignTop);
    col->addLayout(totalRow);

    auto* buttons = new QHBoxLayout;
    m_remove = new QPushButton(QStringLiteral("Remove this account…"), page);
    m_remove->setObjectName(QStringLiteral("remove"));
    connect(m_remove, &QPushButton::clicked, this, &InvestmentsSheet::confirmRemove);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), page);
    close->setObjectName(QStringLiteral("close"));
    // Close goes through reject, so it asks the same unsaved-edits question as Escape or the
    // window's close button.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    m_save = new QPushButton(QStringLiteral("Save"), page);
    m_save->setObjectName(QStringLiteral("save"));
    // As the default button, Return pressed in a field of the form presses Save.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &InvestmentsSheet::save);
    buttons->addWidget(m_save);
    pageColumn->addLayout(buttons);
    return page;
}

QString InvestmentsSheet::account() const
{
    return m_accountField->text();
}

void InvestmentsSheet::rebuildRows()
{
    // Resets the model so the table rereads m_rows after it was replaced wholesale, then
    // recomputes what depends on the rows.
    m_model->reset();
    refreshDerived();
}

void InvestmentsSheet::addRow(const Holdings::Position& position)
{
    // The new row is last, at index m_rows.size() - 1 once the model has appended it.
    m_model->append(position);
    // Its first field open, in sight, for typing.
    m_table->openField(int(m_rows.size()) - 1, PositionsModel::Symbol);
}

double InvestmentsSheet::editorTotal() const
{
    double total = 0;
    // Sums every row's amount(), blank rows included; the figure is recomputed on each refresh
    // rather than kept.
    for (const auto& r : m_rows)
        total += r.amount();
    return total;
}

bool InvestmentsSheet::canSave() const
{
    // Save needs no work running, a non-blank account name, an accepted day, no red number and at
    // least one row with a symbol or description; rows holding only numbers do not count.
    if (m_working || Texts::trimBlanksAndTabs(account()).isEmpty() || m_asOf->refused() || m_model->anyRed())
        return false;
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Holdings::Position& p) { return !p.symbol.isEmpty() || !p.description.isEmpty(); });
}

bool InvestmentsSheet::canImport() const
{
    // Import needs a previewed file that names at least one account, an accepted day when the date
    // field exists, and a non-blank name for every account key in the file; one blank name holds
    // the whole import back.
    if (m_working || !m_importing || m_importing->accounts.isEmpty() || (m_importDate && m_importDate->refused()))
        return false;
    for (const auto& a : m_importing->accounts)
        if (Texts::trimBlanksAndTabs(m_importNames.value(a.key)).isEmpty())
            return false;
    return true;
}

void InvestmentsSheet::refreshDerived()
{
    m_total->setText(QStringLiteral("Total ") + Texts::localeMoney(editorTotal()));
    // Visibility is compared before and after say(), so the height is refitted only when the note
    // appears or goes, not each time its text changes.
    const bool noted = m_numbersNote->isVisibleTo(this);
    m_numbersNote->say(m_model->anyRed() ? AmountField::refusal(QLocale()) : QString());
    // The sheet's width is fixed, so its layout does not make it taller by itself: it grows by the note, and shrinks
    // back when the note goes.
    if (m_numbersNote->isVisibleTo(this) != noted)
        QTimer::singleShot(0, this, [this] { fitWindowHeight(this); });
    const QStringList names = sortedNames(m_accounts);
    m_pick->setVisible(!names.isEmpty());
    m_pick->menu()->clear();
    // The menu is rebuilt on every refresh; each action captures its name by value and loads it.
    for (const QString& name : names)
        m_pick->menu()->addAction(Texts::asLabel(name), this, [this, name] { load(name); });
    // Remove shows only while the trimmed name is a saved account, so " IRA " shows it for a saved
    // IRA.
    m_remove->setVisible(m_accounts.contains(Texts::trimBlanksAndTabs(account())));
    m_remove->setEnabled(!m_working);
    m_save->setText(m_working ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_save->setEnabled(canSave());
    m_importButton->setEnabled(!m_working);
    // m_doImport exists only while an import panel is built.
    if (m_doImport) {
        m_doImport->setText(m_working ? QStringLiteral("Importing…") : QStringLiteral("Import"));
        m_doImport->setEnabled(canImport());
    }
}

void InvestmentsSheet::setMessage(const QString& msg)
{
    m_msg = msg;
    m_message->setText(msg);
    m_message->setVisible(!msg.isEmpty());
    // messageChanged is emitted on every call, even when the text is unchanged or empty.
    emit messageChanged(msg);
}

void InvestmentsSheet::setWorking(bool working)
{
    // Every change of m_working recomputes the buttons and their labels at once.
    m_working = working;
    refreshDerived();
}

void InvestmentsSheet::reload(const std::optional<QString>& name)
{
    // The sheet can be closed and deleted before the listing returns; self is then null and the
    // result is dropped.
    QPointer<InvestmentsSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, name] {
        const Holdings::Listing listing = Holdings::investmentAccounts(*engine);
        onMain([self, listing, name] {
            if (!self)
                return;
            const auto& accounts = listing.accounts;
            self->m_accounts = accounts;
            if (listing.problem) {
                // Not "no accounts": the saved ones are not known, and the tool refuses a save until the file is
                // mended; the rows typed so far stay.
                self->setMessage(QStringLiteral("Your investments are not known: ") + *listing.problem);
            } else if (name) {
                // A name, given after a save or an import, loads that account even over typed
                // rows.
                self->load(*name);
            } else if (self->account().isEmpty() && !self->m_typed && !accounts.isEmpty()) {
                // Only while the person has typed nothing: the first listing must not replace their rows.
                self->load(sortedNames(accounts).first());
            }
            // Whatever happened above, the table keeps at least one row to type into.
            if (self->m_rows.isEmpty()) {
                self->m_rows.append(Holdings::Position{});
                self->rebuildRows();
            }
            self->refreshDerived();
            emit self->settled();
        });
    });
}

// Shows a saved account's latest positions for editing. Each copy gets a fresh id. A row with both
// shares and price loses its stored value, so save recomputes it as shares times price. The day
// resets to today rather than the snapshot's, so saving makes a new snapshot. An unknown name
// leaves one blank row under that name and no message.
void InvestmentsSheet::load(const QString& name)
{
    m_accountField->setText(name);
    m_rows.clear();
    const auto found = m_accounts.constFind(name);
    if (found != m_accounts.constEnd()) {
        for (const auto& stored : found->positions) {
            Holdings::Position copy = stored;
            copy.id = QUuid::createUuid();
            if (copy.shares && copy.price)
                copy.value.reset();
            m_rows.append(copy);
        }
    }
    if (m_rows.isEmpty())
        m_rows.append(Holdings::Position{});
    m_asOf->setDate(QDate::currentDate());
    m_typed = false; // the rows are the account's as saved
    setMessage(found != m_accounts.constEnd()
                   ? QStringLiteral("Last saved as of ") + Texts::mediumDay(found->date)
                         + QStringLiteral(". Change what's different and save: it becomes a new snapshot.")
                   : QString());
    rebuildRows();
}

void InvestmentsSheet::save()
{
    // The day as its field shows it; while the field holds no day, or a number's text names none (red or still being
    // typed), nothing is saved.
    if (!m_asOf->take() || !canSave() || m_model->anyUnread())
        return;
    // The message clears and the buttons go off before the background call, so a second press
    // cannot start another save.
    setMessage(QString());
    setWorking(true);
    const QString name = Texts::trimBlanksAndTabs(account());
    QList<Holdings::Position> kept;
    double total = 0;
    // Rows with neither symbol nor description are dropped. A missing value is filled as shares
    // times price, 4 shares at 12.5 giving 50, and the total adds each value, or 0 when a row has
    // none.
    for (const auto& r : m_rows) {
        if (r.symbol.isEmpty() && r.description.isEmpty())
            continue;
        Holdings::Position sent = r;
        if (!sent.value && sent.shares && sent.price)
            sent.value = *sent.shares * *sent.price;
        total += sent.value.value_or(0);
        kept.append(sent);
    }
    const QDate date = m_asOf->date();
    QPointer<InvestmentsSheet> self(this);
    Engine* engine = &m_engine;
    // The name, rows, total and day are captured as copies, so edits made while the save runs
    // change neither what is sent nor what is reported.
    inBackground([self, engine, name, kept, total, date] {
        const Engine::Result result = Holdings::saveInvestments(*engine, name, date, kept);
        // The render runs in the background too, and only after a successful save.
        if (result.status == 0)
            engine->render();
        onMain([self, result, name, kept, total] {
            // The notice is posted before the sheet check, so the render is announced even when
            // the sheet has closed.
            if (result.status == 0)
                NotificationHub::instance().post(Notice::Rendered);
            if (!self)
                return;
            self->setWorking(false);
            if (result.status != 0) {
                self->setMessage(ToolReplies::failureLine(result.output, QStringLiteral("could not save")));
                emit self->settled();
                return;
            }
            // "1 position" in the singular, "2 positions" otherwise; the money is the total added
            // up before sending.
            const qsizetype n = kept.size();
            self->setMessage(QStringLiteral("Saved ") + name + QStringLiteral(": ") + QString::number(n)
                             + QStringLiteral(" position") + (n == 1 ? QString() : QStringLiteral("s"))
                             + QStringLiteral(", ") + Texts::localeMoney(total) + QStringLiteral("."));
            // Reloading by name replaces the typed rows with the account as now saved and clears
            // m_typed.
            self->reload(name);
        });
    });
}

void InvestmentsSheet::confirmRemove()
{
    const QString typed = account();
    // The question and its text use the name as typed, untrimmed, while remove sends the trimmed
    // name.
    const QString question = QStringLiteral("Remove ") + typed + QStringLiteral("'s positions?");
    QMessageBox* alert = Confirm::destructive(
        this, question, question,
        QStringLiteral("Every snapshot you typed or imported for ") + typed
            + QStringLiteral(" comes out, with the balances they gave. Positions from a bank link aren't touched."),
        QStringLiteral("Remove"));
    alert->setObjectName(QStringLiteral("removeAlert"));
    // The alert deletes itself when closed and is opened without blocking; only the destructive
    // button leads to remove.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::buttonClicked, this, [this, alert](QAbstractButton* b) {
        if (alert->buttonRole(b) == QMessageBox::DestructiveRole)
            remove();
    });
    alert->open();
}

void InvestmentsSheet::remove()
{
    const QString name = Texts::trimBlanksAndTabs(account());
    setWorking(true);
    QPointer<InvestmentsSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, name] {
        const Engine::Result result = Holdings::removeInvestments(*engine, name);
        if (result.status == 0)
            engine->render();
        onMain([self, result, name] {
            if (result.status == 0)
                NotificationHub::instance().post(Notice::Rendered);
            if (!self)
                return;
            self->setWorking(false);
            if (result.status != 0) {
                // Nothing came out: say why, and keep the account in the editor.
                self->setMessage(ToolReplies::failureLine(result.output, QStringLiteral("could not remove ") + name));
                emit self->settled();
                return;
            }
            // After a removal the editor empties; reload without a name then loads the first
            // remaining account, since the field is empty and m_typed is false.
            self->m_accountField->clear();
            self->m_rows.clear();
            self->m_typed = false;
            self->rebuildRows();
            self->setMessage(QStringLiteral("Removed ") + name + QStringLiteral("."));
            self->reload();
        });
    });
}

void InvestmentsSheet::pickFile()
{
    if (m_working)
        return;
    // An unset picker counts as a cancel.
    const auto file = m_picker ? m_picker(this) : std::nullopt;
    if (!file)
        return;
    preview(*file);
}

void InvestmentsSheet::preview(const QUrl& file)
{
    setWorking(true);
    setMessage(QString());
    QPointer<InvestmentsSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, file] {
        // A dry run with no date and no names: it only reads the file and reports its accounts,
        // and nothing is saved.
        const auto [reply, result] = Holdings::importPositions(*engine, file, std::nullopt, {}, true);
        onMain([self, reply = reply, result = result, file] {
            if (!self)
                return;
            self->setWorking(false);
            // Without a reply the editor stays in front and the output's last line, or the
            // fallback, is shown.
            if (!reply) {
                self->setMessage(ToolReplies::failureLine(result.output, QStringLiteral("Could not read that file.")));
                emit self->settled();
                return;
            }
            self->m_importURL = file;
            self->m_importNames.clear();
            // Each key starts named as the account the file already maps it to, else the
            // suggestion; when a key repeats, its first row's name is kept.
            for (const auto& a : reply->accounts)
                if (!self->m_importNames.contains(a.key))
                    self->m_importNames.insert(a.key, a.account.isEmpty() ? a.suggested : a.account);
            // The reply is stored before the panel is built, since the panel reads it, and the day
            // is set after, once m_importDate exists.
            self->m_importing = reply;
            self->rebuildImportPanel();
            self->m_importDate->setDate(readDay(reply->asOf));
            self->refreshDerived();
            emit self->settled();
        });
    });
}

void InvestmentsSheet::rebuildImportPanel()
{
    // Any previous panel leaves the stack and is deleted later; its pointers are cleared at once
    // so refreshDerived and canImport do not reach a widget about to go.
    if (m_panel) {
        m_body->removeWidget(m_panel);
        m_panel->deleteLater();
        m_panel = nullptr;
        m_doImport = nullptr;
        m_importDate = nullptr;
    }
    // With no import under way the editor returns to the front.
    if (!m_importing) {
        m_body->setCurrentIndex(0);
        refreshDerived();
        return;
    }
    const Holdings::PositionsFile& reply = *m_importing;
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("importPanel"));
    auto* col = new QVBoxLayout(m_panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* box = new QGroupBox(Texts::asLabel(QStringLiteral("From ") + reply.file), m_panel);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(6, 6, 6, 6);
    inner->setSpacing(8);
    // A file-level error shows in red above the accounts; the panel is still built, and doImport
    // counts the error as a failure.
    if (reply.error) {
        auto* error = new QLabel(*reply.error, box);
        error->setObjectName(QStringLiteral("importError"));
        error->setTextFormat(Qt::PlainText);
        error->setWordWrap(true);
        Appearance::setTextRole(error, Appearance::Role::Red);
        inner->addWidget(error);
    }
    const QStringList saved = sortedNames(m_accounts);
    for (const auto& a : reply.accounts) {
        auto* line = new QHBoxLayout;
        auto* titles = new QVBoxLayout;
        titles->setSpacing(1);
        // The title is the suggestion, or the raw key when there is none.
        auto* title = new QLabel(a.suggested.isEmpty() ? a.key : a.suggested, box);
        title->setTextFormat(Qt::PlainText);
        QFont bf = title->font();
        bf.setBold(true);
        title->setFont(bf);
        titles->addWidget(title);
        auto* count = secondary(QString::number(a.positions) + QStringLiteral(" position")
                                    + (a.positions == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" · ")
                                    + Texts::localeMoney(a.total),
                                box);
        count->setFont(captionFont(count));
        titles->addWidget(count);
        auto* titleBox = new QWidget(box);
        titleBox->setLayout(titles);
        titles->setContentsMargins(0, 0, 0, 0);
        titleBox->setFixedWidth(260);
        line->addWidget(titleBox);
        line->addWidget(secondary(QStringLiteral("goes into"), box));
        auto* name = new QLineEdit(m_importNames.value(a.key), box);
        name->setObjectName(QStringLiteral("importName"));
        name->setPlaceholderText(QStringLiteral("account name"));
        name->setFixedWidth(220);
        const QString key = a.key;
        // Typing in one row updates the shared map and every other field of the same key; fields
        // already showing the text, the one being typed in among them, are left alone.
        connect(name, &QLineEdit::textEdited, this, [this, key](const QString& text) {
            m_importNames.insert(key, text);
            // Every row of the same key shows the one name.
            for (auto* other : m_panel->findChildren<QLineEdit*>(QStringLiteral("importName")))
                if (other->property("key").toString() == key && other->text() != text)
                    other->setText(text);
            refreshDerived();
        });
        // The key property is what the same-key loops match on.
        name->setProperty("key", key);
        line->addWidget(name);
        // A Pick button appears only when some account is already saved.
        if (!saved.isEmpty()) {
            auto* pick = new QToolButton(box);
            pick->setText(QStringLiteral("Pick"));
            pick->setFixedWidth(64);
            pick->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(pick);
            for (const QString& s : saved)
                menu->addAction(Texts::asLabel(s), this, [this, key, s] {
                    m_importNames.insert(key, s);
                    for (auto* other : m_panel->findChildren<QLineEdit*>(QStringLiteral("importName")))
                        if (other->property("key").toString() == key)
                            other->setText(s);
                    refreshDerived();
                });
            pick->setMenu(menu);
            line->addWidget(pick);
        }
        line->addStretch(1);
        inner->addLayout(line);
    }
    auto* dateRow = new QHBoxLayout;
    // The label says whether the file gave a day; preview then sets the field below from the
    // file's day, or to today when it has none.
    dateRow->addWidget(new QLabel(reply.foundDate
                                      ? QStringLiteral("As of (from the file)")
                                      : QStringLiteral("As of (the file doesn't say — when did you download it?)"),
                                  box));
    m_importDate = new DateField(QDate::currentDate(), box);
    m_importDate->setObjectName(QStringLiteral("importDate"));
    m_importDate->refuseAfterToday(Texts::positionsAfterToday());
    connect(m_importDate, &DateField::refusedChanged, this, &InvestmentsSheet::refreshDerived);
    dateRow->addWidget(m_importDate);
    dateRow->addStretch(1);
    inner->addLayout(dateRow);
    inner->addWidget(new FieldNote(m_importDate, box));
    // Many accounts scroll; the buttons below stay in view.
    auto* boxScroll = new FittedScrollArea(0, QWIDGETSIZE_MAX, m_panel);
    boxScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    boxScroll->setFrameShape(QFrame::NoFrame);
    boxScroll->setWidget(box);
    col->addWidget(boxScroll);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_panel);
    cancel->setObjectName(QStringLiteral("cancelImport"));
    // Cancel drops the preview and rebuilds, which removes the panel and shows the editor again.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_importing.reset();
        rebuildImportPanel();
    });
    buttons->addWidget(cancel);
    m_doImport = new QPushButton(QStringLiteral("Import"), m_panel);
    m_doImport->setObjectName(QStringLiteral("doImport"));
    m_doImport->setDefault(true);
    connect(m_doImport, &QPushButton::clicked, this, &InvestmentsSheet::doImport);
    buttons->addWidget(m_doImport);
    col->addLayout(buttons);
    col->addStretch(1);
    m_body->addWidget(m_panel);
    m_body->setCurrentWidget(m_panel);
}

void InvestmentsSheet::doImport()
{
    // take() confirms the date field's text as a day; without a day, a file or a name for every
    // key, nothing is sent.
    if (m_importURL.isEmpty() || (m_importDate && !m_importDate->take()) || !canImport())
        return;
    setWorking(true);
    // Copies, so the panel can change or go while the import runs.
    const QMap<QString, QString> names = m_importNames;
    // With no date field the import is dated today.
    const QDate date = m_importDate ? m_importDate->date() : QDate::currentDate();
    const QUrl file = m_importURL;
    QPointer<InvestmentsSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, names, date, file] {
        const auto [reply, result] = Holdings::importPositions(*engine, file, date, names, false);
        // A non-zero status is a failure even when the reply names no error.
        const bool ok = reply && !reply->error && result.status == 0;
        if (ok)
            engine->render();
        onMain([self, reply = reply, result = result, ok, names] {
            if (ok)
                NotificationHub::instance().post(Notice::Rendered);
            if (!self)
                return;
            self->setWorking(false);
            if (!ok) {
                // When the last output line is raw JSON, the reply's own error sentence is shown
                // in its place.
                QString line = ToolReplies::failureLine(result.output, QStringLiteral("Import failed."));
                if (reply && reply->error && line.trimmed().startsWith(QLatin1Char('{')))
                    line = *reply->error;
                self->setMessage(line);
                emit self->settled();
                return;
            }
            self->m_importing.reset();
            self->rebuildImportPanel();
            // The count is the reply's accounts, as in "Imported 2 accounts as of …".
            const qsizetype n = reply->accounts.size();
            self->setMessage(QStringLiteral("Imported ") + QString::number(n) + QStringLiteral(" account")
                             + (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" as of ")
                             + Texts::mediumDay(reply->asOf) + QStringLiteral("."));
            // The chosen names are sorted and the first is trimmed and loaded: for {"IRA",
            // "Brokerage"} the editor shows Brokerage. An empty map reloads without a name.
            QStringList chosen = names.values();
            std::sort(chosen.begin(), chosen.end(),
                      [](const QString& a, const QString& b) { return a.compare(b) < 0; });
            if (chosen.isEmpty())
                self->reload();
            else
                self->reload(Texts::trimBlanksAndTabs(chosen.first()));
        });
    });
}
