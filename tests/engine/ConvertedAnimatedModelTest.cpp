// COLLADA documents converted by the real collada-import at test time and
// loaded by the engine: a skinned, animated arm and a blend-shape face.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Matrices.hpp"
#include "Mesh.hpp"
#include "ModelImpl.hpp"
#include "RunProgram.hpp"
#include "TestSupport.hpp"

namespace
{
namespace fs = std::filesystem;

// A face whose base geometry blends towards a smile and a frown; each
// target's geometry is named after its id, so the engine pairs it.
const char* const kFace = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <library_geometries>
    <geometry id="base" name="base"><mesh>
      <source id="base-p"><float_array count="9">0 0 0  1 0 0  0 1 0</float_array></source>
      <vertices id="base-v"><input semantic="POSITION" source="#base-p"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#base-v" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
    <geometry id="smile" name="smile"><mesh>
      <source id="smile-p"><float_array count="9">0 0.5 0  1 0.5 0  0 1 0</float_array></source>
      <vertices id="smile-v"><input semantic="POSITION" source="#smile-p"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#smile-v" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
    <geometry id="frown" name="frown"><mesh>
      <source id="frown-p"><float_array count="9">0 -0.5 0  1 -0.5 0  0 1 0</float_array></source>
      <vertices id="frown-v"><input semantic="POSITION" source="#frown-p"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#frown-v" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_controllers>
    <controller id="face-morph"><morph source="#base" method="NORMALIZED">
      <source id="face-targets"><IDREF_array count="2">smile frown</IDREF_array></source>
      <source id="face-weights"><float_array count="2">0 0</float_array></source>
      <targets>
        <input semantic="MORPH_TARGET" source="#face-targets"/>
        <input semantic="MORPH_WEIGHT" source="#face-weights"/>
      </targets>
    </morph></controller>
  </library_controllers>
  <library_visual_scenes><visual_scene id="Scene">
    <node name="Face"><instance_controller url="#face-morph"/></node>
    <node name="Base"><instance_geometry url="#base"/></node>
    <node name="Smile"><instance_geometry url="#smile"/></node>
    <node name="Frown"><instance_geometry url="#frown"/></node>
  </visual_scene></library_visual_scenes>
</COLLADA>
)";

// Compares exactly, without a tolerance: lists match only with the same length and equal
// coordinates in the same order, so two empty lists match as well. That is strict enough here
// because coordinates such as 0.5 have an exact float value and should pass through the conversion
// unchanged.
bool SamePositions(const std::vector<Vec3>& a, const std::vector<Vec3>& b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
        {
            return false;
        }
    }
    return true;
}

// Each test puts a document into a directory of its own, converts it there and loads the result.
// The models are locals of the test bodies, so they are gone before TearDown deletes the files
// they came from.
class ConvertedAnimatedModel : public testing::Test
{
protected:
    void SetUp() override { directory = trovtest::MakeTempDir(); }
    void TearDown() override { fs::remove_all(directory); }

    // Expects the document in the test's directory, under a name with a three-letter extension,
    // and reads the converted file from the same place. The checks inside are EXPECT ones because
    // ASSERT returns without a value, which a function with a result cannot do; after a failed
    // conversion the load is therefore still tried.
    std::unique_ptr<ModelImpl> ConvertAndLoad(const std::string& name)
    {
        const trovtest::RunResult run = trovtest::RunProgram(COLLADA_IMPORT, {name}, directory);
        EXPECT_EQ(0, run.status) << run.err;
        // Starts at a value other than NO_ERRORS, so the check below passes only if the loader has
        // really written its result.
        Error::Enum error = Error::count;
        // Dropping the last three characters keeps the dot: arm.dae becomes "arm." and then
        // arm.trov. The cast gives the tests the engine's own view of the model, with its meshes.
        std::unique_ptr<ModelImpl> model(
            static_cast<ModelImpl*>(CreateModel(directory + "/" + name.substr(0, name.size() - 3) + "trov", &error)));
        EXPECT_EQ(Error::NO_ERRORS, error);
        return model;
    }

    std::string directory;
};
}

TEST_F(ConvertedAnimatedModel, TheArmsSkinJointsAndAnimationsReachTheEngine)
{
    // Works on a copy, so that the converted file lands in the temporary directory and not among
    // the examples.
    fs::copy_file(fs::path(EXAMPLES_DIR) / "arm.dae", fs::path(directory) / "arm.dae");
    const auto model = ConvertAndLoad("arm.dae");
    const std::vector<std::string> joints = {"Armature_Shoulder", "Armature_Elbow"};
    EXPECT_EQ(std::vector<std::string>{"Arm"}, model->GetMeshNames());
    EXPECT_EQ(joints, model->GetMeshJointNames("Arm"));

    const Mesh& arm = model->Meshes()[0];
    // Stops the test before the indexing below could run past the joints.
    ASSERT_EQ(2u, arm.Joints().size());
    // The last argument of 0 allows no deviation, so the matrices must survive the conversion
    // exactly.
    ExpectMatrixNear(Translation(0, 0, 2), arm.Joints()[0].transform, 0);
    ExpectMatrixNear(Matrix44(), arm.Joints()[0].invBindMatrix, 0);
    // Children are indices into the same joint list: the shoulder's only child is joint 1, the
    // elbow, which has none itself.
    EXPECT_EQ(std::vector<unsigned short>{1}, arm.Joints()[0].children);
    ExpectMatrixNear(Translation(0, 0, 1), arm.Joints()[1].transform, 0);
    ExpectMatrixNear(Translation(-1, 0, 0), arm.Joints()[1].invBindMatrix, 0);
    EXPECT_TRUE(arm.Joints()[1].children.empty());

    // The hand's end follows the elbow alone.
    ASSERT_EQ(arm.Vertices().size(), arm.Influences().size());
    // Influences run parallel to the vertices, one entry for each, which is why the sizes are
    // compared first. The end of the hand is picked out by x = 2, and its first influence must be
    // joint 1 with the full weight of 1.
    for (std::size_t i = 0; i < arm.Vertices().size(); ++i)
    {
        if (arm.Vertices()[i].position.x == 2)
        {
            EXPECT_EQ(1, arm.Influences()[i].joints[0]) << "vertex " << i;
            EXPECT_EQ(1, arm.Influences()[i].weights[0]) << "vertex " << i;
        }
    }

    ASSERT_EQ(2u, arm.Animations().size());
    // The elbow's animation comes first although the elbow is the second joint, so the two lists
    // differ in order; the joint index in each animation makes the link.
    const Mesh::Animation& elbow = arm.Animations()[0];
    EXPECT_EQ("Armature_Elbow_pose_matrix", elbow.name);
    // The outer parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ((std::vector<float>{0, 0.5f, 1}), elbow.keyTimes);
    // Three keys with a 4x4 matrix each: 3 * 16 = 48 values. Interpolations, in contrast, hold one
    // entry per key.
    EXPECT_EQ(48u, elbow.keyValues.size());
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0}), elbow.interpolations);
    EXPECT_EQ(1, elbow.joint);
    EXPECT_EQ("transform", elbow.operation);
    EXPECT_EQ("Armature_Shoulder_pose_matrix", arm.Animations()[1].name);
    EXPECT_EQ(0, arm.Animations()[1].joint);
}

TEST_F(ConvertedAnimatedModel, MorphTargetsArePairedWithTheirBase)
{
    trovtest::WriteText(directory + "/face.dae", kFace);
    const auto model = ConvertAndLoad("face.dae");
    // The meshes keep the order of the geometries in the document, and the indices below rely on
    // it.
    EXPECT_EQ((std::vector<std::string>{"base", "smile", "frown"}), model->GetMeshNames());
    const std::vector<Mesh>& meshes = model->Meshes();
    ASSERT_EQ(3u, meshes.size());
    EXPECT_TRUE(meshes[0].IsMorphBaseMesh());
    EXPECT_FALSE(meshes[0].IsMorphTarget());
    // The names follow the order of the controller's target list, which also decides which target
    // fills the first set of morph positions and which the second.
    EXPECT_EQ((std::vector<std::string>{"smile", "frown"}), meshes[0].MorphTargetNames());
    EXPECT_TRUE(meshes[1].IsMorphTarget());
    EXPECT_TRUE(meshes[2].IsMorphTarget());
    // The base must carry the target's own positions, such as 0 0.5 0 for the first vertex of the
    // smile, and not offsets from its own.
    EXPECT_TRUE(SamePositions(meshes[1].GetVertexPositions(), meshes[0].MorphPositions1()));
    EXPECT_TRUE(SamePositions(meshes[2].GetVertexPositions(), meshes[0].MorphPositions2()));
}
