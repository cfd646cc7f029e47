#ifndef TROVANE_TESTS_MATRICES_HPP
#define TROVANE_TESTS_MATRICES_HPP

// Matrices the tests build by hand.

#include "Matrix.hpp"

// The row-vector matrix that moves a point by (x, y, z).
inline Matrix44 Translation(float x, float y, float z)
{
    Matrix44 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

#endif
