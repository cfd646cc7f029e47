#ifndef TROVANE_TESTS_COLLADA_DOCUMENTS_HPP
#define TROVANE_TESTS_COLLADA_DOCUMENTS_HPP

// Small COLLADA documents for the reader's tests, and a way to read them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ColladaReader.hpp"
#include "RunProgram.hpp"

namespace colladatest
{
// A whole document around libraries and a visual scene.
inline std::string Document(const std::string& geometries, const std::string& sceneNodes,
                            const std::string& upAxis = "Y_UP", const std::string& controllers = "",
                            const std::string& animations = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><up_axis>" + upAxis + "</up_axis></asset>\n"
           "<library_animations>" + animations + "</library_animations>\n"
           "<library_controllers>" + controllers + "</library_controllers>\n"
           "<library_geometries>" + geometries + "</library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"Scene\">" + sceneNodes +
           "</visual_scene></library_visual_scenes>\n"
           "</COLLADA>\n";
}

// A geometry whose mesh holds `meshBody`.
inline std::string Geometry(const std::string& id, const std::string& name, const std::string& meshBody)
{
    return "<geometry id=\"" + id + "\" name=\"" + name + "\"><mesh>" + meshBody + "</mesh></geometry>";
}

// A source of float values with the count of the values given.
inline std::string FloatSource(const std::string& id, const std::string& values, int count)
{
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" + std::to_string(count) +
           "\">" + values + "</float_array></source>";
}

// The positions source "pos" with its <vertices> element "verts".
inline std::string Positions(const std::string& values, int count)
{
    return FloatSource("pos", values, count) +
           "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>";
}

// The three corners of the unit right triangle in the XY plane.
inline const std::string kTrianglePositions = Positions("0 0 0 1 0 0 0 1 0", 9);

inline std::string VertexInput(int offset = 0)
{
    return "<input semantic=\"VERTEX\" source=\"#verts\" offset=\"" + std::to_string(offset) + "\"/>";
}

inline std::string Input(const std::string& semantic, const std::string& source, int offset)
{
    return "<input semantic=\"" + semantic + "\" source=\"#" + source + "\" offset=\"" + std::to_string(offset) +
           "\"/>";
}

inline std::string Triangles(int count, const std::string& inputs, const std::string& p)
{
    return "<triangles count=\"" + std::to_string(count) + "\">" + inputs + "<p>" + p + "</p></triangles>";
}

// The unit right triangle as one face.
inline const std::string kTriangle = kTrianglePositions + Triangles(1, VertexInput(), "0 1 2");

// Geometries whose id and name are both the given word, each the triangle.
inline std::string Geometries(const std::vector<std::string>& ids)
{
    std::string text;
    for (const std::string& id : ids)
    {
        text += Geometry(id, id, kTriangle);
    }
    return text;
}

// A top-level node that instances `url` with no transform elements.
inline std::string InstanceNode(const std::string& url, const std::string& transforms = "",
                                const std::string& name = "node")
{
    return "<node name=\"" + name + "\">" + transforms + "<instance_geometry url=\"" + url + "\"/></node>";
}

// A matrix element written as documents write them: row by row, for column vectors.
inline std::string MatrixElement(const std::string& rows) { return "<matrix>" + rows + "</matrix>"; }

inline const std::string kIdentityRows = "1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1";

// A joint node with its own matrix and the nodes below it.
inline std::string JointNode(const std::string& id, const std::string& sid, const std::string& matrixRows,
                             const std::string& children = "")
{
    return "<node id=\"" + id + "\" sid=\"" + sid + "\" type=\"JOINT\">" + MatrixElement(matrixRows) + children +
           "</node>";
}

// A skin's joint names, inverse bind matrices, weights and vertex weights.
inline std::string JointNames(const std::string& names)
{
    return "<source id=\"joints\"><Name_array>" + names + "</Name_array></source>";
}

inline std::string InverseBindMatrices(const std::string& values, int count)
{
    return FloatSource("inv", values, count) +
           "<joints><input semantic=\"JOINT\" source=\"#joints\"/>"
           "<input semantic=\"INV_BIND_MATRIX\" source=\"#inv\"/></joints>";
}

inline std::string VertexWeights(int count, const std::string& vcount, const std::string& v, int jointOffset = 0,
                                 int weightOffset = 1)
{
    return "<vertex_weights count=\"" + std::to_string(count) + "\">" + Input("JOINT", "joints", jointOffset) +
           Input("WEIGHT", "weights", weightOffset) + "<vcount>" + vcount + "</vcount><v>" + v +
           "</v></vertex_weights>";
}

// A rigged document: the geometry "body" (the given mesh, or the unit right
// triangle) skinned by the controller "skin1" whose skin holds `skinBody`; the
// joint nodes stand below the top-level node "Armature" with its transform
// elements, and the node "Body" instances the controller with the skeleton
// root "#Root".
struct Rig
{
    std::string skinBody;
    std::string jointNodes = JointNode("Root", "Root", kIdentityRows);
    std::string armatureTransform;
    std::string upAxis = "Y_UP";
    std::string animations;
    std::string meshBody = kTriangle;
    std::string skeleton = "<skeleton>#Root</skeleton>";

    std::string Text() const
    {
        return Document(Geometry("body", "Body", meshBody),
                        "<node id=\"Armature\" name=\"Armature\">" + armatureTransform + jointNodes + "</node>" +
                            "<node id=\"BodyNode\" name=\"Body\"><instance_controller url=\"#skin1\">" + skeleton +
                            "</instance_controller></node>",
                        upAxis, "<controller id=\"skin1\"><skin source=\"#body\">" + skinBody + "</skin></controller>",
                        animations);
    }
};

// Writes documents to a fresh directory and reads them with LoadDAE; gZup
// starts false for every test, as in a fresh process.
class ColladaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gZup = false;
        dir = trovtest::MakeTempDir();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::vector<Mesh> Load(const std::string& text)
    {
        const std::string path = dir + "/scene.dae";
        trovtest::WriteText(path, text);
        std::vector<Mesh> meshes;
        LoadDAE(path.c_str(), meshes);
        return meshes;
    }

    // The one mesh of a document whose node instances one geometry.
    Mesh LoadMesh(const std::string& meshBody, const std::string& upAxis = "Y_UP")
    {
        const std::vector<Mesh> meshes = Load(Document(Geometry("g", "g", meshBody), InstanceNode("#g"), upAxis));
        EXPECT_EQ(meshes.size(), 1u);
        return meshes.empty() ? Mesh() : meshes[0];
    }

    std::string dir;
};

// The one line and status 1 that every reading error ends with.
#define EXPECT_FAILS_WITH(statement, line) \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), ::testing::Eq(std::string(line) + "\n"))

// Vectors equal within single-precision rounding of the transforms.
inline ::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") is not (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ")";
}
}

#endif
