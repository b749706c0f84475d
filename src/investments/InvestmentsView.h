#pragma once

#include "core/Holdings.h"
#include "investments/PositionsTable.h"
#include "investments/Ticker.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class Engine;
class QCheckBox;
class DateField;
class FieldNote;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The investments sheet: one account's positions as of a day, typed in or imported from a brokerage's positions
// file; every save is a new dated snapshot kept by the holdings tool.
class InvestmentsSheet : public QDialog
{
    Q_OBJECT
public:
    explicit InvestmentsSheet(Engine& engine, QWidget* parent = nullptr);
    ~InvestmentsSheet() override;

    // Lists the saved accounts in the background, then loads `name` (or the first account while nothing was typed).
    void reload(const std::optional<QString>& name = std::nullopt);
    void load(const QString& name);
    void save();
    void remove();
    // Asks for a positions file (the open panel, or the picker tests put in) and previews it.
    void pickFile();
    void preview(const QUrl& file);
    void doImport();

    // The open panel; tests replace it.
    void setFilePicker(std::function<std::optional<QUrl>(QWidget*)> picker) { m_picker = std::move(picker); }

    const QMap<QString, Holdings::Snapshot>& accounts() const { return m_accounts; }
    QString account() const;
    const QList<Holdings::Position>& rows() const { return m_rows; }
    QString message() const { return m_msg; }
    bool working() const { return m_working; }
    const std::optional<Holdings::PositionsFile>& importing() const { return m_importing; }
    const QMap<QString, QString>& importNames() const { return m_importNames; }
    double editorTotal() const;
    bool canSave() const;
    bool canImport() const;
    // The positions' table; its fields open one at a time, on the cell being edited.
    PositionsView* positionsView() const { return m_table; }
    // What closing the sheet (or quitting) would drop: the typed account and rows not saved, in a line; else nothing.
    QStringList unsavedEdits() const;

signals:
    // After every reload, save, removal or import has applied its result.
    void settled();
    // Every message the sheet shows, as it is shown.
    void messageChanged(const QString& message);

protected:
    // Escape, "Close", the close button: with typed positions not saved, asks first.
    void reject() override;

private:
    QWidget* buildEditor();
    void rebuildRows();
    void addRow(const Holdings::Position& position);
    void rebuildImportPanel();
    void refreshDerived();
    void setMessage(const QString& msg);
    void setWorking(bool working);
    void confirmRemove();

    Engine& m_engine;
    QMap<QString, Holdings::Snapshot> m_accounts;
    QList<Holdings::Position> m_rows;
    QString m_msg;
    bool m_working = false;
    bool m_typed = false; // the person edited the rows or the name since the sheet opened
    std::optional<Holdings::PositionsFile> m_importing;
    QUrl m_importURL;
    QMap<QString, QString> m_importNames;
    std::function<std::optional<QUrl>(QWidget*)> m_picker;

    QPushButton* m_importButton = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_panel = nullptr;
    QLineEdit* m_accountField = nullptr;
    QToolButton* m_pick = nullptr;
    DateField* m_asOf = nullptr;
    PositionsModel* m_model = nullptr;
    PositionsView* m_table = nullptr;
    FieldNote* m_numbersNote = nullptr;
    QLabel* m_total = nullptr;
    QCheckBox* m_ticker = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_doImport = nullptr;
    DateField* m_importDate = nullptr;
};
