#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The largest amount, in currency units, that the engine tools take from outside input (a statement, a brokerage
// file): a double can no longer hold every cent beyond it, and no personal account comes near it. A figure from
// outside that the application reads itself is held to the same bound.
inline constexpr double kMaxAmount = 1e13;

// A finite amount below the bound in size, as the tools judge one.
inline bool plausibleAmount(double value)
{
    return std::isfinite(value) && std::abs(value) < kMaxAmount;
}

// An amount to whole cents, half away from zero on its decimal value, as the engine tools round: the value read as
// its 15 significant digits (so 1.005 is 1.005, not the double just below it) and rounded there. Not finite, or
// beyond the bound: unchanged.
inline double roundCents(double value)
{
    if (!plausibleAmount(value))
        return value;
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    if (std::strchr(text, 'e'))
        return std::abs(value) < 1 ? 0.0 : value; // far below a cent, or a whole number of this size
    const bool negative = text[0] == '-';
    const char* digits = negative ? text + 1 : text;
    const char* point = std::strchr(digits, '.');
    if (!point || std::strlen(point + 1) <= 2)
        return value;
    long long cents = std::atoll(digits) * 100 + (point[1] - '0') * 10 + (point[2] - '0');
    if (point[3] >= '5')
        ++cents;
    const double rounded = double(cents) / 100.0;
    return negative && cents != 0 ? -rounded : rounded;
}
