/*
 * Exercises quaternion construction, products, normalisation, vector rotation, matrix conversion
 * and twist angles against values worked by hand or reached by a second route. Two small helpers
 * build the inputs, one from raw components and one from an axis and an angle in degrees. The
 * rotation, matrix and twist tests take FromAxisAngle as correct, and the round trip takes
 * GetMatrix as correct too, so one failure near the top can bring down several tests below it.
 */
#include <cmath>

#include "Quaternion.hpp"
#include "TestSupport.hpp"

namespace
{
Quaternion Make(float x, float y, float z, float w)
{
    return Quaternion(Vec3(x, y, z), w);
}

Quaternion FromAxisAngle(const Vec3& axis, float angleDeg)
{
    Quaternion q;
    q.FromAxisAngle(axis, angleDeg);
    return q;
}

TEST(Quaternion, DefaultIsIdentityAndGivesIdentityMatrix)
{
    const Quaternion q;
    ExpectQuaternionNear(Make(0, 0, 0, 1), q, 0);
    Matrix44 out;
    // Identity has 0 here, so the match also shows that GetMatrix writes this element instead of
    // relying on a fresh matrix.
    out.m[3] = 7;
    q.GetMatrix(out);
    ExpectMatrixNear(Matrix44::identity, out, 0);
}

TEST(Quaternion, ConjugateFlipsSignsOfZeroToo)
{
    // The vector part starts as +0 and must become -0. The two compare equal, so only signbit can
    // tell them apart.
    const Quaternion c = Quaternion().Conjugate();
    EXPECT_TRUE(std::signbit(c.x));
    EXPECT_TRUE(std::signbit(c.y));
    EXPECT_TRUE(std::signbit(c.z));
    EXPECT_EQ(1.0f, c.w);
    ExpectQuaternionNear(Make(-1, 2, -3, 4), Make(1, -2, 3, 4).Conjugate(), 0);
}

TEST(Quaternion, HamiltonProduct)
{
    // i * j = k, j * i = -k.
    ExpectQuaternionNear(Make(0, 0, 1, 0), Make(1, 0, 0, 0) * Make(0, 1, 0, 0), 0);
    ExpectQuaternionNear(Make(0, 0, -1, 0), Make(0, 1, 0, 0) * Make(1, 0, 0, 0), 0);
    // Worked for x and w: x = 4*2 + 1*0 + 2*1 - 3*(-1) = 13, w = 4*0 - (1*2 + 2*(-1) + 3*1) = -3.
    ExpectQuaternionNear(Make(13, 1, -1, -3), Make(1, 2, 3, 4) * Make(2, -1, 1, 0), 0);
}

TEST(Quaternion, FromAxisAngleCases)
{
    struct Case
    {
        Vec3 axis;
        float angleDeg;
        Quaternion expected;
    };
    // Sine and cosine of 45 degrees, the half angle of a 90 degree turn. A 360 degree turn has a
    // half angle of 180, hence w = -1.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {Vec3(0.3f, 0.4f, 5), 0, Make(0, 0, 0, 1)},
        {Vec3(0, 1, 0), 360, Make(0, 0, 0, -1)},
        {Vec3(0, 1, 0), 90, Make(0, h, 0, h)},
        // The axis is not normalised.
        {Vec3(0, 0, 2), 90, Make(0, 0, 2 * h, h)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angleDeg);
        ExpectQuaternionNear(c.expected, FromAxisAngle(c.axis, c.angleDeg));
    }
}

TEST(Quaternion, NormalizeCases)
{
    struct Case
    {
        Quaternion input;
        Quaternion expected;
    };
    // The input is (0, 0, 2h, h) with h = sqrt(0.5). Dividing by its length sqrt(2.5) gives
    // 2/sqrt(5) and 1/sqrt(5).
    const float scaledZ = 2 / std::sqrt(5.0f);
    const float scaledW = 1 / std::sqrt(5.0f);
    // Inputs of squared length about 1.000008 and 0.000004 must come back untouched, as must zero.
    const Case cases[] = {
        {Make(0, 0, 0, 0), Make(0, 0, 0, 0)},
        {Make(0, 0, 0, 1.000004f), Make(0, 0, 0, 1.000004f)},
        {Make(0, 0, 0, 2), Make(0, 0, 0, 1)},
        // Squared length 2.5, from FromAxisAngle((0, 0, 2), 90).
        {FromAxisAngle(Vec3(0, 0, 2), 90), Make(0, 0, scaledZ, scaledW)},
        {Make(0, 0, 0, 0.002f), Make(0, 0, 0, 0.002f)},
    };
    for (const Case& c : cases)
    {
        Quaternion q = c.input;
        q.Normalize();
        // The tolerance has to stay below 4e-6, or 1.000004 and 1 would count as equal.
        ExpectQuaternionNear(c.expected, q, 1e-6f);
    }
}

TEST(Quaternion, RotatesDirectionsOnly)
{
    const Quaternion quarterAboutY = FromAxisAngle(Vec3(0, 1, 0), 90);
    ExpectVec3Near(Vec3(0, 0, -1), quarterAboutY * Vec3(1, 0, 0));
    // Length is not kept; a too short vector becomes (1, 0, 0) first.
    ExpectVec3Near(quarterAboutY * Vec3(0, 0, 1), quarterAboutY * Vec3(0, 0, 5), 0);
    ExpectVec3Near(quarterAboutY * Vec3(1, 0, 0), quarterAboutY * Vec3(0, 0, 0), 0);
}

TEST(Quaternion, MatrixRotatesLikeTheQuaternion)
{
    const Quaternion q = FromAxisAngle(Vec3(0.6f, 0, 0.8f), 70);
    Matrix44 m;
    q.GetMatrix(m);
    // GetMatrix is the column-vector form: a row vector times its transpose.
    Matrix44 t;
    m.Transpose(t);
    const Vec3 v(0.2f, -0.5f, 0.9f);
    Vec3 byMatrix;
    Matrix44::TransformDirection(v, t, &byMatrix);
    Vec3 unit = v;
    unit.Normalize();
    // The quaternion rotates the unit vector while the matrix keeps the length of v, so the matrix
    // result is divided by that length.
    ExpectVec3Near(byMatrix * (1 / v.Length()), q * unit);
}

TEST(Quaternion, FromMatrixCases)
{
    Matrix44 halfTurnAboutX;
    // A half turn has w = 0, so x cannot be recovered here by dividing by w.
    halfTurnAboutX.m[5] = -1;
    halfTurnAboutX.m[10] = -1;

    Quaternion q;
    q.FromMatrix(Matrix44::identity);
    ExpectQuaternionNear(Make(0, 0, 0, 1), q, 0);
    q.FromMatrix(halfTurnAboutX);
    ExpectQuaternionNear(Make(1, 0, 0, 0), q, 0);
}

TEST(Quaternion, FromMatrixUndoesGetMatrix)
{
    struct Case
    {
        Vec3 axis;
        float angleDeg;
    };
    // Angles above 180 give w < 0, which comes back negated: the same rotation.
    const Case cases[] = {{Vec3(1, 0, 0), 30},   {Vec3(0, 1, 0), 170},  {Vec3(0, 0, 1), 160},
                          {Vec3(0.6f, 0.8f, 0), 100}, {Vec3(0, 0.6f, 0.8f), 250}, {Vec3(0.8f, 0, 0.6f), 300}};
    // The 170 and 160 degree turns have a negative rotation trace, 1 + 2*cos(angle); the other
    // angles have a positive one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angleDeg);
        const Quaternion original = FromAxisAngle(c.axis, c.angleDeg);
        Matrix44 m;
        original.GetMatrix(m);
        Quaternion back;
        back.FromMatrix(m);
        // At 250 degrees w is cos(125) = -0.57, so the expected components are all negated.
        const float sign = original.w < 0 ? -1.0f : 1.0f;
        ExpectQuaternionNear(Make(sign * original.x, sign * original.y, sign * original.z, sign * original.w), back);
    }
}

TEST(Quaternion, FindTwistIsUnsigned)
{
    const Vec3 axes[] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(0.6f, 0, 0.8f)};
    for (const Vec3& axis : axes)
    {
        // 30 degrees in radians; the turn by -30 must give the same positive angle.
        EXPECT_NEAR(0.5235988f, FromAxisAngle(axis, 30).FindTwist(axis), 1e-4f);
        EXPECT_NEAR(0.5235988f, FromAxisAngle(axis, -30).FindTwist(axis), 1e-4f);
    }
}
}
