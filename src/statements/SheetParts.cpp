/*
 * Builds the labels, symbol labels and rounded panels the sheets share. Font sizes are scaled from
 * the application's default point size. label makes a plain-text label, sets its size, and passes
 * its tone to setTone only when the tone is not Primary. symbolLabel fixes the label's width,
 * centres it at the top, and paints the symbol through setSymbol at 18 pixels.
 */
#include "statements/SheetParts.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>

namespace SheetParts {

void setSize(QLabel* label, Size size)
{
    QFont font = size == Size::Mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // pointSizeF is -1 when the default font's size is set in pixels, so 10 points is used as the
    // base then; with that base a Title2 is 15.5 points and a Caption 8.5.
    const qreal base = QFont().pointSizeF() > 0 ? QFont().pointSizeF() : 10.0;
    switch (size) {
    case Size::Title2:
        font.setPointSizeF(base * 1.55);
        font.setBold(true);
        break;
    case Size::Headline:
        // Headline keeps the default font's own size and only turns bold.
        font.setBold(true);
        break;
    case Size::Body:
    case Size::Mono:
        font.setPointSizeF(base);
        break;
    case Size::Callout:
        font.setPointSizeF(base * 0.94);
        break;
    case Size::Caption:
        font.setPointSizeF(base * 0.85);
        break;
    }
    label->setFont(font);
}

void setTone(QLabel* label, Symbols::Tone tone)
{
    Appearance::setTextRole(label, Symbols::role(tone));
}

QLabel* label(const QString& text, Size size, Symbols::Tone tone, QWidget* parent, bool wrap)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    l->setText(text);
    setSize(l, size);
    // A Primary label keeps whatever text role it starts with.
    if (tone != Symbols::Tone::Primary)
        setTone(l, tone);
    return l;
}

QFrame* panel(int radius, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("SheetPanel"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(
        QStringLiteral("#SheetPanel { background-color: palette(base); border-radius: %1px; }").arg(radius));
    return frame;
}

void setSymbol(QLabel* label, const QString& symbol, Symbols::Tone tone)
{
    Appearance::setSymbol(label, Symbols::icon(symbol, tone), 18);
}

QLabel* symbolLabel(const QString& symbol, Symbols::Tone tone, int width, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFixedWidth(width);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setSymbol(l, symbol, tone);
    return l;
}

} // namespace SheetParts
