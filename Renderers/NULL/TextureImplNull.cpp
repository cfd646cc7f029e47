#include "TextureImpl.hpp"

// Nothing is opened, decoded or uploaded: every load succeeds and leaves the
// texture as its constructor set it.

TextureImpl::~TextureImpl() = default;

void TextureImpl::Bind(int) const {}

void TextureImpl::CreateRenderTexture2D(int, int, Format, Texture::Filter, Texture::Tiling) {}

void TextureImpl::CreateRenderTextureCube(int) {}

bool TextureImpl::Load(const std::string&, bool, bool)
{
    return true;
}

bool TextureImpl::Load(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&, bool, bool)
{
    return true;
}
