#pragma once

#include <QString>

#include <optional>

// The number of user-perceived characters (grapheme clusters) in a text: what a person counts, so an emoji with a
// skin tone or a letter with a combining accent counts once. Limits on page messages are counted this way.
qsizetype userCharacterCount(const QString& text);

// ASCII letters and digits kept, every other UTF-8 byte written "%XX": the form account names take in page jump
// fragments, which accept no other characters. Text with a broken surrogate has no UTF-8 form: absent.
std::optional<QString> percentEncodeAlphanumeric(const QString& text);
