// Finding instanced geometry and placing it by its node's matrix or its
// translate, rotate and scale elements, in Y-up and Z-up documents.

#include <gtest/gtest.h>

#include "ColladaDocuments.hpp"
#include "ExpectNear.hpp"
#include "Matrices.hpp"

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
        // Normals are scaled like the positions and keep the length that gives.
        {"scale, Y up", "<scale>2 3 4</scale>", "Y_UP", {2, 6, 12}, {2, 3, 4}, {0, 0, 0}, {0, 0, 4}},
        {"scale, Z up", "<scale>2 3 4</scale>", "Z_UP", {2, 12, -6}, {2, 4, -3}, {0, 0, 0}, {0, 4, 0}},
        {"short scale keeps the missing factors 1", "<scale>2</scale>", "Y_UP",
         {2, 2, 3}, {2, 1, 1}, {0, 0, 0}, {0, 0, 1}},
        {"rotZ is not an instancing node's sid", "<rotate sid=\"rotZ\">0 0 1 90</rotate>", "Y_UP",
         {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        gZup = false;
        const Mesh mesh = Place(c.transforms, c.upAxis);
        ASSERT_EQ(mesh.vertex.size(), 3u);
        EXPECT_TRUE(Near(mesh.vertex[0], c.p0));
        EXPECT_TRUE(Near(mesh.vertex[1], c.p1));
        EXPECT_TRUE(Near(mesh.vertex[2], c.p2));
        EXPECT_TRUE(Near(mesh.vnormal[0], c.normal));
    }
}

// The node's transform elements, found once for all its instances, place
// every one of them; those of other nodes place their own.
TEST_F(ColladaTransforms, EveryInstanceOfANodeIsPlacedByThatNode)
{
    const std::string instance = "<instance_geometry url=\"#g\"/>";
    const std::vector<Mesh> meshes = Load(Document(Geometry("g", "g", kMesh),
                                                   "<node>" + instance + instance + "<translate>1 2 3</translate>" +
                                                       instance + "</node>" + InstanceNode("#g", kTranslate5AlongX) +
                                                       "<node>" + instance + "</node>"));
    ASSERT_EQ(meshes.size(), 5u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Near(meshes[i].vertex[0], Vec3(2, 4, 6))) << "instance " << i;
    }
    EXPECT_TRUE(Near(meshes[3].vertex[0], Vec3(6, 2, 3)));
    EXPECT_TRUE(Near(meshes[4].vertex[0], Vec3(1, 2, 3)));
}

// A rotate turns by the right-hand rule about the document's axis its sid
// names (its own axis values are not read), positions and normals alike; the
// angle is its fourth value.
TEST_F(ColladaTransforms, TurnsPositionsAndNormalsAboutTheDocumentsAxes)
{
    struct Case
    {
        const char* name;
        std::string transforms;
        std::string upAxis;
        // Where the document's (1, 2, 3) and (0, 0, 1) land, in the document's axes.
        Vec3 position, normal;
    };
    const Case cases[] = {
        {"rotateX, Y up", "<rotate sid=\"rotateX\">1 0 0 90</rotate>", "Y_UP", {1, -3, 2}, {0, -1, 0}},
        {"rotateY, Y up", "<rotate sid=\"rotateY\">0 1 0 90</rotate>", "Y_UP", {3, 2, -1}, {1, 0, 0}},
        {"rotateZ, Y up", "<rotate sid=\"rotateZ\">0 0 1 90</rotate>", "Y_UP", {-2, 1, 3}, {0, 0, 1}},
        {"rotateX, Z up", "<rotate sid=\"rotateX\">1 0 0 90</rotate>", "Z_UP", {1, -3, 2}, {0, -1, 0}},
        {"rotateZ, Z up", "<rotate sid=\"rotateZ\">0 0 1 90</rotate>", "Z_UP", {-2, 1, 3}, {0, 0, 1}},
        {"RotZ with other axis values", "<rotate sid=\"RotZ\">1 0 0 90</rotate>", "Y_UP", {-2, 1, 3}, {0, 0, 1}},
        {"rotationY, Z up", "<rotate sid=\"rotationY\">0 1 0 -90</rotate>", "Z_UP", {-3, 2, 1}, {-1, 0, 0}},
        {"a later rotate replaces the angle",
         "<rotate sid=\"rotateX\">1 0 0 10</rotate><rotate sid=\"rotationX\">1 0 0 90</rotate>", "Y_UP",
         {1, -3, 2}, {0, -1, 0}},
        {"scaled, then turned, then translated",
         "<translate>1 0 0</translate><rotate sid=\"rotateZ\">0 0 1 90</rotate><scale>2 3 4</scale>", "Y_UP",
         {-5, 2, 12}, {0, 0, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gZup = false;
        const Mesh mesh = Place(c.transforms, c.upAxis);
        gZup = c.upAxis == "Z_UP";
        EXPECT_TRUE(Near(mesh.vertex[0], ToModelAxes(c.position)));
        EXPECT_TRUE(Near(mesh.vnormal[0], ToModelAxes(c.normal)));
    }
}

namespace
{
// A node's transform elements composed as the document defines them, in
// their order, for column vectors: the matrix a tool writes for that node.
struct ColumnMatrix
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    void Then(const float e[4][4])
    {
        float r[4][4] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    r[i][j] += m[i][k] * e[k][j];
        std::copy(&r[0][0], &r[0][0] + 16, &m[0][0]);
    }

    void Translate(float x, float y, float z)
    {
        const float e[4][4] = {{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}};
        Then(e);
    }

    void Rotate(int axis, float degrees)
    {
        const double radians = degrees * 3.14159265358979323846 / 180;
        const float c = static_cast<float>(std::cos(radians));
        const float s = static_cast<float>(std::sin(radians));
        float e[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const int a = (axis + 1) % 3;
        const int b = (axis + 2) % 3;
        e[a][a] = c;
        e[a][b] = -s;
        e[b][a] = s;
        e[b][b] = c;
        Then(e);
    }

    void Scale(float x, float y, float z)
    {
        const float e[4][4] = {{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}};
        Then(e);
    }

    std::string Element() const
    {
        std::string text = "<matrix>";
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                text += std::to_string(m[i][j]) + " ";
        return text + "</matrix>";
    }
};
}

// The same node written with translate, rotate and scale elements (in the
// order tools write them: Z, then Y, then X) and as its matrix gives the
// same mesh, in either up axis.
TEST_F(ColladaTransforms, TransformElementsPlaceLikeTheirMatrix)
{
    struct Case
    {
        const char* name;
        Vec3 t, r, s;
    };
    const Case cases[] = {
        {"about X", {0, 0, 0}, {90, 0, 0}, {1, 1, 1}},
        {"about Y", {0, 0, 0}, {0, 35, 0}, {1, 1, 1}},
        {"about Z", {0, 0, 0}, {0, 0, -60}, {1, 1, 1}},
        {"about all three, moved", {1.5f, -2, 0.5f}, {20, -45, 130}, {1, 1, 1}},
        {"about all three, scaled unevenly", {-3, 4, 2}, {-70, 10, 33}, {2, 0.5f, 3}},
    };
    // Positions and normals in general directions, so that no axis hides a fault.
    const std::string mesh = Positions("1 2 3 -4 0.5 2 0.25 -1 -3", 9) +
                             FloatSource("nrm", "0.6 0 0.8 0 1 0 -0.48 0.6 0.64", 9) +
                             Triangles(1, VertexInput(0) + Input("NORMAL", "nrm", 1), "0 0 1 1 2 2");
    for (const char* upAxis : {"Y_UP", "Z_UP"})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + upAxis);
            const auto number = [](float v) { return std::to_string(v); };
            const std::string elements =
                "<translate>" + number(c.t.x) + " " + number(c.t.y) + " " + number(c.t.z) + "</translate>" +
                "<rotate sid=\"rotateZ\">0 0 1 " + number(c.r.z) + "</rotate>" +
                "<rotate sid=\"rotateY\">0 1 0 " + number(c.r.y) + "</rotate>" +
                "<rotate sid=\"rotateX\">1 0 0 " + number(c.r.x) + "</rotate>" +
                "<scale>" + number(c.s.x) + " " + number(c.s.y) + " " + number(c.s.z) + "</scale>";
            ColumnMatrix matrix;
            matrix.Translate(c.t.x, c.t.y, c.t.z);
            matrix.Rotate(2, c.r.z);
            matrix.Rotate(1, c.r.y);
            matrix.Rotate(0, c.r.x);
            matrix.Scale(c.s.x, c.s.y, c.s.z);
            const std::string nodes = InstanceNode("#g", elements) + InstanceNode("#g", matrix.Element());
            gZup = false;
            const std::vector<Mesh> meshes = Load(Document(Geometry("g", "g", mesh), nodes, upAxis));
            ASSERT_EQ(meshes.size(), 2u);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_TRUE(Near(meshes[0].vertex[i], meshes[1].vertex[i], 1e-4f)) << "position " << i;
                EXPECT_TRUE(Near(meshes[0].vnormal[i], meshes[1].vnormal[i], 1e-4f)) << "normal " << i;
            }
        }
    }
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

// Tight enough to tell a scale of 1.00005 from none.
const float kTolerance = 1e-6f;

}

TEST(ColladaNonMatrixTransform, BuildsTheMatrixInTheDocumentsAxes)
{
    ExpectMatrixNear(Translation(1, 2, 3), NonMatrixTransformOf("<translate>1 2 3</translate>"), kTolerance);
    // A scale close to 1 is applied as it stands.
    Matrix44 scaled = Translation(1, 2, 3);
    scaled.m[10] = 1.00005f;
    ExpectMatrixNear(scaled, NonMatrixTransformOf("<translate>1 2 3</translate><scale>1 1 1.00005</scale>"), kTolerance);
    // The rotation for row vectors: (1, 0, 0) turns to (0, 1, 0) about Z.
    Matrix44 quarterTurnAboutZ = Rotation(0, 0, 90);
    quarterTurnAboutZ.Transpose(quarterTurnAboutZ);
    ExpectMatrixNear(quarterTurnAboutZ, NonMatrixTransformOf("<rotate sid=\"rotZ\">0 0 1 90</rotate>"), kTolerance);
    ExpectMatrixNear(Matrix44(), NonMatrixTransformOf("<rotate sid=\"RotZ\">0 0 1 90</rotate>"), kTolerance);
    ExpectMatrixNear(Matrix44(), NonMatrixTransformOf(""), kTolerance);

    // Scaled, then turned, then translated: (1, 0, 0) goes to (0, 2, 0) + (4, 0, 0).
    Matrix44 expected;
    expected.m[0] = 0;
    expected.m[1] = 2;
    expected.m[4] = -1;
    expected.m[5] = 0;
    expected.m[12] = 4;
    ExpectMatrixNear(expected,
                     NonMatrixTransformOf("<scale>2 1 1</scale><rotate sid=\"rotateZ\">0 0 1 90</rotate>"
                                          "<translate>4 0 0</translate>"),
                     kTolerance);
}
