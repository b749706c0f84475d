#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class AmountField;
class CardsStore;
class DateField;
class Engine;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// The new-card wizard: what the card is, which ledger rows land on it (with suggestions from the person's own
// ledger and a dry run of the rule), and what it is for. Create stores the card and redraws the card pages.
class CardWizard : public QDialog
{
    Q_OBJECT
public:
    // One payee, category or account of the ledger, with its rows and money out (positive) and in.
    struct Suggestion
    {
        QString name;
        qint64 rows = 0;
        double out = 0;
        double in = 0;
        bool operator==(const Suggestion&) const = default;
    };

    // The card tool's suggestions. Read strictly from the tool's whole output: one JSON object and nothing else.
    struct Suggestions
    {
        qint64 rows = 0;
        QString first;
        QString last;
        QList<Suggestion> payees;
        QList<Suggestion> categories;
        QList<Suggestion> accounts;
        bool operator==(const Suggestions&) const = default;

        static std::optional<Suggestions> decode(const QString& output);
    };

    // The card tool's dry run of a rule. Read strictly from the tool's whole output.
    struct Preview
    {
        struct Big
        {
            QString date;
            QString payee;
            double amount = 0;
            bool operator==(const Big&) const = default;
        };
        struct Row
        {
            QString date;
            QString payee;
            QString account;
            QString category;
            double amount = 0;
            bool operator==(const Row&) const = default;
        };
        struct Payee
        {
            QString name;
            double out = 0;
            bool operator==(const Payee&) const = default;
        };

        qint64 rows = 0;
        double out = 0;
        double in = 0;
        QString first;
        QString last;
        std::optional<Big> biggest;
        QList<Payee> top_payees;
        QList<Row> sample; // latest last
        bool operator==(const Preview&) const = default;

        static std::optional<Preview> decode(const QString& output);
    };

    CardWizard(std::function<void(const QString& tab)> goTo, Engine& engine, CardsStore& cards,
               QWidget* parent = nullptr);

    // “uber”, “lyft”, category Travel
    static QString ruleText(const QStringList& words, const QStringList& categories);
    // A chip's detail: "−$1,234 · 12" for money out, "+$500 · 3" otherwise.
    static QString chipDetail(const Suggestion& suggestion);
    // The payee chips: by money out, then rows, both falling, ties in reply order; the first 36.
    static QList<std::pair<QString, QString>> payeeChips(const QList<Suggestion>& payees);
    // The budget as typed, read whole as `locale` writes amounts: 0 when nothing but blanks was typed, nothing when
    // the text names no amount (the field is then red and no card is made).
    static std::optional<double> budgetValue(const QString& text, const QLocale& locale);
    // The first and last lines of a dry run's result ("" when a line is not shown).
    static QString previewHeadline(const Preview& preview);
    static QString previewBiggest(const Preview& preview);
    static QString previewSample(const Preview& preview);

    int step() const { return m_step; }

    // While true, every figure the wizard shows is blurred: the chips' amounts, the dry run's lines, the summary's
    // rows. The presenter hands it the main window's hidden-numbers state.
    void setHide(bool hide);
    bool hidesNumbers() const { return m_hide; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStepOne(QWidget* page);
    void buildStepTwo(QWidget* page);
    void buildStepThree(QWidget* page);
    void refresh();
    void refreshChips();

    void loadSuggestions();
    void toggleWord(const QString& word);
    void toggleCat(const QString& category);
    void addTyped();
    void check();
    void create();
    void clearPreview();
    void next();
    void back();

    bool hasRule() const { return !m_words.isEmpty() || !m_cats.isEmpty(); }
    bool nameReady() const;
    // The "Only between" days, when asked for: ready while neither field is red; taken as their fields show them.
    bool windowReady() const;
    bool takeWindow();

    std::function<void(const QString&)> m_goTo;
    Engine& m_engine;
    CardsStore& m_cards;

    // State
    int m_step = 1;
    bool m_hide = false;
    QString m_color;
    QStringList m_words;
    QStringList m_cats;
    std::optional<Suggestions> m_suggestions;
    std::optional<Preview> m_preview;
    QString m_previewError;
    bool m_checking = false;
    bool m_loading = true;
    // Counts rule changes, so a dry-run reply for an earlier rule is dropped.
    quint64 m_ruleVersion = 0;
    QString m_saveError;

    // Controls
    QList<QWidget*> m_stepBars;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_emoji = nullptr;
    QLineEdit* m_name = nullptr;
    QList<QPushButton*> m_swatches;
    QWidget* m_loadingRow = nullptr;
    QScrollArea* m_chipScroll = nullptr;
    QWidget* m_chipBox = nullptr;
    QLineEdit* m_wordText = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_rule = nullptr;
    QCheckBox* m_useWindow = nullptr;
    DateField* m_since = nullptr;
    QLabel* m_and = nullptr;
    DateField* m_until = nullptr;
    QPushButton* m_check = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_biggest = nullptr;
    QLabel* m_sample = nullptr;
    QLabel* m_error = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QWidget* m_budgetRow = nullptr;
    AmountField* m_budget = nullptr;
    QComboBox* m_stack = nullptr;
    QLabel* m_boxTitle = nullptr;
    QLabel* m_boxRule = nullptr;
    QLabel* m_boxRows = nullptr;
    QLabel* m_saveErrorLabel = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_create = nullptr;
};
