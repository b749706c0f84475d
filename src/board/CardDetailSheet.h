#pragma once

#include "board/CardPlanPane.h"
#include "board/CardRulesSheet.h"
#include "model/CardSummary.h"
#include "model/ProjectCard.h"
#include "platform/gui/NameField.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CardsStore;
class ColorDots;
class Debouncer;
class Engine;
class LocalPage;
class QLabel;
class QLineEdit;
class FieldNote;
class QPushButton;
class QScrollArea;
class QSplitter;
class QVBoxLayout;
class CardPlanPane;
class CardRulesSheet;

// Arms and cancels the detail sheet's one pending commit; tests put a hand-driven one in its place.
class CommitTimer
{
public:
    virtual ~CommitTimer() = default;
    virtual void arm(double seconds, std::function<void()> fn) = 0;
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

// One card opened from the board: its paper header (tag, colour, emoji, name, figures), the card's own page beside
// its plan, and a bottom bar. Every field edits the store's copy of the card at once; a commit 0.8 s after the
// last change stamps the card, saves cards.json and, when the card has a page, redraws the card pages.
class CardDetailSheet : public QDialog
{
    Q_OBJECT
public:
    CardDetailSheet(CardsStore& store, Engine* engine, const QString& id, bool hide, QWidget* parent = nullptr);
    ~CardDetailSheet() override;

    static constexpr double debounceSeconds = 0.8;

    QString id() const { return m_id; }
    void setHide(bool hide);
    bool hide() const { return m_hide; }

    // The live card, or the placeholder when the store has none with this id.
    ProjectCard card() const;
    std::optional<CardSummary> numbers() const;
    // The card page file, only while it exists inside the data folder and ends in ".html".
    std::optional<QString> page() const;
    static std::optional<QString> pagePath(const QString& dataDir, const QString& relative);
    static QString figuresLine(const CardSummary& numbers);
    QString rulesButtonText() const;
    QString madeText() const;

    void schedule();
    void commit();
    void redraw();
    // Closes without committing: the board cleared its open card. A commit already armed still runs.
    void closeWithoutCommit();
    // "Close": commit, then close.
    void closeWithCommit();
    void deleteCard();
    void openRules();

    // Replaces the commit timer and the card render (tests; a render runs on a background thread).
    void setCommitTimer(std::unique_ptr<CommitTimer> timer);
    void setRenderer(std::function<void()> render) { m_render = std::move(render); }
    // The delete confirmation; a message box unless a test answers.
    void setConfirm(std::function<bool(const QString& title, const QString& text)> confirm)
    {
        m_confirm = std::move(confirm);
    }
    CommitTimer* commitTimer() const { return m_timer.get(); }

    QLineEdit* tagField() const { return m_tag; }
    NameField* nameField() const { return m_name; }
    QLineEdit* emojiField() const { return m_emoji; }
    QLabel* figures() const { return m_figures; }
    CardPlanPane* plan() const { return m_plan; }
    LocalPage* pageView() const { return m_pageView; }
    CardRulesSheet* rulesSheet() const { return m_rules; }
    QPushButton* rulesButton() const { return m_rulesButton; }

    // Writes the card through a change of one member; dropped when the card is gone.
    void write(const std::function<void(ProjectCard&)>& change);

protected:
    void reject() override;

private:
    void cardsChanged();
    void showCard();
    void arrangePanes();
    void rereadSummaries();

    CardsStore& m_store;
    Engine* m_engine = nullptr;
    QString m_id;
    bool m_hide = false;
    std::unique_ptr<CommitTimer> m_timer;
    std::function<void()> m_render;
    std::function<bool(const QString&, const QString&)> m_confirm;
    ProjectCard m_seen;
    bool m_closing = false;
    bool m_holdCommits = false;
    bool m_heldChange = false;

    QWidget* m_header = nullptr;
    QLineEdit* m_tag = nullptr;
    QLineEdit* m_emoji = nullptr;
    NameField* m_name = nullptr;
    FieldNote* m_nameNote = nullptr;
    ColorDots* m_dots = nullptr;
    QLabel* m_figures = nullptr;
    QVBoxLayout* m_body = nullptr;
    QSplitter* m_split = nullptr;
    QScrollArea* m_planScroll = nullptr;
    CardPlanPane* m_plan = nullptr;
    LocalPage* m_pageView = nullptr;
    QString m_pageShown;
    bool m_arranged = false;
    QPushButton* m_rulesButton = nullptr;
    QLabel* m_made = nullptr;
    QPointer<CardRulesSheet> m_rules;
};
