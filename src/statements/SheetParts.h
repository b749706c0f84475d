#pragma once

#include "statements/Symbols.h"

#include <QString>

class QFrame;
class QLabel;
class QWidget;

// Texts and panels the statement and category sheets share.
namespace SheetParts {

enum class Size
{
    Title2,
    Headline,
    Body,
    Mono,
    Callout,
    Caption
};

// A plain-text label (never read as markup) in the given size and tone.
QLabel* label(const QString& text, Size size, Symbols::Tone tone, QWidget* parent, bool wrap = false);
void setTone(QLabel* label, Symbols::Tone tone);
void setSize(QLabel* label, Size size);

// A rounded panel on the control background colour.
QFrame* panel(int radius, QWidget* parent);

// A label showing one of the painted symbols in a tone, `width` wide.
QLabel* symbolLabel(const QString& symbol, Symbols::Tone tone, int width, QWidget* parent);
void setSymbol(QLabel* label, const QString& symbol, Symbols::Tone tone);

} // namespace SheetParts
