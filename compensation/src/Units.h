// Money and ratios in ten-thousandths, so that sums and rounding are exact.
#pragma once

#include <cmath>
#include <cstdint>

namespace compensation::units {

constexpr int64_t kUnit = 10000;
constexpr int64_t kCent = kUnit / 100;

inline int64_t Units(double v) { return std::llround(v * kUnit); }
inline double FromUnits(int64_t u) { return static_cast<double>(u) / kUnit; }

// numerator / denominator to the nearest cent in units, halves away from zero (both >= 0).
inline int64_t RoundToCents(int64_t numerator, int64_t denominator)
{
    const int64_t perCent = denominator * kCent;
    return (numerator + perCent / 2) / perCent * kCent;
}

}  // namespace compensation::units
