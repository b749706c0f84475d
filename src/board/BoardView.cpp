/*
 * Shows the card store as a grid of post-it notes, under a filter menu and a "New note" button,
 * with an empty state and an error banner below. The store's card and summary signals call
 * `rebuild`. It filters and orders the cards through `visible`, reuses existing notes by id, and
 * places them by hand in `layoutNotes` using the sizes from `gridColumns`. Clicking a note calls
 * `setOpen`, which keeps at most one `CardDetailSheet` alive and records its id in `m_open`; while
 * a card is open, `refresh` reloads only the summaries. Render notices, the application becoming
 * active and the view being shown all trigger `refresh`.
 */
#include "board/BoardView.h"

#include "app/Banners.h"
#include "board/CardDetailSheet.h"
#include "board/CardPostIt.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "platform/Notifications.h"
#include "platform/gui/Appearance.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Margin around the grid, also used as the side margin of the bar, the banner and the empty state.
constexpr int inset = 28;
constexpr int columnGap = 22;
constexpr int rowGap = 26;
constexpr int minColumn = 230;
constexpr int maxColumn = 330;

// The empty board's picture: two stacked cards, drawn for a 56-point square.
QPixmap stackPicture(int size, qreal scale, const QColor& color)
{
    // The pixmap is sized in device pixels and tagged with the scale, so it stays sharp on
    // high-density screens while drawing is done in points.
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing coordinates are on a 56 × 56 design grid; a size of 28 halves every shape.
    p.scale(size / 56.0, size / 56.0);
    p.setPen(QPen(color, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(14, 8, 30, 22), 4, 4);
    QColor fill = color;
    // The front card is filled at 16% of the colour's own opacity and drawn last, so it covers the
    // lower part of the back card.
    fill.setAlphaF(color.alphaF() * 0.16f);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(8, 16, 40, 30), 5, 5);
    return pixmap;
}

QString boardKey(const ProjectCard& card, const QHash<QString, CardSummary>& numbers)
{
    // The first ten characters of the edit stamp are compared as text with the summary's last
    // value. An empty value loses to any non-empty one, so a card with neither value sorts after
    // all others.
    const QString edited = card.updated.left(10);
    const auto it = numbers.constFind(card.id);
    const QString last = it == numbers.constEnd() ? QString() : it->last;
    // Both sides are NFC-normalised, so the same text in different Unicode forms compares equal.
    return std::max(edited.normalized(QString::NormalizationForm_C), last.normalized(QString::NormalizationForm_C));
}

QHash<QString, CardSummary> byId(const QList<CardSummary>& summaries)
{
    QHash<QString, CardSummary> numbers;
    // Two entries with one id: the first one counts, like the detail sheet's lookup.
    for (const CardSummary& s : summaries)
        if (!numbers.contains(s.id))
            numbers.insert(s.id, s);
    return numbers;
}

} // namespace

BoardView::BoardView(CardsStore& cards, Engine& engine, bool hide, QWidget* parent)
    : QWidget(parent), m_cards(cards), m_engine(engine), m_hide(hide)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(inset, 10, inset, 4);
    bar->addStretch(1);
    m_filterButton = new QToolButton(this);
    // InstantPopup opens the menu on any click; the button has no action of its own.
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    m_filterButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(m_filterButton);
    // A QActionGroup is exclusive by default, so checking one filter unchecks the others.
    auto* group = new QActionGroup(menu);
    const QList<QPair<QString, QString>> filters{{QStringLiteral("all"), QStringLiteral("Everything")},
                                                 {QStringLiteral("numbers"), QStringLiteral("With numbers")},
                                                 {QStringLiteral("notes"), QStringLiteral("Notes only")}};
    for (const auto& [value, label] : filters) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setData(value);
        group->addAction(action);
        // The filter value is captured by copy because the loop's binding ends with each
        // iteration.
        connect(action, &QAction::triggered, this, [this, value] { setFilter(value); });
    }
    m_filterButton->setMenu(menu);
    bar->addWidget(m_filterButton);
    m_newNote = new QPushButton(QStringLiteral("New note"), this);
    m_newNote->setToolTip(QStringLiteral("Stick up a plain note — a card with no rules (Ctrl+N)"));
    connect(m_newNote, &QPushButton::clicked, this, &BoardView::newNote);
    bar->addWidget(m_newNote);
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), this);
    connect(shortcut, &QShortcut::activated, this, &BoardView::newNote);
    outer->addLayout(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The vertical bar is always shown, so the viewport width, and with it the column count, does
    // not change when the content starts or stops overflowing.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The grid has no layout. `layoutNotes` places each note and fixes the grid's height, and that
    // height is what the scroll area sizes its content from.
    m_grid = new QWidget(content);
    column->addWidget(m_grid);

    m_empty = new QWidget(content);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(inset, 80, inset, inset);
    empty->setSpacing(10);
    auto* picture = new QLabel(m_empty);
    Appearance::setSymbol(
        picture, Appearance::symbol(QStringLiteral("board/stack"), stackPicture, Appearance::Role::Secondary), 56);
    picture->setAlignment(Qt::AlignCenter);
    m_emptyTitle = new QLabel(m_empty);
    QFont titleFont = m_emptyTitle->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    m_emptyTitle->setFont(titleFont);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(
        QStringLiteral(
            "Press + → New card… (Ctrl+Shift+N) to add up a trip, a project or the business — or Ctrl+N for a "
            "plain note."),
        m_empty);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    // Wrapped at its own width, not at whatever narrow width a centred label would otherwise be given.
    hint->setFixedWidth(460);
    Appearance::setTextRole(hint, Appearance::Role::Secondary);
    empty->addWidget(picture, 0, Qt::AlignHCenter);
    empty->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    // Centred between stretches rather than by an alignment: a column asks an aligned label for its height at the
    // column's whole width (one line), and the label's two lines at its own width would then be cut.
    auto* hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    hintRow->addWidget(hint);
    hintRow->addStretch(1);
    empty->addLayout(hintRow);
    column->addWidget(m_empty);

    m_banner = new ErrorBanner(
        QString(),
        [this] {
            // Dismissed, the banner stays away until the store reports a different error.
            m_dismissedError = m_cards.error();
            updateBanner();
        },
        content);
    auto* bannerRow = new QHBoxLayout;
    bannerRow->setContentsMargins(inset, 0, inset, inset);
    bannerRow->addWidget(m_banner);
    column->addLayout(bannerRow);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // The grid is sized from the viewport's width, which differs from the view's, so the
    // viewport's own resize events trigger a relayout too.
    m_scroll->viewport()->installEventFilter(this);
    outer->addWidget(m_scroll, 1);

    // Either change can alter which cards pass the filter and their order, so both rebuild.
    connect(&m_cards, &CardsStore::cardsChanged, this, &BoardView::rebuild);
    connect(&m_cards, &CardsStore::summariesChanged, this, &BoardView::rebuild);
    connect(&m_cards, &CardsStore::errorChanged, this, &BoardView::updateBanner);
    connect(&NotificationHub::instance(), &NotificationHub::posted, this,
            [this](const QString& name, const QVariantMap&) {
                if (name == Notice::Rendered || name == Notice::CardsRendered)
                    refresh();
                else if (name == Notice::Open)
                    setOpen(std::nullopt);
            });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
    // Sets the button text and the checked action for the starting "all" filter and builds the
    // first set of notes.
    setFilter(m_filter);
    updateBanner();
}

BoardView::~BoardView()
{
    // The sheet is parented to the window, not to this view, so it is not deleted with the view;
    // deleteLater lets it finish any event in progress first.
    if (m_sheet)
        m_sheet->deleteLater();
}

void BoardView::setHide(bool hide)
{
    // An unchanged value skips the rebuild.
    if (m_hide == hide)
        return;
    m_hide = hide;
    if (m_sheet)
        m_sheet->setHide(hide);
    rebuild();
}

QString BoardView::filterName(const QString& filter)
{
    if (filter == QLatin1String("all"))
        return QStringLiteral("Everything");
    if (filter == QLatin1String("numbers"))
        return QStringLiteral("With numbers");
    // Any value other than "all" and "numbers" is named "Notes only", matching how `visible`
    // treats it.
    return QStringLiteral("Notes only");
}

void BoardView::setFilter(const QString& filter)
{
    m_filter = filter;
    m_filterButton->setText(filterName(filter) + QStringLiteral("  "));
    for (QAction* action : m_filterButton->menu()->actions())
        action->setChecked(action->data().toString() == filter);
    rebuild();
}

QList<ProjectCard> BoardView::visible(const QList<ProjectCard>& cards, const QList<CardSummary>& summaries,
                                      const QString& filter)
{
    const QHash<QString, CardSummary> numbers = byId(summaries);
    QList<ProjectCard> kept;
    for (const ProjectCard& card : cards) {
        // A card counts as having rules when it has match text or categories.
        const bool rules = !card.match.isEmpty() || !card.categories.isEmpty();
        bool keep = true;
        if (filter == QLatin1String("numbers")) {
            const auto it = numbers.constFind(card.id);
            // "numbers" keeps a card with rules even when it has no rows yet, and keeps a
            // rule-less card only if its summary has at least one row. "notes", and any unknown
            // filter, keeps only rule-less cards.
            keep = rules || (it != numbers.constEnd() && it->rows > 0);
        } else if (filter != QLatin1String("all")) {
            keep = !rules;
        }
        if (keep)
            kept.append(card);
    }
    QList<QPair<QString, ProjectCard>> keyed;
    for (const ProjectCard& card : kept)
        keyed.append({boardKey(card, numbers), card});
    // Keys sort in descending order, so the latest day comes first. Equal keys fall back to the
    // NFC name in ascending order, and stable_sort keeps the store's order for cards that are
    // equal in both.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second.name.normalized(QString::NormalizationForm_C)
               < b.second.name.normalized(QString::NormalizationForm_C);
    });
    QList<ProjectCard> ordered;
    for (const auto& pair : keyed)
        ordered.append(pair.second);
    return ordered;
}

QPair<int, int> BoardView::gridColumns(int width)
{
    const int room = std::max(0, width - 2 * inset);
    // Gaps are counted only between columns. Width 800: room 744, count (744 + 22) / 252 = 3, each
    // min(330, (744 − 44) / 3) = 233. Width 100: room 44, so one column of 44, raised to the 160
    // floor.
    const int count = std::max(1, (room + columnGap) / (minColumn + columnGap));
    const int each = std::min(maxColumn, (room - columnGap * (count - 1)) / count);
    return {count, std::max(each, 160)};
}

QList<CardPostIt*> BoardView::notes() const
{
    return m_notes;
}

QString BoardView::emptyTitle() const
{
    return m_empty->isVisibleTo(const_cast<BoardView*>(this)) ? m_emptyTitle->text() : QString();
}

void BoardView::rebuild()
{
    const QList<ProjectCard> cards = visible(m_cards.cards(), m_cards.summaries(), m_filter);
    const QHash<QString, CardSummary> numbers = byId(m_cards.summaries());

    // Notes are kept by id so a redraw does not make the one under the pointer jump.
    QHash<QString, CardPostIt*> old;
    for (CardPostIt* note : std::as_const(m_notes))
        old.insert(note->card().id, note);
    QList<CardPostIt*> notes;
    for (const ProjectCard& card : cards) {
        std::optional<CardSummary> summary;
        if (const auto it = numbers.constFind(card.id); it != numbers.constEnd())
            summary = *it;
        // take removes each reused note, so whatever is left in `old` afterwards belongs to cards
        // no longer shown.
        CardPostIt* note = old.take(card.id);
        if (note) {
            note->setData(card, summary, m_hide);
        } else {
            note = new CardPostIt(card, summary, m_hide, m_grid);
            const QString id = card.id;
            // Captures only the id; on later rebuilds the note is reused for this same id, so the
            // connection stays correct.
            connect(note, &QAbstractButton::clicked, this, [this, id] { setOpen(id); });
            // A child added to a widget that is already shown stays hidden until shown.
            note->show();
        }
        notes.append(note);
    }
    for (CardPostIt* note : std::as_const(old))
        note->deleteLater();
    m_notes = notes;

    m_emptyTitle->setText(m_filter == QLatin1String("all") ? QStringLiteral("Nothing on the board yet.")
                                                           : QStringLiteral("Nothing here."));
    // The empty state and the grid take turns: exactly one of them is visible.
    m_empty->setVisible(m_notes.isEmpty());
    m_grid->setVisible(!m_notes.isEmpty());
    layoutNotes();
}

void BoardView::layoutNotes()
{
    const int width = m_scroll->viewport()->width();
    const auto [count, each] = gridColumns(width);
    const int m = CardPostIt::margin;
    int top = inset;
    for (qsizetype start = 0; start < m_notes.size(); start += count) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min(m_notes.size(), start + count); ++i)
            rowHeight = std::max(rowHeight, m_notes[i]->heightForWidth(each + 2 * m) - 2 * m);
        for (qsizetype i = start; i < std::min(m_notes.size(), start + count); ++i) {
            CardPostIt* note = m_notes[i];
            const int column = int(i - start);
            const int height = note->heightForWidth(each + 2 * m);
            note->setGeometry(inset + column * (each + columnGap) - m, top - m, each + 2 * m, height);
        }
        top += rowHeight + rowGap;
    }
    // Rows of height 100 and 120 end with top = 28 + 126 + 146 = 300. The trailing gap is dropped
    // and the bottom inset added: 300 − 26 + 28 = 302.
    m_grid->setFixedHeight(m_notes.isEmpty() ? 0 : top - rowGap + inset);
}

void BoardView::updateBanner()
{
    const QString error = m_cards.error();
    // A new error clears the dismissal. With "A" dismissed, an error "B" shows, and a later return
    // to "A" shows again.
    if (error != m_dismissedError)
        m_dismissedError.clear();
    m_banner->setText(error);
    m_banner->setVisible(!error.isEmpty() && error != m_dismissedError);
}

void BoardView::refresh()
{
    // Edits not yet saved (in the settings window's Cards tab, say) stay: only a board with none takes the file's.
    if (!m_open)
        m_cards.refresh();
    // Summaries are reread even while a card is open.
    m_cards.reloadSummaries();
}

void BoardView::newNote()
{
    const auto& palette = ProjectCard::palette();
    const qsizetype n = m_cards.cards().size();
    // The colour cycles with the number of cards: with 3 cards, the note gets palette entry 5.
    ProjectCard card(QStringLiteral("Untitled"), QString(), palette[size_t((n + 2) % 8)]);
    m_cards.add(card);
    m_cards.save();
    // The store's list is read again after add and save, and the note that opens is the last card
    // in that list.
    if (!m_cards.cards().isEmpty())
        setOpen(m_cards.cards().last().id);
}

void BoardView::setOpen(const std::optional<QString>& id)
{
    if (m_sheet) {
        // Closed from outside: no commit now; one the debounce already armed still runs.
        CardDetailSheet* sheet = m_sheet;
        // m_sheet is cleared before closing, so the old sheet's finished handler sees a different
        // sheet and leaves m_open alone.
        m_sheet = nullptr;
        sheet->closeWithoutCommit();
    }
    m_open = id;
    if (!id)
        return;
    m_sheet = new CardDetailSheet(m_cards, &m_engine, *id, m_hide, window());
    // The handler compares against the captured sheet, so a sheet replaced by a later setOpen
    // cannot clear the newer sheet's id.
    connect(m_sheet, &QDialog::finished, this, [this, sheet = m_sheet.data()] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_open.reset();
        }
    });
    // QDialog::open returns at once; the result arrives through finished.
    m_sheet->open();
}

void BoardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every showing reloads, so the board reflects what the store's files hold now.
    refresh();
}

void BoardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutNotes();
}

bool BoardView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutNotes();
    return QWidget::eventFilter(watched, event);
}
