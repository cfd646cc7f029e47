/*
 * Pins down how shaders and vertex buffers behave when their operations have no visible effect. A
 * shader keeps only the fragment path of its latest load, which loading replaces and which
 * assignment, drawing calls and Deinit leave alone. The vertex buffer test has no expectations: it
 * passes if generating, copying, drawing and releasing run to the end.
 */
#include "Shader.hpp"
#include "TestSupport.hpp"
#include "VertexBuffer.hpp"

// The element types of the vertex buffer belong to the engine mesh.
#include "Mesh.hpp"

namespace
{
Error::Enum Load(Shader& shader, const std::string& fragmentPath)
{
    // Starts as a failure, so a NO_ERRORS result proves that Load wrote the value. The vertex path
    // names a missing file, yet loading is expected to succeed.
    Error::Enum error = Error::FILE_NOT_FOUND;
    shader.Load("missing.vsh", fragmentPath, "", "", error);
    return error;
}

TEST(ShaderNull, FragmentPathFollowsTheLatestLoad)
{
    Shader shader;
    EXPECT_EQ("", shader.FragmentPath());

    EXPECT_EQ(Error::NO_ERRORS, Load(shader, "shaders/unlit.fsh"));
    EXPECT_EQ("shaders/unlit.fsh", shader.FragmentPath());
    EXPECT_EQ(Error::NO_ERRORS, Load(shader, "shaders/lit.fsh"));
    EXPECT_EQ("shaders/lit.fsh", shader.FragmentPath());
    EXPECT_EQ(Error::NO_ERRORS, Load(shader, ""));
    EXPECT_EQ("", shader.FragmentPath());
}

TEST(ShaderNull, AssignmentCopiesNothing)
{
    Shader source;
    Shader target;
    Load(source, "a.fsh");
    Load(target, "b.fsh");
    target = source;
    // The target keeps the path of its own load, not that of the source.
    EXPECT_EQ("b.fsh", target.FragmentPath());
    EXPECT_EQ(Error::NO_ERRORS, Shader::Reload("a.vsh", "a.fsh", "", ""));
}

TEST(ShaderNull, OperationsDoNothing)
{
    Shader shader;
    Load(shader, "a.fsh");
    const Matrix44 matrices[2];
    const Vec3 vectors3[2];
    const Vec4 vectors4[2];
    shader.Use();
    shader.SetFloat("f", 1);
    shader.SetInt("i", 2);
    shader.SetMatrix("m", matrices[0]);
    shader.SetMatrices("ms", matrices, 2);
    shader.SetTexture("t", nullptr, 0);
    shader.SetVector("v3", vectors3[0]);
    shader.SetVector("v4", vectors4[0]);
    shader.SetVectors("v3s", vectors3, 2);
    shader.SetVectors("v4s", vectors4, 2);
    shader.SetConstantBuffers();
    shader.UnbindTextures();
    shader.Deinit();
    // The path outlasts Deinit as well as the calls before it.
    EXPECT_EQ("a.fsh", shader.FragmentPath());
}

TEST(VertexBufferNull, CopiesAndOperationsAreSafe)
{
    // Empty lists are enough, since no geometry is inspected.
    const std::vector<Face> faces;
    const std::vector<Vertex> vertices;
    const std::vector<Influence> influences;
    const std::vector<Vec3> positions;

    VertexBuffer original;
    original.Generate(faces, vertices, influences);
    VertexBuffer copy(original);
    copy.Generate(faces, vertices, positions, positions);
    copy.Bind();
    copy.Draw();
    VertexBuffer assigned;
    // Covers assignment apart from the copy constructor used above.
    assigned = copy;
    assigned.Draw();
    original.Deinit();
    copy.Deinit();
}
}
