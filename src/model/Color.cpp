/*
 * Parses text of "#" and six hexadecimal digits into components in 0...1, and gives them back as
 * 0...255. fromHex drops one "#", sends text of any other length to gray, reads the hexadecimal
 * digits at the start with leadingHex and splits the value into its three low bytes: "#ff8000"
 * gives 0xff8000, so red 1, green 128/255, blue 0.
 */
#include "model/Color.h"

#include "platform/Texts.h"

#include <cmath>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The hexadecimal number at the start of `s`: white space and line breaks before it are skipped and an optional
// "0x" is accepted; no digit gives 0.
quint64 leadingHex(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    // The prefix is skipped only when a digit follows it, so "0xg" reads as the digit 0.
    if (i + 2 < s.size() && s.at(i) == QLatin1Char('0')
        && (s.at(i + 1) == QLatin1Char('x') || s.at(i + 1) == QLatin1Char('X')) && hexDigit(s.at(i + 2)) >= 0)
        i += 2;
    quint64 value = 0;
    for (; i < s.size() && hexDigit(s.at(i)) >= 0; ++i)
        value = (value << 4) | quint64(hexDigit(s.at(i)));
    return value;
}

} // namespace

Color Color::gray()
{
    return Color{0.5, 0.5, 0.5, 1};
}

Color Color::fromHex(const QString& text)
{
    QString s = Texts::trimHorizontalSpace(text);
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    if (Texts::userCharacterCount(s) != 6)
        return gray();
    const quint64 value = leadingHex(s);
    return Color{double((value >> 16) & 0xff) / 255.0, double((value >> 8) & 0xff) / 255.0,
                 double(value & 0xff) / 255.0, 1};
}

int Color::red255() const
{
    // Rounds to nearest, so the 128/255 that fromHex gives comes back as 128.
    return int(std::lround(red * 255));
}

int Color::green255() const
{
    return int(std::lround(green * 255));
}

int Color::blue255() const
{
    return int(std::lround(blue * 255));
}
