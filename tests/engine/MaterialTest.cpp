/*
 * Follows a material from its shader names to the files found for them, and checks its fallback
 * shader, its texture limit and the default that meshes share. The search is observed through the
 * fragment path that the shader keeps, and warnings through a log capture. Search paths stay in
 * force for the whole process, so a file name used in one test must not turn up in another.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Log.hpp"
#include "MaterialImpl.hpp"
#include "Mesh.hpp"
#include "RunProgram.hpp"
#include "Shader.hpp"
#include "TestSupport.hpp"
#include "TextureImpl.hpp"

namespace
{
namespace fs = std::filesystem;

// Search paths only grow within the process, so every test uses a directory
// and shader names of its own; the null shader keeps only the fragment path,
// which shows the search.
class MaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        directory = trovtest::MakeTempDir();
    }

    void TearDown() override { fs::remove_all(directory); }

    // Creates the parent directories as needed; the content does not matter, as the search only
    // looks for the file.
    std::string MakeFile(const std::string& relativePath)
    {
        const fs::path path = directory / relativePath;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "void main() {}";
        return path.string();
    }

    std::string Dir(const std::string& name) const { return (directory / name).string(); }

    // Uses a new material for every name, so no result depends on a shader set before. The path is
    // returned as a copy because the material ends with the call.
    static std::string FragmentFound(const std::string& name)
    {
        MaterialImpl material;
        EXPECT_EQ(Error::NO_ERRORS, material.SetShaders(name, name, "", ""));
        return material.GetShader().FragmentPath();
    }

    fs::path directory;
};

TEST_F(MaterialTest, ShaderFilesAreFoundByPathThenExtension)
{
    MakeFile("a/order.frag");
    MakeFile("b/order.fsh");
    MakeFile("a/both.frag");
    MakeFile("a/both.fsh");
    MakeFile("b/shared.glsl");
    MakeFile("b/shared.vert");
    MaterialImpl::AddShaderSearchPath(Dir("a"));
    // The slash given here must not be doubled: the expected path for "shared" has just one.
    MaterialImpl::AddShaderSearchPath(Dir("b") + "/");

    struct Case
    {
        std::string name;
        std::string found;
    };
    // Within a directory .fsh comes before .frag, and .glsl before .vert. A name without a match
    // is kept as it is, and so is "order.frag", although a/order.frag exists: an extension is
    // added to every name that is searched for.
    const Case cases[] = {
        // The first directory with any candidate wins over an earlier extension.
        {"order", Dir("a") + "/order.frag"},
        {"both", Dir("a") + "/both.fsh"},
        {"shared", Dir("b") + "/shared.glsl"},
        {"none", "none"},
        {"order.frag", "order.frag"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.found, FragmentFound(c.name)) << c.name;
    }
}

// A path ending in a backslash gets no '/': the file name then holds it.
TEST_F(MaterialTest, PathEndingInABackslashIsStoredUnchanged)
{
    const std::string file = MakeFile("win\\tool.fsh");
    MaterialImpl::AddShaderSearchPath(Dir("win\\"));
    EXPECT_EQ(file, FragmentFound("tool"));
}

// An empty path has no separator to test; it stays empty, so a name is tried
// as it stands with each extension.
TEST_F(MaterialTest, EmptySearchPathTriesNamesAsTheyStand)
{
    const std::string file = MakeFile("solo.fsh");
    MaterialImpl::AddShaderSearchPath("");
    EXPECT_EQ(file, FragmentFound(Dir("solo")));
}

TEST_F(MaterialTest, MaterialWithoutShaderLoadsUnlitOnce)
{
    const char* const message = "Material doesn't contain shader, loading unlit.";
    MaterialImpl material;
    EXPECT_TRUE(material.Opaque());
    material.SetOpaque(false);
    EXPECT_FALSE(material.Opaque());
    material.SetFloat("gloss", 0.5f);
    material.SetFloat("gloss", 0.75f);
    // The same name may be set again, even with a value of another type.
    material.SetVector("gloss", Vec3(1, 2, 3));
    material.SetVector("tint", Vec4(1, 0, 0, 1));
    material.SetMatrix("bones", Matrix44::identity);

    Log::Capture capture;
    material.Apply();
    material.Apply();
    EXPECT_EQ((std::vector<std::string>{message}), capture.Lines());
    EXPECT_EQ("unlit", material.GetShader().FragmentPath());

    MaterialImpl fresh;
    // Asking for the shader is enough to load the fallback, without Apply; being a new material,
    // it logs the message a second time.
    EXPECT_EQ("unlit", fresh.GetShader().FragmentPath());
    EXPECT_EQ((std::vector<std::string>{message, message}), capture.Lines());
}

TEST_F(MaterialTest, SevenTexturesAtMost)
{
    const std::unique_ptr<Texture> texture(CreateRenderTexture(1, 1));
    MaterialImpl material;
    // Fills units 0 to 6, the full seven.
    for (int i = 0; i < 7; ++i)
    {
        material.SetTexture("unit" + std::to_string(i), texture.get());
    }
    Log::Capture capture;
    material.SetTexture("unit7", texture.get());
    // Once the limit is reached, even a name that is already set is refused.
    material.SetTexture("unit0", texture.get());
    EXPECT_EQ((std::vector<std::string>{"Material unit7 has too many textures",
                                        "Material unit0 has too many textures"}),
              capture.Lines());
    material.SetShaders("", "lit", "", "");
    material.Apply();
    // Still two lines: with a shader set, Apply neither falls back to unlit nor repeats the
    // warnings.
    EXPECT_EQ(2u, capture.Lines().size());
}

TEST_F(MaterialTest, MeshesWithoutAMaterialUseTheDefault)
{
    // Compares addresses: the mesh refers to the one shared default, not to a copy of it.
    EXPECT_EQ(&MaterialImpl::Default(), Mesh().Material());
    std::unique_ptr<Material> material(CreateMaterial());
    EXPECT_TRUE(material->Opaque());
}
}
