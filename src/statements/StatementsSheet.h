#pragma once

#include "engine/CategoryRecords.h"
#include "statements/Symbols.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <optional>

class AmountField;
class Engine;
class DateField;
class QLabel;
class QLineEdit;

class QPushButton;
class QVBoxLayout;

// The list of every imported statement, by account: remove one (its rows and the balance it gave leave the
// ledger), type an account's balance as of a day, or go on to import more. Closing after a change redraws every
// page once.
//
// Made by the main window with the engine; the list is read when the sheet is first shown.
class StatementsSheet : public QDialog
{
    Q_OBJECT
public:
    using Record = QMap<QString, QString>;

    explicit StatementsSheet(Engine& engine, QWidget* parent = nullptr);
    ~StatementsSheet() override;

    // The pieces of the rows, worked out from the records alone.
    static QStringList accountsOf(const QList<Record>& records);
    static QList<Record> recordsOf(const QList<Record>& records, const QString& account);
    static bool isCard(const QList<Record>& records, const QString& account);
    static QString checkWords(const QString& check);
    static std::pair<QString, Symbols::Tone> rowIcon(const QString& check);
    static QString detailLine(const Record& record, const QLocale& locale = QLocale());
    static QString confirmText(const Record& record);
    // The same with what the removal would do, as the tool previewed it: the rows that leave and those that stay.
    static QString confirmText(const Record& record, const engine::StatementRemoval& removal);
    // The message after a removal: "Removed <file>.", and what it did where the preview told it.
    static QString removedText(const Record& record, const std::optional<engine::StatementRemoval>& removal);

    // State.
    QList<Record> records() const { return m_records; }
    std::optional<Record> confirming() const { return m_confirm; }
    std::optional<QString> balanceFor() const { return m_balanceFor; }
    QString amount() const { return m_amount; }
    QDate asOf() const { return m_asOf; }
    QString message() const { return m_msg; }
    bool changed() const { return m_changed; }
    bool removing() const { return m_removing; }

    // Actions.
    void reload();
    void openBalance(const QString& account);
    void setAmount(const QString& amount);
    void setAsOf(const QDate& date);
    void saveBalance();
    void cancelBalance();
    void focusSetBalance(const QString& account);
    void askRemove(const Record& record);
    void remove(const Record& record);
    void closeSheet();
    void importMore();

    // The parts tests press and read.
    QPushButton* doneButton() const { return m_done; }
    QPushButton* importButton() const { return m_import; }
    QLabel* messageLabel() const { return m_msgLabel; }
    QLabel* emptyLabel() const { return m_empty; }
    QMessageBox* confirmBox() const { return m_confirmBox; }
    QWidget* accountCard(const QString& account) const;
    AmountField* amountField() const { return m_amountField; }
    QPushButton* saveButton() const { return m_save; }
    DateField* asOfField() const { return m_asOfField; }

signals:
    void stateChanged();
    // A list read has landed (also one that was stale and dropped).
    void listRead();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void rebuild();
    void refreshMessage();
    void refreshSave();
    void startNextRemoval();
    void openConfirm(const Record& record, const std::optional<engine::StatementRemoval>& removal);
    void queueRemoval(const Record& record, const std::optional<engine::StatementRemoval>& removal);

    Engine& m_engine;
    bool m_appeared = false;

    QList<Record> m_records;
    std::optional<Record> m_confirm;
    std::optional<QString> m_balanceFor;
    QString m_amount;
    QDate m_asOf;
    QString m_msg;
    bool m_changed = false;

    quint64 m_reads = 0; // the number of the newest list read asked for
    quint64 m_asks = 0;  // the number of the newest removal preview asked for
    // confirmed removals waiting their turn, each with what its preview said it would do
    QList<std::pair<Record, std::optional<engine::StatementRemoval>>> m_removals;
    bool m_removing = false;

    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_msgLabel = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_import = nullptr;
    AmountField* m_amountField = nullptr;
    DateField* m_asOfField = nullptr;
    QPushButton* m_save = nullptr;
    QPointer<QMessageBox> m_confirmBox;
};
