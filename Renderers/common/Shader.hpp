#ifndef TROVANE_SHADER_HPP
#define TROVANE_SHADER_HPP

#include <memory>
#include <string>

#include "Errors.hpp"
#include "Matrix.hpp"
#include "Vec3.hpp"

class TextureImpl;

// A shader program with named uniform values. Each renderer backend defines
// these operations in a source of its own.
class Shader
{
public:
    Shader();
    // Defined only by backends that compile shaders.
    Shader(const Shader& other);
    virtual ~Shader();

    Shader& operator=(const Shader& other);

    void Load(const std::string& vertexPath, const std::string& fragmentPath, const std::string& geometryPath,
              const std::string& defines, Error::Enum& outError);
    static Error::Enum Reload(const std::string& vertexPath, const std::string& fragmentPath,
                              const std::string& geometryPath, const std::string& defines);

    // Empty until the first Load: tells a loaded shader from a fresh one.
    const std::string& FragmentPath() const;
    // Defined only by backends that compile shaders.
    const std::string& VertexPath() const;
    const std::string& GeometryPath() const;
    const std::string& Defines() const;
    bool Equals(const Shader& other) const;

    void Use();
    void Deinit();
    void SetFloat(const std::string& name, float value);
    void SetInt(const std::string& name, int value);
    void SetMatrix(const std::string& name, const Matrix44& matrix);
    void SetMatrices(const std::string& name, const Matrix44* matrices, int count);
    void SetTexture(const std::string& name, const TextureImpl* texture, int textureUnit);
    void SetVector(const std::string& name, const Vec3& vec);
    void SetVector(const std::string& name, const Vec4& vec);
    void SetVectors(const std::string& name, const Vec3* vectors, int count);
    void SetVectors(const std::string& name, const Vec4* vectors, int count);
    void SetConstantBuffers();
    void UnbindTextures();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

#endif
