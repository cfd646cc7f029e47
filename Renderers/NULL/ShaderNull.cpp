/*
 * Stands in for a shader where nothing is rendered. Load records the fragment path and reports
 * success, FragmentPath returns it, and the setters discard their arguments, so they can be called
 * before Load or after Deinit.
 */
#include "Shader.hpp"

// Nothing is compiled: the shader remembers only which fragment shader it
// was given.
struct Shader::Impl
{
    std::string fragmentPath;
};

Shader::Shader() : m(std::make_unique<Impl>()) {}

// Defaulted here because Impl must be a complete type when it is destroyed.
Shader::~Shader() = default;

// The target keeps the path from its own Load.
Shader& Shader::operator=(const Shader&)
{
    return *this;
}

void Shader::Load(const std::string&, const std::string& fragmentPath, const std::string&, const std::string&,
                  Error::Enum& outError)
{
    m->fragmentPath = fragmentPath;
    outError = Error::NO_ERRORS;
}

Error::Enum Shader::Reload(const std::string&, const std::string&, const std::string&, const std::string&)
{
    // Success is reported without touching the path that Load recorded.
    return Error::NO_ERRORS;
}

const std::string& Shader::FragmentPath() const
{
    // The reference is to the stored string, so a later Load changes what it shows.
    return m->fragmentPath;
}

void Shader::Use() {}

void Shader::Deinit() {}

void Shader::SetFloat(const std::string&, float) {}

void Shader::SetInt(const std::string&, int) {}

void Shader::SetMatrix(const std::string&, const Matrix44&) {}

void Shader::SetMatrices(const std::string&, const Matrix44*, int) {}

void Shader::SetTexture(const std::string&, const TextureImpl*, int) {}

void Shader::SetVector(const std::string&, const Vec3&) {}

void Shader::SetVector(const std::string&, const Vec4&) {}

void Shader::SetVectors(const std::string&, const Vec3*, int) {}

void Shader::SetVectors(const std::string&, const Vec4*, int) {}

void Shader::SetConstantBuffers() {}

void Shader::UnbindTextures() {}
