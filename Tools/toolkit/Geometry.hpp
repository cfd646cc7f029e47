#ifndef TROVANE_TOOLS_TOOLKIT_GEOMETRY_HPP
#define TROVANE_TOOLS_TOOLKIT_GEOMETRY_HPP

// What the normal and tangent passes share.
//
// A NaN that a pass computes is stored as the one NaN the arithmetic makes
// (0 * inf, inf - inf), the default NaN: of two NaN operands an operation
// passes on either, as the compiler orders them, and a COLLADA axis turn
// flips the sign of a NaN that a transform made, so only one NaN makes the
// bits the formula's own.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Vec3.hpp"

inline float WithDefaultNaN(float f)
{
    if (!std::isnan(f))
    {
        return f;
    }
    // Sign set, quiet, no payload.
    const uint32_t bits = 0xFFC00000u;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline Vec3 WithDefaultNaN(const Vec3& v)
{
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
