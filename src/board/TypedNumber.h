#pragma once

#include <QString>

#include <optional>

// A typed amount is a number only when the whole text, exactly as typed, is one floating-point numeral as strtod
// reads it in the "C" locale: nothing trimmed, no white space before it, nothing after it, and a finite value
// within range. Infinity and NaN are refused because JSON cannot hold them and a plan holding one could no longer
// be saved.
std::optional<double> typedNumber(const QString& text);
