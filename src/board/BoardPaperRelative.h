#pragma once

#include "platform/Texts.h"

#include <QDateTime>
#include <QString>

// The board's relative time, which the Setup tab and the quote ticker write their times with too; a header of its
// own, so they take the wording without the rest of the board.
namespace BoardPaper {

// "just now" for a time less than a minute ago or later than now, else a short relative phrase ("5 min. ago").
inline QString relative(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTimeUtc())
{
    return Texts::relativeTime(date, now);
}

} // namespace BoardPaper
