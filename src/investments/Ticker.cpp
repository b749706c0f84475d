/*
 * Fetches live quotes for the symbols the person holds and draws them as a scrolling strip.
 * refresh sums shares per symbol on a background thread; then, back on the main thread,
 * fetchQuotes sends one request per symbol. A Run, keyed by a rising id, gathers the replies until
 * all have answered or its deadline fires, and finishRun publishes the items and emits changed.
 * Runs whose id is at or below m_stopped are dropped, which is how stop and the destructor silence
 * fetches already under way. TickerStrip rebuilds its tape from the model on every paint and
 * repaints about 30 times a second while shown.
 */
#include "investments/Ticker.h"

#include "engine/Amounts.h"
#include "engine/Engine.h"
#include "core/Holdings.h"
#include "platform/CappedReply.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/Appearance.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QProcessEnvironment>
#include <QTimeZone>

#include <cmath>

namespace {

// Used unless the environment names a feed that acceptableFeed allows.
const QString DefaultFeed = QStringLiteral("https://query1.finance.yahoo.com");

// A quote reply is a couple of kilobytes; anything past this is not one, and is dropped as it arrives.
constexpr qint64 MaxReplyBytes = 1 << 20;

// True for "localhost" by name or a loopback address literal. Other host names are not resolved:
// QHostAddress gives null for them, so they count as not loopback.
bool loopback(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// https is allowed to any host; plain http only to the local machine, so symbols never leave it
// unencrypted.
bool acceptableFeed(const QUrl& base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    if (base.scheme() == QStringLiteral("https"))
        return true;
    return base.scheme() == QStringLiteral("http") && loopback(base.host());
}

bool symbolCharacter(QChar c)
{
    // Letters, digits, dots and dashes, so a symbol like "BRK.B" passes and one with a space or
    // slash does not.
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-');
}

} // namespace

TickerModel& TickerModel::shared()
{
    // Created on the first call and never deleted; it lives as long as the process.
    static TickerModel* model = new TickerModel;
    return *model;
}

TickerModel::TickerModel(QObject* parent) : QObject(parent)
{
    const QString fromEnv = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PURSLET_QUOTE_FEED"));
    // A feed from the environment that setFeed refuses falls back to the default.
    if (fromEnv.isEmpty() || !setFeed(QUrl(fromEnv)))
        m_feed = QUrl(DefaultFeed);
    connect(&m_timer, &QTimer::timeout, this, [this] { refresh(); });
}

TickerModel::~TickerModel()
{
    // Marks every run started so far as stopped, so reply handlers that run during teardown
    // publish nothing.
    m_stopped = m_nextRun;
    for (Run& run : m_runs)
        for (const auto& reply : run.replies)
            if (reply)
                reply->abort();
}

bool TickerModel::setFeed(const QUrl& base)
{
    if (!acceptableFeed(base))
        return false;
    m_feed = base;
    return true;
}

void TickerModel::start(int minutes)
{
    // At least one minute. A fetch starts at once; the timer then repeats it every m_minutes.
    m_minutes = qMax(1, minutes);
    m_timer.stop();
    refresh();
    m_timer.start(m_minutes * 60 * 1000);
}

void TickerModel::stop()
{
    m_timer.stop();
    // A fetch under way must neither send more symbols nor publish after the person turned the ticker off.
    m_stopped = m_nextRun;
    const auto runs = m_runs.keys();
    for (quint64 id : runs) {
        Run& run = m_runs[id];
        for (const auto& reply : run.replies)
            if (reply)
                reply->abort();
        if (run.deadline)
            run.deadline->deleteLater();
    }
    m_runs.clear();
    QPointer<TickerModel> self(this);
    // The items are cleared on the main thread. The QPointer skips the clearing if the model is
    // gone by then.
    onMain([self] {
        if (!self)
            return;
        self->m_items.clear();
        self->m_updated.reset();
        emit self->changed();
    });
}

void TickerModel::refresh()
{
    // Each refresh takes a new, larger id. Comparing it with m_stopped tells runs started after
    // the last stop from older ones.
    const quint64 run = ++m_nextRun;
    // The model's own engine if one is set, otherwise the shared one.
    Engine* engine = m_engine ? m_engine : &Engine::shared();
    QPointer<TickerModel> self(this);
    inBackground([self, engine, run] {
        // Holdings are read on a background thread; the model itself is only touched back on the
        // main thread.
        QList<std::pair<QString, std::optional<double>>> held;
        if (const auto reply = Holdings::heldPositions(*engine))
            for (const auto& p : reply->positions)
                held.append({p.symbol, p.shares});
        const QMap<QString, double> totals = symbolTotals(held);
        onMain([self, run, totals] {
            // A stop between the start of the refresh and this point leaves the run's id at or
            // below m_stopped, so nothing is fetched.
            if (self && run > self->m_stopped)
                self->fetchQuotes(run, totals);
        });
    });
}

QMap<QString, double> TickerModel::symbolTotals(const QList<std::pair<QString, std::optional<double>>>& held)
{
    // Shares are summed per cleaned symbol. Example: " vti " with 10 and "VTI" with 5.5 give VTI
    // 15.5. Blank, CASH, over ten characters, odd characters, or shares that are missing, zero,
    // negative, NaN or implausible are skipped; !(x > 0) also catches NaN.
    QMap<QString, double> totals;
    for (const auto& [raw, shares] : held) {
        const QString symbol = Texts::trimBlanksAndTabs(raw).toUpper();
        if (symbol.isEmpty() || symbol == QStringLiteral("CASH") || symbol.size() > 10)
            continue;
        if (!std::all_of(symbol.begin(), symbol.end(), symbolCharacter))
            continue;
        // Past the amount bound, shares × price could no longer be a figure.
        if (!shares || !(*shares > 0) || !plausibleAmount(*shares))
            continue;
        totals[symbol] += *shares;
    }
    return totals;
}

QUrl TickerModel::quoteUrl(const QUrl& feed, const QString& symbol)
{
    QString part = symbol;
    // Dots become dashes ("BRK.B" becomes "BRK-B"). The dash is left unencoded, while "_" and "~"
    // are encoded too, and letters outside ASCII become UTF-8 escapes.
    part.replace(QLatin1Char('.'), QLatin1Char('-'));
    const QByteArray encoded = QUrl::toPercentEncoding(part, QByteArray("-"), QByteArray("_~"));
    if (encoded.isEmpty())
        return {};
    // StripTrailingSlash keeps a feed that ends in "/" from giving a double slash.
    QUrl url(feed.toString(QUrl::StripTrailingSlash) + QStringLiteral("/v8/finance/chart/")
                 + QString::fromLatin1(encoded) + QStringLiteral("?range=1d&interval=1d"),
             QUrl::StrictMode);
    // A URL that fails strict parsing gives an empty one, which fetchQuotes skips.
    return url.isValid() ? url : QUrl();
}

std::optional<TickerModel::Quote> TickerModel::readQuote(const QString& symbol, const QByteArray& body)
{
    // Walks chart.result[0].meta; any step that is missing or of the wrong kind gives no quote.
    // Every entry of result must be an object, not only the first.
    if (body.isEmpty())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue chart = doc.object().value(QStringLiteral("chart"));
    if (!chart.isObject())
        return std::nullopt;
    const QJsonValue result = chart.toObject().value(QStringLiteral("result"));
    if (!result.isArray() || result.toArray().isEmpty())
        return std::nullopt;
    for (const QJsonValue& v : result.toArray())
        if (!v.isObject())
            return std::nullopt;
    const QJsonValue meta = result.toArray().first().toObject().value(QStringLiteral("meta"));
    if (!meta.isObject())
        return std::nullopt;
    const QJsonObject m = meta.toObject();
    // A price is positive and within the amounts the tools accept; anything else is no price at all. A previous
    // close past that bound, or of 0 or less (a feed that has none says 0), counts as missing, so the day's change
    // stays a figure rather than the whole value of the position.
    const QJsonValue price = m.value(QStringLiteral("regularMarketPrice"));
    if (!price.isDouble() || !(price.toDouble() > 0) || !plausibleAmount(price.toDouble()))
        return std::nullopt;
    // A field counts only when it is a positive, plausible number.
    const auto number = [&m](const QString& key) {
        const QJsonValue v = m.value(key);
        return v.isDouble() && v.toDouble() > 0 && plausibleAmount(v.toDouble()) ? std::optional<double>(v.toDouble())
                                                                                 : std::nullopt;
    };
    // chartPreviousClose first, then previousClose, then the price itself, which makes a change of
    // zero. Example: price 101, chartPreviousClose 0 (missing), previousClose 100 give prev 100.
    const double prev = number(QStringLiteral("chartPreviousClose"))
                            .value_or(number(QStringLiteral("previousClose")).value_or(price.toDouble()));
    return Quote{symbol.toUpper(), price.toDouble(), prev};
}

void TickerModel::fetchQuotes(quint64 id, const QMap<QString, double>& totals)
{
    // The run is created under its id; its totals decide which items finishRun publishes.
    Run& run = m_runs[id];
    run.totals = totals;
    // Made on the first fetch and owned by the model.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    for (auto it = totals.begin(); it != totals.end(); ++it) {
        const QString symbol = it.key();
        const QUrl url = quoteUrl(m_feed, symbol);
        // A symbol with no valid URL is never pending, and it still appears in the items without a
        // quote.
        if (!url.isValid())
            continue;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0 (X11; Linux x86_64)"));
        // Twelve seconds without data ends one request; the run's deadline below bounds the whole
        // run.
        request.setTransferTimeout(12000);
        // The cache is bypassed so every refresh asks the feed for fresh prices.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // The symbols go to the feed's host and nowhere else, whatever it answers.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        // The reply is capped at MaxReplyBytes and kept in the run so that stop, the deadline and
        // the destructor can abort it.
        QNetworkReply* reply = CappedReply::get(*m_network, request, MaxReplyBytes);
        run.replies.append(reply);
        ++run.pending;
        connect(reply, &QNetworkReply::finished, this, [this, id, symbol, reply] {
            // Deleted later even when its run is gone, so no reply is left behind.
            reply->deleteLater();
            auto found = m_runs.find(id);
            // A run already finished by its deadline, or stopped, ignores late replies.
            if (found == m_runs.end() || id <= m_stopped)
                return;
            const auto quote =
                CappedReply::oversize(reply) ? std::nullopt : readQuote(symbol, CappedReply::body(reply));
            if (quote) {
                QMutexLocker lock(&m_lock);
                found->results.insert(symbol, *quote);
            }
            // The last answer to arrive finishes the run.
            if (--found->pending == 0)
                finishRun(id);
        });
    }
    // No request went out. The run finishes at once, publishing items without quotes, and it
    // counts as failed if any symbol was held.
    if (run.pending == 0) {
        finishRun(id);
        return;
    }
    run.deadline = new QTimer(this);
    run.deadline->setSingleShot(true);
    connect(run.deadline, &QTimer::timeout, this, [this, id] {
        auto found = m_runs.find(id);
        if (found == m_runs.end())
            return;
        // Whatever has not answered by now counts as failed.
        found->pending = 0;
        for (const auto& reply : found->replies)
            if (reply)
                reply->abort();
        finishRun(id);
    });
    run.deadline->start(m_deadlineMsecs);
}

void TickerModel::finishRun(quint64 id)
{
    auto found = m_runs.find(id);
    if (found == m_runs.end())
        return;
    // The run is copied and erased before anything else, so replies that arrive later find no run.
    Run run = *found;
    m_runs.erase(found);
    if (run.deadline)
        run.deadline->deleteLater();
    // A stopped run is cleaned up but publishes nothing.
    if (id <= m_stopped)
        return;
    QMap<QString, Quote> results;
    {
        QMutexLocker lock(&m_lock);
        results = run.results;
    }
    QList<Item> items;
    // One item per held symbol, in the map's sorted order, with its quote or without one.
    for (auto it = run.totals.begin(); it != run.totals.end(); ++it) {
        Item item{it.key(), it.value(), std::nullopt};
        if (results.contains(it.key()))
            item.quote = results.value(it.key());
        items.append(item);
    }
    m_items = items;
    // Only a run with symbols and no quote at all counts as failed; a partial answer does not, and
    // neither does having no symbols.
    m_failed = !run.totals.isEmpty() && results.isEmpty();
    // The update time only moves when at least one quote arrived.
    if (!results.isEmpty())
        m_updated = QDateTime::currentDateTime();
    emit changed();
}

// Example: 10 shares, price 101, prev 100 add 10; 4 shares, price 50, prev 52 take away 8; the
// total is 2.
double TickerModel::dayChange() const
{
    double sum = 0;
    // An item without a previous close has no change today, in the total as on the strip.
    for (const Item& item : m_items)
        if (item.quote && item.quote->prev > 0)
            sum += item.shares * (item.quote->price - item.quote->prev);
    return sum;
}

// ---------------------------------------------------------------------------------------------------------------

TickerStrip::TickerStrip(TickerModel& model, bool hide, QWidget* parent) : QWidget(parent), m_model(model), m_hide(hide)
{
    // The timer below only asks for repaints; the scroll position comes from the clock.
    setFixedHeight(24);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_frames.setInterval(1000 / 30);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_model, &TickerModel::changed, this, &TickerStrip::modelChanged);
    // Sets the first tooltip from whatever the model already has.
    modelChanged();
}

void TickerStrip::setHide(bool hide)
{
    m_hide = hide;
    modelChanged();
}

QList<TickerStrip::Piece> TickerStrip::tape() const
{
    QList<Piece> out;
    const auto& items = m_model.items();
    // With no items the tape is a single message. This also covers holding no symbols, which reads
    // as "Fetching prices…".
    if (items.isEmpty()) {
        out.append({m_model.failed() ? QStringLiteral("Couldn't reach the quote feed — will try again.")
                                     : QStringLiteral("Fetching prices…"),
                    Piece::Secondary, false, 0});
        return out;
    }
    const double change = m_model.dayChange();
    // A change of exactly zero shows as up.
    const bool up = change >= 0;
    // Hiding masks the money amounts only; prices and percentages stay visible.
    out.append({QStringLiteral("Today ") + (up ? QStringLiteral("▲") : QStringLiteral("▼")) + QStringLiteral(" ")
                    + (m_hide ? QStringLiteral("•••") : Texts::localeMoney(std::abs(change))),
                up ? Piece::Up : Piece::Down, true, 0});
    for (const auto& item : items) {
        if (!item.quote) {
            // gapBefore 22 separates one symbol's group from the next.
            out.append({item.symbol + QStringLiteral(" —"), Piece::Secondary, false, 22});
            continue;
        }
        const auto& q = *item.quote;
        // Example: price 101 and prev 100 give 1.00%. With no previous close the change is zero.
        const double pct = q.prev > 0 ? (q.price - q.prev) / q.prev * 100 : 0;
        out.append({item.symbol, Piece::Plain, true, 22});
        out.append({Texts::localeNumber(q.price, 2), Piece::Plain, false, 5});
        out.append({(pct >= 0 ? QStringLiteral("▲") : QStringLiteral("▼")) + Texts::localeNumber(std::abs(pct), 2)
                        + QStringLiteral("%"),
                    pct >= 0 ? Piece::Up : Piece::Down, false, 5});
        // The position's worth, shares × price, is left out when amounts are hidden.
        if (!m_hide)
            out.append({QStringLiteral("· ") + Texts::localeMoney(item.shares * q.price), Piece::Secondary, false, 5});
    }
    return out;
}

QString TickerStrip::tapeText() const
{
    // The same pieces as painted, joined with spaces, without tones or gaps.
    QStringList parts;
    for (const Piece& p : tape())
        parts << p.text;
    return parts.join(QLatin1Char(' '));
}

void TickerStrip::modelChanged()
{
    const auto updated = m_model.updated();
    if (!updated) {
        setToolTip(QStringLiteral("Fetching prices…"));
    } else {
        // The time is shown relative to now, for example a few minutes ago.
        const QString when = Texts::relativeTime(*updated, QDateTime::currentDateTimeUtc());
        setToolTip(
            QStringLiteral("Live prices from Yahoo's public quote feed (ticker symbols only are sent) · updated ")
            + when);
    }
    update();
}

void TickerStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor background = palette().color(QPalette::Window);
    // A slightly see-through background, since the widget does not paint as opaque.
    background.setAlphaF(0.9);
    p.fillRect(rect(), background);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);

    // Fixed-width digits keep the numbers from jittering as prices change.
    QFont base(QStringLiteral("monospace"));
    base.setStyleHint(QFont::Monospace);
    base.setPixelSize(12);
    QFont bold = base;
    bold.setBold(true);
    const QList<Piece> pieces = tape();

    // One copy's width, measured from the texts themselves.
    double copy = 0;
    for (const Piece& piece : pieces)
        copy += piece.gapBefore + QFontMetricsF(piece.bold ? bold : base).horizontalAdvance(piece.text);
    // Measured again on every paint, so a change of items or fonts takes effect at once.
    m_width = copy;

    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Seconds since a fixed reference moment. Scrolling at 40 pixels a second follows the clock,
    // so the strip's place does not depend on how many frames were painted.
    const double t = reference.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
    // Wraps the scroll to one loop length, so the offset stays within a single pass of the tape.
    const double offset = std::fmod(t * 40, loopLength());
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QColor up = Appearance::color(Appearance::Role::Green);
    const QColor down = Appearance::color(Appearance::Role::Red);
    p.setClipRect(rect());
    // Two copies, the second 60 pixels after the end of the first, so the tape's head follows its
    // tail as it scrolls out.
    for (int copyIndex = 0; copyIndex < 2; ++copyIndex) {
        double x = 8 - offset + copyIndex * (copy + 60);
        for (const Piece& piece : pieces) {
            x += piece.gapBefore;
            const QFont& font = piece.bold ? bold : base;
            p.setFont(font);
            switch (piece.tone) {
            case Piece::Plain:
                p.setPen(palette().color(QPalette::WindowText));
                break;
            case Piece::Secondary:
                p.setPen(secondary);
                break;
            case Piece::Up:
                p.setPen(up);
                break;
            case Piece::Down:
                p.setPen(down);
                break;
            }
            const double w = QFontMetricsF(font).horizontalAdvance(piece.text);
            p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, piece.text);
            x += w;
        }
    }
}

void TickerStrip::showEvent(QShowEvent* event)
{
    // Frames run only while the strip is shown, so a hidden strip costs no repaints.
    m_frames.start();
    QWidget::showEvent(event);
}

void TickerStrip::hideEvent(QHideEvent* event)
{
    m_frames.stop();
    QWidget::hideEvent(event);
}

void TickerStrip::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap counts only when the left button is released inside the strip.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(event);
}
