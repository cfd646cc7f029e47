/*
 * Writes small model files to a temporary directory, loads them through CreateModel and checks the
 * models, the log messages and what the FileWatcher was told. The cache and the watcher outlast a
 * single load, so the order of writing, loading and reloading is what many tests are about: a file
 * is rewritten after a load to tell whether a later result came from the disk or from the cache.
 * Failed loads still hand back a model, without meshes, and tests look at it. The other tests
 * cover morph pairing, materials by mesh name, and copying.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FileWatcher.hpp"
#include "Log.hpp"
#include "MaterialImpl.hpp"
#include "Mesh.hpp"
#include "ModelFileBytes.hpp"
#include "ModelImpl.hpp"
#include "RunProgram.hpp"
#include "TestSupport.hpp"

namespace
{
namespace fs = std::filesystem;

// Distinct positions per mesh, so a morph slot shows whose they are.
std::vector<Vec3> PositionsOf(float id)
{
    return {Vec3(id, 0, 0), Vec3(id, 1, 0)};
}

// Models are cached per path for the whole process: every test writes its
// files to a directory of its own.
class ModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        directory = trovtest::MakeTempDir();
    }

    void TearDown() override { fs::remove_all(directory); }

    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // a load right after sees all the bytes. An existing file is replaced, which the reload tests
    // depend on. Binary mode keeps the bytes as they are.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (directory / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::unique_ptr<ModelImpl> Load(const std::string& path, Error::Enum expected = Error::NO_ERRORS)
    {
        // Starts at a value that no test expects, so a load that forgets to set the error fails
        // the comparison.
        Error::Enum error = Error::count;
        std::unique_ptr<ModelImpl> model(static_cast<ModelImpl*>(CreateModel(path, &error)));
        // EXPECT rather than ASSERT, which can't be used in a function that returns a value. The
        // model goes back to the caller even if the error is wrong, and the caller owns it.
        EXPECT_EQ(expected, error) << path;
        return model;
    }

    fs::path directory;
};

TEST_F(ModelTest, LoadsTheHeaderAndEveryMeshRecord)
{
    // A mesh spec gives the name, the positions, the names of its morph targets and its joint
    // names; a further true marks the mesh as a morph target itself.
    const std::string path = Write("pair.trov", ModelFileBytes(Vec3(-2, 0, -1), Vec3(3, 4, 5),
                                                               {{"hull", PositionsOf(1), {}, {"root", "arm"}},
                                                                {"mast", PositionsOf(2), {}, {}}}));
    const auto model = Load(path);
    EXPECT_EQ(SceneGraphNode::Type::Model, model->GetType());
    ExpectVec3Near(Vec3(-2, 0, -1), model->AABBMin(), 0);
    ExpectVec3Near(Vec3(3, 4, 5), model->AABBMax(), 0);
    EXPECT_EQ((std::vector<std::string>{"hull", "mast"}), model->GetMeshNames());
    EXPECT_EQ((std::vector<std::string>{"root", "arm"}), model->GetMeshJointNames("hull"));
    EXPECT_TRUE(model->GetMeshJointNames("mast").empty());
    // An unknown mesh name gives the same empty list as a mesh without joints, so the result can't
    // tell the two apart.
    EXPECT_TRUE(model->GetMeshJointNames("sail").empty());
    for (const Mesh& mesh : model->Meshes())
    {
        // Copying a Mesh copies its owner pointer too, so a model made from the cache has to point
        // its meshes at itself.
        EXPECT_EQ(model.get(), mesh.Model());
    }
    ExpectVec3Near(Vec3(2, 1, 0), model->Meshes()[1].GetVertexPositions()[1], 0);
    EXPECT_EQ(1, FileWatcher::Instance().TimesModelAdded(path));
}

TEST_F(ModelTest, UnreadableFilesAreReportedAndNotCached)
{
    struct Case
    {
        const char* name;
        const char* bytes;  // null: no file at all
        Error::Enum result;
        const char* message;  // with the path in place of %s
    };
    const Case cases[] = {
        {"missing.trov", nullptr, Error::FILE_NOT_FOUND, "MakeModel: %s not found!"},
        {"empty.trov", "", Error::CORRUPTED_DATA, "MakeModel: %s is corrupted or old format: Wrong magic number!"},
        {"short.trov", "t", Error::CORRUPTED_DATA, "MakeModel: %s is corrupted or old format: Wrong magic number!"},
        {"old.trov", "t8rest", Error::CORRUPTED_DATA,
         "MakeModel: %s is corrupted or old format: Wrong magic number!"},
    };
    for (const Case& c : cases)
    {
        const std::string path = (directory / c.name).string();
        // Constructing a std::string from a null pointer is undefined, so the case without a file
        // must not reach Write.
        if (c.bytes != nullptr)
        {
            Write(c.name, c.bytes);
        }
        // Made before the load, because the message is logged during it; a new capture for each
        // case keeps earlier messages out.
        Log::Capture capture;
        const auto model = Load(path, c.result);
        EXPECT_EQ((std::vector<std::string>{Log::Format(c.message, {path})}), capture.Lines());
        // A failed load gives an object and not null, so callers have to look at the error to tell
        // it from a model without meshes.
        EXPECT_TRUE(model->Meshes().empty());

        // Not cached: the file is read again once it is whole.
        Write(c.name, ModelFileBytes({{"hull", PositionsOf(1), {}, {}}}));
        // Checked before the next Load, since that one succeeds and would add the path.
        EXPECT_EQ(0, FileWatcher::Instance().TimesModelAdded(path));
        EXPECT_EQ(1u, Load(path)->Meshes().size());
    }
}

// A directory or a pipe is not a model file: it is not found, rather than
// read (a pipe would keep the load waiting for a writer).
TEST_F(ModelTest, WhatIsNotARegularFileIsNotFound)
{
    const std::string folder = (directory / "folder.trov").string();
    const std::string pipe = (directory / "pipe.trov").string();
    fs::create_directory(folder);
    // A pipe opened for reading blocks until something opens it for writing. Nothing does so here,
    // so a load that tried would hang the test rather than fail it.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    for (const std::string& path : {folder, pipe})
    {
        Log::Capture capture;
        const auto model = Load(path, Error::FILE_NOT_FOUND);
        EXPECT_EQ((std::vector<std::string>{Log::Format("MakeModel: %s not found!", {path})}), capture.Lines());
        EXPECT_TRUE(model->Meshes().empty());
        EXPECT_EQ(0, FileWatcher::Instance().TimesModelAdded(path));

        // The directory or pipe has to go before a file can take its name: a directory can't be
        // opened for writing, and opening the pipe would wait for a reader.
        fs::remove(path);
        Write(fs::path(path).filename().string(), ModelFileBytes({{"hull", PositionsOf(1), {}, {}}}));
        EXPECT_EQ(1u, Load(path)->Meshes().size());
    }
}

TEST_F(ModelTest, CacheIsKeyedByThePathAsPassed)
{
    const std::string path = Write("ship.trov", ModelFileBytes({{"hull", PositionsOf(1), {}, {}}}));
    // Joining with "." doesn't normalize, so this is a different string for the same file, as in
    // dir/./ship.trov.
    const std::string samePlace = (directory / "." / "ship.trov").string();
    const auto first = Load(path);
    const auto second = Load(samePlace);
    EXPECT_EQ(1, FileWatcher::Instance().TimesModelAdded(path));
    // The second load did not find the first one's entry and was registered under its own
    // spelling. Two spellings of one path therefore cost two reads and are watched separately.
    EXPECT_EQ(1, FileWatcher::Instance().TimesModelAdded(samePlace));
}

TEST_F(ModelTest, MorphTargetsArePairedWithTheLastBaseMesh)
{
    struct Case
    {
        const char* what;
        std::vector<MeshSpec> meshes;
        std::size_t baseIndex;
        float slot1;  // the id of the positions in each slot, 0 for none
        float slot2;
    };
    // The first match fills slot 1 and a later one goes to slot 2, replacing what is there: with
    // A, B and C, slot 1 gets 1, slot 2 gets 2 and then 3. In the last case the base mesh at index
    // 1 names only B, so its slot 1 holds 2, and A is left unpaired although the earlier base mesh
    // names it.
    const Case cases[] = {
        {"first match, then the last",
         {{"face", PositionsOf(9), {"A", "B", "C"}, {}},
          {"A", PositionsOf(1), {}, {}, true},
          {"B", PositionsOf(2), {}, {}, true},
          {"C", PositionsOf(3), {}, {}, true}},
         0, 1, 3},
        {"two meshes of one name",
         {{"face", PositionsOf(9), {"A"}, {}},
          {"A", PositionsOf(1), {}, {}, true},
          {"A", PositionsOf(2), {}, {}, true}},
         0, 1, 2},
        {"no mesh bears the name", {{"face", PositionsOf(9), {"Z"}, {}}, {"A", PositionsOf(1), {}, {}, true}}, 0, 0, 0},
        {"the base mesh itself matches", {{"face", PositionsOf(9), {"face"}, {}}}, 0, 9, 0},
        {"only the later base mesh",
         {{"old", PositionsOf(8), {"A"}, {}}, {"new", PositionsOf(9), {"B"}, {}}, {"A", PositionsOf(1), {}, {}, true},
          {"B", PositionsOf(2), {}, {}, true}},
         1, 2, 0},
    };
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        // A new file name for each case: a second load of the same path would return the meshes of
        // the case before from the cache.
        const auto model = Load(Write("morph" + std::to_string(fileNumber++) + ".trov", ModelFileBytes(c.meshes)));
        const std::vector<Mesh>& meshes = model->Meshes();
        ASSERT_EQ(c.meshes.size(), meshes.size()) << c.what;
        const Mesh& base = meshes[c.baseIndex];
        // The ASSERT below leaves only this lambda, so the other slot is still checked after a
        // failure. It also guards slot[0] against an empty vector.
        const auto expectSlot = [&](float id, const std::vector<Vec3>& slot, const char* name) {
            if (id == 0)
            {
                EXPECT_TRUE(slot.empty()) << c.what << ", " << name;
                return;
            }
            ASSERT_EQ(2u, slot.size()) << c.what << ", " << name;
            EXPECT_EQ(id, slot[0].x) << c.what << ", " << name;
        };
        expectSlot(c.slot1, base.MorphPositions1(), "slot 1");
        expectSlot(c.slot2, base.MorphPositions2(), "slot 2");
        if (c.baseIndex == 1)
        {
            // The earlier base mesh gets nothing, though a mesh with the name it lists is in the
            // file.
            EXPECT_TRUE(meshes[0].MorphPositions1().empty()) << c.what;
        }
    }
}

// A target gives its positions to the base mesh's vertices one by one: a
// target with fewer vertices than the base is passed over, with a message,
// and the model loads.
TEST_F(ModelTest, MorphTargetsWithFewerVerticesThanTheBaseAreNotPaired)
{
    const std::vector<Vec3> one = {Vec3(1, 0, 0)};
    const std::vector<Vec3> three = {Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(1, 2, 0)};
    // PositionsOf gives the base mesh two vertices and B has one, so B falls short by one.
    const std::string notPaired = "MakeModel: morph target B has fewer vertices than its base mesh face; it is not paired.";
    struct Case
    {
        const char* name;
        std::vector<MeshSpec> meshes;
        std::vector<Vec3> slot1, slot2;
        std::vector<std::string> messages;
    };
    // A target that is passed over takes no slot and doesn't disturb one already filled: A stays
    // in slot 1 while slot 2 remains empty. The limit is one-sided, as a target with three
    // vertices for a base of two is paired, keeps its three positions and logs nothing.
    const Case cases[] = {
        {"short.trov", {{"face", PositionsOf(9), {"B"}, {}}, {"B", one, {}, {}, true}}, {}, {}, {notPaired}},
        {"short-second.trov",
         {{"face", PositionsOf(9), {"A", "B"}, {}}, {"A", PositionsOf(1), {}, {}, true}, {"B", one, {}, {}, true}},
         PositionsOf(1), {}, {notPaired}},
        {"long.trov", {{"face", PositionsOf(9), {"A"}, {}}, {"A", three, {}, {}, true}}, three, {}, {}},
    };
    for (const Case& c : cases)
    {
        Log::Capture capture;
        const auto model = Load(Write(c.name, ModelFileBytes(c.meshes)));
        const Mesh& base = model->Meshes()[0];
        // Sizes are enough to tell the outcomes apart, because the targets have one, two or three
        // vertices.
        EXPECT_EQ(c.slot1.size(), base.MorphPositions1().size()) << c.name;
        EXPECT_EQ(c.slot2.size(), base.MorphPositions2().size()) << c.name;
        EXPECT_EQ(c.messages, capture.Lines()) << c.name;
    }
}

TEST_F(ModelTest, MaterialsGoToMeshesByName)
{
    // Two meshes share the name hull, which is what shows the difference between the two setters.
    const auto model = Load(Write("named.trov", ModelFileBytes({{"hull", PositionsOf(1), {}, {}},
                                                                {"hull", PositionsOf(2), {}, {}},
                                                                {"mast", PositionsOf(3), {}, {}}})));
    const std::vector<Mesh>& meshes = model->Meshes();
    MaterialImpl* const fallback = &MaterialImpl::Default();
    std::unique_ptr<Material> first(CreateMaterial());
    std::unique_ptr<Material> second(CreateMaterial());
    std::unique_ptr<Material> third(CreateMaterial());

    for (const Mesh& mesh : meshes)
    {
        EXPECT_EQ(fallback, mesh.Material());
    }
    // Takes the exact name and stops at the first mesh that bears it, so the second hull keeps the
    // default material.
    model->SetMaterialForMesh(first.get(), "hull");
    EXPECT_EQ(first.get(), meshes[0].Material());
    EXPECT_EQ(fallback, meshes[1].Material());

    // Goes on through the meshes and replaces a material set before, while mast, which doesn't
    // contain the text, is left alone.
    model->SetMaterialForMeshSubstring(second.get(), "hull");
    EXPECT_EQ(second.get(), meshes[0].Material());
    EXPECT_EQ(second.get(), meshes[1].Material());
    EXPECT_EQ(fallback, meshes[2].Material());

    model->SetMaterialForMeshSubstring(third.get(), "");
    for (const Mesh& mesh : meshes)
    {
        EXPECT_EQ(third.get(), mesh.Material());
    }

    Log::Capture capture;
    // An exact name that matches nothing is logged, whereas a substring that matches nothing
    // passes in silence. Neither changes a material.
    model->SetMaterialForMesh(first.get(), "sail");
    model->SetMaterialForMeshSubstring(first.get(), "sail");
    EXPECT_EQ((std::vector<std::string>{"SetMaterialForMesh: sail was not found."}), capture.Lines());
    EXPECT_EQ(third.get(), meshes[0].Material());
}

TEST_F(ModelTest, JointNamesAndAnimationsCoverEveryMeshOfAName)
{
    const auto model = Load(Write("skinned.trov", ModelFileBytes({{"body", PositionsOf(1), {}, {"hip"}},
                                                                  {"cape", PositionsOf(2), {}, {}},
                                                                  {"body", PositionsOf(3), {}, {"neck", "head"}}})));
    // The lists of both body meshes are joined in file order: hip from the first, then neck and
    // head from the third mesh.
    EXPECT_EQ((std::vector<std::string>{"hip", "neck", "head"}), model->GetMeshJointNames("body"));
    // Applies to the whole model, so cape gets the frame range too although it has no joints.
    model->ApplyAnimation(3, 12);
    for (const Mesh& mesh : model->Meshes())
    {
        EXPECT_EQ(3, mesh.FirstKeyFrame());
        EXPECT_EQ(12, mesh.LastKeyFrame());
    }
}

TEST_F(ModelTest, AssignmentCopiesMeshesButNotThePlaceInTheGraph)
{
    const auto source = Load(Write("source.trov", ModelFileBytes(Vec3(0, 0, 0), Vec3(2, 2, 2),
                                                                 {{"hull", PositionsOf(1), {}, {}}})));
    SceneGraphNode parent;
    SceneGraphNode child;
    // Placed between a parent and a child and given a position, layer mask and scale before the
    // assignment, so that there is something to lose.
    ModelImpl target;
    ASSERT_TRUE(parent.AddChild(&target));
    ASSERT_TRUE(target.AddChild(&child));
    target.SetPosition(Vec3(5, 6, 7));
    target.SetLayerMask(4);
    target.SetScale(3);

    // Takes over the meshes and the bounds of the source but leaves parent, children, position and
    // layer mask as they were. Copying the node part as well would leave the target pointing into
    // another graph.
    target = *source;
    EXPECT_EQ(&parent, target.Parent());
    EXPECT_EQ(1u, target.Children().size());
    ExpectVec3Near(Vec3(5, 6, 7), target.Position(), 0);
    EXPECT_EQ(4u, target.GetLayerMask());
    ExpectVec3Near(Vec3(2, 2, 2), target.AABBMax(), 0);
    ASSERT_EQ(1u, target.Meshes().size());
    // The copied meshes are pointed at the target, and the source's own meshes keep their owner.
    // Without that step they would refer to the source, which may be destroyed first.
    EXPECT_EQ(&target, target.Meshes()[0].Model());
    EXPECT_EQ(source.get(), source->Meshes()[0].Model());

    // A copy made by construction has no place in a graph yet: it gets the meshes but starts
    // without a parent.
    const ModelImpl copy(target);
    EXPECT_EQ(nullptr, const_cast<ModelImpl&>(copy).Parent());
    EXPECT_EQ(SceneGraphNode::Type::Model, copy.GetType());
    EXPECT_EQ(1u, copy.GetMeshNames().size());
}

TEST_F(ModelTest, ReloadRereadsTheCacheAndTheListedModelOnly)
{
    const std::string path = Write("reload.trov", ModelFileBytes({{"hull", PositionsOf(1), {}, {}}}));
    const std::string otherPath = Write("other.trov", ModelFileBytes({{"keel", PositionsOf(5), {}, {}}}));
    // The first load of a path reads the file and lists its model for reloading; the second is
    // served from the cache and its model is not listed.
    const auto listed = Load(path);
    const auto copied = Load(path);
    const auto other = Load(otherPath);

    Write("reload.trov", ModelFileBytes({{"hull", PositionsOf(2), {}, {}}, {"mast", PositionsOf(3), {}, {}}}));
    // Both files change on disk but only one path is reloaded. Had the reload touched the other
    // model too, its keel mesh would be gone.
    Write("other.trov", ModelFileBytes({}));
    {
        Log::Capture capture;
        ModelImpl::Reload(path);
        // One message stands for one updated instance, although two models were loaded from this
        // path.
        EXPECT_EQ((std::vector<std::string>{"Reloading model instance."}), capture.Lines());
    }
    EXPECT_EQ((std::vector<std::string>{"hull", "mast"}), listed->GetMeshNames());
    // The reload replaces the meshes of a live model, here going from one to two, so the new ones
    // must be given their owner again. References into the old list don't survive this.
    EXPECT_EQ(listed.get(), listed->Meshes()[1].Model());
    EXPECT_EQ((std::vector<std::string>{"hull"}), copied->GetMeshNames());
    EXPECT_EQ(1.0f, copied->Meshes()[0].GetVertexPositions()[0].x);
    EXPECT_EQ((std::vector<std::string>{"keel"}), other->GetMeshNames());
    // A load after the reload sees the new positions, x now 2, so the cache entry was refreshed
    // along with the listed model. The next line shows that a reload doesn't register the path a
    // second time.
    EXPECT_EQ(2.0f, Load(path)->Meshes()[0].GetVertexPositions()[0].x);
    EXPECT_EQ(1, FileWatcher::Instance().TimesModelAdded(path));
    // Called while three loaded models are still alive; they are destroyed afterwards, when the
    // test ends.
    ModelImpl::Deinit();
}

TEST_F(ModelTest, ReloadAfterTheListedModelIsGoneRereadsTheCacheOnly)
{
    const std::string path = Write("gone.trov", ModelFileBytes({{"hull", PositionsOf(1), {}, {}}}));
    // The returned pointer is a temporary, so the listed model is destroyed at the end of this
    // statement, before the reload.
    Load(path);
    Write("gone.trov", ModelFileBytes({{"hull", PositionsOf(4), {}, {}}}));
    Log::Capture capture;
    ModelImpl::Reload(path);
    // No instance is left to update, so nothing is logged, and the reload must not follow a
    // pointer to the destroyed model. The x of 4 below shows that the file was read again all the
    // same.
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(4.0f, Load(path)->Meshes()[0].GetVertexPositions()[0].x);
}

TEST_F(ModelTest, ReloadOfAPathNeverLoadedIsRefused)
{
    // The file exists and is valid, so the refusal can only come from the path not having been
    // loaded.
    const std::string path = Write("never.trov", ModelFileBytes({{"hull", PositionsOf(1), {}, {}}}));
    {
        Log::Capture capture;
        ModelImpl::Reload(path);
        // The message reads like a failed assertion, yet the call returns and the program goes on.
        EXPECT_EQ((std::vector<std::string>{"Assertion failed: Tried to reload a model that wasnt loaded."}),
                  capture.Lines());
    }
    // The refused reload must not register the path on the side; the load that follows works as a
    // first load.
    EXPECT_EQ(0, FileWatcher::Instance().TimesModelAdded(path));
    EXPECT_EQ(1u, Load(path)->Meshes().size());
}

// Cached and listed, but its models hold no meshes, so every later load and
// reload copies the cache entry instead of reading.
TEST_F(ModelTest, FileWithoutMeshesIsCachedOnce)
{
    const std::string path = Write("nothing.trov", ModelFileBytes({}));
    const auto first = Load(path);
    EXPECT_TRUE(first->Meshes().empty());
    // The file now has a mesh, so a model still without one must have come from the cache.
    Write("nothing.trov", ModelFileBytes({{"hull", PositionsOf(1), {}, {}}}));
    EXPECT_TRUE(Load(path)->Meshes().empty());
    Log::Capture capture;
    ModelImpl::Reload(path);
    // Unlike in the other reload tests, new content on disk doesn't reach the model: an entry
    // without meshes stays that way.
    EXPECT_TRUE(first->Meshes().empty());
    EXPECT_EQ(1, FileWatcher::Instance().TimesModelAdded(path));
}
}
