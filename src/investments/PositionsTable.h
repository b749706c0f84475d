#pragma once

#include "investments/Holdings.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

// The investments sheet's positions, one row per position: a model over the sheet's rows and a view whose cells are
// edited in place. The view builds a field only for the cell being edited, so an account of thousands of positions
// opens as fast as one of three.
//
// Columns: symbol, name, shares, price, value, and a delete button. Typing changes the row at every keystroke: the
// symbol turns upper-case; a number is read in the locale's form, and text that does not read as one leaves the
// row's number as it was; shares and a price together clear a typed value. An empty cell shows its prompt in grey:
// "VTI", "0", "0.00", and for the value shares × price (or the value) with two decimals.
class PositionsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Symbol, Name, Shares, Price, Value, Delete, ColumnCount };
    // The grey text an empty field of the cell shows (prompt()).
    static constexpr int PromptRole = Qt::UserRole + 1;

    explicit PositionsModel(QList<Holdings::Position>& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes the cell's text as typed (Qt::EditRole).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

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
    QList<Holdings::Position>& m_rows;
};

// Edits a cell in a line field that writes to the row as the person types.
class PositionsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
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
};
