#pragma once

#include "core/Holdings.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <utility>

// The investments sheet's positions, one row per position: a model over the sheet's rows and a view whose cells are
// edited in place. The view builds a field only for the cell being edited, so an account of thousands of positions
// opens as fast as one of three.
//
// Columns: symbol, name, shares, price, value, and a delete button. Typing changes the row at every keystroke: the
// symbol turns upper-case; a number is read whole by the one amount reader, in the locale's form. A number's text
// that names none writes nothing to the row: the row keeps the number it had before the typing began (so no reading
// of a part of the text, "12" of "12 dollars", stays behind), and the text stays in its cell, red once it is left,
// until it is mended, emptied or its row goes. Shares and a price together clear a typed value. Numbers show in the
// locale's form; an empty cell shows its prompt in grey: "VTI", "0", "0.00", and for the value shares × price (or
// the value) with two decimals.
class PositionsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Symbol,
        Name,
        Shares,
        Price,
        Value,
        Delete,
        ColumnCount
    };
    // The grey text an empty field of the cell shows (prompt()).
    static constexpr int PromptRole = Qt::UserRole + 1;
    // True for a number cell whose text names no number and is shown red.
    static constexpr int RefusedRole = Qt::UserRole + 2;
    // The number a number cell's row holds (none: an invalid value), whatever text the cell shows.
    static constexpr int KeptRole = Qt::UserRole + 3;

    explicit PositionsModel(QList<Holdings::Position>& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes the cell's text as typed (Qt::EditRole); a number's text as left (typeNumber, red when it names none).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // A number cell's text as it stands: an empty one is no number, one the reader takes whole is its number, any
    // other is kept as typed, `red` or not, while the row holds `kept`, the number it had before the typing.
    void typeNumber(const QModelIndex& index, const QString& text, const std::optional<double>& kept, bool red);
    // Whether a number cell's text names no number: anywhere (the sheet saves nothing then), or shown red.
    bool anyUnread() const { return !m_unread.isEmpty(); }
    bool anyRed() const;

    // One row as it stands, with the texts its number cells show: what Escape in a cell puts back.
    struct RowState
    {
        Holdings::Position row;
        QMap<int, std::pair<QString, bool>> typed; // column -> (text that names no number, red)
    };
    RowState rowState(int row) const;
    // Puts a row back as it was when its state was taken, when it is still there (found by its identity).
    void restore(const RowState& state);

    // The rows changed as a whole (loaded, emptied).
    void reset();
    void append(const Holdings::Position& position);
    void removeRowAt(int row);

    // The name of a column's field ("symbol", "name", "shares", "price", "value"), also its editor's object name.
    static QString fieldName(int column);
    // The grey text of an empty cell; the value's follows the row's numbers.
    static QString prompt(const Holdings::Position& row, int column);

signals:
    // The person changed a row (after every keystroke that changed it).
    void edited();

private:
    // A number cell's text that names no number, and whether it is shown red (it is, once the cell is left).
    struct Unread
    {
        QString text;
        bool red = false;
    };
    using Cell = std::pair<QUuid, int>;
    const Unread* unread(const Holdings::Position& row, int column) const;
    // Forgets the texts of rows that are gone.
    void forgetGoneRows();

    QList<Holdings::Position>& m_rows;
    QMap<Cell, Unread> m_unread;
};

// Edits a cell in a line field that writes to the row as the person types: a text field for the symbol and the
// name, an amount field for the numbers.
class PositionsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // Escape: the row of the cell `editor` edits goes back to what it was when the field opened.
    void revert(QWidget* editor, PositionsModel* model) const;

private:
    // Each open field's row as it was when the field opened.
    mutable QHash<const QWidget*, PositionsModel::RowState> m_before;
};

class PositionsView : public QTableView
{
    Q_OBJECT
public:
    explicit PositionsView(PositionsModel* model, QWidget* parent = nullptr);

    // Opens the field of one cell (made current) and hands it back; nothing for a cell that has none.
    QWidget* openField(int row, int column);

signals:
    void deleteClicked(int row);

protected:
    // Leaving a cell leaves its text as it stands: one that names no number shows red. Escape puts back what the
    // cell (and its row's total) showed before the typing.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};
