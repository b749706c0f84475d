#include "board/BoardView.h"

#include "app/Placeholder.h"

BoardView::BoardView(CardsStore&, Engine&, bool hide, QWidget* parent) : QWidget(parent), m_hide(hide)
{
    fillPlaceholderView(this, QStringLiteral("Board"));
}

namespace BoardPaper {

QString relative(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min. ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1 hr. ago").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return days == 1 ? QStringLiteral("1 day ago") : QStringLiteral("%1 days ago").arg(days);
    const qint64 weeks = days / 7;
    if (days < 30)
        return QStringLiteral("%1 wk. ago").arg(weeks);
    const qint64 months = days / 30;
    if (days < 365)
        return QStringLiteral("%1 mo. ago").arg(months);
    return QStringLiteral("%1 yr. ago").arg(days / 365);
}

} // namespace BoardPaper
