// ConvertDAE, which completes and writes each mesh as soon as the walk has
// read it, against LoadDAE followed by WriteTrov: the same model file, the
// same lines on both streams in the same order, the same status, no file
// left behind, for every order of the reader's warnings and failures and
// those of the passes and the writer.

#include <gtest/gtest.h>

#include <filesystem>

#include "ColladaConversions.hpp"
#include "ColladaDocuments.hpp"
#include "ConversionComparison.hpp"
#include "ReaderOutcome.hpp"
#include "RunProgram.hpp"

using namespace colladatest;

namespace
{
const std::string kMissing = InstanceNode("#missing");

// A skinned mesh whose skin names a joint its skeleton lacks: the writer refuses it.
std::string SkinWithoutItsJoint(const std::string& moreNodes)
{
    Rig rig;
    rig.jointNodes = JointNode("Root", "Root", kIdentityRows, JointNode("Arm", "Arm", kIdentityRows));
    rig.skinBody = JointNames("Root Hand") + FloatSource("weights", "1", 1) + VertexWeights(3, "1 1 1", "0 0 0 0 0 0");
    std::string text = rig.Text();
    text.insert(text.find("</visual_scene>"), moreNodes);
    return text;
}

// Six influences on a position: the skin reader's warning.
std::string ManyInfluences()
{
    Rig rig;
    rig.skinBody = JointNames("Root") + FloatSource("weights", "1 0.5", 2) +
                   VertexWeights(3, "6 1 1", "0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 0");
    return rig.Text();
}

class ColladaConversionOracleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = trovtest::MakeTempDir();
        ColladaModelFile() = dir + "/scene.trov";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Conversion Run(FileReader convert, const std::string& path)
    {
        return Converted(RunConversion(convert, path, ColladaModelFile()), dir);
    }

    // True when both ways give the same conversion; reports the difference.
    bool SameConversion(const std::string& text, const std::string& label)
    {
        const std::string path = dir + "/scene.dae";
        trovtest::WriteText(path, text);
        const std::string difference =
            ConversionDifference(Run(ConvertDAEWhileReading, path), Run(LoadDAEThenWrite, path));
        std::filesystem::remove(path);
        if (difference.empty())
        {
            return true;
        }
        ADD_FAILURE() << label << "\n" << difference;
        return false;
    }

    std::string dir;
};
}

TEST_F(ColladaConversionOracleTest, SameConversionOfEveryOrderOfWarningsAndFailures)
{
    const std::string faceless = Geometry("e", "e", kTrianglePositions + Triangles(0, VertexInput(), ""));
    const std::string farAway = Geometry("far", "far", Positions("2e8 0 0 1 0 0 0 1 0", 9) + Triangles(1, VertexInput(), "0 1 2"));
    const struct
    {
        const char* label;
        std::string text;
    } cases[] = {
        {"meshes placed by their nodes, Z up",
         Document(Geometries({"g", "h"}),
                  InstanceNode("#g", "<translate>1 2 3</translate>") + InstanceNode("#h", MatrixElement(kIdentityRows)),
                  "Z_UP")},
        {"faceless meshes among them", Document(Geometries({"g"}) + faceless, InstanceNode("#e") + InstanceNode("#g") + InstanceNode("#e"))},
        {"no faces anywhere", Document(faceless, InstanceNode("#e") + InstanceNode("#e"))},
        {"meshes, then a reading error", Document(Geometries({"g"}), InstanceNode("#g") + InstanceNode("#g") + kMissing)},
        {"a position beyond the bound, then more meshes", Document(Geometries({"g"}) + farAway, InstanceNode("#far") + InstanceNode("#g"))},
        {"a position beyond the bound, then a reading error", Document(farAway, InstanceNode("#far") + kMissing)},
        {"the skin reader's warning, then the passes'", ManyInfluences()},
        {"a skin the writer refuses, then more meshes",
         SkinWithoutItsJoint("<node><instance_geometry url=\"#body\"/></node>")},
        {"a skin the writer refuses, then a reading error", SkinWithoutItsJoint(kMissing)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(SameConversion(c.text, c.label));
    }
}

TEST_F(ColladaConversionOracleTest, SameConversionWhenTheModelFileCannotBeMade)
{
    ColladaModelFile() = dir + "/missing/scene.trov";
    EXPECT_TRUE(SameConversion(Document(Geometries({"g"}), InstanceNode("#g")), "no directory for the model file"));
    EXPECT_TRUE(SameConversion(Document(Geometries({"g"}), InstanceNode("#g") + kMissing),
                               "no directory, then a reading error"));
}
