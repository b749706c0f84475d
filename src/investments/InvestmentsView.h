#pragma once

#include <QDialog>
#include <QWidget>

class Engine;

// The one quote-ticker object. The main window only starts, refreshes and
// stops it.
class TickerModel : public QObject
{
    Q_OBJECT
public:
    static TickerModel& shared();

    explicit TickerModel(QObject* parent = nullptr);

    // Fetches at once and then every `minutes` (at least 1).
    virtual void start(int minutes);
    // Fetches the held positions and their quotes again.
    virtual void refresh();
    // Stops the timer and clears the quotes.
    virtual void stop();

    bool running() const { return m_running; }
    int minutes() const { return m_minutes; }

private:
    bool m_running = false;
    int m_minutes = 5;
};

// The quote tape under the tabs; values are masked while `hide` is set.
class TickerStrip : public QWidget
{
    Q_OBJECT
public:
    TickerStrip(TickerModel& model, bool hide, QWidget* parent = nullptr);

    void setHide(bool hide) { m_hide = hide; }
    bool hide() const { return m_hide; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_hide = false;
};

// The investments sheet.
class InvestmentsSheet : public QDialog
{
    Q_OBJECT
public:
    explicit InvestmentsSheet(Engine& engine, QWidget* parent = nullptr);
};
