/*
 * Draws one card of the board as a tilted sticky note that acts as a button. flow lays out the
 * whole note from top to bottom and returns its height. It runs without a painter to measure, for
 * heightForWidth and for the paper rectangle in paintEvent, and with a painter to draw, so
 * measured and painted sizes agree. The static helpers turn a ProjectCard and its optional
 * CardSummary into the chip, money, budget, payee, footer and accessible texts that flow places. A
 * 150 ms animation moves m_hover between 0 and 1, which straightens, enlarges and lifts the note;
 * the shadow image is cached under a key of size, blur and darkness.
 */
#include "board/CardPostIt.h"

#include "board/BoardTape.h"
#include "platform/Texts.h"
#include "platform/gui/Blur.h"

#include <QEnterEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Paper paddings, the vertical gap between blocks and the smallest paper height, all in points of
// the unrotated paper.
constexpr qreal padX = 16;
constexpr qreal padTop = 26;
constexpr qreal padBottom = 16;
constexpr qreal gap = 7;
constexpr qreal minPaperHeight = 190;

// Takes the font by value and returns the sized copy, leaving the caller's font unchanged.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QFont uiFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    return sized(QFont(), pixels, weight);
}

QFont serifFont(int pixels, QFont::Weight weight)
{
    // Asks for DejaVu Serif by name; the serif style hint lets Qt choose another serif face where
    // that family is missing.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setStyleHint(QFont::Serif);
    return sized(font, pixels, weight);
}

QFont monoFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return sized(font, pixels, weight);
}

QColor faded(QColor color, qreal opacity)
{
    // Scales the colour's existing alpha rather than replacing it: an alpha of 0.8 faded by 0.5
    // gives 0.4.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Wraps `typed` into at most `maxLines` lines of `width`, the last one elided; paints when a painter is given. A line
// break typed into the text starts a new line.
qreal wrapped(QPainter* painter, const QString& typed, const QFont& font, const QColor& color, qreal x, qreal y,
              qreal width, int maxLines)
{
    // The text layout breaks only at a line separator; a line feed it would run into the next word.
    QString text = typed;
    // CRLF is folded first; otherwise its two characters would each become a separator and leave
    // an empty line between them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> spans;
    // Lines are made up to maxLines; the extra createLine after the loop only tells whether any
    // text was left over.
    while (spans.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (painter) {
        painter->setFont(font);
        painter->setPen(color);
        for (int i = 0; i < spans.size(); ++i) {
            // trimmed drops the space at the point where the layout broke a line.
            QString piece = text.mid(spans[i].first, spans[i].second).trimmed();
            if (i == spans.size() - 1 && more) {
                // The last line shown ends in an ellipsis: what fits of its own line, never the next line run in.
                const QString rest = text.mid(spans[i].first);
                const qsizetype end = rest.indexOf(QChar::LineSeparator);
                const QString own = (end >= 0 ? rest.left(end) : rest).simplified();
                piece = metrics.elidedText(own, Qt::ElideRight, width);
                // With maxLines 2 and "Trip\nHotel\nFlights", the last line shown is "Hotel",
                // which fits whole, so elidedText returns it unchanged. Because a break follows,
                // an ellipsis is appended and the result elided again, giving "Hotel…" so the cut
                // stays visible.
                if (end >= 0 && piece == own)
                    piece = metrics.elidedText(own + QChar(0x2026), Qt::ElideRight, width);
            }
            painter->drawText(QPointF(x, y + i * metrics.lineSpacing() + metrics.ascent()), piece);
        }
    }
    // The height counts only the lines laid out, so a call without a painter returns the same
    // height as a painted call.
    return spans.size() * metrics.lineSpacing();
}

// Paints through `draw` into `area`, blurred by `radius` points when it is above zero.
void maybeBlurred(QPainter* painter, const QRectF& area, int radius, const std::function<void(QPainter&)>& draw)
{
    // With no painter nothing is drawn, so measuring passes never reach Blur.
    if (painter)
        Blur::paint(*painter, area, radius, draw);
}

// Fills the rounded track at 15 % of the ink, then fills the first fraction of it. NaN or infinite
// fractions count as zero and others are clamped to 0–1: 0.4 on a 200-point track fills 80 points,
// 1.3 fills the whole track, and zero or less leaves only the track.
void bar(QPainter* painter, const QRectF& track, double fraction, const QColor& ink, const QColor& fill)
{
    if (!painter)
        return;
    QPainterPath back;
    back.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter->fillPath(back, faded(ink, 0.15));
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (f <= 0)
        return;
    QPainterPath front;
    front.addRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * f, track.height())), track.height() / 2,
                         track.height() / 2);
    painter->fillPath(front, fill);
}

// Two overlapping 7-by-5 rounded rectangles, turned 45 degrees about centre, form a chain link;
// save and restore keep the turn out of later drawing.
void linkGlyph(QPainter* painter, const QPointF& centre, const QColor& color)
{
    painter->save();
    painter->translate(centre);
    painter->rotate(-45);
    painter->setPen(QPen(color, 1.4));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(-6.5, -2.5, 7, 5), 2.5, 2.5);
    painter->drawRoundedRect(QRectF(-0.5, -2.5, 7, 5), 2.5, 2.5);
    painter->restore();
}

} // namespace

CardPostIt::CardPostIt(const ProjectCard& card, const std::optional<CardSummary>& numbers, bool hide, QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A fixed vertical policy with height-for-width makes layouts ask heightForWidth at each
    // width. WA_Hover delivers the enter and leave events that drive the animation, whose eased
    // values become m_hover and trigger a repaint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_Hover);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hover = v.toReal();
        update();
    });
    setData(card, numbers, hide);
}

void CardPostIt::setData(const ProjectCard& card, const std::optional<CardSummary>& numbers, bool hide)
{
    // Geometry is recomputed only when the card or the numbers change. Switching hide alone only
    // repaints, because blurring changes no height.
    const bool reshaped = !(card == m_card) || numbers != m_numbers;
    m_card = card;
    m_numbers = numbers;
    m_hide = hide;
    refreshTexts();
    if (reshaped)
        updateGeometry();
    update();
}

void CardPostIt::refreshTexts()
{
    setToolTip(QStringLiteral("Open “%1”").arg(m_card.name));
    setAccessibleName(accessibleText(m_card, m_numbers));
    setText(m_card.name);
}

// ---- texts ----

bool CardPostIt::showsNumbers(const std::optional<CardSummary>& numbers)
{
    // Numbers count only when present and covering at least one row, so a summary of zero rows is
    // drawn like no summary at all.
    return numbers && numbers->rows >= 1;
}

bool CardPostIt::hasRules(const ProjectCard& card)
{
    // A card has rules when it has match text or any categories; this decides the chip word and
    // whether a date window is shown.
    return !card.match.isEmpty() || !card.categories.isEmpty();
}

QString CardPostIt::chipText(const ProjectCard& card)
{
    if (!card.tag.isEmpty())
        return card.tag;
    return hasRules(card) ? QStringLiteral("card") : QStringLiteral("note");
}

// With rules and a since date, gives "since → until", or "since → now" when no until date is set.
// With only an until date it gives "… → until"; no rules or no dates give nothing.
QString CardPostIt::dateWindow(const ProjectCard& card)
{
    if (!hasRules(card))
        return {};
    if (!card.since.isEmpty())
        return Texts::monthAndDay(card.since) + QStringLiteral(" → ")
               + (card.until.isEmpty() ? QStringLiteral("now") : Texts::monthAndDay(card.until));
    if (!card.until.isEmpty())
        return QStringLiteral("… → ") + Texts::monthAndDay(card.until);
    return {};
}

QString CardPostIt::title(const ProjectCard& card)
{
    return card.emoji.isEmpty() ? card.name : card.emoji + QLatin1Char(' ') + card.name;
}

// Returns the big figure and a smaller one beside it. With out 0 and in 50, only "+" and
// wholeMoney(50) appear, as the big text. With out 120 and in 30, the big text is wholeMoney(-120)
// and the small text is "+" and wholeMoney(30); when in is not positive, the small text is empty.
QPair<QString, QString> CardPostIt::moneyRow(const CardSummary& n)
{
    if (n.out == 0 && n.in > 0)
        return {QStringLiteral("+") + Texts::wholeMoney(n.in), {}};
    return {Texts::wholeMoney(-n.out), n.in > 0 ? QStringLiteral("+") + Texts::wholeMoney(n.in) : QString()};
}

QString CardPostIt::netLine(const CardSummary& n)
{
    // The net line appears only when money went both in and out.
    if (!(n.in > 0 && n.out > 0))
        return {};
    return QStringLiteral("net ") + netMoney(n.net);
}

// The plus sign follows the rounded figure: 0.4 and −0.4 both round to zero and get "+", while −3
// gets none and carries wholeMoney's own minus.
QString CardPostIt::netMoney(double net)
{
    // The sign goes with the figure shown, as the money text's own minus does.
    return (std::round(net) >= 0 ? QStringLiteral("+") : QString()) + Texts::wholeMoney(net);
}

// Percent of the budget spent, rounded to a whole number: out 45 against a budget of 60 gives "75%
// of ", the budget and " budget". A budget that is zero, negative or NaN fails the > 0 test and
// gives no line; a non-finite percent shows "—".
QString CardPostIt::budgetLine(const ProjectCard& card, const CardSummary& n)
{
    if (!(card.budget > 0))
        return {};
    const double percent = n.out / card.budget * 100;
    const QString whole = std::isfinite(percent) ? QString::number(std::round(percent), 'f', 0) : QStringLiteral("—");
    return whole + QStringLiteral("% of ") + Texts::wholeMoney(card.budget) + QStringLiteral(" budget");
}

// The same ratio capped at 1, for the bar. Non-finite ratios fall to 0, and negative ones are left
// to bar's clamp.
double CardPostIt::budgetFraction(const ProjectCard& card, const CardSummary& n)
{
    if (!(card.budget > 0))
        return 0;
    const double f = std::min(n.out / card.budget, 1.0);
    return std::isfinite(f) ? f : 0;
}

QString CardPostIt::payeeLine(const CardSummary& n)
{
    if (n.top_payees.isEmpty())
        return {};
    const auto& top = n.top_payees.first();
    return QStringLiteral("biggest: ") + top.name + QLatin1Char(' ') + Texts::wholeMoney(top.out);
}

QString CardPostIt::footerText(const ProjectCard& card, const std::optional<CardSummary>& numbers)
{
    QStringList parts;
    if (showsNumbers(numbers)) {
        QString rows =
            QString::number(numbers->rows) + (numbers->rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
        if (numbers->hand >= 1)
            rows += QStringLiteral(" · %1 by hand").arg(numbers->hand);
        parts << rows;
    }
    if (!card.todo.isEmpty() || !card.done.isEmpty()) {
        if (!parts.isEmpty())
            parts << QStringLiteral("·");
        parts << QStringLiteral("%1 done · %2 left").arg(card.done.size()).arg(card.todo.size());
    }
    return parts.join(QLatin1Char(' '));
}

// Uses the date of the last row when numbers are shown. Otherwise it uses the card's updated
// stamp, relative to now, and an unreadable stamp gives nothing.
QString CardPostIt::lastActivity(const ProjectCard& card, const std::optional<CardSummary>& numbers,
                                 const QDateTime& now)
{
    if (showsNumbers(numbers) && numbers->last_row)
        return QStringLiteral("last ") + Texts::monthAndDay(numbers->last_row->date);
    if (card.updated.isEmpty())
        return {};
    const auto when = Texts::readTimestamp(card.updated);
    return when ? BoardPaper::relative(*when, now) : QString();
}

// Always gives the step counts, even when zero, and adds the out amount only when numbers are
// shown.
QString CardPostIt::accessibleText(const ProjectCard& card, const std::optional<CardSummary>& numbers)
{
    QString text = card.name + QStringLiteral(". ");
    if (showsNumbers(numbers))
        text += Texts::wholeMoney(numbers->out) + QStringLiteral(" out.");
    text += QStringLiteral(" %1 done, %2 left.").arg(card.done.size()).arg(card.todo.size());
    return text;
}

// ---- drawing ----

bool CardPostIt::dark() const
{
    // Dark mode is judged by the window colour's lightness, below the midpoint 128 of 0–255.
    return palette().color(QPalette::Window).lightness() < 128;
}

int CardPostIt::heightForWidth(int width) const
{
    // The paper is the widget width minus a margin on each side, never narrower than 120. flow
    // measures it without painting, and the height is rounded up before the margins are added
    // back.
    const qreal paperWidth = std::max<qreal>(120, width - 2 * margin);
    return int(std::ceil(flow(nullptr, paperWidth))) + 2 * margin;
}

QSize CardPostIt::sizeHint() const
{
    return QSize(280, heightForWidth(280));
}

// Walks the note from top to bottom, adding each block's height and a gap to y. Every block is
// measured the same way with or without p; only the drawing is guarded.
qreal CardPostIt::flow(QPainter* p, qreal width) const
{
    const BoardPaper::Paper paper = BoardPaper::tinted(m_card.color, dark());
    const QColor ink = paper.ink;
    const qreal inner = width - 2 * padX;
    const qreal left = padX;
    qreal y = padTop;
    const bool numbersShown = showsNumbers(m_numbers);

    // Header: chip and date window.
    {
        const QFont chipFont = uiFont(11, QFont::DemiBold);
        const QFontMetricsF chipMetrics(chipFont);
        const QString window = dateWindow(m_card);
        const QFont windowFont = uiFont(11);
        const QFontMetricsF windowMetrics(windowFont);
        const qreal windowWidth = window.isEmpty() ? 0 : windowMetrics.horizontalAdvance(window) + 6;
        // The chip may use what the date window leaves, minus 16 points of capsule padding, but
        // never less than 40. The window then gets what the chip leaves and is elided to fit it.
        const qreal chipMax = std::max<qreal>(40, inner - windowWidth - 16);
        const QString chip = chipMetrics.elidedText(chipText(m_card), Qt::ElideRight, chipMax);
        const QRectF chipRect(left, y, chipMetrics.horizontalAdvance(chip) + 16, chipMetrics.height() + 6);
        if (p) {
            QPainterPath capsule;
            capsule.addRoundedRect(chipRect, chipRect.height() / 2, chipRect.height() / 2);
            p->fillPath(capsule, paper.chip);
            p->setFont(chipFont);
            p->setPen(ink);
            p->drawText(chipRect, Qt::AlignCenter, chip);
            if (!window.isEmpty()) {
                p->setFont(windowFont);
                p->setPen(faded(ink, 0.7));
                const QString shown = windowMetrics.elidedText(window, Qt::ElideRight, inner - chipRect.width() - 6);
                p->drawText(QRectF(chipRect.right() + 6, y, inner - chipRect.width() - 6, chipRect.height()),
                            Qt::AlignLeft | Qt::AlignVCenter, shown);
            }
        }
        y += chipRect.height() + gap;
    }

    // Title, up to two lines.
    y += wrapped(p, title(m_card), serifFont(18, QFont::DemiBold), ink, left, y, inner, 2) + gap;

    if (numbersShown) {
        const CardSummary& n = *m_numbers;
        const auto [big, small] = moneyRow(n);
        const QFont bigFont = monoFont(22, QFont::DemiBold);
        const QFont smallFont = monoFont(14);
        const QFontMetricsF bigMetrics(bigFont);
        const QFontMetricsF smallMetrics(smallFont);
        const QRectF row(left, y, inner, bigMetrics.height());
        // When hide is set, the money figures blur by 6 points and the smaller lines below by 5.
        // Their space is taken either way, so hiding moves nothing.
        maybeBlurred(p, row, m_hide ? 6 : 0, [&](QPainter& q) {
            q.setFont(bigFont);
            q.setPen(ink);
            const qreal base = row.top() + bigMetrics.ascent();
            q.drawText(QPointF(left, base), big);
            if (!small.isEmpty()) {
                q.setFont(smallFont);
                q.setPen(faded(ink, 0.8));
                q.drawText(QPointF(left + bigMetrics.horizontalAdvance(big) + 10, base), small);
            }
        });
        y += row.height() + gap;

        const QString net = netLine(n);
        if (!net.isEmpty()) {
            const QFont font = monoFont(11);
            const QRectF line(left, y, inner, QFontMetricsF(font).height());
            maybeBlurred(p, line, m_hide ? 5 : 0,
                         [&](QPainter& q) { wrapped(&q, net, font, faded(ink, 0.85), left, line.top(), inner, 1); });
            y += line.height() + gap;
        }
        if (m_card.budget > 0) {
            // The bar turns red when out exceeds the budget, while budgetFraction keeps its fill
            // at most full.
            const bool over = n.out > m_card.budget;
            bar(p, QRectF(left, y, inner, 4), budgetFraction(m_card, n), ink,
                over ? QColor::fromRgbF(0.86f, 0.15f, 0.15f, 0.7f) : faded(ink, 0.55));
            y += 4 + gap;
            const QFont font = uiFont(11);
            const QRectF line(left, y, inner, QFontMetricsF(font).height());
            maybeBlurred(p, line, m_hide ? 5 : 0, [&](QPainter& q) {
                wrapped(&q, budgetLine(m_card, n), font, faded(ink, 0.75), left, line.top(), inner, 1);
            });
            y += line.height() + gap;
        }
        const QString payee = payeeLine(n);
        if (!payee.isEmpty()) {
            const QFont font = uiFont(11);
            const QRectF line(left, y, inner, QFontMetricsF(font).height());
            maybeBlurred(p, line, m_hide ? 5 : 0,
                         [&](QPainter& q) { wrapped(&q, payee, font, faded(ink, 0.8), left, line.top(), inner, 1); });
            y += line.height() + gap;
        }
    }

    // The summary gets four lines when no numbers are shown and two when they are.
    if (!m_card.summary.isEmpty())
        y += wrapped(p, m_card.summary, uiFont(13), faded(ink, 0.85), left, y, inner, numbersShown ? 2 : 4) + gap;

    // What follows sits at the bottom of the paper; the paper is at least its minimum height.
    const bool steps = !m_card.todo.isEmpty() || !m_card.done.isEmpty();
    const QFont footFont = uiFont(11);
    const QFontMetricsF footMetrics(footFont);
    const qreal bottomBlock = (steps ? 4 + gap : 0) + footMetrics.height();
    y += 4 - gap; // the flexible space is at least 4 points
    // For example, if y is 120 after the summary, it becomes 117. With steps and a 14-point
    // footer, bottomBlock is 25, so 117 + 7 + 25 + 16 = 165, and the paper takes its minimum of
    // 190, with the bottom block starting at 190 − 16 − 25 = 149.
    const qreal height = std::max(minPaperHeight, y + gap + bottomBlock + padBottom);
    if (p) {
        qreal by = height - padBottom - bottomBlock;
        if (steps) {
            // total is at least 1 here, because steps is true only when one of the lists has an
            // item.
            const double total = double(m_card.todo.size() + m_card.done.size());
            bar(p, QRectF(left, by, inner, 4), double(m_card.done.size()) / total, ink, faded(ink, 0.55));
            by += 4 + gap;
        }
        const QColor footInk = faded(ink, 0.75);
        // When m_clock is set, its time replaces the current UTC time for the relative text.
        const QString activity = lastActivity(m_card, m_numbers, m_clock ? m_clock() : QDateTime::currentDateTimeUtc());
        const qreal activityWidth = activity.isEmpty() ? 0 : footMetrics.horizontalAdvance(activity);
        const bool links = !m_card.links.isEmpty();
        const qreal linkWidth = links ? 18 : 0;
        p->setFont(footFont);
        p->setPen(footInk);
        // The footer text is elided to what remains after the activity text on the right, the link
        // glyph and 6 points.
        const qreal roomLeft = inner - activityWidth - linkWidth - 6;
        p->drawText(QPointF(left, by + footMetrics.ascent()),
                    footMetrics.elidedText(footerText(m_card, m_numbers), Qt::ElideRight, roomLeft));
        if (!activity.isEmpty())
            p->drawText(QPointF(left + inner - activityWidth, by + footMetrics.ascent()), activity);
        // The glyph sits just left of the activity text, or 8 points in from the right edge when
        // there is no activity text.
        if (links)
            linkGlyph(
                p, QPointF(left + inner - activityWidth - (activity.isEmpty() ? 8 : 14), by + footMetrics.height() / 2),
                footInk);
    }
    return height;
}

void CardPostIt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const qreal width = this->width() - 2 * margin;
    // The paper rectangle is measured by flow without painting, so it matches the height
    // heightForWidth gave the layout.
    const qreal height = flow(nullptr, width);
    const QRectF paperRect(margin, margin, width, height);
    const bool isDark = dark();
    const BoardPaper::Paper paper = BoardPaper::tinted(m_card.color, isDark);

    p.translate(paperRect.center());
    // The tilt comes from BoardPaper::tilt of the card id, so a card keeps its angle between
    // repaints. Hover fades the tilt to zero while the note grows by up to 2 %.
    p.rotate(BoardPaper::tilt(m_card.id) * (1 - m_hover));
    const qreal scale = 1 + 0.02 * m_hover;
    p.scale(scale, scale);
    p.translate(-paperRect.center());

    // Shadow: a blurred copy of the paper's shape, larger and lower while hovered.
    const int blur = int(std::round(5 + 5 * m_hover));
    // Hover moves the shadow from blur 5 and drop 3 to blur 10 and drop 6.
    const qreal drop = 3 + 3 * m_hover;
    // The shadow is rebuilt only when this key changes. Because blur is rounded, a full hover
    // steps through the six values 5 to 10, so at most six rebuilds happen per animation at a
    // fixed size.
    const QString key = QStringLiteral("%1x%2/%3/%4").arg(width).arg(height).arg(blur).arg(isDark);
    if (key != m_shadowKey) {
        // The image is padded by twice the blur on every side so the blurred edge is not cut off;
        // drawImage subtracts the same padding.
        const int pad = blur * 2;
        QImage shape(int(width) + 2 * pad, int(height) + 2 * pad, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter s(&shape);
        s.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(pad, pad, width, height), 5, 5);
        s.fillPath(rounded, QColor::fromRgbF(0, 0, 0, isDark ? 0.45f : 0.18f));
        s.end();
        // A shadow's radius is about twice the spread of its blur.
        m_shadow = Blur::gaussian(shape, blur / 2.0);
        m_shadowKey = key;
    }
    p.drawImage(QPointF(paperRect.left() - blur * 2, paperRect.top() - blur * 2 + drop), m_shadow);

    QPainterPath rounded;
    rounded.addRoundedRect(paperRect, 5, 5);
    QLinearGradient gradient(paperRect.topLeft(), paperRect.bottomRight());
    gradient.setColorAt(0, paper.top);
    gradient.setColorAt(1, paper.bottom);
    p.fillPath(rounded, gradient);
    if (hasFocus()) {
        p.setPen(QPen(faded(paper.ink, 0.5), 1.5, Qt::DotLine));
        p.drawPath(rounded);
    }

    // Content is clipped to the rounded paper and drawn in paper coordinates, the same ones flow
    // used when measuring.
    p.save();
    p.setClipPath(rounded);
    p.translate(paperRect.topLeft());
    flow(&p, width);
    p.restore();

    // The tape is drawn after restore, outside the clip, so it is not cut to the paper's shape.
    BoardTape::paint(p, QPointF(paperRect.center().x(), paperRect.top()), paper.tape);
}

void CardPostIt::hoverTo(qreal target)
{
    m_animation->stop();
    // Starting from the current m_hover lets a leave during an enter animation turn back smoothly
    // instead of jumping.
    m_animation->setStartValue(m_hover);
    m_animation->setEndValue(target);
    m_animation->start();
}

void CardPostIt::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hoverTo(1);
}

void CardPostIt::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hoverTo(0);
}

void CardPostIt::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // A palette change can flip dark mode and a font change can change text heights, so the cached
    // shadow is dropped and the layout is asked for a new height.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        m_shadowKey.clear();
        updateGeometry();
    }
}
