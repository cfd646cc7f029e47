// Opens the shared library at run time and finds the factories under their
// plain names, as a renderer loader would.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "Camera.hpp"
#include "Light.hpp"

namespace
{
class DynamicLoad : public testing::Test
{
protected:
    void SetUp() override
    {
        library = dlopen(TROVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
    }

    void TearDown() override
    {
        if (library != nullptr)
        {
            dlclose(library);
        }
    }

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
    camera->LookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0));
    camera->MoveForward(1);
    EXPECT_FLOAT_EQ(6, camera->Position().z);
    delete light;
    delete camera;
}
}
