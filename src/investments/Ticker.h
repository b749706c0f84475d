#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <optional>

class Engine;
class QNetworkAccessManager;
class QNetworkReply;

// The quote ticker: every few minutes it reads the held positions from the holdings tool, asks the quote feed for
// each symbol held (one request per symbol, all at once; only ticker symbols leave the machine) and publishes the
// items. Published state changes on the main thread only.
class TickerModel : public QObject
{
    Q_OBJECT
public:
    struct Quote
    {
        QString symbol;
        double price = 0;
        double prev = 0;
    };
    struct Item
    {
        QString symbol;
        double shares = 0;
        std::optional<Quote> quote;
    };

    static TickerModel& shared();

    explicit TickerModel(QObject* parent = nullptr);
    ~TickerModel() override;

    // Fetches at once and then every `minutes` (at least 1).
    virtual void start(int minutes);
    // Fetches the held positions and their quotes again; returns at once.
    virtual void refresh();
    // Stops the timer, abandons a fetch under way and clears the items.
    virtual void stop();

    bool running() const { return m_timer.isActive(); }
    int minutes() const { return m_minutes; }
    const QList<Item>& items() const { return m_items; }
    std::optional<QDateTime> updated() const { return m_updated; }
    bool failed() const { return m_failed; }
    double dayChange() const;

    // The engine whose holdings tool lists the positions; the shared engine unless set.
    void setEngine(Engine* engine) { m_engine = engine; }
    // The quote feed: https anywhere, plain http only on this computer. Other addresses are refused (false).
    bool setFeed(const QUrl& base);
    QUrl feed() const { return m_feed; }
    // A whole fetch gives up on its requests after this long.
    void setDeadline(int msecs) { m_deadlineMsecs = msecs; }

    // The symbols a fetch asks for, with their summed shares, from the held positions (symbol, shares).
    static QMap<QString, double> symbolTotals(const QList<std::pair<QString, std::optional<double>>>& held);
    // The request address for one symbol ("." sent as "-"), or an invalid address.
    static QUrl quoteUrl(const QUrl& feed, const QString& symbol);
    // A quote from a reply body whatever its status; nothing when the body does not hold a price.
    static std::optional<Quote> readQuote(const QString& symbol, const QByteArray& body);

signals:
    void changed();

private:
    void fetchQuotes(quint64 run, const QMap<QString, double>& totals);
    void finishRun(quint64 run);

    QTimer m_timer;
    int m_minutes = 5;
    QList<Item> m_items;
    std::optional<QDateTime> m_updated;
    bool m_failed = false;
    Engine* m_engine = nullptr;
    QUrl m_feed;
    int m_deadlineMsecs = 30000;
    QNetworkAccessManager* m_network = nullptr;

    // One fetch under way per refresh; stop() moves m_stopped past every run started before it.
    quint64 m_nextRun = 0;
    quint64 m_stopped = 0;
    struct Run
    {
        QMap<QString, double> totals;
        QMap<QString, Quote> results; // guarded by m_lock
        QList<QPointer<QNetworkReply>> replies;
        int pending = 0;
        QTimer* deadline = nullptr;
    };
    QMap<quint64, Run> m_runs;
    QMutex m_lock;
};

// The band under the pages that scrolls the held symbols and their prices, led by the day's change.
class TickerStrip : public QWidget
{
    Q_OBJECT
public:
    TickerStrip(TickerModel& model, bool hide, QWidget* parent = nullptr);

    void setHide(bool hide);
    bool hide() const { return m_hide; }

    struct Piece
    {
        QString text;
        enum Tone
        {
            Plain,
            Secondary,
            Up,
            Down
        } tone = Plain;
        bool bold = false;
        int gapBefore = 0;
    };
    // The tape as texts, left to right.
    QList<Piece> tape() const;
    QString tapeText() const;
    // The loop length at this moment's measure of one tape copy.
    double loopLength() const { return (m_width > 1 ? m_width : 1) + 60; }
    double measuredWidth() const { return m_width; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void modelChanged();

    TickerModel& m_model;
    bool m_hide = false;
    double m_width = 0;
    QTimer m_frames;
};
