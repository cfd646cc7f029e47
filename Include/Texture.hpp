#ifndef TROVANE_TEXTURE_HPP
#define TROVANE_TEXTURE_HPP

#include <string>

#include "Export.hpp"

// An image, a cube map or a render target on the device.
class Texture
{
public:
    enum class Filter
    {
        Point = 0,
        Linear = 1,
        Anisotropic8 = 2,
        Anisotropic16 = 3
    };

    enum class Tiling
    {
        Repeat = 0,
        Clamp = 1
    };

    virtual ~Texture() {}

    virtual int Height() const = 0;
    virtual int Width() const = 0;
};

// The caller owns each texture and deletes it through this interface. Image
// and cube-map files are loaded once per process: later textures of the same
// file are copies of the first, with its settings.
TROV_EXPORT Texture* CreateTexture(const std::string& path, bool useMipmaps, bool sRGB, Texture::Tiling tiling,
                                   Texture::Filter filter);
// One named image of an atlas: it shares the atlas image, loaded once per
// process like an image file, and carries the entry's size. The metadata
// (read only when its path contains ".xml" or ".XML") is read anew each
// time; a name it lacks gives a 64 by 64 texture and a message.
TROV_EXPORT Texture* CreateTextureFromAtlas(const std::string& atlasPath, const std::string& atlasMetadataPath,
                                            const std::string& fileName);
// A width or height below 1 becomes 256.
TROV_EXPORT Texture* CreateRenderTexture(int width, int height);
TROV_EXPORT Texture* CreateRenderTextureCube(int size);
TROV_EXPORT Texture* CreateTextureCube(const std::string& left, const std::string& right, const std::string& top,
                                       const std::string& bottom, const std::string& front, const std::string& back);

#endif
