#include "engine/PdfText.h"

#include "platform/Files.h"

#include <QFile>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <poppler-rectangle.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace pdftext {

QString separator()
{
    return QStringLiteral("\f--purslet: another reading of the same pages--\f");
}

std::optional<Piece> makePiece(double left, double top, double bottom, const QString& text, double width)
{
    QString s = text;
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s = s.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const double low = std::min(top, bottom);
    const double high = std::max(top, bottom);
    const double height = high - low;
    Piece piece;
    piece.y = low + height / 2;
    piece.x = left;
    piece.h = height <= 1 ? 1 : height;
    piece.s = s;
    piece.w = width > 0 && std::isfinite(width) ? width : 0;
    return piece;
}

namespace {

constexpr double kDefaultCharacterWidth = 5;
// A column beyond any page: a piece placed far off the page by a broken file
// does not make a line of a million blanks.
constexpr qsizetype kMaxColumn = 1000;

qsizetype codePoints(const QString& text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

} // namespace

double characterWidth(const QList<QList<Piece>>& pages)
{
    std::vector<double> widths;
    for (const QList<Piece>& pieces : pages) {
        for (const Piece& piece : pieces) {
            const qsizetype chars = codePoints(piece.s);
            if (piece.w > 0 && chars > 0)
                widths.push_back(piece.w / double(chars));
        }
    }
    if (widths.empty())
        return kDefaultCharacterWidth;
    const auto middle = widths.begin() + qsizetype(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    // Type of a point or less, or larger than any printed table, says nothing of columns.
    return std::clamp(*middle, 1.0, 30.0);
}

QString pageBlock(QList<Piece> pieces, double unit)
{
    if (!(unit > 0) || !std::isfinite(unit))
        unit = kDefaultCharacterWidth;
    // Higher on the page first; on one height, further left first.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        if (a.y != b.y)
            return a.y > b.y;
        return a.x < b.x;
    });

    // A piece joins the last row when it lies within half the smaller height of
    // that row's first piece; the first piece stays the row's reference.
    QList<QList<Piece>> rows;
    for (const Piece& piece : std::as_const(pieces)) {
        if (!rows.isEmpty()) {
            const Piece& first = rows.last().first();
            if (std::abs(piece.y - first.y) < std::min(piece.h, first.h) / 2) {
                rows.last().append(piece);
                continue;
            }
        }
        rows.append({piece});
    }

    QStringList lines;
    for (QList<Piece>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Piece& a, const Piece& b) { return a.x < b.x; });
        QString line;
        qsizetype width = 0; // the line's length in characters
        for (const Piece& piece : std::as_const(row)) {
            const double at = std::round(piece.x / unit);
            qsizetype column = at > 0 ? qsizetype(std::min(at, double(kMaxColumn))) : 0;
            // Pieces closer than that would read as one; three blanks always part them.
            if (width > 0)
                column = std::max(column, width + 3);
            line += QString(column - width, QLatin1Char(' ')) + piece.s;
            width = column + codePoints(piece.s);
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString joinReadings(const QStringList& pageTexts, const QStringList& pageBlocks)
{
    return pageTexts.join(QLatin1Char('\n')) + QLatin1Char('\n') + separator() + pageBlocks.join(QLatin1Char('\n'));
}

namespace {

QString fromPoppler(const poppler::ustring& text)
{
    const poppler::byte_array bytes = text.to_utf8();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Poppler writes its complaints about broken files to standard error; the
// command-line mode must write nothing there but its own message.
void quietPoppler(const std::string&, void*)
{
}

struct Word
{
    double left, top, right, bottom; // top-down page coordinates, as poppler gives them
    QString text;
    bool spaceAfter;
};

// Poppler hands out words in its reading order (blocks, then their lines, then
// the words of a line). Consecutive words on one baseline, running left to right
// without a wide gap, make one line piece; a jump back, a change of line or a gap
// wider than the type is tall (a table's next column) starts a new piece.
QList<Piece> linePieces(const poppler::page& page)
{
    const double pageHeight = page.page_rect(poppler::media_box).height();
    std::vector<poppler::text_box> boxes = page.text_list();

    QList<Piece> pieces;
    QList<Word> current;
    auto flush = [&]() {
        if (current.isEmpty())
            return;
        double left = current.first().left, top = current.first().top, bottom = current.first().bottom;
        QString text;
        for (qsizetype i = 0; i < current.size(); ++i) {
            const Word& word = current.at(i);
            left = std::min(left, word.left);
            top = std::min(top, word.top);
            bottom = std::max(bottom, word.bottom);
            if (i > 0 && current.at(i - 1).spaceAfter)
                text += QLatin1Char(' ');
            text += word.text;
        }
        double right = current.first().right;
        for (const Word& word : std::as_const(current))
            right = std::max(right, word.right);
        // Flip into page space, where y grows upward.
        if (auto piece = makePiece(left, pageHeight - top, pageHeight - bottom, text, right - left))
            pieces.append(*piece);
        current.clear();
    };

    for (const poppler::text_box& box : boxes) {
        const poppler::rectf r = box.bbox();
        Word word{r.left(), r.top(), r.right(), r.bottom(), fromPoppler(box.text()), box.has_space_after()};
        if (!current.isEmpty()) {
            const Word& first = current.first();
            const Word& last = current.last();
            const double wordHeight = std::max(word.bottom - word.top, 1.0);
            const double firstHeight = std::max(first.bottom - first.top, 1.0);
            const double middle = (word.top + word.bottom) / 2;
            const double firstMiddle = (first.top + first.bottom) / 2;
            const bool sameLine = std::abs(middle - firstMiddle) < std::min(wordHeight, firstHeight) / 2;
            const double gap = word.left - last.right;
            const bool onward = gap > -0.25 * wordHeight;
            const bool narrow = gap <= std::max(wordHeight, firstHeight);
            if (!(sameLine && onward && narrow))
                flush();
        }
        current.append(word);
    }
    flush();
    return pieces;
}

} // namespace

std::optional<QString> read(const QByteArray& path)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function(quietPoppler, nullptr); });

    // Read the one safe way first: a FIFO or a device picked as a statement is refused, never waited on or read
    // without end. The bytes stay alive for as long as the document reads from them.
    const FileBytes file = readRegularFile(QFile::decodeName(path), kStatementFileCap);
    if (!file.ok())
        return std::nullopt;
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(file.bytes.constData(), int(file.bytes.size())));
    if (!document || document->is_locked())
        return std::nullopt;

    QStringList pageTexts;
    QList<QList<Piece>> pagePieces;
    const int count = document->pages();
    for (int index = 0; index < count; ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page)
            continue;
        pageTexts.append(fromPoppler(page->text()));
        pagePieces.append(linePieces(*page));
    }
    // One column width for the whole document, so a table's columns stand at the
    // same columns on every page.
    const double unit = characterWidth(pagePieces);
    QStringList pageBlocks;
    for (const QList<Piece>& pieces : std::as_const(pagePieces))
        pageBlocks.append(pageBlock(pieces, unit));
    return joinReadings(pageTexts, pageBlocks);
}

std::optional<QString> read(const QString& path)
{
    return read(QFile::encodeName(path));
}

} // namespace pdftext
