// Opens the shared library at run time and finds the factories under their
// plain names, as a renderer loader would.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "Audio.hpp"
#include "Camera.hpp"
#include "KeyboardInput.hpp"
#include "Light.hpp"
#include "Material.hpp"
#include "Model.hpp"
#include "MouseInput.hpp"
#include "Scene.hpp"
#include "Texture.hpp"

namespace
{
// Opens the library anew for each test and closes it afterwards. The code of every object a
// factory returns lives in the library, so a test must delete its objects before it ends.
class DynamicLoad : public testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves all function references at once, so an undefined one fails here with a
        // message and not at some later call. RTLD_LOCAL keeps the library's symbols out of the
        // global scope; the tests reach them through this handle.
        library = dlopen(TROVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
    }

    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, and then there is no handle
        // to close.
        if (library != nullptr)
        {
            dlclose(library);
        }
    }

    // Returns null for a name the library does not export, so each result is tested before it is
    // called. A plain name carries no parameter types: the signature given by the caller must
    // match the factory exactly, as neither the compiler nor dlsym can notice a difference.
    template <typename Factory>
    Factory Find(const char* name)
    {
        return reinterpret_cast<Factory>(dlsym(library, name));
    }

    void* library = nullptr;
};

TEST_F(DynamicLoad, FactoriesAreFoundUnderPlainNames)
{
    const auto createCamera = Find<Camera* (*)()>("CreateCamera");
    const auto createLight = Find<Light* (*)()>("CreateLight");
    ASSERT_NE(nullptr, createCamera);
    ASSERT_NE(nullptr, createLight);

    Camera* camera = createCamera();
    Light* light = createLight();
    EXPECT_EQ(SceneGraphNode::Type::Camera, camera->GetType());
    EXPECT_EQ(SceneGraphNode::Type::Light, light->GetType());
    // The camera stands at z = 5 and looks towards the origin. Moving forward by 1 takes it to z =
    // 6, so a positive amount leads away from the point looked at.
    camera->LookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0));
    camera->MoveForward(1);
    EXPECT_FLOAT_EQ(6, camera->Position().z);
    delete light;
    delete camera;
}

TEST_F(DynamicLoad, ModelMaterialTextureAndSceneFactoriesAreFound)
{
    // Strings and enums of the engine cross the library boundary here, so test and library must
    // agree on their layout.
    const auto createModel = Find<Model* (*)(const std::string&, Error::Enum*)>("CreateModel");
    const auto createMaterial = Find<Material* (*)()>("CreateMaterial");
    const auto createTexture =
        Find<Texture* (*)(const std::string&, bool, bool, Texture::Tiling, Texture::Filter)>("CreateTexture");
    const auto createTextureCube =
        Find<Texture* (*)(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&)>("CreateTextureCube");
    const auto createRenderTexture = Find<Texture* (*)(int, int)>("CreateRenderTexture");
    const auto createRenderTextureCube = Find<Texture* (*)(int)>("CreateRenderTextureCube");
    const auto createScene = Find<Scene* (*)()>("CreateScene");
    ASSERT_NE(nullptr, createModel);
    ASSERT_NE(nullptr, createMaterial);
    ASSERT_NE(nullptr, createTexture);
    ASSERT_NE(nullptr, createTextureCube);
    ASSERT_NE(nullptr, createRenderTexture);
    ASSERT_NE(nullptr, createRenderTextureCube);
    ASSERT_NE(nullptr, createScene);

    Error::Enum error = Error::count;
    // A file that does not exist still yields a model, an empty one, with the reason in the error
    // argument. It can be used and has to be deleted like any other.
    Model* model = createModel("/nonexistent/trovane-dlopen.trov", &error);
    EXPECT_EQ(Error::FILE_NOT_FOUND, error);
    EXPECT_TRUE(model->GetMeshNames().empty());
    Material* material = createMaterial();
    Texture* texture = createTexture("dlopen.png", false, true, Texture::Tiling::Clamp, Texture::Filter::Linear);
    Texture* cube = createTextureCube("l", "r", "t", "b", "f", "k");
    Texture* target = createRenderTexture(64, 64);
    Texture* cubeTarget = createRenderTextureCube(64);
    material->SetTexture("diffuse", texture);
    // The width stays 0 although 64 was asked for.
    EXPECT_EQ(0, target->Width());
    Scene* scene = createScene();
    scene->Add(model);
    scene->SetSkybox(cube);
    EXPECT_NE(nullptr, model->Parent());
    // Neither the scene nor the material takes ownership: the test deletes each object itself,
    // once, and the scene goes before the model that was added to it.
    delete scene;
    delete cubeTarget;
    delete target;
    delete cube;
    delete texture;
    delete material;
    delete model;
}

TEST_F(DynamicLoad, AtlasAudioAndInputFactoriesAreFound)
{
    const auto createTextureFromAtlas =
        Find<Texture* (*)(const std::string&, const std::string&, const std::string&)>("CreateTextureFromAtlas");
    const auto createAudio = Find<Audio* (*)()>("CreateAudio");
    const auto createKeyboardInput = Find<KeyboardInput* (*)()>("CreateKeyboardInput");
    const auto createMouseInput = Find<MouseInput* (*)()>("CreateMouseInput");
    ASSERT_NE(nullptr, createTextureFromAtlas);
    ASSERT_NE(nullptr, createAudio);
    ASSERT_NE(nullptr, createKeyboardInput);
    ASSERT_NE(nullptr, createMouseInput);

    // The metadata path is no ".xml" one: the entry is the whole atlas.
    Texture* entry = createTextureFromAtlas("dlopen-atlas.png", "dlopen-atlas.txt", "ship.png");
    EXPECT_EQ(0, entry->Width());
    Audio* audio = createAudio();
    audio->SetMute(true);
    EXPECT_TRUE(audio->IsMuted());
    KeyboardInput* keyboard = createKeyboardInput();
    EXPECT_FALSE(keyboard->IsDown(trov::keyboardinput::KEY_ESC));
    MouseInput* mouse = createMouseInput();
    // Both start at 1, so a call that left them alone would give a sum of 2.
    int x = 1;
    int y = 1;
    mouse->GetPosition(x, y);
    EXPECT_EQ(0, x + y);
    EXPECT_FALSE(mouse->IsDown(trov::mouseinput::MOUSE_BUTTON_LEFT));
    // Everything created from the library is deleted before TearDown closes it.
    delete mouse;
    delete keyboard;
    delete audio;
    delete entry;
}
}
