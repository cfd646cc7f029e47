// Morph instances: the base mesh with its geometry, target ids and weights,
// and the target meshes flagged beside it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColladaDocuments.hpp"

using namespace colladatest;

namespace
{
// Checks what a node that instances a morph controller loads to: a mesh under the base geometry's
// id that carries the target ids and weights, while the meshes of the target geometries are
// flagged. The helpers build COLLADA text from the inside out: Targets and kWeights give the
// sources, MorphController wraps them in a controller, and MorphInstanceNode gives the node that
// refers to it. The parts meet only through ids, so "base", "targets" and "weights" must stay the
// same in the helpers and in the texts the tests write themselves.
std::string MorphInstanceNode(const std::string& url)
{
    return "<node name=\"A\"><instance_controller url=\"" + url + "\"/></node>";
}

// A morph controller of the base geometry "base" whose targets and weights
// stand in the given sources.
std::string MorphController(const std::string& id, const std::string& sources,
                            const std::string& targetInputs =
                                "<input semantic=\"MORPH_TARGET\" source=\"#targets\"/>"
                                "<input semantic=\"MORPH_WEIGHT\" source=\"#weights\"/>")
{
    // The sources stand inside the morph, and two controllers of one document may both have a
    // source called "targets".
    return "<controller id=\"" + id + "\"><morph source=\"#base\" method=\"NORMALIZED\">" + sources + "<targets>" +
           targetInputs + "</targets></morph></controller>";
}

// The count is text and is not checked against the words, so that a test can make the two
// disagree; an empty count leaves the attribute out.
std::string Targets(const std::string& words, const std::string& count = "2")
{
    return "<source id=\"targets\"><IDREF_array" + (count.empty() ? "" : " count=\"" + count + "\"") + ">" + words +
           "</IDREF_array></source>";
}

const std::string kWeights = "<source id=\"weights\"><float_array count=\"2\">0.25 0.75</float_array></source>";

class ColladaMorph : public ColladaTest
{
};
}

TEST_F(ColladaMorph, TheBaseMeshHoldsTheBaseGeometryAndItsTargets)
{
    // Four nodes give three meshes: the instance of "base" in B adds no mesh of its own but
    // supplies the geometry of the morph's mesh, and its translate puts position 1 at z = 4.
    const std::string nodes = MorphInstanceNode("#morph1") + InstanceNode("#base", "<translate>0 0 4</translate>", "B") +
                              InstanceNode("#smile", "", "C") + InstanceNode("#frown", "", "D");
    // The channel's target names the controller, not a node. The animation's id becomes the key in
    // the mesh's animations, and the part after the slash becomes the operation.
    const std::string animation =
        "<animation id=\"blink\"><source id=\"t\"><float_array count=\"1\">0</float_array></source>"
        "<sampler><input semantic=\"INPUT\" source=\"#t\"/></sampler><channel target=\"morph1/weight\"/></animation>";
    const std::vector<Mesh> meshes =
        Load(Document(Geometries({"base", "smile", "frown"}), nodes, "Y_UP",
                      MorphController("morph1", Targets("smile frown") + kWeights), animation));
    ASSERT_EQ(meshes.size(), 3u);
    const Mesh& base = meshes[0];
    EXPECT_EQ(base.name, "base");
    EXPECT_FALSE(base.morphTarget);
    ASSERT_EQ(base.vertex.size(), 3u);
    EXPECT_TRUE(Near(base.vertex[1], Vec3(1, 0, 4)));
    EXPECT_EQ(base.morphTargets, (std::vector<std::string>{"smile", "frown"}));
    // 0.25 and 0.75 are exact in binary, so plain equality holds.
    EXPECT_EQ(base.morphWeights, (std::vector<float>{0.25f, 0.75f}));
    ASSERT_EQ(base.animations.size(), 1u);
    EXPECT_EQ(base.animations.at("blink").joint, 0);
    EXPECT_EQ(base.animations.at("blink").operation, "weight");
    EXPECT_EQ(meshes[1].name, "smile");
    EXPECT_TRUE(meshes[1].morphTarget);
    EXPECT_EQ(meshes[2].name, "frown");
    EXPECT_TRUE(meshes[2].morphTarget);
}

TEST_F(ColladaMorph, ReadsTargetIdsAndWeightsAsTheirArraysGiveThem)
{
    struct Case
    {
        const char* name;
        std::string sources;
        std::string targetInputs;
        std::vector<std::string> targets;
        std::vector<float> weights;
    };
    const std::string targetInput = "<input semantic=\"MORPH_TARGET\" source=\"#targets\"/>";
    // The same two words are read by their count: 3 gives a third, empty id, 1 drops "frown", and
    // no count gives no ids. The weights stay empty even where kWeights is present, as no
    // MORPH_WEIGHT input refers to it.
    const Case cases[] = {
        {"more targets counted than written", Targets("smile frown", "3") + kWeights, targetInput,
         {"smile", "frown", ""}, {}},
        {"fewer counted", Targets("smile frown", "1"), targetInput, {"smile"}, {}},
        {"no count", Targets("smile frown", ""), targetInput, {}, {}},
        {"a later input of a kind replaces the earlier",
         Targets("smile frown") + "<source id=\"t2\"><IDREF_array count=\"1\">wink</IDREF_array></source>",
         targetInput + "<input semantic=\"MORPH_TARGET\" source=\"#t2\"/>", {"wink"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Mesh> meshes =
            Load(Document(Geometries({"base"}), MorphInstanceNode("#morph1") + InstanceNode("#base"), "Y_UP",
                          MorphController("morph1", c.sources, c.targetInputs)));
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0].morphTargets, c.targets);
        EXPECT_EQ(meshes[0].morphWeights, c.weights);
    }
}

// Without a top-level instance of the base the base mesh keeps the base id
// and no geometry; the writer refuses it later for having no triangles.
TEST_F(ColladaMorph, ABaseNoNodeInstancesGivesAMeshWithoutGeometry)
{
    // The instance of "base" sits one level too deep to serve the morph, yet it still gives the
    // second mesh.
    const std::string nodes = MorphInstanceNode("#morph1") + "<node><node><instance_geometry url=\"#base\"/></node></node>";
    const std::vector<Mesh> meshes = Load(Document(Geometries({"base"}), nodes, "Y_UP",
                                                   MorphController("morph1", Targets("smile frown") + kWeights)));
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].name, "base");
    EXPECT_TRUE(meshes[0].face.empty());
    EXPECT_EQ(meshes[0].morphTargets.size(), 2u);
}

// The target ids come from the first morph of the library, whichever is
// instanced.
TEST_F(ColladaMorph, OnlyTheFirstMorphOfTheLibraryNamesTargets)
{
    const std::string controllers =
        MorphController("first", Targets("smile frown")) +
        "<controller id=\"second\"><morph source=\"#base\"><source id=\"targets\"><IDREF_array count=\"1\">wink"
        "</IDREF_array></source><targets><input semantic=\"MORPH_TARGET\" source=\"#targets\"/></targets></morph>"
        "</controller>";
    const std::string nodes = MorphInstanceNode("#second") + InstanceNode("#base") + InstanceNode("#smile") +
                              InstanceNode("#wink");
    const std::vector<Mesh> meshes = Load(Document(Geometries({"base", "smile", "wink"}), nodes, "Y_UP", controllers));
    ASSERT_EQ(meshes.size(), 3u);
    // The mesh's own list comes from the controller it instances, "second"; only the flags follow
    // "first", so "smile" is flagged and "wink" is not.
    EXPECT_EQ(meshes[0].morphTargets, (std::vector<std::string>{"wink"}));
    EXPECT_TRUE(meshes[1].morphTarget);
    EXPECT_FALSE(meshes[2].morphTarget);
}

TEST_F(ColladaMorph, RefusesMissingReferences)
{
    const std::string nodes = MorphInstanceNode("#morph1") + InstanceNode("#base");
    // Here the reference is present but empty; in the next case the morph has no source attribute
    // at all.
    EXPECT_FAILS_WITH(
        Load(Document(Geometries({"base"}), nodes, "Y_UP",
                      MorphController("morph1", Targets("smile"), "<input semantic=\"MORPH_WEIGHT\" source=\"\"/>"))),
        "Error: Missing or empty reference in <input>.");
    EXPECT_FAILS_WITH(Load(Document(Geometries({"base"}), nodes, "Y_UP",
                                    "<controller id=\"morph1\"><morph><targets/></morph></controller>")),
                      "Error: Missing or empty reference in <morph>.");
    // The default inputs also name "#targets", which this morph does not hold; the failure
    // reported is still the count of the weights.
    EXPECT_FAILS_WITH(Load(Document(Geometries({"base"}), nodes, "Y_UP",
                                    MorphController("morph1", "<source id=\"weights\"><float_array count=\"-1\"/>"
                                                              "</source>"))),
                      "Error: Negative count in <float_array>.");
}
