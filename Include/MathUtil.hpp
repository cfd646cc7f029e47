#ifndef TROVANE_MATHUTIL_HPP
#define TROVANE_MATHUTIL_HPP

#include <cmath>

namespace MathUtil
{
constexpr float deg2rad = 0.017453292f;
constexpr float rad2deg = 57.29578f;
constexpr float epsilon = 1e-5f;

// A difference of exactly epsilon still counts as equal; NaN never does.
inline bool AlmostEquals(float a, float b)
{
    return std::fabs(a - b) <= epsilon;
}
}

#endif
