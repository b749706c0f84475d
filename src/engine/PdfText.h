#pragma once

// The PDF text reader: turns a PDF into the one text that the statement import
// tool reads. The text holds two readings of the same pages: the library's own
// page text, then every page's lines rebuilt from the positions of its line
// pieces, so that the columns of a statement table stay on one line in the order
// they stand on the page, each piece at the character column where it stands:
// a number is known by the column it stands in, as a person reads it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pdftext {

// What separates the two readings.
QString separator();

// One line piece of a page, in page space (y grows upward).
struct Piece
{
    double y = 0; // vertical middle of the piece's bounds
    double x = 0; // left edge
    double h = 1; // height, at least 1 (anything of 1 or less counts as 1)
    QString s;    // the text: no line feeds, trimmed, never empty
    double w = 0; // width, 0 when not known
};

// Makes a piece from a line's bounds and text: line feeds become blanks, the text
// is trimmed, and a piece whose text is then empty is no piece at all. `top` and
// `bottom` are the bounds' vertical edges in page space (either order).
std::optional<Piece> makePiece(double left, double top, double bottom, const QString& text, double width = 0);

// The width, in points, that one character column of the second reading stands
// for: the median width of a character over the pieces of every page whose width
// is known, so that a piece's text ends near the column of its right edge too and
// right-aligned numbers end in one column; 5 points where no width is known.
double characterWidth(const QList<QList<Piece>>& pages);

// A page's block in the second reading: the pieces sorted top to bottom (then left
// to right), grouped into rows against each row's first piece, the rows joined by
// line feeds. A row is its pieces in left-to-right order, each starting at the
// character column of its left edge (x over `unit`, counted in characters from the
// page's left edge) but at least three blanks after the piece before it; no blanks
// end a row.
QString pageBlock(QList<Piece> pieces, double unit);

// The whole text: the page texts joined by line feeds, a line feed, the
// separator, then the page blocks joined by line feeds.
QString joinReadings(const QStringList& pageTexts, const QStringList& pageBlocks);

// Reads the PDF at `path` (a file-system path, as bytes). Absent when the file is
// missing, unreadable, locked or not a PDF.
std::optional<QString> read(const QByteArray& path);
std::optional<QString> read(const QString& path);

} // namespace pdftext
