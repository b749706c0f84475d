#pragma once

#include <QString>

// A colour as the board, the card sheets, the plans page and the settings window use it: opaque sRGB components in
// 0...1. Kept free of QtGui so the windowless core can parse colours; views turn it into a QColor with
// QColor::fromRgbF(red, green, blue, alpha).
struct Color
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const Color&) const = default;

    // The colour of a text of "#" and six hexadecimal digits. Blanks and tabs around it and one leading "#" are
    // ignored; a text of any other length gives gray; six characters that are not all hexadecimal digits give the
    // colour of the hexadecimal digits at their start (black when there is none). Never fails.
    static Color fromHex(const QString& text);

    // The gray given for texts that are not a colour.
    static Color gray();

    // Components as 0...255.
    int red255() const;
    int green255() const;
    int blue255() const;
};
