#ifndef TROVANE_QUATERNION_HPP
#define TROVANE_QUATERNION_HPP

#include <cmath>

#include "Matrix.hpp"
#include "Vec3.hpp"

// Rotation of scene-graph nodes and cameras. Unit length is not kept as an
// invariant: only Normalize restores it.
struct Quaternion
{
    float x, y, z, w;

    Quaternion() : x(0), y(0), z(0), w(1) {}

    // The components themselves, not an axis and an angle.
    Quaternion(const Vec3& vec, float aW) : x(vec.x), y(vec.y), z(vec.z), w(aW) {}

    // Hamilton product this * aQ.
    Quaternion operator*(const Quaternion& aQ) const
    {
        Quaternion r;
        r.x = w * aQ.x + x * aQ.w + y * aQ.z - z * aQ.y;
        r.y = w * aQ.y + y * aQ.w + z * aQ.x - x * aQ.z;
        r.z = w * aQ.z + z * aQ.w + x * aQ.y - y * aQ.x;
        r.w = w * aQ.w - x * aQ.x - y * aQ.y - z * aQ.z;
        return r;
    }

    // Rotates the direction of vec; its length is not kept.
    Vec3 operator*(const Vec3& vec) const
    {
        Vec3 vn = vec;
        vn.Normalize();
        const Quaternion p(vn, 0);
        const Quaternion r = *this * (p * Conjugate());
        return Vec3(r.x, r.y, r.z);
    }

    Quaternion Conjugate() const
    {
        Quaternion c;
        c.x = -x;
        c.y = -y;
        c.z = -z;
        c.w = w;
        return c;
    }

    // Unsigned angle in radians by which this rotation turns the plane
    // perpendicular to the unit vector axis.
    float FindTwist(const Vec3& axis) const
    {
        Vec3 orthonormal1;
        Vec3 orthonormal2;
        FindOrthonormals(axis, orthonormal1, orthonormal2);
        const Vec3 transformed = *this * orthonormal1;
        Vec3 flattened = transformed - axis * Vec3::Dot(transformed, axis);
        flattened.Normalize();
        return std::acos(Vec3::Dot(orthonormal1, flattened));
    }

    // The axis is not normalised.
    void FromAxisAngle(const Vec3& axis, float angleDeg)
    {
        const float angleRad = 0.017453292f * angleDeg;
        const float half = angleRad * 0.5f;
        const float s = std::sin(half);
        x = axis.x * s;
        y = axis.y * s;
        z = axis.z * s;
        w = std::cos(half);
    }

    // Reads only the rotation part, in the layout GetMatrix writes.
    void FromMatrix(const Matrix44& mat)
    {
        const float* m = mat.m;
        const float trace = 1 + m[0] + m[5] + m[10];
        if (trace > 0)
        {
            const float s = 2 * std::sqrt(trace);
            x = (m[9] - m[6]) / s;
            y = (m[2] - m[8]) / s;
            z = (m[4] - m[1]) / s;
            w = 0.25f * s;
        }
        else if (m[0] > m[5] && m[0] > m[10])
        {
            const float s = 2 * std::sqrt(1 + m[0] - m[5] - m[10]);
            x = 0.25f * s;
            y = (m[1] + m[4]) / s;
            z = (m[8] + m[2]) / s;
            w = (m[9] - m[6]) / s;
        }
        else if (m[5] > m[10])
        {
            const float s = 2 * std::sqrt(1 + m[5] - m[0] - m[10]);
            x = (m[1] + m[4]) / s;
            y = 0.25f * s;
            z = (m[6] + m[9]) / s;
            w = (m[2] - m[8]) / s;
        }
        else
        {
            const float s = 2 * std::sqrt(1 + m[10] - m[0] - m[5]);
            x = (m[8] + m[2]) / s;
            y = (m[6] + m[9]) / s;
            z = 0.25f * s;
            w = (m[4] - m[1]) / s;
        }
    }

    // Not normalised first: a non-unit quaternion gives a scaled matrix.
    void GetMatrix(Matrix44& outMatrix) const
    {
        const float x2 = x * x;
        const float y2 = y * y;
        const float z2 = z * z;
        const float xy = x * y;
        const float xz = x * z;
        const float yz = y * z;
        const float wx = w * x;
        const float wy = w * y;
        const float wz = w * z;

        float* m = outMatrix.m;
        m[0] = 1 - 2 * (y2 + z2);
        m[1] = 2 * (xy - wz);
        m[2] = 2 * (xz + wy);
        m[3] = 0;
        m[4] = 2 * (xy + wz);
        m[5] = 1 - 2 * (x2 + z2);
        m[6] = 2 * (yz - wx);
        m[7] = 0;
        m[8] = 2 * (xz - wy);
        m[9] = 2 * (yz + wx);
        m[10] = 1 - 2 * (x2 + y2);
        m[11] = 0;
        m[12] = 0;
        m[13] = 0;
        m[14] = 0;
        m[15] = 1;
    }

    // Leaves a quaternion alone that is already about unit length or about
    // zero (or NaN), so repeated calls do not drift.
    void Normalize()
    {
        const float acceptableDelta = 1e-5f;
        const float mag2 = w * w + x * x + y * y + z * z;
        if (std::fabs(mag2) > acceptableDelta && std::fabs(mag2 - 1) > acceptableDelta)
        {
            const float oneOverMag = 1 / std::sqrt(mag2);
            x *= oneOverMag;
            y *= oneOverMag;
            z *= oneOverMag;
            w *= oneOverMag;
        }
    }

private:
    static void FindOrthonormals(const Vec3& normal, Vec3& orthonormal1, Vec3& orthonormal2)
    {
        Vec3 ww;
        Matrix44::TransformDirection(normal, Matrix44(90, 0, 0), &ww);
        if (std::fabs(Vec3::Dot(normal, ww)) > 0.6f)
        {
            Matrix44::TransformDirection(normal, Matrix44(0, 90, 0), &ww);
        }
        ww.Normalize();

        orthonormal1 = Vec3::Cross(normal, ww);
        orthonormal1.Normalize();
        orthonormal2 = Vec3::Cross(normal, orthonormal1);
        orthonormal2.Normalize();
    }
};

#endif
