#ifndef TROVANE_VEC3_HPP
#define TROVANE_VEC3_HPP

#include <cmath>

// Single-precision vectors shared by the converters and the engine. Every
// formula is spelled out in a fixed order so that all programs built from
// this header produce identical bits.

// Vectors too short to give a direction become the x axis; a NaN length
// fails the test and stays NaN.
inline void NormalizeXYZ(float& x, float& y, float& z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    if (std::fabs(len) < 1e-4f)
    {
        x = 1;
        y = 0;
        z = 0;
        return;
    }
    const float iLength = 1.0f / len;
    x *= iLength;
    y *= iLength;
    z *= iLength;
}

struct Vec3
{
    float x, y, z;

    Vec3() : x(0), y(0), z(0) {}
    Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    Vec3(const Vec3& v) = default;

    Vec3& operator=(const Vec3& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        return *this;
    }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float f) const { return Vec3(x * f, y * f, z * f); }
    Vec3 operator*(const Vec3& v) const { return Vec3(x * v.x, y * v.y, z * v.z); }

    Vec3 operator/(float f) const
    {
        const float opf = 1.0f / f;
        return Vec3(x * opf, y * opf, z * opf);
    }

    Vec3& operator+=(const Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }

    Vec3& operator-=(const Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }

    Vec3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }

    static Vec3 Cross(const Vec3& v1, const Vec3& v2)
    {
        return Vec3(v1.y * v2.z - v1.z * v2.y,
                    v1.z * v2.x - v1.x * v2.z,
                    v1.x * v2.y - v1.y * v2.x);
    }

    static float Dot(const Vec3& v1, const Vec3& v2)
    {
        return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z;
    }

    // A tie or an unordered (NaN) comparison keeps v1's component.
    static Vec3 Min2(const Vec3& v1, const Vec3& v2)
    {
        return Vec3(v2.x < v1.x ? v2.x : v1.x,
                    v2.y < v1.y ? v2.y : v1.y,
                    v2.z < v1.z ? v2.z : v1.z);
    }

    static Vec3 Max2(const Vec3& v1, const Vec3& v2)
    {
        return Vec3(v1.x < v2.x ? v2.x : v1.x,
                    v1.y < v2.y ? v2.y : v1.y,
                    v1.z < v2.z ? v2.z : v1.z);
    }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }

    void Normalize() { NormalizeXYZ(x, y, z); }

    // A difference of exactly the tolerance, or a NaN difference, still counts as close.
    bool IsAlmost(const Vec3& v) const
    {
        const float acceptableDelta = 1e-4f;
        if (std::fabs(x - v.x) > acceptableDelta) return false;
        if (std::fabs(y - v.y) > acceptableDelta) return false;
        if (std::fabs(z - v.z) > acceptableDelta) return false;
        return true;
    }
};

struct Vec4
{
    float x, y, z, w;

    Vec4() : x(0), y(0), z(0), w(0) {}
    Vec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    Vec4(const Vec3& v) : x(v.x), y(v.y), z(v.z), w(1) {}

    Vec4 operator*(float f) const { return Vec4(x * f, y * f, z * f, w * f); }

    // The in-place sum and difference leave w alone.
    Vec4& operator+=(const Vec4& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }

    Vec4& operator-=(const Vec4& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }

    float Dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }

    // Acts on x, y, z; w keeps its value.
    void Normalize() { NormalizeXYZ(x, y, z); }
};

#endif
