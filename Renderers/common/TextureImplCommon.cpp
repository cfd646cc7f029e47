/*
 * Creates textures for callers and keeps a cache of loaded ones, so that a repeated request copies
 * an existing object instead of loading the image again. The factory functions build TextureImpl
 * objects, whose loading constructors try the cache first, call the backend's Load on a miss and
 * store the outcome. Single-image files that load are also registered with the file watcher, and
 * Reload later refreshes their cache entry in place. The decoding helpers at the end give backends
 * raw pixels.
 */
#include "TextureImpl.hpp"

#include <cstring>
#include <map>

#include "FileWatcher.hpp"
#include "Log.hpp"
#include "Platform.hpp"

// The decoder's functions stay private to the library.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace Global
{
namespace
{
// Keyed by the mapped image path or by the six face paths joined.
std::map<std::string, TextureImpl> pathToCachedTexture;
}
}

namespace
{
// Where the latest failed load is cached; nothing reads it by this key.
const char* const kDefaultTextureKey = "trovane_default_texture";
const int kDefaultRenderTextureSize = 256;
}

Texture* CreateTexture(const std::string& path, bool useMipmaps, bool sRGB, Texture::Tiling tiling,
                       Texture::Filter filter)
{
    return new TextureImpl(path, useMipmaps, sRGB, tiling, filter);
}

// Each dimension is corrected separately, so 0 by 512 becomes 256 by 512. The caller owns the
// returned object.
Texture* CreateRenderTexture(int width, int height)
{
    if (width < 1)
    {
        Log::PrintFormat("MakeRenderTexture: Invalid width %d, defaulting to 256.", width);
        width = kDefaultRenderTextureSize;
    }
    if (height < 1)
    {
        Log::PrintFormat("MakeRenderTexture: Invalid height %d, defaulting to 256.", height);
        height = kDefaultRenderTextureSize;
    }
    TextureImpl* texture = new TextureImpl();
    texture->CreateRenderTexture2D(width, height, TextureImpl::Format::UnsignedByte, Texture::Filter::Linear,
                                   Texture::Tiling::Repeat);
    return texture;
}

Texture* CreateRenderTextureCube(int size)
{
    TextureImpl* texture = new TextureImpl();
    texture->CreateRenderTextureCube(size);
    return texture;
}

Texture* CreateTextureCube(const std::string& left, const std::string& right, const std::string& top,
                           const std::string& bottom, const std::string& front, const std::string& back)
{
    return new TextureImpl(left, right, top, bottom, front, back);
}

TextureImpl::TextureImpl() = default;

TextureImpl::TextureImpl(const std::string& path, bool useMipmaps, bool is_sRGB, Texture::Tiling tiling,
                         Texture::Filter filter)
    : sRGB(is_sRGB), hasMipmaps(useMipmaps), sampler{filter, tiling}
{
    // The path is mapped first because the same string serves as cache key, watcher entry and load
    // path, and Reload must find it again.
    LoadWatchedFile(GetFullPath(path.c_str()));
}

TextureImpl::TextureImpl(const std::string& left, const std::string& right, const std::string& top,
                         const std::string& bottom, const std::string& front, const std::string& back)
    : cubeMap(true), sampler{Texture::Filter::Linear, Texture::Tiling::Clamp}
{
    const std::string key = left + right + top + bottom + front + back;
    if (TakeCached(key))
    {
        return;
    }
    StoreInCache(key, Load(left, right, top, bottom, front, back, true, true));
}

// A hit overwrites every field, including the flags and sampler the constructor has just set, with
// those of the cached object.
bool TextureImpl::TakeCached(const std::string& key)
{
    const auto cached = Global::pathToCachedTexture.find(key);
    if (cached == Global::pathToCachedTexture.end())
    {
        return false;
    }
    *this = cached->second;
    return true;
}

void TextureImpl::LoadWatchedFile(const std::string& path)
{
    if (TakeCached(path))
    {
        return;
    }
    const bool loaded = Load(path, hasMipmaps, sRGB);
    if (loaded)
    {
        // Registered only after a successful load, which is also the only case stored under this
        // path, so a watched path has an entry for Reload.
        FileWatcher::Instance().AddTexture(path);
    }
    StoreInCache(path, loaded);
}

void TextureImpl::StoreInCache(const std::string& key, bool loaded) const
{
    // A failed load leaves its own key absent, so the next request for it tries to load again.
    Global::pathToCachedTexture[loaded ? key : kDefaultTextureKey] = *this;
}

void TextureImpl::Reload(const std::string& path)
{
    if (Global::pathToCachedTexture.count(path) == 0)
    {
        Log::Assert(false, "Tried to reload a texture that wasn't loaded.");
    }
    TextureImpl& entry = Global::pathToCachedTexture[path];
    // Calls Load directly, since going through the cache would only return the old image; the
    // entry's own flags are reused.
    entry.Load(path, entry.HasMipmaps(), entry.IsSRGB());
}

unsigned char* LoadTextureData(const std::string& path, int& outWidth, int& outHeight, int& outComponents)
{
    const int requestedChannels = 4;
    // The pixels have four channels whatever the file holds, while outComponents receives the
    // file's own count: a 2 by 2 RGB image gives 3 there but 16 bytes of data.
    unsigned char* pixels = stbi_load(path.c_str(), &outWidth, &outHeight, &outComponents, requestedChannels);
    if (pixels == nullptr)
    {
        ReportTextureDataFailure(path, stbi_failure_reason());
    }
    return pixels;
}

void FreeTextureData(unsigned char* data)
{
    stbi_image_free(data);
}

void ReportTextureDataFailure(const std::string& path, const char* reason)
{
    if (reason != nullptr && std::strcmp(reason, "progressive jpeg") == 0)
    {
        Log::PrintFormat("%s is a progressive JPEG which is not supported by stb_image.c.", path.c_str());
    }
}
