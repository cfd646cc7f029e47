#ifndef TROVANE_TESTS_ENGINE_SAMPLEMESHRECORD_HPP
#define TROVANE_TESTS_ENGINE_SAMPLEMESHRECORD_HPP

// A mesh record with every part of the format filled: the mesh tests read
// and tamper with it, and the model loader's fuzz target starts from it.

#include <cstddef>
#include <string>

#include "Matrices.hpp"
#include "RecordBuilder.hpp"

// Where fields of the sample record sit, for tampering.
struct SampleOffsets
{
    std::size_t nameLength;
    std::size_t vertexCount;
    std::size_t triangleCount;
    std::size_t firstIndex;
    std::size_t jointNameCount;
    std::size_t secondInfluence;
    std::size_t childCount;
    std::size_t animationCount;
    std::size_t keyTimeCount;
    std::size_t interpolations;
    std::size_t animationJoint;
    std::size_t operationLength;
    std::size_t endMarker;
};

// One skinned mesh "box" with three vertices, one triangle, two morph target
// names, two joints and one animation, then the end marker.
inline std::string SampleRecord(SampleOffsets& offsets)
{
    RecordBuilder b;
    b.Floats({-1, -2, -3, 1, 2, 3});
    offsets.nameLength = b.Offset();
    b.U16(3).Text("box");
    offsets.vertexCount = b.Offset();
    b.U16(3);
    for (int i = 0; i < 3; ++i)
    {
        const float f = static_cast<float>(i);
        b.Floats({f, f + 0.5f, -f, 0.25f * f, 0.5f, 0, 0, 1, 1, 0, 0, -1, 0.1f, 0.2f, 0.3f, 1});
    }
    offsets.triangleCount = b.Offset();
    b.U16(1);
    offsets.firstIndex = b.Offset();
    b.U16(0).U16(1).U16(2).Floats({0, 0, 1});
    b.U8(0);
    b.U8(2).U8(5).Text("smile").U8(5).Text("blink");

    b.U8(1);  // skin flag, read by the model loader

    offsets.jointNameCount = b.Offset();
    b.I16(2).I16(4).Text("root").I16(3).Text("arm");
    for (int i = 0; i < 3; ++i)
    {
        if (i == 1)
        {
            offsets.secondInfluence = b.Offset();
        }
        b.Floats({0, 1, 0, 0, 0.75f, 0.25f, 0, 0});
    }
    b.Matrix(Translation(1, 0, 0)).Matrix(Translation(0, 2, 0));
    offsets.childCount = b.Offset();
    b.U16(1).U16(1);
    b.Matrix(Translation(0, 0, 3)).Matrix(Matrix44::identity).U16(0);

    offsets.animationCount = b.Offset();
    b.I16(1).I16(7).Text("arm-rot");
    offsets.keyTimeCount = b.Offset();
    b.I16(2).Floats({0, 1});
    b.I16(2).Floats({0, 90});
    offsets.interpolations = b.Offset();
    b.I16(2).U8(0).U8(1);
    b.I16(1).Floats({0.5f});
    b.I16(0);
    offsets.animationJoint = b.Offset();
    b.I16(1);
    offsets.operationLength = b.Offset();
    b.I16(7).Text("rotateX");

    offsets.endMarker = b.Offset();
    b.U8(100);
    return b.Bytes();
}

inline std::string SampleRecord()
{
    SampleOffsets offsets;
    return SampleRecord(offsets);
}

#endif
