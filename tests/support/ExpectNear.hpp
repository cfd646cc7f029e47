/*
 * Helpers for tests whose non-fatal checks let the elements after a mismatch still be compared.
 */
#ifndef TROVANE_TESTS_EXPECTNEAR_HPP
#define TROVANE_TESTS_EXPECTNEAR_HPP

// The math types compared element by element within a tolerance, each
// element reported on its own.

#include <gtest/gtest.h>

#include "Matrix.hpp"
#include "Quaternion.hpp"
#include "Vec3.hpp"

// The tolerance is absolute: near 1000 adjacent floats lie about 6e-5 apart, so the default
// accepts only equal values.
inline void ExpectVec3Near(const Vec3& expected, const Vec3& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Signs count: a quaternion and its negation fail, though both give one rotation.
inline void ExpectQuaternionNear(const Quaternion& expected, const Quaternion& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

inline void ExpectMatrixNear(const Matrix44& expected, const Matrix44& actual, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
    {
        // The index is flat: 13 means row 3, column 1.
        EXPECT_NEAR(expected.m[i], actual.m[i], tolerance) << "element " << i;
    }
}

#endif
