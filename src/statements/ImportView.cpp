/*
 * Builds the statement-import dialog and its per-file rows, and moves it through three phases:
 * Review, Importing and After. During review each added file is read as a dry run in the
 * background by reread, and every edit to a row's account, kind, sign flip or forcing goes back
 * through the sheet, which stores it on the file's Item and re-reads it when the engine's answer
 * could change. refresh then redraws the rows and buttons from the items. doImport runs the real
 * import for the ready files, and buildAfterView replaces the rows with their results, a balance
 * box for accounts the engine reports as lacking one, and a checking-account choice. finish writes
 * those balances and the checking choice, then redraws the pages in the background and closes the
 * dialog.
 */
#include "statements/ImportView.h"

#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "engine/ToolReplies.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/FittedScrollArea.h"
#include "platform/gui/Segmented.h"
#include "statements/ImportRowView.h"
#include "statements/ImportRows.h"
#include "statements/SheetParts.h"
#include "platform/gui/BusyBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using SheetParts::Size;
using Tone = Symbols::Tone;

// ---- texts ----

QString ImportSheet::checkingGuess(const QStringList& known, const QList<Item>& imported)
{
    // A known account whose name contains "check", in any case, wins before any imported file is
    // looked at; the first such name in the list's order is the one taken.
    for (const QString& name : known) {
        if (name.toLower().contains(QLatin1String("check")))
            return name;
    }
    // The engine files a statement under the account trimmed of every kind of horizontal space, so the plan must
    // name it trimmed the same way, or the projection would look for an account that does not exist.
    QStringList banks;
    // Only items of the bank kind can be the checking account, so card files are not counted.
    for (const Item& item : imported) {
        if (item.kind == QLatin1String("bank"))
            banks.append(Texts::trimHorizontalSpace(item.account));
    }
    // Example: bank files named "Main " and "Main" trim to one name, so the guess is "Main". Two
    // different bank accounts, or none, give an empty guess, which leaves the choice to the
    // person.
    banks.removeDuplicates();
    return banks.size() == 1 ? banks.first() : QString();
}

// ---- one file's row ----

ImportRowView::ImportRowView(ImportSheet* sheet, const QUuid& id, QWidget* parent)
    : QFrame(parent), m_sheet(sheet), m_id(id)
{
    // The object name limits the style sheet to this frame, so child widgets keep their own look.
    // WA_StyledBackground lets a plain QFrame paint the sheet's background. The Base colour is
    // read from the palette once, here.
    setObjectName(QStringLiteral("SheetPanel"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#SheetPanel { background-color: %1; border-radius: 10px; }")
                      .arg(palette().color(QPalette::Base).name()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    m_icon = SheetParts::symbolLabel(QStringLiteral("doc"), Tone::Secondary, 22, this);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = SheetParts::label(QString(), Size::Headline, Tone::Primary, this);
    m_name->setMinimumWidth(200);
    texts->addWidget(m_name);
    // Three status labels are made up front and hidden. showItem fills as many as statusLines
    // returns and hides the rest, so no more than three lines are ever shown.
    for (int i = 0; i < 3; ++i) {
        QLabel* line = SheetParts::label(QString(), Size::Callout, Tone::Secondary, this, true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->hide();
        m_status.append(line);
        texts->addWidget(line);
    }
    top->addLayout(texts, 1);
    m_remove = new QToolButton(this);
    m_remove->setAutoRaise(true);
    m_remove->setIcon(Symbols::icon(QStringLiteral("xmark.circle"), Tone::Secondary));
    m_remove->setToolTip(QStringLiteral("Leave this file out"));
    m_remove->setAccessibleName(QStringLiteral("Leave this file out"));
    top->addWidget(m_remove, 0, Qt::AlignTop);
    column->addLayout(top);
    // Removal goes through the sheet, which drops the item; refreshRows then deletes this row
    // later because its id is no longer live.
    connect(m_remove, &QToolButton::clicked, this, [this] { m_sheet->removeItem(m_id); });

    // The editors appear only once the file has a usable dry-run reply; showItem decides this.
    m_editors = new QWidget(this);
    auto* editors = new QVBoxLayout(m_editors);
    editors->setContentsMargins(0, 0, 0, 0);
    editors->setSpacing(8);
    auto* accountRow = new QHBoxLayout;
    accountRow->setSpacing(10);
    accountRow->addWidget(SheetParts::label(QStringLiteral("Account"), Size::Body, Tone::Secondary, m_editors));
    m_account = new QLineEdit(m_editors);
    m_account->setPlaceholderText(QStringLiteral("e.g. Checking, Visa"));
    m_account->setFixedWidth(190);
    accountRow->addWidget(m_account);
    // textEdited fires only for the person's typing and not for setText, so the text that showItem
    // writes back does not loop into setAccount.
    connect(m_account, &QLineEdit::textEdited, this, [this](const QString& text) { m_sheet->setAccount(m_id, text); });
    m_pick = new QToolButton(m_editors);
    m_pick->setText(QStringLiteral("Pick"));
    m_pick->setPopupMode(QToolButton::InstantPopup);
    m_pick->setMinimumWidth(64);
    // The menu's actions are filled in showItem from the sheet's known accounts.
    m_pick->setMenu(new QMenu(m_pick));
    accountRow->addWidget(m_pick);

    auto* kinds = new QWidget(m_editors);
    kinds->setFixedWidth(170);
    auto* kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->setSpacing(0);
    m_bank = new QPushButton(QStringLiteral("Bank"), kinds);
    m_card = new QPushButton(QStringLiteral("Credit card"), kinds);
    // The exclusive group keeps at most one of Bank and Credit card checked. clicked fires only on
    // the person's click, so setChecked in showItem starts no reread.
    auto* group = new QButtonGroup(kinds);
    for (QPushButton* b : {m_bank, m_card}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        Segmented::mark(b);
        group->addButton(b);
        kindRow->addWidget(b);
    }
    group->setExclusive(true);
    connect(m_bank, &QPushButton::clicked, this, [this] { m_sheet->setKind(m_id, QStringLiteral("bank")); });
    connect(m_card, &QPushButton::clicked, this, [this] { m_sheet->setKind(m_id, QStringLiteral("card")); });
    accountRow->addWidget(kinds);
    accountRow->addStretch(1);
    editors->addLayout(accountRow);

    auto* checks = new QHBoxLayout;
    checks->setSpacing(16);
    m_flip = new QCheckBox(QStringLiteral("Signs are backwards (purchases came in as money in)"), m_editors);
    m_force = new QCheckBox(QStringLiteral("Import anyway, and I'll check it on the Ledger"), m_editors);
    // Both boxes are drawn at 94% of the font's point size.
    for (QCheckBox* box : {m_flip, m_force}) {
        QFont f = box->font();
        f.setPointSizeF(f.pointSizeF() * 0.94);
        box->setFont(f);
        checks->addWidget(box);
    }
    checks->addStretch(1);
    // clicked, rather than toggled, keeps showItem's setChecked from calling back into the sheet.
    connect(m_flip, &QCheckBox::clicked, this, [this](bool on) { m_sheet->setFlip(m_id, on); });
    connect(m_force, &QCheckBox::clicked, this, [this](bool on) { m_sheet->setForce(m_id, on); });
    editors->addLayout(checks);
    column->addWidget(m_editors);
}

// Brings the row up to date from the item without rebuilding it. It runs on every refresh, so each
// step here must do no harm when nothing has changed.
void ImportRowView::showItem(const ImportSheet::Item& item, const QStringList& known)
{
    const ImportRows::Icon icon = ImportRows::checkIcon(item.preview);
    m_symbol = icon.symbol;
    SheetParts::setSymbol(m_icon, icon.symbol, icon.tone);
    m_icon->setToolTip(icon.help);

    const QString name = QFileInfo(item.url.toLocalFile()).fileName();
    // The name is elided in the middle at 560 pixels, so its start and its extension stay visible;
    // the full name is in the tooltip.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, 560));
    m_name->setToolTip(name);

    // No locale is passed, so the default QLocale writes the figures.
    const QList<ImportRows::Line> lines = ImportRows::statusLines(item.reading, item.preview, item.raw);
    for (int i = 0; i < m_status.size(); ++i) {
        QLabel* label = m_status[i];
        if (i >= lines.size()) {
            label->hide();
            continue;
        }
        label->setText(lines[i].text);
        SheetParts::setSize(label, lines[i].size == ImportRows::Line::Caption ? Size::Caption : Size::Callout);
        SheetParts::setTone(label, lines[i].tone);
        label->setVisible(true);
    }

    // Editing is offered only when a reply exists, the engine did not mark the file skipped (no
    // mark counts as not skipped), and no newer read is running.
    const bool editable = item.preview && !item.preview->skipped.value_or(false) && !item.reading;
    m_editors->setVisible(editable);
    // The text is set only when it differs, so a field being typed in keeps its cursor; setAccount
    // has already stored the same text.
    if (m_account->text() != item.account)
        m_account->setText(item.account);
    // The menu is rebuilt only when the known accounts change. Each action hands its account to
    // setAccount, the same path that typing takes.
    if (known != m_knownShown) {
        m_knownShown = known;
        QMenu* menu = m_pick->menu();
        menu->clear();
        for (const QString& account : known)
            menu->addAction(Texts::asLabel(account), this, [this, account] { m_sheet->setAccount(m_id, account); });
    }
    m_pick->setVisible(!known.isEmpty());
    // Any kind other than "card", an empty one included, shows as Bank.
    m_bank->setChecked(item.kind != QLatin1String("card"));
    m_card->setChecked(item.kind == QLatin1String("card"));
    // The dry run's check decides which box appears: "unchecked" offers the sign flip and "failed"
    // offers forcing. Any other value, or no reply at all, hides both.
    const QString check = item.preview ? item.preview->check.value_or(QString()) : QString();
    m_flip->setVisible(check == QLatin1String("unchecked"));
    m_flip->setChecked(item.flip);
    m_force->setVisible(check == QLatin1String("failed"));
    m_force->setChecked(item.force);
}

// ---- the sheet ----

ImportSheet::ImportSheet(const QList<QUrl>& files, std::function<void(const QString& tab)> goTo, Engine& engine,
                         ConfigStore& store, QWidget* parent)
    : QDialog(parent), m_files(files), m_goTo(std::move(goTo)), m_engine(engine), m_store(store),
      m_picker([](QWidget* p) { return ImportPanels::pickStatements(p); }), m_balanceDate(QDate::currentDate())
{
    // The files are only kept here and are added on first show. The picker defaults to
    // ImportPanels::pickStatements and the balance day to today.
    setWindowTitle(QStringLiteral("Import statements"));
    setFixedWidth(760);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    m_title = SheetParts::label(QString(), Size::Title2, Tone::Primary, this);
    m_subtitle = SheetParts::label(QString(), Size::Body, Tone::Secondary, this, true);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);
    column->addLayout(header);

    // The list grows with its rows up to its most height, and the sheet with it.
    m_scroll = new FittedScrollArea(260, 460, this);
    m_scroll->setWindowFollows(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_column = new QWidget(m_scroll);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 6, 0);
    m_columnLayout->setSpacing(10);
    // The trailing stretch keeps the rows packed at the top. Rows go in before it by position, and
    // the after view goes in at index 0.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(m_column);
    column->addWidget(m_scroll);

    m_msgLabel = SheetParts::label(QString(), Size::Callout, Tone::Orange, this, true);
    m_msgLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_msgLabel);

    auto* buttons = new QHBoxLayout;
    m_addFiles = new QPushButton(QStringLiteral("Add files…"), this);
    m_addFiles->setAutoDefault(false);
    buttons->addWidget(m_addFiles);
    buttons->addStretch(1);
    // The note holds a busy bar while finish redraws the pages; refreshButtons shows it only in
    // the After phase while m_drawing is set.
    m_drawingNote = new QWidget(this);
    auto* drawingRow = new QHBoxLayout(m_drawingNote);
    drawingRow->setContentsMargins(0, 0, 0, 0);
    drawingRow->addWidget(BusyBar::make(48, 10, m_drawingNote));
    drawingRow->addWidget(
        SheetParts::label(QStringLiteral("Drawing the pages…"), Size::Body, Tone::Secondary, m_drawingNote));
    buttons->addWidget(m_drawingNote);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    // The title starts at zero ready files; refreshButtons writes the real count.
    m_import = new QPushButton(ImportRows::importTitle(0), this);
    buttons->addWidget(m_done);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_import);
    column->addLayout(buttons);

    // A cancelled picker returns an empty list, and nothing is added.
    connect(m_addFiles, &QPushButton::clicked, this, [this] {
        const QList<QUrl> urls = m_picker(this);
        if (!urls.isEmpty())
            add(urls);
    });
    connect(m_cancel, &QPushButton::clicked, this, &ImportSheet::reject);
    connect(m_import, &QPushButton::clicked, this, &ImportSheet::doImport);
    connect(m_done, &QPushButton::clicked, this, &ImportSheet::finish);

    // This first refresh runs with no items; the files given here wait for showEvent.
    refresh();
}

ImportSheet::~ImportSheet() = default;

void ImportSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The work below runs only on the first show. The engine is asked for known accounts given the
    // store's linked ones, then the files are added and each starts a dry run.
    if (m_appeared)
        return;
    m_appeared = true;
    m_known = m_engine.knownAccounts(m_store.accounts().values());
    add(m_files);
    refresh();
}

// Escape and the window's close button act as Cancel, which exists only before the import starts.
void ImportSheet::reject()
{
    // While Importing and After, reject does nothing, so neither Escape nor the close button can
    // leave mid-import; the sheet then closes only through accept at the end of finish.
    if (m_phase != Phase::Review)
        return;
    QDialog::reject();
}

// Returns a pointer into m_items. It stays valid only until the list is appended to or shrunk, so
// callers use it before any such change.
ImportSheet::Item* ImportSheet::find(const QUuid& id)
{
    for (Item& item : m_items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// Returns a copy of the item, or nullopt when no item has that id.
std::optional<ImportSheet::Item> ImportSheet::item(const QUuid& id) const
{
    for (const Item& item : m_items) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

// A file is ready when all of these hold: it has a dry-run reply, no read is running, it was not
// skipped, its account is not blank after trimming blanks and tabs, a failed check is forced, and
// there is something to write. For example, 0 rows with a closing balance counts as 1 and goes in,
// while 0 rows with no closing is left out.
QList<ImportSheet::Item> ImportSheet::ready() const
{
    QList<Item> batch;
    for (const Item& item : m_items) {
        if (!item.preview || item.reading || item.preview->skipped.value_or(false))
            continue;
        if (Texts::trimBlanksAndTabs(item.account).isEmpty())
            continue;
        // check is optional, and a missing check never equals "failed".
        if (item.preview->check == QStringLiteral("failed") && !item.force)
            continue;
        if (item.preview->rows.value_or(0) + (item.preview->closing ? 1 : 0) <= 0)
            continue;
        batch.append(item);
    }
    return batch;
}

bool ImportSheet::anyReading() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const Item& i) { return i.reading; });
}

// The checking question is asked only when the engine knows some accounts and the configured
// checking account is not one of them; an empty known list never asks it.
bool ImportSheet::needsChecking() const
{
    return !m_known.isEmpty() && !m_known.contains(m_store.tav().checking_account);
}

// After the import, the engine's own account name for each file is compared; before it, the name
// typed for the file. Any card item under that name makes the account a card.
bool ImportSheet::isCard(const QString& account) const
{
    for (const Item& item : m_items) {
        const QString name = item.result && item.result->account ? *item.result->account : item.account;
        if (item.kind == QLatin1String("card") && name == account)
            return true;
    }
    return false;
}

// URLs already listed, or repeated within urls, are skipped, so the same file added twice keeps
// one row. Each new item starts a first read, which lets the engine guess its account and kind.
void ImportSheet::add(const QList<QUrl>& urls)
{
    QList<QUrl> listed;
    for (const Item& item : m_items)
        listed.append(item.url);
    for (const QUrl& url : urls) {
        if (listed.contains(url))
            continue;
        listed.append(url);
        Item item;
        item.id = QUuid::createUuid();
        item.url = url;
        m_items.append(item);
        reread(item.id, true);
    }
    refresh();
}

// Every run is numbered; a reply whose number is no longer the item's latest answers settings that have since
// changed, so it is dropped, and the row keeps reading until the latest reply lands.
void ImportSheet::reread(const QUuid& id, bool first)
{
    Item* item = find(id);
    if (!item)
        return;
    // The run number is taken before the copy, so the work and its reply carry it. The copy keeps
    // the background work off m_items, which may change while the work runs.
    item->reading = true;
    item->run = ++m_runs;
    const Item copy = *item;
    QPointer<ImportSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, copy, first] {
        // On a first read the kind is sent empty, so the engine chooses it; later reads send the
        // row's kind. The final true, against doImport's false, makes this a dry run.
        auto [result, raw] = engine->importStatement(copy.url.toLocalFile(), copy.account,
                                                     first ? QString() : copy.kind, copy.flip, copy.force, true);
        onMain([self, copy, first, result = std::move(result), raw = std::move(raw)] {
            // The QPointer guard drops the reply if the sheet was deleted while the engine worked.
            if (!self)
                return;
            Item* item = self->find(copy.id);
            // A removed item, or a run overtaken by a later reread, ends here untouched; the row
            // stays reading until its latest reply lands.
            if (!item || item->run != copy.run)
                return;
            item->reading = false;
            // result may be empty. The preview is then empty and the row is not editable, while
            // raw is kept for statusLines.
            item->preview = result;
            item->raw = raw;
            // Only a first read fills in guesses, and only into empty fields, so an account
            // already typed is never replaced by the engine's name. A file that names no account
            // of its own takes the account already given to another file with the same account
            // number.
            if (first && result) {
                if (result->account && !result->account->isEmpty() && item->account.isEmpty())
                    item->account = *result->account;
                // A file of an account already named in this sheet by its number goes to that account.
                if (item->account.isEmpty())
                    item->account = self->accountOfNumber(numberOf(*item), item->id);
                // Any other kind leaves the item's kind as it was.
                if (result->kind == QStringLiteral("card") || result->kind == QStringLiteral("bank"))
                    item->kind = *result->kind;
            }
            self->refresh();
        });
    });
    // Refreshing at once shows the row as reading before the reply arrives.
    refresh();
}

void ImportSheet::removeItem(const QUuid& id)
{
    // A reply still pending for this id finds no item and is dropped.
    m_items.removeIf([&](const Item& i) { return i.id == id; });
    refresh();
}

void ImportSheet::setAccount(const QUuid& id, const QString& account)
{
    Item* item = find(id);
    if (!item)
        return;
    // The account named for one file of an account number is that number's: the other files of the number that
    // the person named no other account for (none, or the one this file had until now) go with it.
    const QString number = numberOf(*item);
    // Example: two files share the number 1234 and the second has no account; naming the first
    // "Visa" names the second "Visa" too. A file typed with a different name keeps it, and a file
    // with no number changes nothing else. No reread follows a new account name, only a refresh.
    const QString before = item->account;
    for (Item& other : m_items) {
        if (other.id != id && !number.isEmpty() && numberOf(other) == number
            && (other.account.isEmpty() || other.account == before))
            other.account = account;
    }
    item->account = account;
    refresh();
}

// Empty when there is no reply or the reply carries no account number.
QString ImportSheet::numberOf(const Item& item)
{
    return item.preview && item.preview->account_number ? *item.preview->account_number : QString();
}

// Takes the account of the first other file with the same number whose account is not blank. An
// empty number never matches, so files without a number share no names.
QString ImportSheet::accountOfNumber(const QString& number, const QUuid& except) const
{
    if (number.isEmpty())
        return {};
    for (const Item& other : m_items) {
        if (other.id != except && numberOf(other) == number && !Texts::trimBlanksAndTabs(other.account).isEmpty())
            return other.account;
    }
    return {};
}

void ImportSheet::setKind(const QUuid& id, const QString& kind)
{
    Item* item = find(id);
    // An unchanged kind returns early. Otherwise a fresh, non-first read asks the engine again
    // under the new kind, and its reply overtakes any read still running.
    if (!item || item->kind == kind)
        return;
    item->kind = kind;
    reread(id, false);
}

void ImportSheet::setFlip(const QUuid& id, bool flip)
{
    Item* item = find(id);
    // As with the kind, only a real change starts a new dry run.
    if (!item || item->flip == flip)
        return;
    item->flip = flip;
    reread(id, false);
}

// Forcing starts no new read; it only refreshes, which lets ready take a file whose check failed.
void ImportSheet::setForce(const QUuid& id, bool force)
{
    if (Item* item = find(id)) {
        item->force = force;
        refresh();
    }
}

// Stores the text under the account, and mirrors it into the field when one is built and shows
// other text; the field's own edits come back through textEdited in buildAfterView.
void ImportSheet::setBalanceText(const QString& account, const QString& text)
{
    m_balanceText.insert(account, text);
    if (AmountField* field = m_balanceFields.value(account); field && field->text() != text)
        field->setText(text);
}

// Mirrors the day into the date field only when the field exists and shows another day.
void ImportSheet::setBalanceDate(const QDate& date)
{
    m_balanceDate = date;
    if (m_balanceDateField && m_balanceDateField->date() != date)
        m_balanceDateField->setDate(date);
}

// An account that is not in the choice list leaves the combo box as it was, while m_checking still
// takes it.
void ImportSheet::setChecking(const QString& account)
{
    m_checking = account;
    if (m_checkingChoice) {
        const int index = m_checkingChoice->findData(account);
        if (index >= 0 && m_checkingChoice->currentIndex() != index)
            m_checkingChoice->setCurrentIndex(index);
    }
}

void ImportSheet::doImport()
{
    // The guard stops a second import. No ready file, or a read still running, leaves the sheet in
    // review with nothing changed.
    if (m_phase != Phase::Review)
        return;
    const QList<Item> batch = ready();
    if (batch.isEmpty() || anyReading())
        return;
    // Entering Importing before the work starts makes refresh disable Cancel and the rows.
    m_phase = Phase::Importing;
    m_msg.clear();
    refresh();

    // The linked accounts are read here, on the main thread, and passed to the work by value.
    const QStringList linked = m_store.accounts().values();
    QPointer<ImportSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, batch, linked] {
        QHash<QUuid, engine::ImportResult> results;
        for (const Item& item : batch) {
            auto [result, raw] =
                engine->importStatement(item.url.toLocalFile(), item.account, item.kind, item.flip, item.force, false);
            // A run with no parsed reply becomes a failed result named after the file, with its
            // error taken from the raw output, so every batch file ends with a result.
            if (!result) {
                engine::ImportResult made;
                made.file = QFileInfo(item.url.toLocalFile()).fileName();
                made.ok = false;
                made.error = ToolReplies::failureLine(raw, QStringLiteral("failed"));
                result = made;
            }
            results.insert(item.id, *result);
        }
        // These are asked after every file has run, so they reflect the import just made.
        const QStringList missing = engine->accountsWithoutBalance();
        const QStringList known = engine->knownAccounts(linked);
        onMain([self, results, missing, known] {
            if (!self)
                return;
            // Files left out of the batch leave the sheet here; only imported files reach the
            // after view.
            self->m_items.removeIf([&](const Item& i) { return !results.contains(i.id); });
            for (Item& item : self->m_items)
                item.result = results.value(item.id);
            self->m_missingBalance = missing;
            self->m_known = known;
            // While the configured checking account is still unknown, a guess is preselected;
            // checkingGuess now sees only imported items.
            if (!known.contains(self->m_store.tav().checking_account))
                self->m_checking = checkingGuess(known, self->m_items);
            self->m_phase = Phase::After;
            // buildAfterView runs before refresh, so refreshButtons sees the new balance fields.
            self->buildAfterView();
            self->refresh();
        });
    });
}

void ImportSheet::finish()
{
    // Done does nothing before the After phase or while the pages draw, so a second click cannot
    // start a second render.
    if (m_phase != Phase::After || m_drawing)
        return;
    // The balances' day as its field shows it; while the field holds no day nothing is written.
    const bool dayTaken = !m_balanceDateField || m_balanceDateField->take();
    // Each balance typed is read whole as the person's locale writes it before any tool runs; while one names no
    // amount it is red beside its field and nothing is written.
    QMap<QString, double> balances;
    bool allRead = true;
    for (const QString& name : std::as_const(m_missingBalance)) {
        const QString text = m_balanceText.value(name);
        // A blank text leaves that account without a balance and stops nothing.
        if (Texts::trimBlanksAndTabs(text).isEmpty())
            continue;
        AmountField* field = m_balanceFields.value(name);
        const std::optional<double> amount = Texts::readAmount(text, field ? field->locale() : locale());
        // With a field, its take() must succeed and the amount must read; without one, the read
        // amount alone decides.
        if (!(field ? field->take() : amount.has_value()) || !amount)
            allRead = false;
        else
            balances.insert(name, *amount);
    }
    // Returning here writes nothing, since no balance tool has run yet; the refused fields stay
    // for the person to correct.
    if (!allRead || !dayTaken)
        return;
    QStringList failures;
    // Balances are written one account at a time. A failing one is noted with a line taken from
    // the tool's output, and the loop goes on to the rest.
    for (const QString& name : std::as_const(m_missingBalance)) {
        if (!balances.contains(name))
            continue;
        const Engine::Result r =
            m_engine.runTool(ToolCommands::statementBalance(name, balances.value(name), m_balanceDate, isCard(name)));
        if (r.status != 0)
            failures << name + QStringLiteral(": ") + ToolReplies::failureLine(r.output, QString());
    }
    // The checking choice is saved even when a balance failed, as long as the question applies and
    // something was chosen.
    if (needsChecking() && !m_checking.isEmpty()) {
        TavConfig tav = m_store.tav();
        tav.checking_account = m_checking;
        m_store.setTav(tav);
        m_store.save();
    }
    // On any failure the sheet stays open, with the failures listed one per line, and no render
    // starts; a later Done runs the balance tool again for every typed balance.
    if (!failures.isEmpty()) {
        m_msg = failures.join(QLatin1Char('\n'));
        refresh();
        return;
    }
    m_msg.clear();
    // The engine is marked busy, and m_drawing shows the note and disables Done until the render's
    // reply arrives.
    m_engine.setBusy(true);
    m_drawing = true;
    refresh();
    QPointer<ImportSheet> self(this);
    Engine* engine = &m_engine;
    // goTo is copied, so the reply can use it even after the sheet is gone.
    auto goTo = m_goTo;
    inBackground([self, engine, goTo] {
        const Engine::Result r = engine->render();
        // The reply is tied to the engine, not the sheet, so the engine is freed, the log written
        // and the notice posted even if the sheet was deleted; only accept needs the sheet.
        onMain(engine, [self, engine, goTo, r] {
            engine->setBusy(false);
            engine->setLog(QStringLiteral("▶ import + render\n") + r.output);
            NotificationHub::instance().post(Notice::Rendered);
            if (goTo)
                goTo(QStringLiteral("budget"));
            if (self) {
                self->m_drawing = false;
                self->accept();
            }
        });
    });
}

// ---- the view ----

void ImportSheet::buildAfterView()
{
    // The review rows and any earlier after view are deleted later, and the date field pointer is
    // cleared, because the box that owns that field goes with the old view.
    for (ImportRowView* row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    if (m_after)
        m_after->deleteLater();
    m_balanceDateField = nullptr;

    m_after = new QWidget(m_column);
    auto* column = new QVBoxLayout(m_after);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const Item& item : std::as_const(m_items)) {
        auto* row = new QHBoxLayout;
        // The icon and line come from the import's result, set on each item in doImport.
        const ImportRows::Icon icon = ImportRows::resultIcon(item.result);
        row->addWidget(SheetParts::symbolLabel(icon.symbol, icon.tone, 22, m_after), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString name = QFileInfo(item.url.toLocalFile()).fileName();
        QLabel* title = SheetParts::label(QString(), Size::Headline, Tone::Primary, m_after);
        title->setText(title->fontMetrics().elidedText(name, Qt::ElideMiddle, 600));
        title->setToolTip(name);
        texts->addWidget(title);
        QLabel* line =
            SheetParts::label(ImportRows::resultLine(item.result), Size::Callout, Tone::Secondary, m_after, true);
        line->setObjectName(QStringLiteral("resultLine"));
        texts->addWidget(line);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }

    // The fields are rebuilt from m_balanceText, so text typed before a rebuild survives it.
    m_balanceFields.clear();
    if (!m_missingBalance.isEmpty()) {
        auto* box = new QGroupBox(QStringLiteral("A balance for these (their files had none)"), m_after);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(6, 6, 6, 6);
        inner->setSpacing(8);
        inner->addWidget(SheetParts::label(
            QStringLiteral("What the account shows now on the bank's website. For a card, what you owe, as a plain "
                           "number. Without it the account's rows still count in spending, just not in net worth or "
                           "the chart."),
            Size::Callout, Tone::Secondary, box, true));
        for (const QString& name : std::as_const(m_missingBalance)) {
            auto* row = new QHBoxLayout;
            QLabel* label = SheetParts::label(name, Size::Body, Tone::Primary, box);
            label->setFixedWidth(160);
            label->setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, 156));
            label->setToolTip(name);
            row->addWidget(label);
            auto* field = new AmountField(m_balanceText.value(name), box);
            field->setObjectName(QStringLiteral("balance"));
            // The placeholder shows zero with two decimals, in the sheet's locale.
            field->setPlaceholderText(locale().toString(0.0, 'f', 2));
            field->setFixedWidth(120);
            field->allowEmpty(); // an account left without a balance is left as it is
            connect(field, &QLineEdit::textEdited, this,
                    [this, name](const QString& text) { m_balanceText.insert(name, text); });
            // A field being refused, or no longer refused, refreshes the sheet, so whether Done is
            // enabled follows it.
            connect(field, &AmountField::refusedChanged, this, &ImportSheet::refresh);
            m_balanceFields.insert(name, field);
            row->addWidget(field);
            // Card accounts get an "owed" label, matching the box's note that a card's balance is
            // what is owed.
            row->addWidget(SheetParts::label(isCard(name) ? QStringLiteral("owed") : QString(), Size::Callout,
                                             Tone::Secondary, box));
            row->addStretch(1);
            inner->addLayout(row);
            inner->addWidget(new FieldNote(field, box)); // what a red balance wants, under its row
        }
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(SheetParts::label(QStringLiteral("As of"), Size::Body, Tone::Primary, box));
        m_balanceDateField = new DateField(m_balanceDate, box);
        m_balanceDateField->setObjectName(QStringLiteral("balanceDate"));
        m_balanceDateField->setFixedWidth(240 - 50);
        // A day after today is refused, and refreshButtons keeps Done disabled while it is.
        m_balanceDateField->refuseAfterToday(Texts::balanceAfterToday());
        connect(m_balanceDateField, &DateField::dateChanged, this, [this](const QDate& d) { m_balanceDate = d; });
        connect(m_balanceDateField, &DateField::refusedChanged, this, &ImportSheet::refresh);
        dateRow->addWidget(m_balanceDateField);
        dateRow->addStretch(1);
        inner->addLayout(dateRow);
        inner->addWidget(new FieldNote(m_balanceDateField, box));
        column->addWidget(box);
    }

    // The pointers are cleared first, so refresh and setChecking see no stale widgets when the
    // question does not apply.
    m_checkingBox = nullptr;
    m_checkingChoice = nullptr;
    if (needsChecking()) {
        auto* box = new QGroupBox(QStringLiteral("Which one is your checking account?"), m_after);
        m_checkingBox = box;
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(6, 6, 6, 6);
        inner->setSpacing(6);
        inner->addWidget(SheetParts::label(
            QStringLiteral("The projection on Today is drawn for it: the bills you list come out of it, the paychecks "
                           "go in."),
            Size::Callout, Tone::Secondary, box, true));
        m_checkingChoice = new QComboBox(box);
        m_checkingChoice->setFixedWidth(240);
        // The first entry carries empty data. An empty or unknown m_checking gives index 0 or -1,
        // and qMax turns either into "choose…".
        m_checkingChoice->addItem(QStringLiteral("choose…"), QString());
        for (const QString& name : std::as_const(m_known))
            m_checkingChoice->addItem(name, name);
        m_checkingChoice->setCurrentIndex(qMax(0, m_checkingChoice->findData(m_checking)));
        connect(m_checkingChoice, &QComboBox::currentIndexChanged, this,
                [this](int index) { m_checking = m_checkingChoice->itemData(index).toString(); });
        inner->addWidget(m_checkingChoice);
        column->addWidget(box);
    }
    // Index 0 puts the after view above the stretch; the review rows were already scheduled for
    // deletion.
    m_columnLayout->insertWidget(0, m_after);
    m_scroll->scrollToTopSoon();
}

QScrollArea* ImportSheet::list() const
{
    return m_scroll;
}

void ImportSheet::refreshRows()
{
    // In the After phase, the after view takes the rows' place, so no rows are made or updated.
    if (m_phase == Phase::After)
        return;
    // Rows follow the items: new ones are made, removed ones go, the rest are brought up to date in place so that
    // an account being typed keeps its cursor.
    QSet<QUuid> live;
    int position = 0;
    for (const Item& item : std::as_const(m_items)) {
        live.insert(item.id);
        ImportRowView* row = m_rows.value(item.id);
        if (!row) {
            row = new ImportRowView(this, item.id, m_column);
            m_rows.insert(item.id, row);
            // The position follows the items' order, so a new row lands at its item's place, ahead
            // of the stretch.
            m_columnLayout->insertWidget(position, row);
        }
        row->showItem(item, m_known);
        // Rows are disabled while the import runs.
        row->setEnabled(m_phase == Phase::Review);
        ++position;
    }
    // erase returns the next iterator, so the loop advances only when nothing is erased.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!live.contains(it.key())) {
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
}

void ImportSheet::refreshButtons()
{
    const bool after = m_phase == Phase::After;
    const bool importing = m_phase == Phase::Importing;
    m_addFiles->setVisible(m_phase == Phase::Review);
    m_drawingNote->setVisible(after && m_drawing);
    m_done->setVisible(after);
    // Done stays disabled while any balance or the date is refused, or while the pages draw.
    const bool balanceRed = std::any_of(m_balanceFields.cbegin(), m_balanceFields.cend(),
                                        [](const AmountField* field) { return field->refused(); });
    m_done->setEnabled(!m_drawing && !balanceRed && !(m_balanceDateField && m_balanceDateField->refused()));
    m_cancel->setVisible(!after);
    m_cancel->setEnabled(!importing);
    m_import->setVisible(!after);
    // ready is worked out again on each refresh, so the button's count and enabled state follow
    // every edit.
    const qsizetype count = ready().size();
    m_import->setText(importing ? QStringLiteral("Importing…") : ImportRows::importTitle(count));
    m_import->setEnabled(count > 0 && !importing && !anyReading());
    // Default and auto-default go to Done after the import and to Import before it, so Enter
    // presses the phase's main button.
    QPushButton* primary = after ? m_done : m_import;
    primary->setDefault(true);
    primary->setAutoDefault(true);
}

// The one redraw path, called after each change to the items, the phase or the message: titles,
// rows, the checking box, the message and the buttons, then stateChanged is emitted.
void ImportSheet::refresh()
{
    const bool after = m_phase == Phase::After;
    m_title->setText(after ? QStringLiteral("Imported") : QStringLiteral("Import statements"));
    m_subtitle->setText(after ? QStringLiteral("Here is what went in. Two last things, if they apply, and the pages "
                                               "redraw.")
                              : QStringLiteral("Read on this computer by plain code — nothing is uploaded, no AI. A "
                                               "statement that prints its opening and closing balances has to add up "
                                               "to them before it goes in."));
    refreshRows();
    // The checking box hides once needsChecking no longer holds.
    if (m_checkingBox)
        m_checkingBox->setVisible(needsChecking());
    m_msgLabel->setText(m_msg);
    m_msgLabel->setVisible(!m_msg.isEmpty());
    refreshButtons();
    emit stateChanged();
}
