#ifndef TROVANE_TOOLS_TOOLKIT_GEOMETRY_HPP
#define TROVANE_TOOLS_TOOLKIT_GEOMETRY_HPP

// What the normal and tangent passes share.
//
// A NaN that a pass computes is stored as the one NaN the arithmetic makes
// (0 * inf, inf - inf), the default NaN: of two NaN operands an operation
// passes on either, as the compiler orders them, and a COLLADA axis turn
// flips the sign of a NaN that a transform made, so only one NaN makes the
// bits the formula's own.

#include <limits>

#include "Vec3.hpp"

// The default NaN's bits are 0xFFC00000: sign set, quiet, no payload.
constexpr float kDefaultNaN = -std::numeric_limits<float>::quiet_NaN();

inline float WithDefaultNaN(float f)
{
    return f == f ? f : kDefaultNaN;
}

// The sum of the components is NaN whenever one of them is (and, rarely,
// when infinities cancel), so one test spares the common vector the
// fix-up of each component.
inline Vec3 WithDefaultNaN(const Vec3& v)
{
    const float sum = v.x + v.y + v.z;
    if (sum == sum)
    {
        return v;
    }
    return Vec3(WithDefaultNaN(v.x), WithDefaultNaN(v.y), WithDefaultNaN(v.z));
}

// The unit normal of the triangle a, b, c; (1, 0, 0) for a degenerate one.
inline Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 n = Vec3::Cross(b - a, c - a);
    n.Normalize();
    return WithDefaultNaN(n);
}

// Calls add once for each distinct index of a triangle, so a triangle that
// names an index twice contributes to it once.
template <typename Add>
void ForEachDistinct(unsigned short a, unsigned short b, unsigned short c, Add add)
{
    add(a);
    if (b != a)
    {
        add(b);
    }
    if (c != a && c != b)
    {
        add(c);
    }
}

#endif
