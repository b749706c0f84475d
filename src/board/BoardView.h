#pragma once

#include "board/BoardPaper.h"
#include "board/CardDetailSheet.h"
#include "model/CardSummary.h"
#include "model/ProjectCard.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class CardDetailSheet;
class CardPostIt;
class CardsStore;
class Engine;
class ErrorBanner;
class QLabel;
class QScrollArea;
class QToolButton;
class QPushButton;

// The Board tab: every card of the store as a post-it note in a wrapping grid, a filter, "New note", and the detail
// sheet of the card that was clicked. It runs no tool: it reloads cards.json (unless a card is open) and reads
// cards-summary.json whenever the pages were redrawn or the application comes back to the front.
class BoardView : public QWidget
{
    Q_OBJECT
public:
    BoardView(CardsStore& cards, Engine& engine, bool hide, QWidget* parent = nullptr);
    ~BoardView() override;

    void setHide(bool hide);
    bool hide() const { return m_hide; }

    // Reloads the cards (unless one is open) and the summaries.
    void refresh();
    // Makes a plain note, saves it and opens it.
    void newNote();
    // Opens the detail sheet on a card id; none closes it without a commit.
    void setOpen(const std::optional<QString>& id);
    std::optional<QString> open() const { return m_open; }
    CardDetailSheet* sheet() const { return m_sheet; }

    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    QList<CardPostIt*> notes() const;
    QString emptyTitle() const;

    // The cards a filter keeps, in board order: latest of edit day and last row first, then by name.
    static QList<ProjectCard> visible(const QList<ProjectCard>& cards, const QList<CardSummary>& summaries,
                                      const QString& filter);
    static QString filterName(const QString& filter);
    // Columns of at least 230 and at most 330 points with 22 between, inside 28 points of inset.
    static QPair<int, int> gridColumns(int width);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void layoutNotes();
    void updateBanner();

    CardsStore& m_cards;
    Engine& m_engine;
    bool m_hide = false;
    QString m_filter = QStringLiteral("all");
    std::optional<QString> m_open;
    QPointer<CardDetailSheet> m_sheet;

    QToolButton* m_filterButton = nullptr;
    QPushButton* m_newNote = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    ErrorBanner* m_banner = nullptr;
    QString m_dismissedError;
    QList<CardPostIt*> m_notes;
};
