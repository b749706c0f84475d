#pragma once

#include "platform/Texts.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>

// The paper a card is drawn on and the small texts written on it. Pure drawing and text: nothing here reads or
// writes a file or runs a tool, so the board, the card sheets and the new-card wizard share one look.
namespace BoardPaper {

// "just now" for a time less than a minute ago or later than now, else a short relative phrase ("5 min. ago").
inline QString relative(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTimeUtc())
{
    return Texts::relativeTime(date, now);
}

// The five colours of a card's paper.
struct Paper
{
    QColor top;    // first stop of the gradient, top-left
    QColor bottom; // last stop of the gradient, bottom-right
    QColor ink;    // every text, symbol and bar on the paper
    QColor tape;   // the tape strip
    QColor chip;   // the tag chip's capsule
};

// The paper of a card colour ("#" and six hexadecimal digits; blanks, tabs and one "#" ignored). Any other length
// gives the amber paper. In light mode the colour is lightened toward white, in dark mode darkened toward a
// near-black grey.
Paper tinted(const QString& color, bool dark);

// The note's tilt in degrees from the card id: one of −1.05, −0.7, −0.35, 0, 0.35, 0.7, 1.05.
double tilt(const QString& id);

// Where a link goes once normalised; the person's browser or mail program unless a test says otherwise.
using Opener = std::function<void(const QUrl&)>;
void systemOpen(const QUrl& url);

// Opens a typed link: trimmed, "https://" put in front of a bare address, and handed on only when it parses and
// its scheme is http, https or mailto. Anything else does nothing, silently.
void open(const QString& link, const Opener& opener = systemOpen);

// The link `open` would hand on, or an empty URL when it would do nothing.
QUrl normalizedLink(const QString& link);

} // namespace BoardPaper
