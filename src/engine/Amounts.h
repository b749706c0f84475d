#pragma once

#include <cmath>

// The largest amount, in currency units, that the engine tools take from outside input (a statement, a brokerage
// file): a double can no longer hold every cent beyond it, and no personal account comes near it. A figure from
// outside that the application reads itself is held to the same bound.
inline constexpr double kMaxAmount = 1e13;

// A finite amount below the bound in size, as the tools judge one.
inline bool plausibleAmount(double value)
{
    return std::isfinite(value) && std::abs(value) < kMaxAmount;
}
