#pragma once

#include "engine/ImportResult.h"
#include "platform/Texts.h"
#include "statements/CategorizeSheet.h"
#include "statements/ImportPanels.h"
#include "statements/StatementsSheet.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class AmountField;
class ConfigStore;
class Engine;
class FittedScrollArea;
class ImportRowView;
class DateField;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The statement import sheet: every file is read in a dry run, the person names the account and says bank or card,
// flips or forces where needed, imports the ready files, gives the balances the statements lacked and the checking
// account when the plan names none that exists; then every page is redrawn and the Budget tab shown.
//
// Made by the main window with the picked files, its tab switcher, the engine and the plan store. The files are
// read once the sheet is first shown.
class ImportSheet : public QDialog
{
    Q_OBJECT
public:
    enum class Phase
    {
        Review,
        Importing,
        After
    };

    struct Item
    {
        QUuid id;
        QUrl url;
        QString account;
        QString kind = QStringLiteral("bank");
        bool flip = false;
        bool force = false;
        std::optional<engine::ImportResult> preview;
        QString raw;
        std::optional<engine::ImportResult> result;
        bool reading = true;
        quint64 run = 0; // the number of the latest dry run; an older reply is stale
    };

    ImportSheet(const QList<QUrl>& files, std::function<void(const QString& tab)> goTo, Engine& engine,
                ConfigStore& store, QWidget* parent = nullptr);
    ~ImportSheet() override;

    // The sheet's money and day texts: an amount in the person's currency with its decimals, as the pages write it;
    // a "yyyy-MM-dd" text in the locale's medium form ("Jan 5, 2025"), any other text unchanged.
    static QString money(double amount, const QLocale& locale = QLocale())
    {
        return Texts::localeMoney(amount, locale);
    }
    static QString day(const QString& text, const QLocale& locale = QLocale())
    {
        return Texts::mediumDay(text, locale);
    }
    // The checking account to offer after an import: the first known name holding "check" in any case; else the
    // one bank account the imported files name, trimmed as the engine trims the account it files them under; else
    // none (empty).
    static QString checkingGuess(const QStringList& known, const QList<Item>& imported);

    QList<QUrl> files() const { return m_files; }

    // State, as the rows show it.
    const QList<Item>& items() const { return m_items; }
    std::optional<Item> item(const QUuid& id) const;
    Phase phase() const { return m_phase; }
    QStringList known() const { return m_known; }
    QStringList missingBalance() const { return m_missingBalance; }
    QMap<QString, QString> balanceText() const { return m_balanceText; }
    QDate balanceDate() const { return m_balanceDate; }
    QString checking() const { return m_checking; }
    QString message() const { return m_msg; }
    bool drawing() const { return m_drawing; }
    QList<Item> ready() const;
    bool needsChecking() const;
    bool isCard(const QString& account) const;
    bool anyReading() const;

    // The flow.
    void add(const QList<QUrl>& urls);
    void reread(const QUuid& id, bool first);
    void doImport();
    void finish();
    void removeItem(const QUuid& id);

    // What the rows and the after view edit.
    // The account of a file; the other files of its account number that were named no other account follow it.
    void setAccount(const QUuid& id, const QString& account);
    void setKind(const QUuid& id, const QString& kind);
    void setFlip(const QUuid& id, bool flip);
    void setForce(const QUuid& id, bool force);
    void setBalanceText(const QString& account, const QString& text);
    void setBalanceDate(const QDate& date);
    void setChecking(const QString& account);

    // For tests: the picker behind "Add files…".
    void setPicker(std::function<QList<QUrl>(QWidget*)> picker) { m_picker = std::move(picker); }

    // The parts tests press and read.
    QPushButton* importButton() const { return m_import; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* addFilesButton() const { return m_addFiles; }
    QLabel* messageLabel() const { return m_msgLabel; }
    QLabel* titleLabel() const { return m_title; }
    ImportRowView* rowView(const QUuid& id) const { return m_rows.value(id); }
    QWidget* afterView() const { return m_after; }
    DateField* balanceDateField() const { return m_balanceDateField; }
    QScrollArea* list() const;
    QComboBox* checkingChoice() const { return m_checkingChoice; }
    AmountField* balanceField(const QString& account) const { return m_balanceFields.value(account); }

signals:
    // Any state change, after the view has followed it.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // The digits the file gives its account (empty where it gives none), and the account a file of those digits
    // other than `except` was named in this sheet (empty where none was).
    static QString numberOf(const Item& item);
    QString accountOfNumber(const QString& number, const QUuid& except) const;
    Item* find(const QUuid& id);
    void refresh();
    void refreshRows();
    void buildAfterView();
    void refreshButtons();

    QList<QUrl> m_files;
    std::function<void(const QString&)> m_goTo;
    Engine& m_engine;
    ConfigStore& m_store;
    std::function<QList<QUrl>(QWidget*)> m_picker;
    bool m_appeared = false;

    QList<Item> m_items;
    Phase m_phase = Phase::Review;
    QStringList m_known;
    QStringList m_missingBalance;
    QMap<QString, QString> m_balanceText;
    QDate m_balanceDate;
    QString m_checking;
    QString m_msg;
    bool m_drawing = false;
    quint64 m_runs = 0;

    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    FittedScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QHash<QUuid, ImportRowView*> m_rows;
    QWidget* m_after = nullptr;
    DateField* m_balanceDateField = nullptr; // the after view's "As of", when it asks for balances
    QComboBox* m_checkingChoice = nullptr;
    QWidget* m_checkingBox = nullptr;
    QHash<QString, AmountField*> m_balanceFields;
    QLabel* m_msgLabel = nullptr;
    QPushButton* m_addFiles = nullptr;
    QWidget* m_drawingNote = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_import = nullptr;
};
