/*
 * Turns a card's colour text into the five colours of its paper, derives a small tilt from a card
 * id, and cleans a typed link before handing it to an opener. `tinted` reads the hex colour
 * through `leadingHex` and moves each channel toward a light or a dark target. `open` runs
 * `normalizedLink` and calls the opener only when that returns a non-empty URL; `systemOpen`
 * passes the URL to the desktop.
 */
#include "board/BoardPaper.h"

#include "platform/Texts.h"

#include <QDesktopServices>

namespace BoardPaper {

namespace {

// Takes channels on a 0–255 scale and builds the colour from fractions, so 255 becomes exactly
// 1.0.
QColor rgb255(int red, int green, int blue)
{
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0));
}

// What a hexadecimal scanner reads from the start of the text: an optional "0x", then digits up to the first other
// character; 0 when nothing reads.
quint64 leadingHex(const QString& text)
{
    qsizetype at = 0;
    // The prefix is skipped only when something follows it: "0x" alone reads its leading 0, stops
    // at the x and gives 0.
    if (text.size() > 2 && text[0] == QLatin1Char('0') && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
        at = 2;
    quint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        // `tinted` passes exactly six characters, so at most 24 bits build up here.
        value = value * 16 + quint64(digit);
    }
    return value;
}

} // namespace

Paper tinted(const QString& color, bool dark)
{
    Paper paper;
    paper.ink = dark ? rgb255(246, 240, 228) : rgb255(43, 36, 23);
    paper.tape = dark ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(1, 1, 1, 0.5f);
    paper.chip = dark ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(0, 0, 0, 0.1f);

    QString text = Texts::trimBlanksAndTabs(color);
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // Counts code points, not UTF-16 units, so an emoji counts as one character; only text of
    // exactly six reaches the hex reading.
    if (text.toUcs4().size() != 6) {
        paper.top = dark ? rgb255(125, 98, 23) : rgb255(255, 233, 163);
        paper.bottom = dark ? rgb255(90, 70, 13) : rgb255(255, 212, 94);
        return paper;
    }
    // A non-hex character ends the reading early: "12zz34" reads as 0x12, which gives red 0, green
    // 0 and blue 18/255.
    const quint64 value = leadingHex(text);
    const double channels[3] = {double((value >> 16) & 0xff) / 255.0, double((value >> 8) & 0xff) / 255.0,
                                double(value & 0xff) / 255.0};
    const double target = dark ? 0.12 : 1.0;
    const double k = dark ? 0.72 : 0.48;
    // Each channel moves the given fraction of the way toward the target. Light mode with a
    // channel of 0.2: top 0.2 + 0.8 × 0.62 = 0.696, bottom 0.2 + 0.8 × 0.48 = 0.584. Dark mode
    // with a channel of 1.0: top 1.0 − 0.88 × 0.62 ≈ 0.454.
    auto mix = [&](double amount) {
        double c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = channels[i] + (target - channels[i]) * amount;
        return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
    };
    paper.top = mix(0.62);
    paper.bottom = mix(k);
    return paper;
}

double tilt(const QString& id)
{
    quint64 sum = 0;
    for (const char32_t scalar : id.toUcs4())
        sum += scalar;
    // Sum of the code points modulo 7, centred on 3 and scaled by 0.35. "ab" sums to 195, 195 % 7
    // = 6, so the tilt is (6 − 3) × 0.35 = 1.05; an empty id gives −1.05.
    return (double(sum % 7) - 3.0) * 0.35;
}

void systemOpen(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QUrl normalizedLink(const QString& link)
{
    QString text = link.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")) && !text.startsWith(QLatin1String("mailto:")))
        text.prepend(QLatin1String("https://"));
    // Strict mode rejects malformed text instead of repairing it, so such text ends in an empty
    // URL.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    // Only web and mail links leave the application; a typed file: link could start a program through the
    // desktop's file handler.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return {};
    return url;
}

void open(const QString& link, const Opener& opener)
{
    const QUrl url = normalizedLink(link);
    // A rejected link and an empty opener both end the call with no effect.
    if (url.isEmpty() || !opener)
        return;
    opener(url);
}

} // namespace BoardPaper
