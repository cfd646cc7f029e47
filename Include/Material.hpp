#ifndef TROVANE_MATERIAL_HPP
#define TROVANE_MATERIAL_HPP

#include <string>

#include "Errors.hpp"
#include "Export.hpp"
#include "Matrix.hpp"
#include "Vec3.hpp"

class Texture;

// A shader program with named uniform values and an opaque flag. Shader
// files are found by name in the engine's shader search paths.
class Material
{
public:
    virtual ~Material() {}

    virtual bool Opaque() const = 0;
    virtual void SetOpaque(bool opaque) = 0;
    // Names without a file found for them are loaded as given. When the load
    // fails the material takes the default material's shader.
    virtual Error::Enum SetShaders(const std::string& vertexShaderPath, const std::string& fragmentShaderPath,
                                   const std::string& geometryShaderPath, const std::string& defines) = 0;
    virtual void SetFloat(const std::string& name, float value) = 0;
    virtual void SetMatrix(const std::string& name, const Matrix44& matrix) = 0;
    // At most seven textures; the texture is not owned and must outlive its use.
    virtual void SetTexture(const std::string& name, const Texture* texture) = 0;
    virtual void SetVector(const std::string& name, const Vec3& vector) = 0;
    virtual void SetVector(const std::string& name, const Vec4& vector) = 0;
};

// The caller owns the material and deletes it through this interface.
TROV_EXPORT Material* CreateMaterial();

#endif
