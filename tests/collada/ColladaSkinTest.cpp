// Skinned instances: the joint tree, the root transform, the skinned
// geometry, the skin's weights, joint names and inverse bind matrices, and
// what a broken skin ends the run with.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ColladaDocuments.hpp"

using namespace colladatest;

namespace
{
// A quarter turn about Z, then 1 along X; a translation by 2 along X.
const std::string kTurnAndMoveRows = "0 -1 0 1  1 0 0 0  0 0 1 0  0 0 0 1";
const std::string kMove2AlongXRows = "1 0 0 2  0 1 0 0  0 0 1 0  0 0 0 1";

Vec3 Image(const Matrix44& m, const Vec3& p)
{
    Vec3 out;
    Matrix44::TransformPoint(p, m, &out);
    return out;
}

class ColladaSkin : public ColladaTest
{
protected:
    Mesh LoadRig(const Rig& rig)
    {
        const std::vector<Mesh> meshes = Load(rig.Text());
        EXPECT_EQ(meshes.size(), 1u);
        return meshes.empty() ? Mesh() : meshes[0];
    }
};

// Root with the child Arm; both named in the skin with inverse bind matrices.
Rig TwoJointRig()
{
    Rig rig;
    rig.jointNodes = JointNode("Root", "Root", kTurnAndMoveRows, JointNode("Arm", "Arm", kIdentityRows));
    rig.skinBody = JointNames("Root Arm") + FloatSource("weights", "0.25 0.75 1", 3) +
                   InverseBindMatrices(kMove2AlongXRows + " " + kIdentityRows, 32) +
                   VertexWeights(3, "1 2 1", "0 2  0 0 1 1  1 2");
    return rig;
}

struct InfluenceCase
{
    const char* name;
    int jointOffset, weightOffset;
    std::string vcount, v;
    // Joint and weight indices of each position.
    std::vector<std::vector<int>> joints, weightIndices;
};
}

TEST_F(ColladaSkin, ReadsTheJointTreeWeightsAndInfluences)
{
    const Mesh mesh = LoadRig(TwoJointRig());
    EXPECT_EQ(mesh.name, "Body");
    EXPECT_TRUE(mesh.IsSkinned());
    EXPECT_EQ(mesh.skeletonRoot.name, "Root");
    ASSERT_EQ(mesh.skeletonRoot.children.size(), 1u);
    EXPECT_EQ(mesh.skeletonRoot.children[0].name, "Arm");
    EXPECT_EQ(mesh.jointNames, (std::vector<std::string>{"Root", "Arm"}));
    EXPECT_EQ(mesh.weights, (std::vector<float>{0.25f, 0.75f, 1}));
    ASSERT_EQ(mesh.influences.size(), 3u);
    EXPECT_EQ(mesh.influences[0].jointIndices, (std::vector<int>{0}));
    EXPECT_EQ(mesh.influences[0].weightIndices, (std::vector<int>{2}));
    EXPECT_EQ(mesh.influences[1].jointIndices, (std::vector<int>{0, 1}));
    EXPECT_EQ(mesh.influences[1].weightIndices, (std::vector<int>{0, 1}));
    EXPECT_EQ(mesh.influences[2].jointIndices, (std::vector<int>{1}));
    EXPECT_EQ(mesh.influences[2].weightIndices, (std::vector<int>{2}));
}

// A joint's record gets the inverse bind matrix, and its transform becomes
// the inverse bind matrix followed by the joint's own: (1, 0, 0) is moved 2
// along X first, then turned and moved, landing on (1, 3, 0).
TEST_F(ColladaSkin, PutsEachInverseBindMatrixBeforeItsJointsTransform)
{
    const Mesh mesh = LoadRig(TwoJointRig());
    ASSERT_EQ(mesh.joints.size(), 2u);
    EXPECT_EQ(mesh.joints[0].name, "Root");
    EXPECT_TRUE(Near(Image(mesh.joints[0].invBindMatrix, Vec3(1, 0, 0)), Vec3(3, 0, 0)));
    EXPECT_TRUE(Near(Image(mesh.joints[0].transform, Vec3(1, 0, 0)), Vec3(1, 3, 0)));
    ASSERT_EQ(mesh.joints[0].children.size(), 1u);
    EXPECT_EQ(mesh.joints[0].children[0].name, "Arm");
    EXPECT_EQ(mesh.joints[1].name, "Arm");
    EXPECT_TRUE(Near(Image(mesh.joints[1].transform, Vec3(1, 0, 0)), Vec3(1, 0, 0)));

    // Without inverse bind matrices the joints keep their own transforms.
    Rig rig = TwoJointRig();
    rig.skinBody = JointNames("Root Arm") + FloatSource("weights", "1", 1) + VertexWeights(3, "1 1 1", "0 0 0 0 0 0");
    const Mesh unbound = LoadRig(rig);
    ASSERT_EQ(unbound.joints.size(), 2u);
    EXPECT_TRUE(Near(Image(unbound.joints[0].invBindMatrix, Vec3(1, 0, 0)), Vec3(1, 0, 0)));
    EXPECT_TRUE(Near(Image(unbound.joints[0].transform, Vec3(1, 0, 0)), Vec3(1, 1, 0)));
}

TEST_F(ColladaSkin, BakesTheBindShapeIntoThePositions)
{
    Rig rig = TwoJointRig();
    rig.skinBody = "<bind_shape_matrix>1 0 0 5  0 1 0 0  0 0 1 0  0 0 0 1</bind_shape_matrix>" + rig.skinBody;
    const Mesh mesh = LoadRig(rig);
    EXPECT_TRUE(Near(mesh.vertex[0], Vec3(5, 0, 0)));
    EXPECT_TRUE(Near(mesh.vertex[1], Vec3(6, 0, 0)));
    EXPECT_TRUE(Near(mesh.vertex[2], Vec3(5, 1, 0)));
}

// The node that holds the skeleton root places the skinned positions and
// stands in front of every joint's transform (the root's own at both ends),
// by its matrix or its translate, rotate and scale elements alike.
TEST_F(ColladaSkin, TheRootTransformPlacesPositionsAndJoints)
{
    for (const std::string& transform :
         {MatrixElement("1 0 0 0  0 1 0 0  0 0 1 10  0 0 0 1"), std::string("<translate>0 0 10</translate>")})
    {
        SCOPED_TRACE(transform);
        Rig rig = TwoJointRig();
        rig.armatureTransform = transform;
        const Mesh mesh = LoadRig(rig);
        EXPECT_TRUE(Near(mesh.vertex[1], Vec3(1, 0, 10)));
        ASSERT_EQ(mesh.joints.size(), 2u);
        EXPECT_TRUE(Near(Image(mesh.joints[0].transform, Vec3(1, 0, 0)), Vec3(1, 3, 20)));
        EXPECT_TRUE(Near(Image(mesh.joints[1].transform, Vec3(1, 0, 0)), Vec3(1, 0, 10)));
        EXPECT_TRUE(Near(Image(mesh.skeletonRoot.transform, Vec3(1, 0, 0)), Vec3(1, 1, 10)));
    }
}

// In a Z-up document the root transform is in the document's axes: the
// skinned positions land where the same node would put an instanced copy.
TEST_F(ColladaSkin, SkinnedPositionsAreMovedInTheDocumentsAxes)
{
    const std::string placement = MatrixElement("0 -1 0 1.5  1 0 0 -2  0 0 1 0.5  0 0 0 1");
    for (const char* upAxis : {"Y_UP", "Z_UP"})
    {
        SCOPED_TRACE(upAxis);
        Rig rig = TwoJointRig();
        rig.upAxis = upAxis;
        rig.armatureTransform = placement;
        gZup = false;
        const Mesh skinned = LoadRig(rig);
        // The document's (1, 0, 0) turned a quarter about Z and moved.
        EXPECT_TRUE(Near(ToDocumentAxes(skinned.vertex[1]), Vec3(1.5f, -1, 0.5f)));
        gZup = false;
        const std::vector<Mesh> instanced =
            Load(Document(Geometry("body", "Body", rig.meshBody), InstanceNode("#body", placement), upAxis));
        ASSERT_EQ(instanced.size(), 1u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(Near(skinned.vertex[i], instanced[0].vertex[i])) << "position " << i;
        }
    }
}

TEST_F(ColladaSkin, PairsIndicesByTheirOffsets)
{
    const InfluenceCase cases[] = {
        {"joint first", 0, 1, "1 2", "0 5 1 6 2 7", {{0}, {1, 2}}, {{5}, {6, 7}}},
        {"weight first", 1, 0, "1 2", "0 5 1 6 2 7", {{5}, {6, 7}}, {{0}, {1, 2}}},
        {"the bind shape's joint -1 is kept", 0, 1, "1 0", "-1 3", {{-1}, {}}, {{3}, {}}},
        {"pairs past the end of v are (0, 0)", 0, 1, "1 2", "4 1 2", {{4}, {2, 0}}, {{1}, {0, 0}}},
        {"neither index first reads no pair", 1, 2, "1 1", "4 4 4 4", {{0}, {0}}, {{0}, {0}}},
    };
    for (const InfluenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.skinBody = JointNames("j0 j1 j2 j3 j4 j5 j6 j7") + FloatSource("weights", "0 1 2 3 4 5 6 7", 8) +
                       VertexWeights(2, c.vcount, c.v, c.jointOffset, c.weightOffset);
        const Mesh mesh = LoadRig(rig);
        ASSERT_EQ(mesh.influences.size(), 2u);
        for (int p = 0; p < 2; ++p)
        {
            EXPECT_EQ(mesh.influences[p].jointIndices, c.joints[p]) << "position " << p;
            EXPECT_EQ(mesh.influences[p].weightIndices, c.weightIndices[p]) << "position " << p;
        }
    }
}

// More than four pairs keep the four strongest, strongest first, and the
// warning comes once for the whole skin.
TEST_F(ColladaSkin, KeepsTheFourStrongestInfluences)
{
    Rig rig;
    rig.skinBody = JointNames("a b c d e f") + FloatSource("weights", "0.1 0.4 0.2 0.05 0.25 0.3", 6) +
                   VertexWeights(2, "5 6", "0 0 1 1 2 2 3 3 4 4  0 0 1 1 2 2 3 3 4 4 5 5");
    testing::internal::CaptureStderr();
    const Mesh mesh = LoadRig(rig);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning!  More than 4 bones affect a vertex!  Selecting 4 most weighted bones.\n");
    EXPECT_EQ(mesh.influences[0].jointIndices, (std::vector<int>{1, 4, 2, 0}));
    EXPECT_EQ(mesh.influences[1].jointIndices, (std::vector<int>{1, 5, 4, 2}));
    EXPECT_EQ(mesh.influences[1].weightIndices, (std::vector<int>{1, 5, 4, 2}));
}

// A count far beyond the pairs the text holds (a negative one reads as
// about four billion) takes the missing pairs as (0, 0) without taking
// them one by one.
TEST_F(ColladaSkin, AHugePairCountCostsNoMoreThanTheText)
{
    struct Case
    {
        const char* weights;
        std::vector<int> joints;
    };
    // With weight 0 the weaker, the first pair stays; with it the stronger,
    // four copies of (0, 0) push every other pair out.
    const Case cases[] = {{"0.1 0.9", {1, 0, 0, 0}}, {"0.9 0.1", {0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weights);
        Rig rig;
        rig.skinBody = JointNames("a b") + FloatSource("weights", c.weights, 2) +
                       VertexWeights(3, "-1 4000000000 1", "1 1");
        testing::internal::CaptureStderr();
        const Mesh mesh = LoadRig(rig);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(mesh.influences.size(), 3u);
        EXPECT_EQ(mesh.influences[0].jointIndices, c.joints);
        EXPECT_EQ(mesh.influences[1].jointIndices, (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(mesh.influences[2].jointIndices, (std::vector<int>{0}));
    }
}

TEST_F(ColladaSkin, FindsEveryNamedJointOnceOutsideItsNamesakes)
{
    Rig rig;
    rig.jointNodes = JointNode("Root", "Root", kIdentityRows,
                               JointNode("Hand", "", kIdentityRows, JointNode("Hand", "", kIdentityRows)) +
                                   JointNode("Leg", "", kIdentityRows, JointNode("Hand", "", kIdentityRows)));
    rig.skinBody = JointNames("  Root\nHand  ") + FloatSource("weights", "1", 1) + VertexWeights(0, "", "");
    const Mesh mesh = LoadRig(rig);
    EXPECT_EQ(mesh.jointNames, (std::vector<std::string>{"Root", "Hand"}));
    ASSERT_EQ(mesh.joints.size(), 3u);
    EXPECT_EQ(mesh.joints[0].name, "Root");
    EXPECT_EQ(mesh.joints[0].children.size(), 2u);
    EXPECT_EQ(mesh.joints[1].name, "Hand");
    EXPECT_EQ(mesh.joints[1].children.size(), 1u);
    EXPECT_EQ(mesh.joints[2].name, "Hand");
    EXPECT_TRUE(mesh.joints[2].children.empty());

    rig.skinBody = JointNames("") + FloatSource("weights", "1", 1) + VertexWeights(0, "", "");
    EXPECT_TRUE(LoadRig(rig).jointNames.empty());

    // A name given again copies its joints again, and each of its inverse
    // bind matrices goes in front of all of them in turn.
    rig.skinBody = JointNames("Hand Root Hand") + FloatSource("weights", "1", 1) +
                   InverseBindMatrices(kMove2AlongXRows + " " + kIdentityRows + " " + kMove2AlongXRows, 48) +
                   VertexWeights(0, "", "");
    const Mesh again = LoadRig(rig);
    ASSERT_EQ(again.joints.size(), 5u);
    for (int i : {0, 1, 3, 4})
    {
        EXPECT_EQ(again.joints[i].name, "Hand") << i;
        EXPECT_TRUE(Near(Image(again.joints[i].transform, Vec3(0, 0, 0)), Vec3(4, 0, 0))) << i;
    }
    EXPECT_EQ(again.joints[2].name, "Root");
    EXPECT_EQ(again.joints[1].children.size(), 0u);
}

// Tools name a skin's joints by their sid; such a name becomes the id of the
// joint node of the skeleton that bears it. Names that are ids stay.
TEST_F(ColladaSkin, JointsNamedBySidAreFoundByTheirId)
{
    Rig rig;
    rig.jointNodes =
        JointNode("Root", "Root", kIdentityRows,
                  JointNode("Armature_Bone1", "Bone1", kIdentityRows, JointNode("Armature_Bone2", "Bone2", kIdentityRows)));
    rig.skinBody = JointNames("Bone1 Armature_Bone2 Root Bone3") + FloatSource("weights", "1", 1) +
                   InverseBindMatrices(kMove2AlongXRows + " " + kIdentityRows + " " + kIdentityRows, 48) +
                   VertexWeights(0, "", "");
    rig.armatureTransform = "<node id=\"Other\" sid=\"Bone3\"/>";
    const Mesh mesh = LoadRig(rig);
    // Bone3 is the sid of a node outside the skeleton: it stays as written.
    EXPECT_EQ(mesh.jointNames, (std::vector<std::string>{"Armature_Bone1", "Armature_Bone2", "Root", "Bone3"}));
    ASSERT_EQ(mesh.joints.size(), 3u);
    EXPECT_EQ(mesh.joints[0].name, "Armature_Bone1");
    EXPECT_TRUE(Near(Image(mesh.joints[0].invBindMatrix, Vec3(0, 0, 0)), Vec3(2, 0, 0)));
    EXPECT_EQ(mesh.joints[1].name, "Armature_Bone2");
    EXPECT_EQ(mesh.joints[2].name, "Root");
}

TEST_F(ColladaSkin, ReadsOnlyWhatTheDocumentHolds)
{
    // A skeleton root that is itself a top-level node is not found: no skin.
    Rig topLevelRoot = TwoJointRig();
    topLevelRoot.skeleton = "<skeleton>#Armature</skeleton>";
    const Mesh unskinned = LoadRig(topLevelRoot);
    EXPECT_FALSE(unskinned.IsSkinned());
    EXPECT_EQ(unskinned.face.size(), 1u);

    // A controller the library lacks leaves the joint tree alone.
    Rig noController = TwoJointRig();
    noController.skinBody = "";
    const std::string text = noController.Text();
    const std::string renamed = text.substr(0, text.find("controller id=\"skin1\"")) + "controller id=\"other\"" +
                                text.substr(text.find("controller id=\"skin1\"") + 21);
    const std::vector<Mesh> meshes = Load(renamed);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_TRUE(meshes[0].IsSkinned());
    EXPECT_TRUE(meshes[0].face.empty());
    EXPECT_TRUE(meshes[0].joints.empty());

    // Only matrix and node children make a joint; a later matrix reads over the first.
    Rig extras = TwoJointRig();
    extras.jointNodes = "<node id=\"Root\"><translate>5 5 5</translate>" + MatrixElement(kTurnAndMoveRows) +
                        MatrixElement("1 0 0 7  0 1 0 0  0 0 1 0  0 0 0 1") + "<extra/><node id=\"Arm\"/></node>";
    const Mesh joints = LoadRig(extras);
    EXPECT_TRUE(Near(Image(joints.skeletonRoot.transform, Vec3(1, 0, 0)), Vec3(8, 0, 0)));
    EXPECT_EQ(joints.skeletonRoot.children.size(), 1u);
}

TEST_F(ColladaSkin, TwoSkinnedMeshesEachGetTheirOwnController)
{
    const std::string square = Positions("0 0 0 1 0 0 1 1 0 0 1 0", 12) + Triangles(2, VertexInput(), "0 1 2 2 3 0");
    const std::string skin = JointNames("Root") + FloatSource("weights", "1", 1) + VertexWeights(0, "", "");
    const std::string controllers = "<controller id=\"b\"><skin source=\"#square\">" + skin +
                                    "</skin></controller><controller id=\"a\"><skin source=\"#tri\">" + skin +
                                    "</skin></controller>";
    const std::string nodes = "<node>" + JointNode("Root", "Root", kIdentityRows, JointNode("Child", "", kIdentityRows)) +
                              "</node><node name=\"A\"><instance_controller url=\"#a\"><skeleton>#Root</skeleton>"
                              "</instance_controller></node><node name=\"B\"><instance_controller url=\"#b\">"
                              "<skeleton>#Root</skeleton></instance_controller></node>";
    const std::string geometries =
        Geometry("tri", "Tri", kTriangle) +
        Geometry("square", "Square", square);
    const std::vector<Mesh> meshes = Load(Document(geometries, nodes, "Y_UP", controllers));
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].name, "A");
    EXPECT_EQ(meshes[0].face.size(), 1u);
    EXPECT_EQ(meshes[1].name, "B");
    EXPECT_EQ(meshes[1].face.size(), 2u);
}

TEST_F(ColladaSkin, RefusesABrokenSkinWithOneLine)
{
    struct Case
    {
        const char* name;
        std::string skinBody;
        const char* line;
    };
    const std::string names = JointNames("Root Arm");
    const std::string weights = FloatSource("weights", "0.5 0.5 1", 3);
    const Case cases[] = {
        {"no weights", names + FloatSource("weights", "", 0) + VertexWeights(1, "1", "0 0"),
         "Error: The skin's weight array is empty."},
        {"a negative weight count", names + FloatSource("weights", "1", -1) + VertexWeights(1, "1", "0 0"),
         "Error: Negative count in <float_array>."},
        {"pairs without a weight source", names + VertexWeights(1, "1", "0 0"),
         "Error: Index 0 is beyond the end of the weights (0 entries)."},
        {"a weight index past the weights", names + weights + VertexWeights(1, "1", "0 3"),
         "Error: Index 3 is beyond the end of the weights (3 entries)."},
        {"a negative weight index", names + weights + VertexWeights(1, "1", "0 -1"),
         "Error: Index -1 is before the start of the weights."},
        {"a joint index past the names", names + weights + VertexWeights(1, "1", "2 0"),
         "Error: Index 2 is beyond the end of the joint names (2 entries)."},
        {"a joint index below -1", names + weights + VertexWeights(1, "1", "-2 0"),
         "Error: Index -2 is before the start of the joint names."},
        {"a joint source without reference",
         "<vertex_weights count=\"1\"><input semantic=\"JOINT\" source=\"\" offset=\"0\"/></vertex_weights>",
         "Error: Missing or empty reference in <input>."},
        {"an inverse bind input without reference",
         names + weights + "<joints><input semantic=\"INV_BIND_MATRIX\"/></joints>",
         "Error: Missing or empty reference in <input>."},
        {"a negative vertex weight count", names + weights + VertexWeights(-1, "1", "0 0"),
         "Error: Negative count in <vertex_weights>."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig = TwoJointRig();
        rig.skinBody = c.skinBody;
        EXPECT_FAILS_WITH(Load(rig.Text()), c.line);
    }
}

TEST_F(ColladaSkin, RefusesBrokenReferencesAndTreesTooDeep)
{
    Rig emptySkeleton = TwoJointRig();
    emptySkeleton.skeleton = "<skeleton></skeleton>";
    EXPECT_FAILS_WITH(Load(emptySkeleton.Text()), "Error: Missing or empty reference in <skeleton>.");

    Rig noSource = TwoJointRig();
    const std::string text = noSource.Text();
    const std::string withoutSource = text.substr(0, text.find(" source=\"#body\"")) +
                                      text.substr(text.find(" source=\"#body\"") + 15);
    EXPECT_FAILS_WITH(Load(withoutSource), "Error: Missing or empty reference in <skin>.");

    const std::string noUrl = "<node><instance_controller><skeleton>#Root</skeleton></instance_controller></node>";
    EXPECT_FAILS_WITH(Load(Document("", noUrl)), "Error: Missing or empty reference in <instance_controller>.");

    // Nested far deeper than any rig, the joint tree is refused before
    // anything copies or frees it recursively.
    Rig deep = TwoJointRig();
    std::string nodes;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
    {
        nodes += "<node id=\"" + std::string(i == 0 ? "Root" : "j") + "\">";
    }
    for (int i = 0; i < depth; ++i)
    {
        nodes += "</node>";
    }
    deep.jointNodes = nodes;
    EXPECT_FAILS_WITH(Load(deep.Text()), "Error: Joint nodes are nested more than 1000 levels deep.");
}
