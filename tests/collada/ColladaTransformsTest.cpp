// Finding instanced geometry and placing it by its node's matrix or its
// translate, rotate and scale elements, in Y-up and Z-up documents.

#include <gtest/gtest.h>

#include "ColladaDocuments.hpp"

using namespace colladatest;

namespace
{
// Positions (1, 2, 3), (1, 1, 1), (0, 0, 0), each with the normal (0, 0, 1).
const std::string kMesh = Positions("1 2 3 1 1 1 0 0 0", 9) + FloatSource("nrm", "0 0 1 0 0 1 0 0 1", 9) +
                          Triangles(1, VertexInput(0) + Input("NORMAL", "nrm", 0), "0 1 2");

// The text is row by row for column vectors, so the offset is the fourth value of the first row.
// It takes (1, 2, 3) to (6, 2, 3).
const std::string kTranslate5AlongX = "<matrix>1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</matrix>";
// A quarter turn about the document's Z axis, written for column vectors.
const std::string kQuarterTurnAboutZ = "<matrix>0 -1 0 0 1 0 0 0 0 0 1 0 0 0 0 1</matrix>";

Vec3 Transformed(const Vec3& v, const Matrix44& m)
{
    Vec3 out;
    Matrix44::TransformPoint(v, m, &out);
    return out;
}

// Angles are in degrees, one for each axis. The result serves as the expected value, so a rotation
// test compares the loader with the engine's own MakeRotationXYZ and not with numbers typed by
// hand.
Matrix44 Rotation(float x, float y, float z)
{
    Matrix44 m;
    m.MakeRotationXYZ(x, y, z);
    return m;
}

class ColladaTransforms : public ColladaTest
{
protected:
    // Loads one geometry under one node that carries the given transform elements. The count is
    // checked with EXPECT because gtest's ASSERT macros return without a value and so need a void
    // function. If nothing was loaded the caller gets a default Mesh and a recorded failure.
    Mesh Place(const std::string& transforms, const std::string& upAxis)
    {
        const std::vector<Mesh> meshes =
            Load(Document(Geometry("g", "g", kMesh), InstanceNode("#g", transforms), upAxis));
        EXPECT_EQ(meshes.size(), 1u);
        return meshes.empty() ? Mesh() : meshes[0];
    }
};

struct PlacementCase
{
    const char* name;
    // The elements are put into the node as they stand, so their order in this text is their order
    // in the document.
    std::string transforms;
    std::string upAxis;
    // The three positions and the first normal as the mesh stores them (Y up).
    Vec3 p0, p1, p2, normal;
};
}

// The search takes the first geometry in document order whose id or name fits, so "#wheel" finds
// geom1 by its name before it reaches the geometry whose id is wheel. The mesh takes the
// geometry's name attribute, never its id, which is why the one found as "nameless" ends up with
// an empty name.
TEST_F(ColladaTransforms, NamesTheMeshAfterTheFirstGeometryMatchingByIdOrName)
{
    const std::string geometries =
        Geometry("geom1", "wheel", Positions("7 7 7 7 7 7 7 7 7", 9) + Triangles(1, VertexInput(), "0 1 2")) +
        Geometry("wheel", "other", kMesh) +
        "<geometry id=\"nameless\"><mesh>" + kMesh + "</mesh></geometry>";
    const std::vector<Mesh> meshes = Load(Document(geometries, InstanceNode("#wheel") + InstanceNode("#nameless")));
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].name, "wheel");
    // Only geom1 has its corners at (7, 7, 7), so this tells the two candidates apart by content
    // as well as by name.
    EXPECT_TRUE(Near(meshes[0].vertex[0], Vec3(7, 7, 7)));
    EXPECT_EQ(meshes[1].name, "");
}

TEST_F(ColladaTransforms, PlacesPositionsByTheNodesTransform)
{
    // The expected values are in stored axes, where a Z-up (x, y, z) becomes (x, z, -y). For the
    // Z-up matrix, (1, 2, 3) first moves to (6, 2, 3) in the document's axes and is then stored as
    // (6, 3, -2). For the Z-up scale, (2, 6, 12) is stored as (2, 12, -6). Values left out of a
    // short list count as 0 in a translate and as 1 in a scale, and an empty matrix acts as the
    // identity.
    const std::vector<PlacementCase> cases = {
        {"no transform", "", "Y_UP", {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}},
        {"matrix, Y up", kTranslate5AlongX, "Y_UP", {6, 2, 3}, {6, 1, 1}, {5, 0, 0}, {0, 0, 1}},
        {"matrix, Z up", kTranslate5AlongX, "Z_UP", {6, 3, -2}, {6, 1, -1}, {5, 0, 0}, {0, 1, 0}},
        {"empty matrix", "<matrix></matrix>", "Y_UP", {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}},
        {"matrix wins over translate and scale",
         kTranslate5AlongX + "<translate>9 9 9</translate><scale>3 3 3</scale>", "Y_UP",
         {6, 2, 3}, {6, 1, 1}, {5, 0, 0}, {0, 0, 1}},
        {"translate, Y up", "<translate>1 2 3</translate>", "Y_UP", {2, 4, 6}, {2, 3, 4}, {1, 2, 3}, {0, 0, 1}},
        {"translate, Z up", "<translate>1 2 3</translate>", "Z_UP", {2, 6, -4}, {2, 4, -3}, {1, 3, -2}, {0, 1, 0}},
        {"short translate", "<translate>1</translate>", "Y_UP", {2, 2, 3}, {2, 1, 1}, {1, 0, 0}, {0, 0, 1}},
        {"scale, Y up", "<scale>2 3 4</scale>", "Y_UP", {2, 6, 12}, {2, 3, 4}, {0, 0, 0}, {0, 0, 1}},
        {"scale, Z up", "<scale>2 3 4</scale>", "Z_UP", {2, 12, -6}, {2, 4, -3}, {0, 0, 0}, {0, 1, 0}},
        {"short scale keeps the missing factors 1", "<scale>2</scale>", "Y_UP",
         {2, 2, 3}, {2, 1, 1}, {0, 0, 0}, {0, 0, 1}},
        {"rotZ is not an instancing node's sid", "<rotate sid=\"rotZ\">0 0 1 90</rotate>", "Y_UP",
         {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The up axis is a global flag, so each case starts from Y up whatever the one before it
        // left behind.
        gZup = false;
        const Mesh mesh = Place(c.transforms, c.upAxis);
        // ASSERT guards the indexing below. A failure here ends the whole test, not just this
        // case.
        ASSERT_EQ(mesh.vertex.size(), 3u);
        EXPECT_TRUE(Near(mesh.vertex[0], c.p0));
        EXPECT_TRUE(Near(mesh.vertex[1], c.p1));
        EXPECT_TRUE(Near(mesh.vertex[2], c.p2));
        EXPECT_TRUE(Near(mesh.vnormal[0], c.normal));
    }
}

// The angle of a rotate is its fourth value; the sid alone picks the axis,
// and a Z-up document's angles are turned like its positions.
TEST_F(ColladaTransforms, RotatesByTheAngleOfEachRotateElement)
{
    struct Case
    {
        const char* name;
        std::string transforms;
        std::string upAxis;
        Matrix44 expected;
    };
    // The RotZ case gives the axis 1 0 0 and still expects a turn about Z, which shows that the
    // first three values have no say. In the last case the two sids name the same axis, and the
    // result is 45 degrees, not the sum of 55.
    const Case cases[] = {
        {"rotateZ, Y up", "<rotate sid=\"rotateZ\">0 0 1 90</rotate>", "Y_UP", Rotation(0, 0, 90)},
        {"RotZ, Y up", "<rotate sid=\"RotZ\">1 0 0 90</rotate>", "Y_UP", Rotation(0, 0, 90)},
        {"rotateZ, Z up", "<rotate sid=\"rotateZ\">0 0 1 90</rotate>", "Z_UP", Rotation(0, -90, 0)},
        {"rotationY, Z up", "<rotate sid=\"rotationY\">0 1 0 30</rotate>", "Z_UP", Rotation(0, 0, 30)},
        {"three axes, Y up",
         "<rotate sid=\"rotateX\">1 0 0 10</rotate><rotate sid=\"rotateY\">0 1 0 20</rotate>"
         "<rotate sid=\"rotateZ\">0 0 1 30</rotate>",
         "Y_UP", Rotation(10, 20, 30)},
        {"a later rotate replaces the angle",
         "<rotate sid=\"rotateX\">1 0 0 10</rotate><rotate sid=\"rotationX\">1 0 0 45</rotate>", "Y_UP",
         Rotation(45, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gZup = false;
        const Mesh mesh = Place(c.transforms, c.upAxis);
        // ToModelAxes follows the global flag, so it is set to this document's axis before the
        // expected values are made. For Z up, (1, 2, 3) turns into (1, 3, -2).
        gZup = c.upAxis == "Z_UP";
        const Vec3 stored = ToModelAxes(Vec3(1, 2, 3));
        EXPECT_TRUE(Near(mesh.vertex[0], Transformed(stored, c.expected)));
        // Normals keep the direction they were read with.
        EXPECT_TRUE(Near(mesh.vnormal[0], ToModelAxes(Vec3(0, 0, 1))));
    }
}

// The position (1, 2, 3) is scaled to (2, 6, 12), then turned, and only then moved by 1 along X.
// With the move first, the offset would be scaled and turned as well.
TEST_F(ColladaTransforms, ScalesThenRotatesThenTranslates)
{
    const Mesh mesh = Place("<translate>1 0 0</translate><rotate sid=\"rotateZ\">0 0 1 90</rotate>"
                            "<scale>2 3 4</scale>",
                            "Y_UP");
    const Vec3 expected = Transformed(Vec3(2, 6, 12), Rotation(0, 0, 90)) + Vec3(1, 0, 0);
    EXPECT_TRUE(Near(mesh.vertex[0], expected));
}

// A matrix turns positions and normals alike: every normal stays
// perpendicular to its turned face, in either up axis.
TEST_F(ColladaTransforms, AMatrixTurnsNormalsWithTheirFaces)
{
    // A triangle in the document's XZ plane with its normal (0, -1, 0).
    const std::string mesh = Positions("0 0 0 1 0 0 0 0 1", 9) + FloatSource("nrm", "0 -1 0", 3) +
                             Triangles(1, VertexInput(0) + Input("NORMAL", "nrm", 1), "0 0 1 0 2 0");
    for (const char* upAxis : {"Y_UP", "Z_UP"})
    {
        SCOPED_TRACE(upAxis);
        gZup = false;
        const std::vector<Mesh> meshes =
            Load(Document(Geometry("g", "g", mesh), InstanceNode("#g", kQuarterTurnAboutZ), upAxis));
        ASSERT_EQ(meshes.size(), 1u);
        const Mesh& m = meshes[0];
        // The edges are crossed after loading, so this is the normal the placed triangle really
        // has. In Y up the quarter turn takes the edge (1, 0, 0) to (0, 1, 0) and leaves (0, 0, 1)
        // alone, and their cross product is (1, 0, 0).
        Vec3 faceNormal = Vec3::Cross(m.vertex[1] - m.vertex[0], m.vertex[2] - m.vertex[0]);
        faceNormal.Normalize();
        EXPECT_TRUE(Near(m.vnormal[0], faceNormal));
        // The check above would also pass if face and normal were both turned the wrong way. This
        // one fixes the direction: (0, -1, 0) turned by 90 degrees about Z is (1, 0, 0).
        EXPECT_TRUE(Near(m.vnormal[0], ToModelAxes(Vec3(1, 0, 0))));
    }
}

TEST_F(ColladaTransforms, RefusesAnInstanceOfNoGeometry)
{
    EXPECT_FAILS_WITH(Load(Document(Geometry("g", "g", kMesh), InstanceNode("#wheel"))),
                      "Error: No geometry has the id or name wheel.");
    // The first character of a url is dropped whatever it is, so a reference into another document
    // is looked up, and reported, as "ther.dae#g".
    EXPECT_FAILS_WITH(Load(Document(Geometry("g", "g", kMesh), InstanceNode("other.dae#g"))),
                      "Error: No geometry has the id or name ther.dae#g.");
}

namespace
{
// Parses the elements as the body of a lone node and hands it to ReadNonMatrixTransform with a
// fresh matrix, without the scene walk and its change of axes. The node is only a handle into the
// document, which therefore has to live until the call is done.
Matrix44 NonMatrixTransformOf(const std::string& nodeBody)
{
    pugi::xml_document document;
    const std::string text = "<node>" + nodeBody + "</node>";
    EXPECT_TRUE(document.load_string(text.c_str()));
    Matrix44 matrix;
    ReadNonMatrixTransform(document.child("node"), matrix);
    return matrix;
}

void ExpectMatrix(const Matrix44& actual, const Matrix44& expected)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-6f) << "element " << i;
    }
}

// Relies on a default Matrix44 being the identity and fills in the offset, which is stored in
// elements 12 to 14.
Matrix44 Translation(float x, float y, float z)
{
    Matrix44 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}
}

TEST(ColladaNonMatrixTransform, BuildsTheMatrixInTheDocumentsAxes)
{
    ExpectMatrix(NonMatrixTransformOf("<translate>1 2 3</translate>"), Translation(1, 2, 3));
    // A scale this close to 1 counts as none. Applied, it would leave 1.00005 on the diagonal, far
    // outside the 1e-6 that ExpectMatrix allows.
    ExpectMatrix(NonMatrixTransformOf("<translate>1 2 3</translate><scale>1 1 1.00005</scale>"), Translation(1, 2, 3));
    ExpectMatrix(NonMatrixTransformOf("<rotate sid=\"rotZ\">0 0 1 90</rotate>"), Rotation(0, 0, 90));
    // The accepted sids differ between the two readers: this one takes rotZ and ignores RotZ,
    // while a node that instances geometry takes RotZ and ignores rotZ.
    ExpectMatrix(NonMatrixTransformOf("<rotate sid=\"RotZ\">0 0 1 90</rotate>"), Matrix44());
    ExpectMatrix(NonMatrixTransformOf(""), Matrix44());

    // Rotated, then scaled, then translated.
    Matrix44 expected = Rotation(0, 0, 90);
    Matrix44 scale;
    scale.m[5] = 2;
    // The scale is the second factor and so acts after the rotation. The matrix is both first
    // factor and result, so Multiply has to cope with that overlap.
    Matrix44::Multiply(expected, scale, expected);
    // Set after the product, so neither rotation nor scale touches the offset of 4. The elements
    // stand in another order in the text below, so that order does not decide the result.
    expected.m[12] = 4;
    ExpectMatrix(NonMatrixTransformOf("<scale>1 2 1</scale><rotate sid=\"rotateZ\">0 0 1 90</rotate>"
                                      "<translate>4 0 0</translate>"),
                 expected);
}
