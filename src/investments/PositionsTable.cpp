/*
 * Keeps the investments sheet's positions in a table that is edited in place. The model reads and
 * writes a borrowed list of positions, the delegate builds one line field for the cell being
 * edited, and the view ties the two together. Each keystroke goes from the field through the
 * delegate's setModelData into the model, so the row changes while the person types. Number texts
 * that give no amount are kept per cell in m_unread, keyed by row id and column, while the row
 * keeps its earlier number. The delegate takes a snapshot of the row when its field opens, and the
 * view restores that snapshot on Escape.
 */
#include "investments/PositionsTable.h"

#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Appearance.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>

namespace {

// A number in the person's forms with at most `most` decimals, trailing zeros dropped down to `least` of them (money
// keeps its cents: 63.40, not 63.4).
QString numberText(const std::optional<double>& v, int most, int least = 0)
{
    // No number gives an empty text, which data() turns into the cell's grey prompt.
    if (!v)
        return {};
    // The number is first written with exactly `most` decimals, then trimmed. Example: 63.4 with
    // most 4 and least 2 gives "63.4000"; zeros are chopped while the text is longer than the
    // point plus 2 digits, leaving "63.40". 12 with most 6 and least 0 trims to "12.", and then
    // the bare point goes too, giving "12".
    QString s = QLocale().toString(*v, 'f', most);
    // The separator is looked up, not assumed, so a locale that writes a comma trims the same way.
    const QString point = QLocale().decimalPoint();
    // The last match is the decimal point, because group separators only come before it.
    const qsizetype at = s.lastIndexOf(point);
    if (at >= 0) {
        // The index past which zeros may go: the point and `least` digits are always kept.
        const qsizetype keep = at + point.size() + least;
        while (s.size() > keep && s.endsWith(QLatin1Char('0')))
            s.chop(1);
        // All decimals were zeros, so the bare point would be left dangling.
        if (s.endsWith(point))
            s.chop(point.size());
    }
    return s;
}

// Points at the row's number field for a number column. It gives null for symbol, name, delete and
// any other column, and callers use that null to tell number cells from text cells.
std::optional<double>* numberField(Holdings::Position& row, int column)
{
    switch (column) {
    case PositionsModel::Shares:
        return &row.shares;
    case PositionsModel::Price:
        return &row.price;
    case PositionsModel::Value:
        return &row.value;
    default:
        return nullptr;
    }
}

const std::optional<double>* numberField(const Holdings::Position& row, int column)
{
    // The const overload reuses the mutable one and hands the pointer back as const, so nothing
    // writes through it.
    return numberField(const_cast<Holdings::Position&>(row), column);
}

// The text the row itself makes for a cell, before any unread typed text takes its place. Shares
// show up to six decimals, a price two to four, and a value exactly two.
QString cellText(const Holdings::Position& row, int column)
{
    switch (column) {
    case PositionsModel::Symbol:
        return row.symbol;
    case PositionsModel::Name:
        return row.description;
    case PositionsModel::Shares:
        return numberText(row.shares, 6);
    case PositionsModel::Price:
        return numberText(row.price, 4, 2);
    case PositionsModel::Value:
        return numberText(row.value, 2, 2);
    default:
        return {};
    }
}

} // namespace

// The list is borrowed by reference. It must outlive the model, and changes to it must go through
// the model's methods so that views are told.
PositionsModel::PositionsModel(QList<Holdings::Position>& rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows)
{
}

int PositionsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}
int PositionsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString PositionsModel::fieldName(int column)
{
    // Ordered like the Column enum. Delete and any out-of-range column get an empty name.
    static const QStringList names{QStringLiteral("symbol"), QStringLiteral("name"), QStringLiteral("shares"),
                                   QStringLiteral("price"), QStringLiteral("value")};
    return column >= 0 && column < names.size() ? names.at(column) : QString();
}

QString PositionsModel::prompt(const Holdings::Position& row, int column)
{
    // In the locale's own form, as the cell would read it typed.
    const QLocale locale;
    // The value's prompt prefers a stored value, then shares × price, then zero. Example: 10
    // shares at 25.5 give "255.00" ("255,00" in a comma locale). Name and Delete get no prompt.
    switch (column) {
    case Symbol:
        return QStringLiteral("VTI");
    case Shares:
        return locale.toString(0);
    case Price:
        return locale.toString(0.0, 'f', 2);
    case Value:
        if (row.value)
            return locale.toString(*row.value, 'f', 2);
        if (row.shares && row.price)
            return locale.toString(*row.shares * *row.price, 'f', 2);
        return locale.toString(0.0, 'f', 2);
    default:
        return {};
    }
}

const PositionsModel::Unread* PositionsModel::unread(const Holdings::Position& row, int column) const
{
    // The key is the row's id, not its position, so a typed text stays with its row when rows
    // above it are removed.
    const auto found = m_unread.constFind({row.id, column});
    return found == m_unread.cend() ? nullptr : &*found;
}

bool PositionsModel::anyRed() const
{
    // True when at least one unread text has been left, as opposed to one still being typed.
    return std::any_of(m_unread.cbegin(), m_unread.cend(), [](const Unread& u) { return u.red; });
}

void PositionsModel::forgetGoneRows()
{
    QSet<QUuid> ids;
    for (const auto& row : m_rows)
        ids.insert(row.id);
    // Drops every entry whose row id is no longer in the list. Callers run this after the list has
    // shrunk or been replaced.
    m_unread.removeIf([&ids](const auto& it) { return !ids.contains(it.key().first); });
}

QVariant PositionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Holdings::Position& row = m_rows.at(index.row());
    const int column = index.column();
    // A text that names no number shows as typed, in place of the number the row keeps meanwhile.
    const Unread* typed = unread(row, column);
    // An unread typed text replaces the row's number in every role below that uses `text`.
    const QString text = typed ? typed->text : cellText(row, column);
    switch (role) {
    case Qt::EditRole:
        return text;
    case PromptRole:
        return prompt(row, column);
    case RefusedRole:
        return typed && typed->red;
    case KeptRole:
        // The row's own number, even while the cell shows an unread text. An empty field gives an
        // invalid QVariant, which setEditorData stores as the number to keep.
        if (const std::optional<double>* number = numberField(row, column); number && *number)
            return **number;
        return {};
    case Qt::DisplayRole:
        // The edit role stays empty for an empty cell, so the editor shows the prompt as its
        // placeholder rather than as text.
        return text.isEmpty() ? prompt(row, column) : text;
    case Qt::ForegroundRole:
        if (typed && typed->red)
            return QBrush(Appearance::color(Appearance::Role::Red, QApplication::palette()));
        // Grey only for a prompt. Delete is left out because its text is always empty and it shows
        // an icon instead.
        if (column != Delete && text.isEmpty())
            return QApplication::palette().brush(QPalette::PlaceholderText);
        return {};
    case Qt::DecorationRole:
        if (column == Delete)
            return Appearance::bundledSymbol(QStringLiteral("user-trash"), Appearance::Role::Secondary);
        return {};
    case Qt::ToolTipRole:
        if (typed && typed->red)
            return AmountField::refusal(QLocale());
        if (column == Value)
            return QStringLiteral("Leave empty to use shares × price; or type the value (cash, a fund with no price)");
        if (column == Delete)
            return QStringLiteral("Remove this position");
        return {};
    case Qt::AccessibleTextRole:
        return column == Delete ? QStringLiteral("Remove this position") : text;
    default:
        return {};
    }
}

QVariant PositionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headings are handled here. The delete column has an empty heading.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headings{QStringLiteral("Symbol"), QStringLiteral("Name (optional)"),
                                      QStringLiteral("Shares"), QStringLiteral("Price"),
                                      QStringLiteral("Value"),  QString()};
    return section >= 0 && section < headings.size() ? headings.at(section) : QVariant();
}

Qt::ItemFlags PositionsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Delete is enabled but not editable, so clicking it opens no field. The view turns the click
    // into deleteClicked.
    if (index.column() == Delete)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool PositionsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only EditRole writes; any other role, or a row out of range, changes nothing.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    Holdings::Position& row = m_rows[index.row()];
    const int column = index.column();
    const QString text = value.toString();
    if (column == Symbol || column == Name) {
        QString& field = column == Symbol ? row.symbol : row.description;
        // Symbols are stored upper-case. Storing the same text again returns false and emits
        // nothing, so a keystroke that changes nothing does not raise edited.
        const QString taken = column == Symbol ? text.toUpper() : text;
        if (field == taken)
            return false;
        field = taken;
    } else if (numberField(row, column)) {
        // Left as it stands: a text that names no number is red, and the row keeps the number it has.
        const std::optional<double>* field = numberField(row, column);
        const Unread* typed = unread(row, column);
        // A red text that is unchanged is ignored. Otherwise the text is read with the row's
        // current number as the one to keep, and it is always marked red, because this path is for
        // a text left as it stands.
        if (typed && typed->text == text && typed->red)
            return false;
        typeNumber(index, text, *field, true);
        return true;
    } else {
        // Delete, and any column outside the table.
        return false;
    }
    // The whole row is repainted, not only the cell, because the value's prompt follows shares and
    // price.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), Delete));
    emit edited();
    return true;
}

// Called by setData and by the delegate on every keystroke. `red` only matters when the text gives
// no number.
void PositionsModel::typeNumber(const QModelIndex& index, const QString& text, const std::optional<double>& kept,
                                bool red)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return;
    Holdings::Position& row = m_rows[index.row()];
    const int column = index.column();
    std::optional<double>* field = numberField(row, column);
    if (!field)
        return;
    const Cell cell{row.id, column};
    std::optional<double> number;
    // A text of blanks and tabs only clears both the number and any unread text.
    if (Texts::trimBlanksAndTabs(text).isEmpty()) {
        m_unread.remove(cell);
    } else if (const auto read = Texts::readAmount(text)) {
        number = read;
        m_unread.remove(cell);
    } else {
        // The text gives no number: the row keeps `kept`, and the text is kept, red or not, in
        // place of it.
        number = kept;
        m_unread.insert(cell, {text, red});
    }
    // Worked out before the assignment so that the value rule below only fires on a real change.
    const bool changed = *field != number;
    *field = number;
    // Shares and a price now say what the row is worth.
    if (changed && column != Value && row.shares && row.price) {
        row.value.reset();
        m_unread.remove({row.id, Value});
    }
    // Emitted even when the number is unchanged, because the cell's text or its red state may have
    // changed.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), Delete));
    emit edited();
}

PositionsModel::RowState PositionsModel::rowState(int row) const
{
    // A row out of range gives a default, empty state.
    RowState state;
    if (row < 0 || row >= m_rows.size())
        return state;
    state.row = m_rows.at(row);
    // A linear scan of all unread entries, keeping only this row's, keyed by column.
    for (auto it = m_unread.cbegin(); it != m_unread.cend(); ++it)
        if (it.key().first == state.row.id)
            state.typed.insert(it.key().second, {it->text, it->red});
    return state;
}

void PositionsModel::restore(const RowState& state)
{
    // The row is found by id, because it may have moved since the snapshot was taken. A row that
    // is gone is left alone.
    const auto at = std::find_if(m_rows.begin(), m_rows.end(),
                                 [&state](const Holdings::Position& p) { return p.id == state.row.id; });
    if (at == m_rows.end())
        return;
    const int row = int(at - m_rows.begin());
    *at = state.row;
    // This row's unread entries are replaced as a whole, so texts typed after the snapshot
    // disappear.
    m_unread.removeIf([&state](const auto& it) { return it.key().first == state.row.id; });
    for (auto it = state.typed.cbegin(); it != state.typed.cend(); ++it)
        m_unread.insert({state.row.id, it.key()}, {it->first, it->second});
    emit dataChanged(index(row, 0), index(row, Delete));
    emit edited();
}

void PositionsModel::reset()
{
    beginResetModel();
    // Runs inside the reset bracket, after the caller has already changed the list.
    forgetGoneRows();
    endResetModel();
}

void PositionsModel::append(const Holdings::Position& position)
{
    const int at = int(m_rows.size());
    // The new row goes at the end. Its bracket lets views add the row without a full reset.
    beginInsertRows({}, at, at);
    m_rows.append(position);
    endInsertRows();
    emit edited();
}

void PositionsModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    // Entries of the removed row are forgotten before views hear that the removal is finished.
    forgetGoneRows();
    endRemoveRows();
    emit edited();
}

QWidget* PositionsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int column = index.column();
    // Delete and any column outside the table get no editor.
    if (column < PositionsModel::Symbol || column > PositionsModel::Value)
        return nullptr;
    // Relies on the enum order: every column from Shares on is a number.
    const bool number = column >= PositionsModel::Shares;
    QLineEdit* field = nullptr;
    if (number) {
        auto* amount = new AmountField(QString(), parent);
        amount->allowEmpty(); // an emptied cell is no number
        field = amount;
    } else {
        field = new QLineEdit(parent);
    }
    // The editor's object name comes from fieldName, so it can be found by name.
    field->setObjectName(PositionsModel::fieldName(column));
    field->setFrame(false);
    // The placeholder is the same grey prompt the cell shows while empty.
    field->setPlaceholderText(index.data(PositionsModel::PromptRole).toString());
    if (column == PositionsModel::Value)
        field->setToolTip(index.data(Qt::ToolTipRole).toString());
    if (column == PositionsModel::Symbol) {
        // Letters turn upper-case as they are typed or pasted.
        connect(field, &QLineEdit::textChanged, field, [field](const QString& typed) {
            // setText raises textChanged again, but the text is then already upper-case, so the
            // handler stops. The cursor is put back where it was.
            const QString upper = typed.toUpper();
            if (upper != typed) {
                const int at = field->cursorPosition();
                field->setText(upper);
                field->setCursorPosition(at);
            }
        });
    }
    // Every keystroke reaches the row, so the total, the prompts and Save follow at once.
    auto* self = const_cast<PositionsDelegate*>(this);
    connect(field, &QLineEdit::textChanged, self, [self, field] {
        // The property tells setModelData that this commit is a keystroke, not the field being
        // left.
        field->setProperty("typing", true);
        emit self->commitData(field);
        field->setProperty("typing", false);
    });
    return field;
}

void PositionsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Filled once, when the field opens: a later change of the row (made by this very field) must not rewrite what
    // is being typed ("2." reads as 2).
    auto* field = qobject_cast<QLineEdit*>(editor);
    // The "filled" property makes this run only once per field, so later row changes cannot
    // overwrite what is being typed.
    if (!field || field->property("filled").toBool())
        return;
    const QString text = index.data(Qt::EditRole).toString();
    field->setText(text);
    field->setProperty("filled", true);
    // The text the field opened with is kept so that setModelData can tell an unchanged field.
    field->setProperty("filledWith", text);
    if (auto* positions = qobject_cast<const PositionsModel*>(index.model()))
        m_before.insert(editor, positions->rowState(index.row()));
    if (auto* amount = qobject_cast<AmountField*>(field)) {
        // The number the row holds now is the one it keeps while the text names none.
        field->setProperty("kept", index.data(PositionsModel::KeptRole));
        // A text left red is red again when its cell opens.
        if (index.data(PositionsModel::RefusedRole).toBool())
            amount->take();
    }
}

void PositionsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    // A field not yet filled writes nothing, so a commit before setEditorData cannot blank the
    // row.
    if (!field || !field->property("filled").toBool())
        return;
    auto* amount = qobject_cast<AmountField*>(field);
    auto* positions = qobject_cast<PositionsModel*>(model);
    if (amount && positions) {
        const bool typing = field->property("typing").toBool();
        // A cell opened and left without a change writes nothing: the number shown may hold fewer decimals than
        // the one the row keeps.
        if (!typing && field->text() == field->property("filledWith").toString())
            return;
        const QVariant kept = field->property("kept");
        // An invalid "kept" value means the row held no number, which is kept as none.
        const std::optional<double> number = kept.isValid() ? std::optional<double>(kept.toDouble()) : std::nullopt;
        // While typing, red as the field shows it (only a text no more typing can mend); left, red if it names no
        // number.
        positions->typeNumber(index, field->text(), number, !typing || amount->refused());
    } else {
        // Symbol and name go through setData, which upper-cases the symbol and skips unchanged
        // text.
        model->setData(index, field->text(), Qt::EditRole);
    }
    // A value emptied shows what shares × price make.
    field->setPlaceholderText(index.data(PositionsModel::PromptRole).toString());
}

void PositionsDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The snapshot goes with its editor, so a later widget at the same address cannot restore a
    // stale row.
    m_before.remove(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

void PositionsDelegate::revert(QWidget* editor, PositionsModel* model) const
{
    const auto found = m_before.constFind(editor);
    // There is nothing to restore when the field was never filled or the model is not a
    // PositionsModel.
    if (found == m_before.cend() || !model)
        return;
    model->restore(*found);
}

PositionsView::PositionsView(PositionsModel* model, QWidget* parent) : QTableView(parent)
{
    setModel(model);
    setItemDelegate(new PositionsDelegate(this));
    setObjectName(QStringLiteral("positions"));
    // CurrentChanged opens a field as soon as a cell becomes current, so moving with Tab or the
    // arrows starts editing straight away.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    // Rows of one height: the view lays out thousands of them without measuring each.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font's height plus 14 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 14);
    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Name takes the spare width; the other columns keep the pixel widths below.
    header->setSectionResizeMode(PositionsModel::Name, QHeaderView::Stretch);
    const QList<std::pair<int, int>> widths{{PositionsModel::Symbol, 90},
                                            {PositionsModel::Shares, 100},
                                            {PositionsModel::Price, 100},
                                            {PositionsModel::Value, 110},
                                            {PositionsModel::Delete, 30}};
    for (const auto& [column, width] : widths)
        header->resizeSection(column, width);
    setMinimumHeight(220);
    setMaximumHeight(360);
    // Delete has no editor, so a plain click on its cell is what asks for a removal.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == PositionsModel::Delete)
            emit deleteClicked(index.row());
    });
}

void PositionsView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The cell's text reached the row as it was typed. Escape takes it back; any other way out leaves it, and what is
    // left to do is to show a text that names no number red (Tab and Return have done so already).
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        // Restoring happens before QTableView::closeEditor, which destroys the editor and, through
        // destroyEditor, its snapshot.
        if (auto* delegate = qobject_cast<PositionsDelegate*>(itemDelegate()))
            delegate->revert(editor, qobject_cast<PositionsModel*>(model()));
    } else if (qobject_cast<AmountField*>(editor)) {
        // This commit runs setModelData with "typing" unset, so a text that gives no number turns
        // red.
        commitData(editor);
    }
    QTableView::closeEditor(editor, hint);
}

QWidget* PositionsView::openField(int row, int column)
{
    const QModelIndex index = model()->index(row, column);
    // Invalid cells and the Delete column have no field.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return nullptr;
    // Making the cell current may already open its field through the CurrentChanged trigger, so
    // the editor is checked for before edit is called.
    if (currentIndex() != index)
        setCurrentIndex(index);
    if (!indexWidget(index))
        edit(index);
    scrollTo(index);
    // indexWidget gives the open editor, or null if editing did not start.
    return indexWidget(index);
}
