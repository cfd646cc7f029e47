#ifndef TROVANE_MATERIALIMPL_HPP
#define TROVANE_MATERIALIMPL_HPP

#include <memory>

#include "Material.hpp"

class Shader;

class MaterialImpl : public Material
{
public:
    MaterialImpl();
    ~MaterialImpl() override;

    // The material of meshes that were given none; its shader is taken by
    // materials whose own shaders fail to load.
    static MaterialImpl& Default();
    // Directories are searched in the order added.
    static void AddShaderSearchPath(const std::string& path);

    bool Opaque() const override;
    void SetOpaque(bool opaque) override;
    Error::Enum SetShaders(const std::string& vertexShaderPath, const std::string& fragmentShaderPath,
                           const std::string& geometryShaderPath, const std::string& defines) override;
    void SetFloat(const std::string& name, float value) override;
    void SetMatrix(const std::string& name, const Matrix44& matrix) override;
    void SetTexture(const std::string& name, const Texture* texture) override;
    void SetVector(const std::string& name, const Vec3& vector) override;
    void SetVector(const std::string& name, const Vec4& vector) override;

    // Makes the program current with all the material's values. A material
    // without a shader loads "unlit" first.
    void Apply();
    // The shader, after loading "unlit" if there is none yet.
    Shader& GetShader();

private:
    void EnsureShader();

    struct Impl;
    std::unique_ptr<Impl> m;
};

#endif
