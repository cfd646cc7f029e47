/*
 * Writes small model files to a temporary directory, loads them into a scene and checks what
 * culling hands back: which meshes are listed, in what order, with which matrix and which lights.
 * The usual path is Load, Add, SetActiveCamera, then Cull, whose lists point into meshes that the
 * loaded models own. One group of tests measures world boxes indirectly, by placing a camera's far
 * plane just inside and just outside each expected face. The rest cover refused setters, camera
 * listing and nodes that outlive their scene.
 */
#include <cmath>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CameraImpl.hpp"
#include "LightImpl.hpp"
#include "Log.hpp"
#include "Material.hpp"
#include "Mesh.hpp"
#include "ModelFileBytes.hpp"
#include "ModelImpl.hpp"
#include "RunProgram.hpp"
#include "SceneImpl.hpp"
#include "TestSupport.hpp"
#include "TextureImpl.hpp"

namespace
{
namespace fs = std::filesystem;

// The default box is a cube of side 2 about the origin, the same as the default model box in Load.
MeshSpec BoxMesh(const std::string& name, const Vec3& boxMin = Vec3(-1, -1, -1), const Vec3& boxMax = Vec3(1, 1, 1))
{
    MeshSpec spec;
    spec.name = name;
    spec.boxMin = boxMin;
    spec.boxMax = boxMax;
    return spec;
}

Quaternion Turn(const Vec3& axis, float degrees)
{
    Quaternion q;
    q.FromAxisAngle(axis, degrees);
    return q;
}

std::vector<std::string> Names(const std::list<Mesh*>& meshes)
{
    std::vector<std::string> names;
    for (const Mesh* mesh : meshes)
    {
        names.push_back(mesh->Name());
    }
    return names;
}

// Holds plain pointers into the models' meshes, so the models must outlive it.
struct Lists
{
    std::list<Mesh*> opaque;
    std::list<Mesh*> transparent;
};

// The camera looks down -z at the origin and sees at least x and y within
// 10 of it, from z = 49 to z = -50.
class SceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        directory = trovtest::MakeTempDir();
        camera.SetProjection(-10, 10, -10, 10, 1, 100);
        camera.LookAt(Vec3(0, 0, 50), Vec3(0, 0, 0), Vec3(0, 1, 0));
    }

    void TearDown() override { fs::remove_all(directory); }

    // Each model file has a path of its own: models are cached by path.
    std::unique_ptr<ModelImpl> Load(const std::vector<MeshSpec>& meshes, const Vec3& boxMin = Vec3(-1, -1, -1),
                                    const Vec3& boxMax = Vec3(1, 1, 1))
    {
        const std::string path = directory + "/model" + std::to_string(files++) + ".trov";
        trovtest::WriteText(path, ModelFileBytes(boxMin, boxMax, meshes));
        // Starts at a value other than success, so the check below passes only if CreateModel
        // reports its result.
        Error::Enum error = Error::count;
        std::unique_ptr<ModelImpl> model(static_cast<ModelImpl*>(CreateModel(path, &error)));
        EXPECT_EQ(Error::NO_ERRORS, error);
        return model;
    }

    Lists Cull()
    {
        // Cull adds to the lists it is given, so fresh ones make sure the result comes from this
        // call alone.
        Lists lists;
        scene->Cull(lists.opaque, lists.transparent);
        return lists;
    }

    std::string directory;
    int files = 0;
    std::unique_ptr<SceneImpl> scene{static_cast<SceneImpl*>(CreateScene())};
    CameraImpl camera;
};

TEST_F(SceneTest, EachListIsTheReverseOfDiscovery)
{
    const auto a = Load({BoxMesh("A0"), BoxMesh("A1")});
    const auto b = Load({BoxMesh("B0"), BoxMesh("B1")});
    a->SetPosition(Vec3(-2, 0, 0));
    b->SetPosition(Vec3(2, 0, 0));
    scene->Add(a.get());
    scene->Add(b.get());
    scene->SetActiveCamera(&camera);

    // The newest node is visited first, so the meshes are found as B0, B1, A0, A1. Putting each
    // one in front of the last gives A1, A0, B1, B0.
    const Lists lists = Cull();
    EXPECT_EQ((std::vector<std::string>{"A1", "A0", "B1", "B0"}), Names(lists.opaque));
    EXPECT_TRUE(lists.transparent.empty());
    // Pointers into the model's own meshes, which are drawn with its matrix.
    EXPECT_EQ(&a->Meshes()[1], lists.opaque.front());
    ExpectMatrixNear(a->ModelMatrix(), a->Meshes()[0].ModelMatrix(), 0);
    // Element 12 holds the x translation, here the model's own position.
    EXPECT_EQ(-2, a->Meshes()[0].ModelMatrix().m[12]);
}

TEST_F(SceneTest, MaterialsSortMeshesAndMorphTargetsAreNeverListed)
{
    MeshSpec morph = BoxMesh("smile");
    // The morph target gets no see-through material, yet it must be missing from the opaque list
    // as well.
    morph.morphTarget = true;
    const auto model = Load({BoxMesh("hull"), BoxMesh("glass"), morph, BoxMesh("sail")});
    std::unique_ptr<Material> seeThrough(CreateMaterial());
    seeThrough->SetOpaque(false);
    model->SetMaterialForMesh(seeThrough.get(), "glass");
    model->SetMaterialForMesh(seeThrough.get(), "sail");
    scene->Add(model.get());
    scene->SetActiveCamera(&camera);

    const Lists lists = Cull();
    EXPECT_EQ((std::vector<std::string>{"hull"}), Names(lists.opaque));
    // Reversed like the opaque list: glass is found before sail.
    EXPECT_EQ((std::vector<std::string>{"sail", "glass"}), Names(lists.transparent));
}

TEST_F(SceneTest, EachModelAndEachMeshIsTestedOnItsOwn)
{
    // Out of view, but its child is placed back in front of the camera.
    const auto away = Load({BoxMesh("away")});
    const auto child = Load({BoxMesh("child")});
    away->SetPosition(Vec3(1000, 0, 0));
    // Relative to the parent: 1000 - 1000 puts the child at the origin in world space.
    child->SetPosition(Vec3(-1000, 0, 0));
    // An empty layer mask must not hide a model; it only decides about lights.
    child->SetLayerMask(0);
    away->AddChild(child.get());
    // In view as a whole, with one mesh far beyond the camera's sides.
    const auto wide = Load({BoxMesh("near"), BoxMesh("far", Vec3(900, -1, -1), Vec3(1000, 1, 1))}, Vec3(-1, -1, -1),
                           Vec3(1000, 1, 1));
    scene->Add(away.get());
    scene->Add(wide.get());
    scene->SetActiveCamera(&camera);

    // The model added last, wide, is visited first, so "near" is found before "child" and ends up
    // behind it. The mesh "far" starts at x = 900, well past the view's edge at 10.
    const Lists lists = Cull();
    EXPECT_EQ((std::vector<std::string>{"child", "near"}), Names(lists.opaque));
}

// An orthographic camera far out along `direction` looks back at the origin;
// its far plane is the plane Dot(direction, p) = level, so it sees a box
// exactly when the box reaches beyond that level along the direction.
class WorldBoxTest : public SceneTest
{
protected:
    // Needs the scene to have this camera active already. The scene keeps pointing at the same
    // camera object, so changing its projection and position is enough for the next Cull.
    bool ReachesBeyond(const Vec3& direction, float level)
    {
        const float distance = 50;
        // The far distance is counted from the camera, 50 out: level 2 gives 48, which puts the
        // far plane at 50 - 48 = 2 along the direction.
        camera.SetProjection(-100, 100, -100, 100, 0.01f, distance - level);
        // The up vector must not be parallel to the line of sight, so the views along y use z
        // instead.
        camera.LookAt(direction * distance, Vec3(0, 0, 0), direction.y != 0 ? Vec3(0, 0, 1) : Vec3(0, 1, 0));
        return !Cull().opaque.empty();
    }

    // Probes the six faces of the world box within a small margin.
    void ExpectWorldBox(const Vec3& worldMin, const Vec3& worldMax, const char* what)
    {
        const float margin = 1e-3f;
        const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
        for (const Vec3& axis : axes)
        {
            // Along a negated axis the furthest point is the negated minimum: a box from x = -2
            // reaches 2 along -x.
            const float faces[2] = {Vec3::Dot(axis, worldMax), -Vec3::Dot(axis, worldMin)};
            const Vec3 directions[2] = {axis, -axis};
            for (int side = 0; side < 2; ++side)
            {
                const Vec3& d = directions[side];
                const std::string where = std::string(what) + ": face " + std::to_string(faces[side]) + " along (" +
                                          std::to_string(d.x) + ", " + std::to_string(d.y) + ", " +
                                          std::to_string(d.z) + ")";
                // The pair pins the face from both sides. A box too small by more than the margin
                // fails the first check, and one too large fails the second.
                EXPECT_TRUE(ReachesBeyond(d, faces[side] - margin)) << where;
                EXPECT_FALSE(ReachesBeyond(d, faces[side] + margin)) << where;
            }
        }
    }
};

TEST_F(WorldBoxTest, HoldsEveryTransformedCornerOfModelAndMesh)
{
    // Half extents of a box turned 45 degrees: (1 + 1) / sqrt(2) = sqrt(2) for the cube, and (1 +
    // 2) / sqrt(2), about 2.12, for the long box with half sizes 1 and 2.
    const float r2 = std::sqrt(2.0f);
    const float r3h = 3 / std::sqrt(2.0f);
    struct Case
    {
        const char* what;
        Vec3 boxMin;
        Vec3 boxMax;
        Quaternion rotation;
        float scale;
        Vec3 position;
        Vec3 worldMin;
        Vec3 worldMax;
    };
    // The quarter turn swaps the x and z half sizes, 1 and 2. The negative scale off centre turns
    // 0..1 into -1..0, so the old maximum becomes the new minimum; transforming only the two
    // extreme corners without sorting them again would give an inverted box. The 45 degree cases
    // need all the corners, since the two extreme ones do not reach the full width.
    const Case cases[] = {
        {"90 degrees about y", Vec3(-1, -1, -2), Vec3(1, 1, 2), Turn(Vec3(0, 1, 0), 90), 1, Vec3(), Vec3(-2, -1, -1),
         Vec3(2, 1, 1)},
        {"scaled by -1", Vec3(-1, -1, -2), Vec3(1, 1, 2), Quaternion(), -1, Vec3(), Vec3(-1, -1, -2), Vec3(1, 1, 2)},
        {"scaled by -1, off centre", Vec3(0, 0, 0), Vec3(1, 2, 3), Quaternion(), -1, Vec3(), Vec3(-1, -2, -3),
         Vec3(0, 0, 0)},
        {"translated", Vec3(0, 0, 0), Vec3(1, 2, 3), Quaternion(), 1, Vec3(5, -1, 2), Vec3(5, -1, 2), Vec3(6, 1, 5)},
        {"cube turned 45 degrees about y", Vec3(-1, -1, -1), Vec3(1, 1, 1), Turn(Vec3(0, 1, 0), 45), 1, Vec3(),
         Vec3(-r2, -1, -r2), Vec3(r2, 1, r2)},
        {"long box turned 45 degrees about y, moved", Vec3(-1, -1, -2), Vec3(1, 1, 2), Turn(Vec3(0, 1, 0), 45), 1,
         Vec3(0, 3, 0), Vec3(-r3h, 2, -r3h), Vec3(r3h, 4, r3h)},
        {"cube turned 45 degrees about x, scaled by 2", Vec3(-1, -1, -1), Vec3(1, 1, 1), Turn(Vec3(1, 0, 0), 45), 2,
         Vec3(), Vec3(-2, -2 * r2, -2 * r2), Vec3(2, 2 * r2, 2 * r2)},
    };
    for (const Case& c : cases)
    {
        // The model box alone, then the mesh box alone, decides.
        const auto byModel = Load({BoxMesh("mesh", Vec3(-60, -60, -60), Vec3(60, 60, 60))}, c.boxMin, c.boxMax);
        // The box of 60 units each way reaches past every face probed here, so only the smaller
        // box can take the mesh out of the list.
        const auto byMesh = Load({BoxMesh("mesh", c.boxMin, c.boxMax)}, Vec3(-60, -60, -60), Vec3(60, 60, 60));
        for (ModelImpl* model : {byModel.get(), byMesh.get()})
        {
            // A new scene for each model: the old one still lists the model before it, which could
            // answer the probes as well.
            scene.reset(static_cast<SceneImpl*>(CreateScene()));
            model->SetRotation(c.rotation);
            model->SetScale(c.scale);
            model->SetPosition(c.position);
            scene->Add(model);
            scene->SetActiveCamera(&camera);
            ExpectWorldBox(c.worldMin, c.worldMax, c.what);
        }
    }
}

TEST_F(SceneTest, LightsAreGivenByLayerMaskAlone)
{
    const auto one = Load({BoxMesh("one")});
    const auto two = Load({BoxMesh("two")});
    const auto none = Load({BoxMesh("none")});
    one->SetLayerMask(1);
    two->SetLayerMask(2);
    none->SetLayerMask(0);
    LightImpl mask2;
    LightImpl mask3;
    mask2.SetLayerMask(2);
    mask3.SetLayerMask(3);
    // Where a light is and where it points plays no part.
    mask3.SetPosition(Vec3(0, 0, 1e6f));
    mask3.SetDirection(Vec3(0, 0, 1));
    scene->Add(one.get());
    scene->Add(two.get());
    scene->Add(none.get());
    scene->Add(&mask2);
    scene->Add(&mask3);
    scene->SetActiveCamera(&camera);

    // The returned lists are not needed; the call is made because it hands the lights to the
    // meshes.
    Cull();
    // A light is given when the two masks share a bit: 1 & 2 is 0 but 1 & 3 is 1, so this mesh
    // gets only the second light. Mask 2 meets both, and mask 0 meets neither. Lights keep the
    // order in which they were added.
    EXPECT_EQ((std::vector<LightImpl*>{&mask3}), one->Meshes()[0].Lights());
    EXPECT_EQ((std::vector<LightImpl*>{&mask2, &mask3}), two->Meshes()[0].Lights());
    EXPECT_TRUE(none->Meshes()[0].Lights().empty());
}

TEST_F(SceneTest, OnlyLightsAddedToTheSceneAreGivenOut)
{
    const auto model = Load({BoxMesh("hull")});
    scene->Add(model.get());
    scene->SetActiveCamera(&camera);

    // Thirty-one lights: the reserved room is no limit.
    std::vector<std::unique_ptr<LightImpl>> lights;
    for (int i = 0; i < 31; ++i)
    {
        lights.push_back(std::make_unique<LightImpl>());
        scene->Add(lights.back().get());
    }
    // Added twice: given twice.
    scene->Add(lights[0].get());
    // In the graph, but not through the scene.
    LightImpl underModel;
    model->AddChild(&underModel);
    // Refused by the root, since the root already lies below it.
    LightImpl above;
    // Makes the scene's root a child of this light, so adding the light to the scene would close a
    // loop.
    above.AddChild(scene->Root());
    {
        StderrCapture stderrCapture;
        scene->Add(&above);
        EXPECT_EQ("Tried to add a scene graph node that already exists higher up in the hierarchy.\n",
                  stderrCapture.Text());
    }

    Cull();
    const std::vector<LightImpl*>& given = model->Meshes()[0].Lights();
    // The 31 lights plus the repeated one. The light under the model and the refused one must not
    // be counted.
    ASSERT_EQ(32u, given.size());
    for (int i = 0; i < 31; ++i)
    {
        EXPECT_EQ(lights[i].get(), given[i]);
    }
    // The repeat stands at the end, where the second Add put it, and the first entry keeps its
    // place.
    EXPECT_EQ(lights[0].get(), given[31]);
}

TEST_F(SceneTest, EveryCullStartsTheListedMeshesAfresh)
{
    const auto model = Load({BoxMesh("hull")});
    const auto other = Load({BoxMesh("crate")});
    LightImpl light;
    scene->Add(model.get());
    scene->Add(&light);
    scene->SetActiveCamera(&camera);
    // The first cull stores a matrix with x = 0 and one light in the mesh; the checks below look
    // for these old values.
    Cull();

    // Out of view now: the mesh keeps the matrix and the lights it had.
    model->SetPosition(Vec3(1000, 0, 0));
    light.SetLayerMask(0);
    EXPECT_TRUE(Cull().opaque.empty());
    // Still 0 and not 1000, since a mesh that is not listed gets no new matrix.
    EXPECT_EQ(0, model->Meshes()[0].ModelMatrix().m[12]);
    EXPECT_EQ((std::vector<LightImpl*>{&light}), model->Meshes()[0].Lights());

    // A mesh the caller left in a list stays behind the new ones and gets
    // its lights again.
    model->SetPosition(Vec3(0, 0, 0));
    // Matches the default layer mask of 1, which both models still have.
    light.SetLayerMask(1);
    // This model is never added to the scene, so its mesh can get the light only by being in the
    // caller's list.
    Mesh* leftOver = &other->Meshes()[0];
    Lists lists;
    lists.opaque.push_back(leftOver);
    scene->Cull(lists.opaque, lists.transparent);
    // New meshes go in front, so the one left over ends up last.
    EXPECT_EQ((std::vector<std::string>{"hull", "crate"}), Names(lists.opaque));
    EXPECT_EQ((std::vector<LightImpl*>{&light}), leftOver->Lights());
}

TEST_F(SceneTest, CullWithoutActiveCameraSolvesMatricesButListsNothing)
{
    const auto model = Load({BoxMesh("hull")});
    const auto child = Load({BoxMesh("child")});
    // Only the parent is added to the scene; the child is reached through it.
    model->AddChild(child.get());
    model->SetPosition(Vec3(3, 0, 0));
    scene->Add(model.get());

    // Must be set up before the cull, as it collects the lines logged from here on.
    Log::Capture capture;
    const Lists lists = Cull();
    EXPECT_EQ((std::vector<std::string>{"Assertion failed: Scene has no active camera."}), capture.Lines());
    EXPECT_TRUE(lists.opaque.empty());
    EXPECT_TRUE(lists.transparent.empty());
    // The 3 comes from the parent, which shows that the whole tree was solved although there was
    // no camera to cull with.
    EXPECT_EQ(3, child->ModelMatrix().m[12]);
}

TEST_F(SceneTest, SettersRefuseWhatTheyCannotUse)
{
    // The textures are created before the capture starts, so anything logged while creating them
    // stays out of the expected lines.
    std::unique_ptr<Texture> flat(CreateTexture("scene-flat.png", false, true, Texture::Tiling::Repeat,
                                                Texture::Filter::Linear));
    std::unique_ptr<Texture> cube(CreateTextureCube("sl.png", "sr.png", "st.png", "sb.png", "sf.png", "sk.png"));
    Log::Capture capture;

    EXPECT_EQ(nullptr, scene->ActiveCamera());
    // Asked twice on purpose: the message is logged on each call, not just the first.
    EXPECT_EQ(nullptr, scene->ActiveCamera());
    scene->SetActiveCamera(&camera);
    scene->SetActiveCamera(nullptr);
    // The refused null leaves the earlier camera in place.
    EXPECT_EQ(&camera, scene->ActiveCamera());

    scene->SetSkybox(nullptr);
    scene->SetSkybox(flat.get());
    EXPECT_EQ(nullptr, scene->Skybox());
    scene->SetSkybox(cube.get());
    // A flat texture is tried both before and after a cube map is set, to show that a refusal
    // neither sets a skybox nor clears one.
    scene->SetSkybox(flat.get());
    EXPECT_EQ(cube.get(), scene->Skybox());

    // The lines follow the order of the calls: two reads without a camera, the null camera, the
    // null skybox, then the flat texture twice.
    EXPECT_EQ((std::vector<std::string>{"No active camera", "No active camera",
                                        "SetActiveCamera: Tried to set a null camera.", "SetSkybox: cubeMap is null.",
                                        "SetSkybox: cubeMap is not a cube map.",
                                        "SetSkybox: cubeMap is not a cube map."}),
              capture.Lines());
}

TEST_F(SceneTest, CamerasAreListedByRenderTarget)
{
    std::unique_ptr<Texture> target(CreateRenderTexture(64, 64));
    CameraImpl screenFirst;
    CameraImpl screenLast;
    CameraImpl underModel;
    CameraImpl toTexture;
    toTexture.SetRenderTarget(target.get());
    CameraImpl activeOnly;
    // Has a render target but is never added to the graph, so it must not turn up in the texture
    // list.
    activeOnly.SetRenderTarget(target.get());
    const auto model = Load({BoxMesh("hull")});
    model->AddChild(&underModel);
    scene->Add(&screenFirst);
    scene->Add(&toTexture);
    scene->Add(model.get());
    scene->Add(&screenLast);
    scene->SetActiveCamera(&activeOnly);

    // Found as screenLast, underModel, toTexture, screenFirst; each put in front.
    std::list<CameraImpl*> screen{&camera};
    scene->GetCameras(scene->Root(), false, screen);
    EXPECT_EQ((std::list<CameraImpl*>{&screenFirst, &underModel, &screenLast, &camera}), screen);
    std::list<CameraImpl*> textures;
    scene->GetCameras(scene->Root(), true, textures);
    EXPECT_EQ((std::list<CameraImpl*>{&toTexture}), textures);

    // A camera that was never added is still the one culling uses.
    EXPECT_EQ((std::vector<std::string>{"hull"}), Names(Cull().opaque));
}

TEST_F(SceneTest, DestroyingTheSceneLeavesItsNodesAlone)
{
    const auto model = Load({BoxMesh("hull")});
    LightImpl light;
    scene->Add(model.get());
    scene->Add(&light);
    scene->Add(&camera);
    scene->SetActiveCamera(&camera);
    Cull();
    // Destroyed while the model, the light and the camera are still alive; it must not delete
    // them, as the test owns the model and the others are plain objects.
    scene.reset();

    SceneImpl next;
    // The same model goes into a second scene, which must list it as if it were new.
    next.Add(model.get());
    next.SetActiveCamera(&camera);
    std::list<Mesh*> opaque;
    std::list<Mesh*> transparent;
    next.Cull(opaque, transparent);
    EXPECT_EQ((std::vector<std::string>{"hull"}), Names(opaque));
    // Reads the light after its scene has gone, to show that the object is still usable.
    EXPECT_EQ(SceneGraphNode::Type::Light, light.GetType());
}
}
