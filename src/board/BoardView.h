#pragma once

#include <QDateTime>
#include <QWidget>

class CardsStore;
class Engine;

// The Board tab's content; `hide` blurs the amounts.
class BoardView : public QWidget
{
    Q_OBJECT
public:
    BoardView(CardsStore& cards, Engine& engine, bool hide, QWidget* parent = nullptr);

    void setHide(bool hide) { m_hide = hide; }
    bool hide() const { return m_hide; }

private:
    bool m_hide = false;
};

namespace BoardPaper {
// "just now" within a minute (and for a moment ahead of now), else a short
// relative phrase such as "5 min. ago".
QString relative(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTimeUtc());
} // namespace BoardPaper
