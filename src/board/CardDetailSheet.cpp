/*
 * A modal dialog that edits one card, found in the store by id. It paints a header on the card's
 * paper, and a plan pane gains the card's rendered page beside it when one exists. Field edits go
 * straight into the store through `write`. The store's signal brings them back to `cardsChanged`,
 * which compares against `m_seen` and arms a debounced `commit`; that commit stamps the card,
 * saves, and redraws the pages in the background. The close paths differ in whether they commit
 * first, and `m_closing` tells a late `commit` to delete the sheet. While the rules sheet is open,
 * commits are held and a change only sets `m_heldChange`.
 */
#include "board/CardDetailSheet.h"

#include "app/WebView.h"
#include "board/BoardPaper.h"
#include "board/BoardTape.h"
#include "board/CardPlanPane.h"
#include "board/CardRulesSheet.h"
#include "board/CardPostIt.h"
#include "board/ColorDots.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/Blur.h"
#include "platform/gui/Confirm.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/FittedScrollArea.h"
#include "platform/gui/NameField.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The platform debouncer behind the sheet's commit.
class DebouncedCommit : public CommitTimer
{
public:
    // A save: it runs at once when the application quits.
    explicit DebouncedCommit(QObject* parent) : m_debouncer(new Debouncer(parent, Debouncer::Kind::Save)) {}
    void arm(double seconds, std::function<void()> fn) override { m_debouncer->schedule(seconds, std::move(fn)); }
    void cancel() override { m_debouncer->cancel(); }
    bool pending() const override { return m_debouncer->pending(); }

private:
    Debouncer* m_debouncer;
};

// The header's background: the card's paper with a strip of tape at the top.
class PaperHeader : public QWidget
{
public:
    explicit PaperHeader(QWidget* parent) : QWidget(parent) {}
    void setPaper(const BoardPaper::Paper& paper)
    {
        m_paper = paper;
        // update schedules a repaint with the new colours.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The gradient runs corner to corner, from top at the top-left to bottom at the
        // bottom-right.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, m_paper.top);
        gradient.setColorAt(1, m_paper.bottom);
        p.fillRect(rect(), gradient);
        // The strip is 18 points tall and centred 9 + 4 points down, so its top edge sits 4 points
        // below the header's top.
        BoardTape::paint(p, QPointF(width() / 2.0, 9 + 4), m_paper.tape);
    }

private:
    BoardPaper::Paper m_paper;
};

bool isDark(const QWidget* widget)
{
    // QColor lightness runs from 0 to 255, so a window colour below the midpoint counts as dark.
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

QString rgba(const QColor& c)
{
    // Alpha is written as a 0–1 fraction, which is what the style sheet's rgba() takes.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

CardDetailSheet::CardDetailSheet(CardsStore& store, Engine* engine, const QString& id, bool hide, QWidget* parent)
    : QDialog(parent), m_store(store), m_engine(engine), m_id(id), m_hide(hide)
{
    setWindowTitle(QStringLiteral("Card"));
    setModal(true);
    m_timer = std::make_unique<DebouncedCommit>(this);
    // Without an engine m_render stays empty, and `commit` then skips rendering.
    if (engine)
        m_render = [engine] { engine->renderCards(); };
    // `deleteCard` goes ahead only when this returns true.
    m_confirm = [this](const QString& title, const QString& text) {
        return Confirm::ask(this, title, title, text, QStringLiteral("Delete"), QStringLiteral("Keep it"));
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header on the card's paper.
    auto* header = new PaperHeader(this);
    m_header = header;
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(18, 30, 18, 18);
    head->setSpacing(8);
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    m_tag = new QLineEdit(header);
    // The example day is written as the person writes days ("Due 3. Okt." in Germany).
    m_tag->setPlaceholderText(QStringLiteral("Tag (e.g. ⏰ Due ") + Texts::monthAndDay(QStringLiteral("2026-10-03"))
                              + QStringLiteral(")"));
    m_tag->setMaximumWidth(260);
    m_tag->setMinimumWidth(180);
    m_tag->setMinimumHeight(24);
    first->addWidget(m_tag);
    first->addStretch(1);
    m_dots = new ColorDots(6, header);
    first->addWidget(m_dots);
    head->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    m_emoji = new QLineEdit(header);
    m_emoji->setPlaceholderText(QStringLiteral("🔥"));
    m_emoji->setFixedWidth(48);
    m_emoji->setAlignment(Qt::AlignCenter);
    m_name = new NameField(header);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("Untitled"));
    QFont titleFont(QStringLiteral("DejaVu Serif"));
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    m_emoji->setFont(titleFont);
    m_name->setFont(titleFont);
    second->addWidget(m_emoji);
    second->addWidget(m_name, 1);
    head->addLayout(second);
    // An emptied name says which name the card keeps.
    m_nameNote = new FieldNote(m_name, header);
    head->addWidget(m_nameNote);
    m_figures = new QLabel(header);
    m_figures->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    m_figures->setFont(mono);
    // The blur stays attached at all times; `showCard` sets its radius to 6 while numbers are
    // hidden and to 0 otherwise.
    m_figures->setGraphicsEffect(new Blur::Effect(m_figures));
    head->addWidget(m_figures);
    outer->addWidget(header);

    auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setForegroundRole(QPalette::Mid);
        return line;
    };
    outer->addWidget(divider());

    // Content: the plan alone, or the card's page beside it.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_plan = new CardPlanPane(*this, m_store);
    m_planScroll = new QScrollArea;
    m_planScroll->setWidgetResizable(true);
    m_planScroll->setFrameShape(QFrame::NoFrame);
    m_planScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_planScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_planScroll->setWidget(m_plan);
    // The splitter starts outside any layout; `arrangePanes` puts it in the body only when a page
    // exists.
    m_split = new QSplitter(Qt::Horizontal);
    m_split->setChildrenCollapsible(false);
    m_body->addWidget(m_planScroll);
    outer->addLayout(m_body, 1);
    outer->addWidget(divider());

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 12, 12, 12);
    auto* remove = new QPushButton(Appearance::bundledSymbol(QStringLiteral("user-trash"), Appearance::Role::Red),
                                   QStringLiteral("Delete…"), this);
    // autoDefault is off on every bottom button, so pressing Return in a text field does not
    // trigger one of them.
    remove->setAutoDefault(false);
    Appearance::setTextRole(remove, Appearance::Role::Red);
    connect(remove, &QPushButton::clicked, this, &CardDetailSheet::deleteCard);
    m_rulesButton = new QPushButton(this);
    m_rulesButton->setAutoDefault(false);
    connect(m_rulesButton, &QPushButton::clicked, this, &CardDetailSheet::openRules);
    m_made = new QLabel(this);
    QFont small = m_made->font();
    small.setPixelSize(11);
    m_made->setFont(small);
    m_made->setForegroundRole(QPalette::PlaceholderText);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &CardDetailSheet::closeWithCommit);
    bottom->addWidget(remove);
    bottom->addWidget(m_rulesButton);
    bottom->addStretch(1);
    bottom->addWidget(m_made);
    bottom->addSpacing(8);
    bottom->addWidget(close);
    outer->addLayout(bottom);

    // textEdited fires only for typing, not for setText, so `showCard` writing the store's values
    // back does not loop into another write.
    connect(m_tag, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([&](ProjectCard& c) { c.tag = text; }); });
    connect(m_emoji, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([&](ProjectCard& c) { c.emoji = text; }); });
    connect(m_name, &NameField::nameEdited, this,
            [this](const QString& text) { write([&](ProjectCard& c) { c.name = text; }); });
    connect(m_dots, &ColorDots::picked, this,
            [this](const QString& color) { write([&](ProjectCard& c) { c.color = color; }); });
    // Summaries change only what the sheet shows, so they redraw it without going through the
    // change check.
    connect(&m_store, &CardsStore::cardsChanged, this, &CardDetailSheet::cardsChanged);
    connect(&m_store, &CardsStore::summariesChanged, this, &CardDetailSheet::showCard);

    // Taken before the first showCard, so the first cardsChanged compares against the card as it
    // was opened.
    m_seen = card();
    showCard();
}

CardDetailSheet::~CardDetailSheet() = default;

void CardDetailSheet::setCommitTimer(std::unique_ptr<CommitTimer> timer)
{
    // The old timer is cancelled before it is dropped, so a commit it armed does not fire
    // afterwards.
    if (m_timer)
        m_timer->cancel();
    m_timer = std::move(timer);
}

ProjectCard CardDetailSheet::card() const
{
    if (const auto found = m_store.card(m_id))
        return *found;
    // A card missing from the store reads as this placeholder with an empty name, so the sheet can
    // still draw.
    return ProjectCard(QString(), QString(), QStringLiteral("#dd6a52"));
}

std::optional<CardSummary> CardDetailSheet::numbers() const
{
    // The first summary with the id wins, as on the board.
    for (const CardSummary& s : m_store.summaries())
        if (s.id == m_id)
            return s;
    return std::nullopt;
}

std::optional<QString> CardDetailSheet::pagePath(const QString& dataDir, const QString& relative)
{
    // The path comes from a file the tools write; it must stay a page inside the data folder.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || !relative.endsWith(QLatin1String(".html")))
        return std::nullopt;
    // canonicalFilePath resolves links and ".." and is empty for a missing path, so a missing data
    // folder rejects every page.
    const QString root = QFileInfo(dataDir).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QFileInfo file(QDir(dataDir).filePath(relative));
    const QString real = file.canonicalFilePath();
    // The resolved file must be a regular file strictly inside the root: "../x.html" resolves
    // outside and fails the prefix test. The added "/" keeps out a sibling folder whose name
    // starts with the root's name. The .html check is repeated on the resolved path because a link
    // can point to another file.
    if (real.isEmpty() || !file.isFile() || !real.startsWith(root + QLatin1Char('/'))
        || !real.endsWith(QLatin1String(".html")))
        return std::nullopt;
    return real;
}

std::optional<QString> CardDetailSheet::page() const
{
    const auto n = numbers();
    if (!n)
        return std::nullopt;
    return pagePath(m_store.dataDir(), n->page);
}

QString CardDetailSheet::figuresLine(const CardSummary& n)
{
    return QString::number(n.rows) + QStringLiteral(" rows · out ") + Texts::wholeMoney(n.out)
           + QStringLiteral(" · in ") + Texts::wholeMoney(n.in) + QStringLiteral(" · net ")
           + CardPostIt::netMoney(n.net);
}

QString CardDetailSheet::rulesButtonText() const
{
    const ProjectCard c = card();
    // The "Add rules" wording appears only for a card with no match, no categories and no summary
    // at all.
    if (c.match.isEmpty() && c.categories.isEmpty() && !numbers())
        return QStringLiteral("Add rules… (make it add up)");
    return QStringLiteral("Edit rules…");
}

QString CardDetailSheet::madeText() const
{
    const ProjectCard c = card();
    return c.created.isEmpty() ? QString() : QStringLiteral("made ") + Texts::mediumDateOfTimestamp(c.created);
}

void CardDetailSheet::setHide(bool hide)
{
    m_hide = hide;
    // The page view hides its own numbers; the header's blur follows through showCard.
    if (m_pageView)
        m_pageView->setHideNumbers(hide);
    showCard();
}

void CardDetailSheet::write(const std::function<void(ProjectCard&)>& change)
{
    const qsizetype index = m_store.indexOf(m_id);
    // A card no longer in the store takes no writes.
    if (index < 0)
        return;
    ProjectCard c = m_store.cards().at(index);
    change(c);
    // An edit that leaves the card equal is not written, so setCard is skipped and nothing
    // downstream sees a change.
    if (c == m_store.cards().at(index))
        return;
    m_store.setCard(index, c);
}

void CardDetailSheet::cardsChanged()
{
    const ProjectCard now = card();
    ProjectCard before = m_seen;
    ProjectCard after = now;
    // The commit's own stamp and the card turning into the placeholder are no edits: arming on them would only
    // chain commits that change nothing.
    before.updated.clear();
    after.updated.clear();
    const bool gone = !m_store.card(m_id).has_value();
    // m_seen moves on before scheduling, so the next change is compared with this one.
    m_seen = now;
    if (!(before == after) && !gone)
        schedule();
    showCard();
}

void CardDetailSheet::showCard()
{
    const ProjectCard c = card();
    const BoardPaper::Paper paper = BoardPaper::tinted(c.color, isDark(this));
    static_cast<PaperHeader*>(m_header)->setPaper(paper);
    const QString ink = rgba(paper.ink);
    const QString fieldStyle =
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(ink);
    m_emoji->setStyleSheet(fieldStyle);
    m_name->setStyleSheet(fieldStyle);
    // In the ink of the card's paper: the theme's red does not read on every paper.
    m_nameNote->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
    m_tag->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 10px; "
                                        "padding: 3px 8px; font-size: 11px; font-weight: 600; }")
                             .arg(rgba(paper.chip), ink));
    // The figures use the ink at 85% opacity.
    m_figures->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(rgba(QColor::fromRgbF(paper.ink.redF(), paper.ink.greenF(), paper.ink.blueF(), 0.85f))));
    // Only what differs is set, so the cursor of the field being typed in stays where it is.
    if (m_tag->text() != c.tag)
        m_tag->setText(c.tag);
    if (m_emoji->text() != c.emoji)
        m_emoji->setText(c.emoji);
    m_name->showName(c.name);
    m_dots->setCurrent(c.color);
    m_dots->setRingColor(paper.ink);

    const auto n = numbers();
    // A summary with zero rows hides the figures line just as a missing summary does.
    const bool figures = n && n->rows >= 1;
    m_figures->setVisible(figures);
    if (figures)
        m_figures->setText(figuresLine(*n));
    if (auto* blur = qobject_cast<Blur::Effect*>(m_figures->graphicsEffect()))
        blur->setRadius(m_hide ? 6 : 0);

    m_rulesButton->setText(rulesButtonText());
    m_made->setText(madeText());
    // The label disappears for a card without a creation stamp.
    m_made->setVisible(!m_made->text().isEmpty());
    setWindowTitle(c.name.isEmpty() ? QStringLiteral("Card") : c.name);
    m_plan->showCard(c);
    arrangePanes();
}

void CardDetailSheet::arrangePanes()
{
    const auto path = page();
    const QString shown = path.value_or(QString());
    // Nothing is rebuilt when the page path is unchanged and the page view's presence already
    // matches it; the first call always arranges.
    if (m_arranged && shown == m_pageShown && (path.has_value() == (m_pageView != nullptr)))
        return;
    m_arranged = true;
    m_pageShown = shown;
    if (path) {
        const QUrl url = QUrl::fromLocalFile(*path);
        if (!m_pageView) {
            // Created once and reused through setFile for later paths. The message handler holds a
            // QPointer, so a message that arrives after the store is gone is dropped.
            m_pageView = new LocalPage(url, m_store.dataDir(), m_hide, {Notice::Rendered, Notice::CardsRendered},
                                       [store = QPointer<CardsStore>(&m_store)](const QVariantMap& message) {
                                           if (store)
                                               store->handle(message);
                                       });
            m_pageView->setMinimumWidth(520);
            m_split->addWidget(m_pageView);
        } else {
            m_pageView->setFile(url);
        }
        // The plan scroll leaves the body's layout and becomes the splitter's second pane; the
        // splitter then takes its place in the body.
        m_body->removeWidget(m_planScroll);
        m_split->addWidget(m_planScroll);
        m_planScroll->setMinimumWidth(320);
        m_planScroll->setMaximumWidth(480);
        m_split->setStretchFactor(0, 1);
        m_split->setStretchFactor(1, 0);
        // Starting widths are 780 for the page and 380 for the plan; the stretch factors give
        // later width changes to the page.
        m_split->setSizes({780, 380});
        m_body->addWidget(m_split);
        m_split->show();
        setFixedSize(1180, 820);
        fitToScreen(this, QSize(1180, 820));
    } else {
        if (m_pageView) {
            m_pageView->deleteLater();
            m_pageView = nullptr;
        }
        // setParent(nullptr) takes the plan scroll out of the splitter before it returns to the
        // body, and the width limits it had beside the page are lifted.
        m_planScroll->setParent(nullptr);
        m_planScroll->setMinimumWidth(0);
        m_planScroll->setMaximumWidth(QWIDGETSIZE_MAX);
        m_body->removeWidget(m_split);
        m_split->hide();
        m_body->addWidget(m_planScroll);
        m_planScroll->show();
        // The plain layout fixes the dialog at 640 × 700, against 1180 × 820 with a page.
        setFixedSize(640, 700);
        fitToScreen(this, QSize(640, 700));
    }
}

void CardDetailSheet::schedule()
{
    // While the rules sheet is open, a change is only recorded; openRules decides what happens to
    // it once that sheet finishes.
    if (m_holdCommits) {
        m_heldChange = true;
        return;
    }
    // The QPointer drops the commit if the sheet is destroyed before the debounce fires.
    QPointer<CardDetailSheet> self(this);
    m_timer->arm(debounceSeconds, [self] {
        if (self)
            self->commit();
    });
}

void CardDetailSheet::rereadSummaries()
{
    m_store.reloadSummaries();
}

void CardDetailSheet::commit()
{
    // Cancelled first, so a commit run directly (by Close or by opening the rules) does not run a
    // second time when an armed timer fires.
    m_timer->cancel();
    // Only an edit is stamped and saved: a card opened and closed, or edited back to what it was, leaves cards.json
    // as it is (its stamp, and so its place on the board, included).
    const auto now = m_store.card(m_id);
    const auto& saved = m_store.snapshot().cards;
    // Edited means that no saved card with this id has the same JSON; a card missing from the
    // store is never stamped.
    const bool edited = now && std::none_of(saved.begin(), saved.end(), [&](const ProjectCard& c) {
                            return c.id == m_id && c.toJson() == now->toJson();
                        });
    if (edited)
        m_store.touch(m_id);
    // Saves whenever the store reports unsaved edits, even when this card itself was not edited.
    const bool saving = m_store.hasUnsavedEdits();
    if (saving)
        m_store.save();
    // The card as saved becomes the new baseline for change checks.
    m_seen = card();
    // Pages are redrawn only after a real save and only for a card that has a page. The summaries
    // are reread on the main thread once rendering ends, guarded in case the store is gone.
    if (saving && page() && m_render) {
        QPointer<CardsStore> store(&m_store);
        inBackground([render = m_render, store] {
            render();
            onMain([store] {
                if (store)
                    store->reloadSummaries();
            });
        });
    }
    // A commit that fires after closeWithoutCommit is the last thing the sheet does, so it deletes
    // the sheet here.
    if (m_closing)
        deleteLater();
}

void CardDetailSheet::redraw()
{
    QPointer<CardsStore> store(&m_store);
    auto render = m_render;
    inBackground([render, store] {
        // Without an engine nothing renders, but the summaries are still reread and CardsRendered
        // is still posted; the board refreshes on that notice.
        if (render)
            render();
        onMain([store] {
            if (store)
                store->reloadSummaries();
            NotificationHub::instance().post(Notice::CardsRendered);
        });
    });
}

void CardDetailSheet::closeWithoutCommit()
{
    if (m_rules)
        m_rules->hide();
    // m_closing tells a pending commit to delete the sheet and makes a later reject skip
    // committing.
    m_closing = true;
    hide();
    done(QDialog::Rejected);
    // A commit the debounce armed still runs and then lets the sheet go.
    if (!m_timer->pending())
        deleteLater();
}

void CardDetailSheet::closeWithCommit()
{
    // Cleared during the commit so that the commit does not delete the sheet itself; the
    // deleteLater below is the only one.
    m_closing = false;
    commit();
    // Set before accept, so a reject that reaches the sheet while it closes takes the plain path
    // instead of committing again.
    m_closing = true;
    accept();
    deleteLater();
}

void CardDetailSheet::reject()
{
    // Escape is "Close": it commits too.
    if (m_closing) {
        QDialog::reject();
        return;
    }
    closeWithCommit();
}

void CardDetailSheet::deleteCard()
{
    const QString title = QStringLiteral("Delete “%1”?").arg(card().name);
    // Nothing changes unless the person confirms.
    if (!m_confirm(title, QStringLiteral("The rows stay in the ledger; the card, its steps and its links go.")))
        return;
    // The armed commit is cancelled so it cannot run on the removed card.
    m_timer->cancel();
    m_store.remove(m_id);
    // redraw holds only the store and the render function, so it keeps running after this sheet is
    // deleted.
    redraw();
    m_closing = true;
    accept();
    deleteLater();
}

void CardDetailSheet::openRules()
{
    // Only one rules sheet is open at a time.
    if (m_rules)
        return;
    // Edits made before the rules open are saved now, so "Cancel" there drops only what was typed in the rules.
    if (m_timer->pending())
        commit();
    m_rules = new CardRulesSheet(*this, m_store, this);
    // Holding starts after the pending commit, so edits made before the rules opened were saved
    // the usual way.
    m_holdCommits = true;
    connect(m_rules, &QDialog::finished, this, [this] {
        m_holdCommits = false;
        if (m_heldChange) {
            m_heldChange = false;
            // A change made while the rules were open becomes the baseline instead of arming a
            // commit.
            m_seen = card();
        }
        if (m_rules)
            m_rules->deleteLater();
        // m_rules is still valid here: deleteLater deletes only once control returns to the event
        // loop.
        if (m_rules && m_rules->wantsDelete()) {
            m_rules = nullptr;
            // The rules sheet can ask for the card to be deleted; the confirmation in deleteCard
            // still runs.
            deleteCard();
            return;
        }
        m_rules = nullptr;
    });
    // open returns at once; the finished handler above does the clean-up.
    m_rules->open();
}
