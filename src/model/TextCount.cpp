/*
 * Counts grapheme clusters with Qt's boundary finder, and percent-encodes text down to ASCII
 * letters and digits over its UTF-8 bytes.
 */
#include "model/TextCount.h"

#include <QTextBoundaryFinder>

qsizetype userCharacterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary after the start closes one cluster, so "e" plus a combining accent (boundaries
    // at 0 and 2) counts 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::optional<QString> percentEncodeAlphanumeric(const QString& text)
{
    if (!QStringView(text).isValidUtf16())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes of multi-byte characters are never kept: "é" (UTF-8 C3 A9) becomes "%C3%A9".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
            out += QLatin1Char(c);
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}
