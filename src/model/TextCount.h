#pragma once

#include <QString>

// The number of user-perceived characters (grapheme clusters) in a text: what a person counts, so an emoji with a
// skin tone or a letter with a combining accent counts once. Limits on page messages are counted this way.
qsizetype userCharacterCount(const QString& text);
