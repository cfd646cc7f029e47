/*
 * Stores named shader values and sends them to a shader when the material is applied. Setters only
 * write to maps, so values may be set before any shader is loaded and survive a change of shaders.
 * SetShaders resolves names through the search paths, which all materials share, so those must be
 * added first. Apply and GetShader both go through EnsureShader.
 */
#include "MaterialImpl.hpp"

#include <fstream>
#include <initializer_list>
#include <list>
#include <unordered_map>

#include "Log.hpp"
#include "Platform.hpp"
#include "Shader.hpp"
#include "TextureImpl.hpp"

struct MaterialImpl::Impl
{
    Shader shader;
    std::unordered_map<std::string, float> floats;
    std::unordered_map<std::string, Matrix44> matrices;
    // Not owned: a texture must outlive its use by the material.
    std::unordered_map<std::string, const TextureImpl*> textures;
    std::unordered_map<std::string, Vec3> vec3s;
    std::unordered_map<std::string, Vec4> vec4s;
    // SceneImpl::Cull reads this to choose between the opaque and the transparent list.
    bool opaque = true;
};

namespace
{
std::list<std::string> sShaderSearchPaths;
MaterialImpl defaultMaterial;

// One unit fewer than the device offers.
const std::size_t kMaxTextures = TextureImpl::MAX_TEXTURE_UNIT - 1;

const std::initializer_list<const char*> kVertexExtensions = {".vsh", ".vert", ".glsl"};
const std::initializer_list<const char*> kFragmentExtensions = {".fsh", ".frag", ".glsl"};
const std::initializer_list<const char*> kGeometryExtensions = {".gsh", ".glsl"};

bool FileExists(const std::string& path)
{
    std::ifstream file(GetFullPath(path.c_str()));
    return file.good();
}

// The first search path holding any candidate wins; within it, the earlier
// extension. Without a hit the name is used as given, so full paths work.
std::string FindShaderFile(const std::string& name, std::initializer_list<const char*> extensions)
{
    // With paths "a/" and "b/", the vertex name "unlit" is tried as a/unlit.vsh, a/unlit.vert,
    // a/unlit.glsl, then b/unlit.vsh and so on.
    for (const std::string& directory : sShaderSearchPaths)
    {
        for (const char* extension : extensions)
        {
            const std::string candidate = directory + name + extension;
            if (FileExists(candidate))
            {
                return candidate;
            }
        }
    }
    return name;
}
}

Material* CreateMaterial()
{
    return new MaterialImpl();
}

MaterialImpl::MaterialImpl() : m(std::make_unique<Impl>()) {}

MaterialImpl::~MaterialImpl() = default;

MaterialImpl& MaterialImpl::Default()
{
    return defaultMaterial;
}

void MaterialImpl::AddShaderSearchPath(const std::string& path)
{
    std::string directory = path;
    // An empty path stays empty: names are then tried relative to the
    // working directory.
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\')
    {
        // FindShaderFile joins directory and name as they stand, so "shaders" has to become
        // "shaders/"; a path already ending in either slash is kept.
        directory += '/';
    }
    sShaderSearchPaths.push_back(directory);
}

bool MaterialImpl::Opaque() const
{
    return m->opaque;
}

void MaterialImpl::SetOpaque(bool opaque)
{
    m->opaque = opaque;
}

Error::Enum MaterialImpl::SetShaders(const std::string& vertexShaderPath, const std::string& fragmentShaderPath,
                                     const std::string& geometryShaderPath, const std::string& defines)
{
    const std::string vertexFile = FindShaderFile(vertexShaderPath, kVertexExtensions);
    const std::string fragmentFile = FindShaderFile(fragmentShaderPath, kFragmentExtensions);
    const std::string geometryFile = FindShaderFile(geometryShaderPath, kGeometryExtensions);

    Error::Enum result = Error::NO_ERRORS;
    m->shader.Load(vertexFile, fragmentFile, geometryFile, defines, result);
    // The error is still returned after the fallback, so the caller learns of the failure although
    // the material has taken the default's shader.
    if (result != Error::NO_ERRORS)
    {
        m->shader = defaultMaterial.m->shader;
    }
    return result;
}

void MaterialImpl::SetFloat(const std::string& name, float value)
{
    m->floats[name] = value;
}

void MaterialImpl::SetMatrix(const std::string& name, const Matrix44& matrix)
{
    m->matrices[name] = matrix;
}

void MaterialImpl::SetTexture(const std::string& name, const Texture* texture)
{
    if (m->textures.size() >= kMaxTextures)
    {
        Log::PrintFormat("Material %s has too many textures", name);
        return;
    }
    m->textures[name] = static_cast<const TextureImpl*>(texture);
}

void MaterialImpl::SetVector(const std::string& name, const Vec3& vector)
{
    m->vec3s[name] = vector;
}

void MaterialImpl::SetVector(const std::string& name, const Vec4& vector)
{
    m->vec4s[name] = vector;
}

void MaterialImpl::Apply()
{
    EnsureShader();
    Shader& shader = m->shader;
    shader.Use();

    // Units are numbered from 0 in the map's iteration order, which is unspecified. Adding a
    // texture can therefore move others to new units; only the name identifies a texture.
    int textureUnit = 0;
    for (const auto& [name, texture] : m->textures)
    {
        shader.SetTexture(name, texture, textureUnit++);
    }
    for (const auto& [name, value] : m->floats)
    {
        shader.SetFloat(name, value);
    }
    for (const auto& [name, matrix] : m->matrices)
    {
        shader.SetMatrix(name, matrix);
    }
    for (const auto& [name, vector] : m->vec3s)
    {
        shader.SetVector(name, vector);
    }
    for (const auto& [name, vector] : m->vec4s)
    {
        shader.SetVector(name, vector);
    }
}

// The reference stays valid for the material's lifetime, but a later SetShaders changes the shader
// behind it.
Shader& MaterialImpl::GetShader()
{
    EnsureShader();
    return m->shader;
}

void MaterialImpl::EnsureShader()
{
    // The fragment path is the sign of a loaded shader. SetShaders never calls back into this
    // method, so loading "unlit" cannot recurse.
    if (m->shader.FragmentPath().empty())
    {
        Log::PrintLine("Material doesn't contain shader, loading unlit.");
        SetShaders("unlit", "unlit", "", "");
    }
}
