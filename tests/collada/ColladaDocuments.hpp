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
                            const std::string& upAxis = "Y_UP", const std::string& controllers = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><up_axis>" + upAxis + "</up_axis></asset>\n"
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

// A top-level node that instances `url` with no transform elements.
inline std::string InstanceNode(const std::string& url, const std::string& transforms = "",
                                const std::string& name = "node")
{
    return "<node name=\"" + name + "\">" + transforms + "<instance_geometry url=\"" + url + "\"/></node>";
}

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
