/*
 * Pins how the vector and matrix types behave at their edges: tolerances, NaN, ties, singular or
 * degenerate input, and outputs that alias inputs. Matrices are checked through their flat array
 * m, where the translation sits in elements 12 to 14. Expected values are either written out or
 * computed once into a separate object and compared with the in-place result, often with tolerance
 * 0. The tests build their values locally and do not rely on running in a given order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <iostream>

#include "ExpectNear.hpp"
#include "Matrix.hpp"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares within a few units in the last place, and NaN equals nothing, so a NaN result has to be
// checked with std::isnan instead.
void ExpectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// A rotated and moved matrix with a value in m[3], outside both the rotation and the translation.
// Products, transposes and inverses that skipped that element would go unnoticed with a purely
// affine matrix.
Matrix44 Sample()
{
    Matrix44 m(30, 45, 60);
    m.Translate(Vec3(1, 2, 3));
    m.m[3] = 0.5f;
    return m;
}
}

// A vector too short to have a usable direction becomes the x axis, while (0, 3, 4) of length 5
// becomes (0, 0.6, 0.8).
TEST(Vec3Test, NormalizeFallsBackToXAxisOnlyForShortVectors)
{
    struct Case
    {
        Vec3 in;
        Vec3 expected;
    } cases[] = {
        {Vec3(0, 0, 0), Vec3(1, 0, 0)},
        {Vec3(0, 5e-5f, 0), Vec3(1, 0, 0)},
        {Vec3(0, 3, 4), Vec3(0, 0.6f, 0.8f)},
    };
    for (const Case& c : cases)
    {
        Vec3 v = c.in;
        v.Normalize();
        ExpectVec(v, c.expected.x, c.expected.y, c.expected.z);
    }
    // NaN must not be taken for a short vector: the result stays NaN rather than turning into a
    // plausible x axis.
    Vec3 nan(kNaN, 0, 0);
    nan.Normalize();
    EXPECT_TRUE(std::isnan(nan.x));

    // Only x, y and z count. If w took part, the length would be 7 and x would stay 0 instead of
    // falling back to 1.
    Vec4 v4(0, 0, 0, 7);
    v4.Normalize();
    EXPECT_EQ(v4.x, 1);
    EXPECT_EQ(v4.w, 7);
}

// The tolerance is inclusive, and a NaN difference counts as almost equal because it does not
// compare as greater than the tolerance. Rewriting the check as "difference <= tolerance" would
// flip the NaN case.
TEST(Vec3Test, IsAlmostAcceptsExactToleranceAndNaN)
{
    const float base = 1.0f;
    const float atTolerance = base + 1e-4f;
    // The float nearest base + 1e-4 may differ from it by a hair; pick the
    // largest value whose difference still is not above the tolerance.
    float edge = atTolerance;
    while (std::fabs(edge - base) > 1e-4f)
    {
        edge = std::nextafter(edge, 0.0f);
    }
    // After both loops, edge is the last float above 1 that is accepted and its successor the
    // first that is refused, so the two expectations below straddle the limit by a single float
    // step.
    while (!(std::fabs(std::nextafter(edge, 2.0f) - base) > 1e-4f))
    {
        edge = std::nextafter(edge, 2.0f);
    }
    EXPECT_TRUE(Vec3(base, 0, 0).IsAlmost(Vec3(edge, 0, 0)));
    EXPECT_FALSE(Vec3(base, 0, 0).IsAlmost(Vec3(std::nextafter(edge, 2.0f), 0, 0)));
    EXPECT_TRUE(Vec3(kNaN, 0, 0).IsAlmost(Vec3(5, 0, 0)));
}

// Comparisons with NaN are false, so the second argument wins only when it is strictly smaller or
// larger. Swapping the arguments would therefore change the result for NaN.
TEST(Vec3Test, MinMaxKeepFirstArgumentOnTiesAndNaN)
{
    const Vec3 a(1, 2, 3);
    const Vec3 nanVec(kNaN, kNaN, kNaN);
    ExpectVec(Vec3::Min2(a, nanVec), 1, 2, 3);
    ExpectVec(Vec3::Max2(a, nanVec), 1, 2, 3);
    ExpectVec(Vec3::Min2(a, Vec3(0, 5, 3)), 0, 2, 3);
    ExpectVec(Vec3::Max2(a, Vec3(0, 5, 3)), 1, 5, 3);
    // Zero and negative zero compare equal, so only the sign bit shows which argument was kept.
    const Vec3 negZero = Vec3::Min2(Vec3(0.0f, 0, 0), Vec3(-0.0f, 0, 0));
    EXPECT_FALSE(std::signbit(negZero.x));
}

// A factor of 1.00005 is close enough to 1 to leave the matrix exactly as it was. A scale by 2
// after the move also doubles the x translation, from 1 to 2; applied before the move it would
// leave it at 1.
TEST(MatrixTest, ScaleIgnoresNearOneAndAppliesAfterTransform)
{
    Matrix44 m;
    m.Scale(1, 1, 1);
    m.Scale(1.00005f, 1, 1);
    ExpectMatrixNear(Matrix44::identity, m, 0);

    Matrix44 t;
    t.Translate(Vec3(1, 2, 3));
    t.Scale(2, 1, 1);
    EXPECT_EQ(t.m[0], 2);
    EXPECT_EQ(t.m[12], 2);
    EXPECT_EQ(t.m[13], 2);
}

// The output may be either input. An implementation that writes elements while still reading them
// would spoil later terms, so the in-place results must match the separate ones.
TEST(MatrixTest, ProductsAndTransformsMayWriteIntoTheirInputs)
{
    const Matrix44 a = Sample();
    const Matrix44 b(10, -20, 5);
    Matrix44 expected;
    Matrix44::Multiply(a, b, expected);

    Matrix44 intoA = a;
    Matrix44::Multiply(intoA, b, intoA);
    ExpectMatrixNear(expected, intoA, 0);
    Matrix44 intoB = b;
    Matrix44::Multiply(a, intoB, intoB);
    ExpectMatrixNear(expected, intoB, 0);

    Vec3 p(1, 2, 3);
    Vec3 fresh;
    // This call has to come first, since the next one overwrites p.
    Matrix44::TransformPoint(p, a, &fresh);
    Matrix44::TransformPoint(p, a, &p);
    ExpectVec(p, fresh.x, fresh.y, fresh.z);

    Matrix44 transposed = a;
    transposed.Transpose(transposed);
    EXPECT_EQ(transposed.m[1], a.m[4]);
    EXPECT_EQ(transposed.m[12], a.m[3]);
}

TEST(MatrixTest, PointTransformsUseTranslationAndNeverDivide)
{
    Matrix44 m;
    m.Translate(Vec3(10, 20, 30));
    // A divide by w would halve the results, turning 11 into 5.5.
    m.m[15] = 2;
    Vec3 p;
    Matrix44::TransformPoint(Vec3(1, 1, 1), m, &p);
    ExpectVec(p, 11, 21, 31);

    // With w at 0 the translation drops out, as it does for a direction.
    Vec4 q;
    Matrix44::TransformPoint(Vec4(1, 1, 1, 0), m, &q);
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.w, 0);

    Vec3 d;
    Matrix44::TransformDirection(Vec3(1, 1, 1), m, &d);
    ExpectVec(d, 1, 1, 1);
}

TEST(MatrixTest, InvertGivesInverseOrIdentityWhenSingular)
{
    const Matrix44 a = Sample();
    Matrix44 inverse;
    Matrix44::Invert(a, inverse);
    Matrix44 product;
    Matrix44::Multiply(a, inverse, product);
    ExpectMatrixNear(Matrix44::identity, product, 1e-5f);

    Matrix44 inPlace = a;
    Matrix44::Invert(inPlace, inPlace);
    ExpectMatrixNear(inverse, inPlace, 0);

    // A zero on the diagonal makes the determinant 0. The output is then reset to identity, even
    // when it is the input itself, so callers cannot tell this from a real inverse by the result
    // alone.
    Matrix44 singular;
    singular.m[0] = 0;
    Matrix44::Invert(singular, singular);
    ExpectMatrixNear(Matrix44::identity, singular, 0);

    // A determinant of 1e-4 is not below the tolerance and is divided by.
    Matrix44 tiny;
    tiny.m[0] = 1e-4f;
    float out[16];
    Matrix44::InverseTranspose(tiny.m, out);
    EXPECT_FLOAT_EQ(out[0], 1e4f);
}

// A far value of -1 selects the infinite projection. The nearby -0.999 must still go through the
// ordinary formula, giving about -0.333 in m[10], so not every negative far value is special.
TEST(MatrixTest, ProjectionsAndLookAt)
{
    Matrix44 infinite;
    infinite.MakeProjection(60, 1.5f, 0.5f, -1);
    EXPECT_FLOAT_EQ(infinite.m[10], -0.999f);
    EXPECT_FLOAT_EQ(infinite.m[14], -2 * 0.5f * 0.999f);
    EXPECT_EQ(infinite.m[11], -1);
    EXPECT_EQ(infinite.m[15], 0);

    Matrix44 finite;
    finite.MakeProjection(60, 1.5f, 0.5f, -0.999f);
    EXPECT_FLOAT_EQ(finite.m[10], -(-0.999f + 0.5f) / (-0.999f - 0.5f));

    Matrix44 ortho;
    ortho.MakeProjection(0, 800, 600, 0, -1, 1);
    EXPECT_FLOAT_EQ(ortho.m[0], 2.0f / 800);
    EXPECT_FLOAT_EQ(ortho.m[12], -1);
    EXPECT_EQ(ortho.m[15], 1);

    Matrix44 view;
    view.MakeLookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0));
    Vec3 origin;
    Matrix44::TransformPoint(Vec3(0, 0, 0), view, &origin);
    ExpectVec(origin, 0, 0, -5);

    // Eye and target coincide, so there is no view direction to normalise. Only finite entries are
    // required, not a particular matrix.
    Matrix44 degenerate;
    degenerate.MakeLookAt(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(0, 1, 0));
    for (float e : degenerate.m)
    {
        EXPECT_TRUE(std::isfinite(e));
    }
}

TEST(MatrixTest, RotationXYZ)
{
    ExpectMatrixNear(Matrix44::identity, Matrix44(0, 0, 0), 0);
    // Fixes the sign convention for rotation about y. The small tolerance allows for 90 degrees
    // having no exact value in radians.
    EXPECT_NEAR(Matrix44(0, 90, 0).m[8], -1, 1e-6f);
}

TEST(MatrixTest, PrintWritesFourRowsAndAnEmptyLine)
{
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    Matrix44::identity.Print();
    // The old buffer has to go back before captured is destroyed, or later output to std::cout
    // would use a dead buffer.
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(), "1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n\n");
}
