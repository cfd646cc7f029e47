// The walk over the visual scene: which instances give meshes, in which
// order and under which names; the up axis; the document-level errors.

#include <gtest/gtest.h>

#include "ColladaDocuments.hpp"

using namespace colladatest;

namespace
{
// The skeleton child decides how a top-level node's controller is taken: with it the instance is
// skinned and its mesh is named after the node, without it the instance is loaded as a morph.
std::string ControllerInstance(const std::string& url, bool withSkeleton)
{
    return "<instance_controller url=\"" + url + "\">" + (withSkeleton ? "<skeleton>#root</skeleton>" : "") +
           "</instance_controller>";
}

// The morph controller "morph1": base geometry "base", targets smile and frown.
const std::string kMorphController =
    "<controller id=\"morph1\"><morph source=\"#base\">"
    "<source id=\"targets\"><IDREF_array count=\"2\">smile frown</IDREF_array></source>"
    "<source id=\"weights\"><float_array count=\"2\">0.25 0.75</float_array></source>"
    "<targets><input semantic=\"MORPH_TARGET\" source=\"#targets\"/>"
    "<input semantic=\"MORPH_WEIGHT\" source=\"#weights\"/></targets></morph></controller>";

// Keeps order and duplicates, so one comparison with an expected list checks how many meshes came
// out, in which order and under which names.
std::vector<std::string> Names(const std::vector<Mesh>& meshes)
{
    std::vector<std::string> names;
    for (const Mesh& m : meshes)
    {
        names.push_back(m.name);
    }
    return names;
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ColladaWalk : public ColladaTest
{
};
}

// The text must match to the letter: lower case, surrounding spaces, another axis or no asset
// element all leave the flag false.
TEST_F(ColladaWalk, OnlyZUpExactlySetsTheUpAxis)
{
    struct Case
    {
        // The complete asset element, or an empty string for a document that has none.
        std::string asset;
        bool zUp;
    };
    const Case cases[] = {
        {"<asset><up_axis>Z_UP</up_axis></asset>", true},    {"<asset><up_axis>Y_UP</up_axis></asset>", false},
        {"<asset><up_axis>X_UP</up_axis></asset>", false},   {"<asset><up_axis>z_up</up_axis></asset>", false},
        {"<asset><up_axis> Z_UP </up_axis></asset>", false}, {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asset);
        // The flag is global and outlives a load, so each case starts from false; otherwise the
        // true left by the first case could pass for the next document's result.
        gZup = false;
        Load("<COLLADA>" + c.asset + "<library_visual_scenes><visual_scene/></library_visual_scenes></COLLADA>");
        EXPECT_EQ(gZup, c.zUp);
    }
}

TEST_F(ColladaWalk, GivesTheControllerMeshFirstThenTheGeometryMeshesInOrder)
{
    const std::string nodes = "<node name=\"Body\">" + ControllerInstance("#skin1", true) +
                              "<instance_geometry url=\"#a\"/><instance_geometry url=\"#b\"/></node>";
    const std::vector<Mesh> meshes = Load(Document(Geometries({"a", "b"}), nodes));
    EXPECT_EQ(Names(meshes), (std::vector<std::string>{"Body", "a", "b"}));
    // The library has no controller skin1: the skinned instance's mesh has no geometry.
    EXPECT_TRUE(meshes[0].face.empty());
    EXPECT_EQ(meshes[1].face.size(), 1u);
}

// A top-level node and its direct children give meshes, a grandchild none: Deep adds neither a
// mesh for e nor one for its controller. The children differ from the top level too. Both has a
// controller without a skeleton, yet gives a mesh named after the node, followed by b; Two has two
// geometry instances, of which just the first, c, is loaded. The final e comes from Second.
TEST_F(ColladaWalk, WalksTopLevelNodesAndTheirChildrenOnly)
{
    const std::string nodes =
        "<node name=\"Top\"><instance_geometry url=\"#a\"/>"
        "<node name=\"Both\">" + ControllerInstance("#skin1", false) + "<instance_geometry url=\"#b\"/></node>"
        "<node name=\"Two\"><instance_geometry url=\"#c\"/><instance_geometry url=\"#d\"/>"
        "<node name=\"Deep\"><instance_geometry url=\"#e\"/>" + ControllerInstance("#skin2", true) + "</node>"
        "</node></node>"
        "<node name=\"Second\"><instance_geometry url=\"#e\"/></node>";
    const std::vector<Mesh> meshes = Load(Document(Geometries({"a", "b", "c", "d", "e"}), nodes));
    EXPECT_EQ(Names(meshes), (std::vector<std::string>{"a", "Both", "b", "c", "e"}));
}

TEST_F(ColladaWalk, ASkinnedNodeWithoutANameGivesAnEmptyName)
{
    const std::vector<Mesh> meshes = Load(Document("", "<node>" + ControllerInstance("#skin1", true) + "</node>"));
    // Ends the test here if the count is wrong, since indexing an empty vector below would be
    // undefined.
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].name, "");
}

// With no morph in the library, the id no_base_mesh stands in for the base's id. A top-level
// instance of a geometry with exactly that id is therefore passed over like a real base, while a
// loads as usual and is not flagged.
TEST_F(ColladaWalk, WithoutAMorphTheBaseIdIsNoBaseMesh)
{
    const std::vector<Mesh> meshes =
        Load(Document(Geometries({"no_base_mesh", "a"}), InstanceNode("#no_base_mesh") + InstanceNode("#a")));
    EXPECT_EQ(Names(meshes), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(meshes[0].morphTarget);
}

// Traced by node: A gives the morph mesh, named base after its geometry; B gives nothing; C and D
// give smile and frown, both flagged as targets. F and G are children, where neither rule applies,
// so smile comes out unflagged and base is loaded as an ordinary mesh.
TEST_F(ColladaWalk, SkipsTheMorphBaseAndFlagsTopLevelMorphTargets)
{
    const std::string nodes = "<node name=\"A\">" + ControllerInstance("#morph1", false) + "</node>" +
                              InstanceNode("#base", "", "B") + InstanceNode("#smile", "", "C") +
                              InstanceNode("#frown", "", "D") +
                              "<node name=\"E\"><node name=\"F\"><instance_geometry url=\"#smile\"/></node>"
                              "<node name=\"G\"><instance_geometry url=\"#base\"/></node></node>";
    const std::vector<Mesh> meshes =
        Load(Document(Geometries({"base", "smile", "frown"}), nodes, "Y_UP", kMorphController));
    // B's instance of the base reaches the model inside the morph mesh only.
    EXPECT_EQ(Names(meshes), (std::vector<std::string>{"base", "smile", "frown", "smile", "base"}));
    EXPECT_EQ(meshes[0].face.size(), 1u);
    EXPECT_FALSE(meshes[0].morphTarget);
    EXPECT_TRUE(meshes[1].morphTarget);
    EXPECT_TRUE(meshes[2].morphTarget);
    EXPECT_FALSE(meshes[3].morphTarget);
    EXPECT_FALSE(meshes[4].morphTarget);
}

// A repeated id in the list does no harm, a prefix or a different case is no match, and an empty
// id is not found in an empty list.
TEST(ColladaIsMorphTarget, ComparesWholeIdsExactly)
{
    EXPECT_TRUE(IsMorphTarget("Leg", {"Arm", "Leg", "Leg"}));
    EXPECT_FALSE(IsMorphTarget("leg", {"Arm", "Leg"}));
    EXPECT_FALSE(IsMorphTarget("Le", {"Leg"}));
    EXPECT_FALSE(IsMorphTarget("", {}));
}

// A geometry that is in the library but instanced by no node is not loaded.
TEST_F(ColladaWalk, ADocumentWithoutInstancesGivesNoMeshes)
{
    EXPECT_TRUE(Load(Document(Geometries({"a"}), "<node name=\"Empty\"/>")).empty());
}

// Nesting far deeper than any scene must neither exhaust the stack nor
// reach the walk, which stops two levels down.
TEST_F(ColladaWalk, DeeplyNestedNodesAreHarmless)
{
    const int depth = 200000;
    std::string nodes;
    for (int i = 0; i < depth; ++i)
    {
        nodes += "<node>";
    }
    // The only instance sits in the innermost node, so a walk that went all the way down would
    // return one mesh instead of none.
    nodes += "<instance_geometry url=\"#a\"/>";
    // One closing tag for each opening one; an unbalanced document would be refused by the parser
    // before any walk.
    for (int i = 0; i < depth; ++i)
    {
        nodes += "</node>";
    }
    EXPECT_TRUE(Load(Document(Geometries({"a"}), nodes)).empty());
}

TEST_F(ColladaWalk, RefusesDocumentsItCannotWalk)
{
    struct Case
    {
        const char* name;
        std::string document;
        // The message the failed load must give.
        const char* line;
    };
    // The truncated case needs a built document longer than 200 characters, because substr returns
    // a shorter one whole. The negative count is refused although no node instances that
    // controller: the target list is read from the library whether or not it is used.
    const Case cases[] = {
        {"not XML", "this is not a COLLADA document", "Could not parse file."},
        {"empty", "", "Could not parse file."},
        {"truncated", Document(Geometries({"a"}), InstanceNode("#a")).substr(0, 200), "Could not parse file."},
        {"no visual scene", "<COLLADA><library_visual_scenes/></COLLADA>", "Not a valid .dae file!"},
        {"an instance without url", Document("", "<node><instance_geometry/></node>"),
         "Error: Missing or empty reference in <instance_geometry>."},
        {"an instance with an empty url", Document("", "<node><instance_geometry url=\"\"/></node>"),
         "Error: Missing or empty reference in <instance_geometry>."},
        {"a child's instance with an empty url",
         Document("", "<node><node><instance_geometry url=\"\"/></node></node>"),
         "Error: Missing or empty reference in <instance_geometry>."},
        {"a morph instance without url", Document("", "<node><instance_controller/></node>"),
         "Error: Missing or empty reference in <instance_controller>."},
        {"a controller instanced as a morph that has none",
         Document("", "<node>" + ControllerInstance("#skin1", false) + "</node>", "Y_UP",
                  "<controller id=\"skin1\"><skin source=\"#a\"/></controller>"),
         "Error: Missing or empty reference in <morph>."},
        {"a negative count of morph targets",
         Document("", "", "Y_UP",
                  "<controller id=\"m\"><morph source=\"#b\"><source><IDREF_array count=\"-2\">x y</IDREF_array>"
                  "</source></morph></controller>"),
         "Error: Negative count in <IDREF_array>."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FAILS_WITH(Load(c.document), c.line);
    }
}

// The count fits a signed 32-bit integer, so it is not refused as negative, but space set aside
// for two billion ids would be enormous. The two ids in the text are what counts: smile is flagged
// and a is not, even though no node instances the controller.
TEST_F(ColladaWalk, AHugeMorphTargetCountCostsNoMoreThanItsText)
{
    const std::string controller =
        "<controller id=\"m\"><morph source=\"#base\"><source><IDREF_array count=\"2000000000\">smile frown"
        "</IDREF_array></source></morph></controller>";
    const std::vector<Mesh> meshes =
        Load(Document(Geometries({"smile", "a"}), InstanceNode("#smile") + InstanceNode("#a"), "Y_UP", controller));
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_TRUE(meshes[0].morphTarget);
    EXPECT_FALSE(meshes[1].morphTarget);
}
