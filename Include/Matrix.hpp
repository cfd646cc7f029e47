#ifndef TROVANE_MATRIX_HPP
#define TROVANE_MATRIX_HPP

#include "Vec3.hpp"

// Row-major 4x4 matrix for row vectors (p' = p * M): element (r, c) is
// m[r * 4 + c] and the translation sits in m[12..14].
struct Matrix44
{
    float m[16];

    static const Matrix44 identity;

    Matrix44() { MakeIdentity(); }
    Matrix44(float xDeg, float yDeg, float zDeg) { MakeRotationXYZ(xDeg, yDeg, zDeg); }
    Matrix44(const Matrix44& other) { InitFrom(other.m); }

    Matrix44& operator=(const Matrix44& other)
    {
        InitFrom(other.m);
        return *this;
    }

    void InitFrom(const float* data);
    void MakeIdentity();
    void Transpose(Matrix44& out) const;

    // Every product and transform computes its result before writing it,
    // so `out` may alias an input.
    static void Multiply(const Matrix44& a, const Matrix44& b, Matrix44& out);
    static void TransformPoint(const Vec4& vec, const Matrix44& mat, Vec4* out);
    static void TransformPoint(const Vec3& vec, const Matrix44& mat, Vec3* out);
    static void TransformDirection(const Vec3& dir, const Matrix44& mat, Vec3* out);
    // Writes `out` while still reading `m`: the two arrays must be distinct.
    static void InverseTranspose(const float* m, float* out);
    static void Invert(const Matrix44& matrix, Matrix44& out);

    void Scale(float x, float y, float z);
    void Translate(const Vec3& v);
    void MakeLookAt(const Vec3& eye, const Vec3& center, const Vec3& up);
    void MakeProjection(float fovDegrees, float aspect, float nearDepth, float farDepth);
    void MakeProjection(float left, float right, float bottom, float top, float nearDepth, float farDepth);
    void MakeRotationXYZ(float xDeg, float yDeg, float zDeg);
    void Print() const;
};

#endif
