/*
 * Builds, combines and inverts 4x4 transforms for row vectors, so in a product the left matrix
 * acts first. Scale and Translate append a step to the current matrix through Multiply, while the
 * Make functions replace its contents. Results are gathered in a local array before being stored,
 * which is what lets a matrix be both input and output; InverseTranspose is the exception. Invert
 * is built on InverseTranspose, which falls back to the identity when the determinant is close to
 * zero.
 */
#include "Matrix.hpp"

#include <cmath>
#include <iostream>

const Matrix44 Matrix44::identity;

namespace
{
const float kAcceptableDelta = 1e-4f;
const float kDegToRad = 0.017453292f;
const float kHalfDegToRad = 0.008726646f;

Matrix44 MakeTranslation(float x, float y, float z)
{
    // The default constructor gives the identity, so only the translation row has to be filled in.
    Matrix44 t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    return t;
}

void SetAll(float* m, float value)
{
    for (int i = 0; i < 16; ++i)
    {
        m[i] = value;
    }
}
}

void Matrix44::InitFrom(const float* data)
{
    for (int i = 0; i < 16; ++i)
    {
        m[i] = data[i];
    }
}

void Matrix44::MakeIdentity()
{
    SetAll(m, 0);
    m[0] = m[5] = m[10] = m[15] = 1;
}

void Matrix44::Transpose(Matrix44& out) const
{
    // Writing straight into out would fail when out is this matrix: m[1] would be overwritten
    // before m[4] receives its value.
    float tmp[16];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            tmp[r * 4 + c] = m[c * 4 + r];
        }
    }
    out.InitFrom(tmp);
}

// A point multiplied by the result goes through a first and b second, so swapping the arguments
// changes the transform.
void Matrix44::Multiply(const Matrix44& a, const Matrix44& b, Matrix44& out)
{
    float tmp[16];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            tmp[r * 4 + c] = a.m[r * 4 + 0] * b.m[0 * 4 + c] + a.m[r * 4 + 1] * b.m[1 * 4 + c] +
                             a.m[r * 4 + 2] * b.m[2 * 4 + c] + a.m[r * 4 + 3] * b.m[3 * 4 + c];
        }
    }
    out.InitFrom(tmp);
}

void Matrix44::TransformPoint(const Vec4& vec, const Matrix44& mat, Vec4* out)
{
    const float* m = mat.m;
    float r[4];
    for (int i = 0; i < 4; ++i)
    {
        // The vector is a row, so component i sums column i of the matrix; the translation is
        // weighted by w and drops out when w is 0.
        r[i] = m[i] * vec.x + m[4 + i] * vec.y + m[8 + i] * vec.z + m[12 + i] * vec.w;
    }
    *out = Vec4(r[0], r[1], r[2], r[3]);
}

// Takes w as 1, so the translation applies in full. The resulting w is neither computed nor
// divided by, so a perspective matrix needs the Vec4 overload.
void Matrix44::TransformPoint(const Vec3& vec, const Matrix44& mat, Vec3* out)
{
    const float* m = mat.m;
    float r[3];
    for (int i = 0; i < 3; ++i)
    {
        r[i] = m[i] * vec.x + m[4 + i] * vec.y + m[8 + i] * vec.z + m[12 + i];
    }
    *out = Vec3(r[0], r[1], r[2]);
}

// Leaves out m[12..14], so moving an object does not change its directions. Scale still applies
// and the result is not normalised.
void Matrix44::TransformDirection(const Vec3& dir, const Matrix44& mat, Vec3* out)
{
    const float* m = mat.m;
    float r[3];
    for (int i = 0; i < 3; ++i)
    {
        r[i] = m[i] * dir.x + m[4 + i] * dir.y + m[8 + i] * dir.z;
    }
    *out = Vec3(r[0], r[1], r[2]);
}

// Cramer's rule: cofactors from pair products of two rows at a time.
void Matrix44::InverseTranspose(const float* m, float* out)
{
    float p[12];
    // These products pair rows 2 and 3 and serve the cofactors of rows 0 and 1, out[0..7].
    p[0] = m[10] * m[15];
    p[1] = m[11] * m[14];
    p[2] = m[9] * m[15];
    p[3] = m[11] * m[13];
    p[4] = m[9] * m[14];
    p[5] = m[10] * m[13];
    p[6] = m[8] * m[15];
    p[7] = m[11] * m[12];
    p[8] = m[8] * m[14];
    p[9] = m[10] * m[12];
    p[10] = m[8] * m[13];
    p[11] = m[9] * m[12];

    out[0] = p[0] * m[5] + p[3] * m[6] + p[4] * m[7];
    out[0] -= p[1] * m[5] + p[2] * m[6] + p[5] * m[7];
    out[1] = p[1] * m[4] + p[6] * m[6] + p[9] * m[7];
    out[1] -= p[0] * m[4] + p[7] * m[6] + p[8] * m[7];
    out[2] = p[2] * m[4] + p[7] * m[5] + p[10] * m[7];
    out[2] -= p[3] * m[4] + p[6] * m[5] + p[11] * m[7];
    out[3] = p[5] * m[4] + p[8] * m[5] + p[11] * m[6];
    out[3] -= p[4] * m[4] + p[9] * m[5] + p[10] * m[6];
    out[4] = p[1] * m[1] + p[2] * m[2] + p[5] * m[3];
    out[4] -= p[0] * m[1] + p[3] * m[2] + p[4] * m[3];
    out[5] = p[0] * m[0] + p[7] * m[2] + p[8] * m[3];
    out[5] -= p[1] * m[0] + p[6] * m[2] + p[9] * m[3];
    out[6] = p[3] * m[0] + p[6] * m[1] + p[11] * m[3];
    out[6] -= p[2] * m[0] + p[7] * m[1] + p[10] * m[3];
    out[7] = p[4] * m[0] + p[9] * m[1] + p[10] * m[2];
    out[7] -= p[5] * m[0] + p[8] * m[1] + p[11] * m[2];

    // The same array now holds products of rows 0 and 1 for out[8..15], so the first eight
    // cofactors must be finished by this point.
    p[0] = m[2] * m[7];
    p[1] = m[3] * m[6];
    p[2] = m[1] * m[7];
    p[3] = m[3] * m[5];
    p[4] = m[1] * m[6];
    p[5] = m[2] * m[5];
    p[6] = m[0] * m[7];
    p[7] = m[3] * m[4];
    p[8] = m[0] * m[6];
    p[9] = m[2] * m[4];
    p[10] = m[0] * m[5];
    p[11] = m[1] * m[4];

    out[8] = p[0] * m[13] + p[3] * m[14] + p[4] * m[15];
    out[8] -= p[1] * m[13] + p[2] * m[14] + p[5] * m[15];
    out[9] = p[1] * m[12] + p[6] * m[14] + p[9] * m[15];
    out[9] -= p[0] * m[12] + p[7] * m[14] + p[8] * m[15];
    out[10] = p[2] * m[12] + p[7] * m[13] + p[10] * m[15];
    out[10] -= p[3] * m[12] + p[6] * m[13] + p[11] * m[15];
    out[11] = p[5] * m[12] + p[8] * m[13] + p[11] * m[14];
    out[11] -= p[4] * m[12] + p[9] * m[13] + p[10] * m[14];
    out[12] = p[2] * m[10] + p[5] * m[11] + p[1] * m[9];
    out[12] -= p[4] * m[11] + p[0] * m[9] + p[3] * m[10];
    out[13] = p[8] * m[11] + p[0] * m[8] + p[7] * m[10];
    out[13] -= p[6] * m[10] + p[9] * m[11] + p[1] * m[8];
    out[14] = p[6] * m[9] + p[11] * m[11] + p[3] * m[8];
    out[14] -= p[10] * m[11] + p[2] * m[8] + p[7] * m[9];
    out[15] = p[10] * m[10] + p[4] * m[8] + p[9] * m[9];
    out[15] -= p[8] * m[9] + p[11] * m[10] + p[5] * m[8];

    // Expands the determinant along row 0, whose cofactors are already in out[0..3].
    const float det = m[0] * out[0] + m[1] * out[1] + m[2] * out[2] + m[3] * out[3];
    // The limit is absolute, so small scales reach it too: a uniform scale of 0.04 has determinant
    // 0.000064 and yields the identity, while 0.05 gives 0.000125 and is inverted.
    if (std::fabs(det) < kAcceptableDelta)
    {
        for (int i = 0; i < 16; ++i)
        {
            out[i] = identity.m[i];
        }
        return;
    }
    for (int i = 0; i < 16; ++i)
    {
        // Cofactors over the determinant are the inverse already transposed, so no transposition
        // is done here.
        out[i] /= det;
    }
}

void Matrix44::Invert(const Matrix44& matrix, Matrix44& out)
{
    // The local arrays keep input and output apart, as InverseTranspose requires, so matrix and
    // out may be the same object.
    float invTrans[16];
    InverseTranspose(matrix.m, invTrans);
    Matrix44 iTrans;
    iTrans.InitFrom(invTrans);
    iTrans.Transpose(out);
}

// Scales after the transform already held, so an existing translation is scaled as well: with
// m[12] at 3, a factor of 2 makes it 6.
void Matrix44::Scale(float x, float y, float z)
{
    // Factors within 0.0001 of 1 on all three axes are skipped, so many tiny scalings in a row do
    // not add up.
    if (Vec3(x, y, z).IsAlmost(Vec3(1, 1, 1)))
    {
        return;
    }
    Matrix44 scale;
    scale.m[0] = x;
    scale.m[5] = y;
    scale.m[10] = z;
    Multiply(*this, scale, *this);
}

void Matrix44::Translate(const Vec3& v)
{
    // The offset is applied last and is not rotated or scaled by what the matrix already holds:
    // after a scale of 2, translating by 3 takes x = 1 to 5.
    Multiply(*this, MakeTranslation(v.x, v.y, v.z), *this);
}

void Matrix44::MakeLookAt(const Vec3& eye, const Vec3& center, const Vec3& up)
{
    Vec3 forward = center - eye;
    // Normalize turns a near-zero vector into the x axis. That happens here when eye and center
    // coincide, and for right when up is parallel to forward.
    forward.Normalize();
    Vec3 right = Vec3::Cross(forward, up);
    right.Normalize();
    const Vec3 newUp = Vec3::Cross(right, forward);

    // The axes fill columns, so multiplying a row vector takes its dot product with each axis.
    // Forward is negated because the view looks down negative z.
    m[0] = right.x;
    m[4] = right.y;
    m[8] = right.z;
    m[1] = newUp.x;
    m[5] = newUp.y;
    m[9] = newUp.z;
    m[2] = -forward.x;
    m[6] = -forward.y;
    m[10] = -forward.z;
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0;
    m[15] = 1;

    // Moving the eye to the origin has to come before the rotation, hence the translation on the
    // left. With the eye at (0, 0, 5) looking at the origin, the origin lands at (0, 0, -5).
    Multiply(MakeTranslation(-eye.x, -eye.y, -eye.z), *this, *this);
}

void Matrix44::MakeProjection(float fovDegrees, float aspect, float nearDepth, float farDepth)
{
    // The field of view is vertical, and the constant halves it while converting to radians. At 90
    // degrees and near depth 0.5, top is 0.5; aspect 2 then makes right 1, x 0.5 and y 1.
    const float top = std::tan(fovDegrees * kHalfDegToRad) * nearDepth;
    const float bottom = -top;
    const float left = aspect * bottom;
    const float right = aspect * top;

    const float x = (nearDepth + nearDepth) / (right - left);
    const float y = (nearDepth + nearDepth) / (top - bottom);
    const float a = (right + left) / (right - left);
    const float b = (top + bottom) / (top - bottom);

    // A negative far depth asks for an infinite far plane.
    const float nudge = 0.999f;
    float c;
    float d;
    // Only depths below -0.999 select this branch. The factor keeps depth after the divide by w
    // just under 1 however far the point is.
    if (farDepth < -nudge)
    {
        c = -nudge;
        d = -2 * nearDepth * nudge;
    }
    else
    {
        // Maps the near plane to -1 and the far plane to 1 after the divide. Near 1 and far 3 give
        // c = -2 and d = -3, so z = -3 becomes 3 over a w of 3.
        c = -(farDepth + nearDepth) / (farDepth - nearDepth);
        d = -((farDepth + farDepth) * nearDepth) / (farDepth - nearDepth);
    }

    SetAll(m, 0);
    m[0] = x;
    m[5] = y;
    m[8] = a;
    m[9] = b;
    m[10] = c;
    // Puts -z into w, so the later divide shrinks what is farther away.
    m[11] = -1;
    m[14] = d;
}

// Parallel projection: w stays 1 and each range maps linearly to -1..1. With left 0 and right 800,
// x = 800 gives 2 - 1 = 1. Opposite bounds must differ, since their differences are divisors.
void Matrix44::MakeProjection(float left, float right, float bottom, float top, float nearDepth, float farDepth)
{
    SetAll(m, 0);
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (farDepth - nearDepth);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farDepth + nearDepth) / (farDepth - nearDepth);
    m[15] = 1;
}

// Equals the product Z * Y * X, so a row vector is turned about z first and x last. An x angle of
// 90 takes (0, 1, 0) to (0, 0, -1), the same sense as Quaternion::GetMatrix.
void Matrix44::MakeRotationXYZ(float xDeg, float yDeg, float zDeg)
{
    const float sx = std::sin(xDeg * kDegToRad);
    const float cx = std::cos(xDeg * kDegToRad);
    const float sy = std::sin(yDeg * kDegToRad);
    const float cy = std::cos(yDeg * kDegToRad);
    const float sz = std::sin(zDeg * kDegToRad);
    const float cz = std::cos(zDeg * kDegToRad);

    m[0] = cy * cz;
    m[1] = cz * sx * sy - cx * sz;
    m[2] = sx * sz + cx * cz * sy;
    m[3] = 0;
    m[4] = cy * sz;
    m[5] = sx * sy * sz + cx * cz;
    m[6] = cx * sy * sz - cz * sx;
    m[7] = 0;
    m[8] = -sy;
    m[9] = cy * sx;
    m[10] = cx * cy;
    m[11] = 0;
    m[12] = 0;
    m[13] = 0;
    m[14] = 0;
    m[15] = 1;
}

void Matrix44::Print() const
{
    for (int i = 0; i < 16; ++i)
    {
        std::cout << m[i] << " ";
        if (i == 3 || i == 7 || i == 11)
        {
            std::cout << std::endl;
        }
    }
    std::cout << std::endl << std::endl;
}
