#include "TextureImpl.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
// Keyed by the mapped image path, by the atlas path or by the six face paths
// joined.
std::map<std::string, TextureImpl> pathToCachedTexture;
}
}

namespace
{
// Where the latest failed load is cached; nothing reads it by this key.
const char* const kDefaultTextureKey = "trovane_default_texture";
const int kDefaultRenderTextureSize = 256;
// The size of an atlas entry that the metadata does not name.
const int kMissingEntrySize = 64;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The test is on the path, not on the file's contents.
bool IsAtlasMetadataPath(const std::string& path)
{
    return Contains(path, ".xml") || Contains(path, ".XML");
}

// The number at the start of text as atoi reads it (leading blanks, a sign,
// decimal digits up to the first other character, 0 without digits), where
// atoi is undefined beyond int: such a number is clamped to int's range.
int ReadPixelCount(const std::string& text)
{
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (number > INT_MAX)
    {
        return INT_MAX;
    }
    if (number < INT_MIN)
    {
        return INT_MIN;
    }
    return static_cast<int>(number);
}
}

Texture* CreateTexture(const std::string& path, bool useMipmaps, bool sRGB, Texture::Tiling tiling,
                       Texture::Filter filter)
{
    return new TextureImpl(path, useMipmaps, sRGB, tiling, filter);
}

Texture* CreateTextureFromAtlas(const std::string& atlasPath, const std::string& atlasMetadataPath,
                                const std::string& fileName)
{
    return new TextureImpl(atlasPath, atlasMetadataPath, fileName, true);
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

// Only the whole atlas is cached; the entry's size and transform are set on
// this texture alone, each key with the size as it stands at that moment.
TextureImpl::TextureImpl(const std::string& atlasPath, const std::string& atlasMetadataPath,
                         const std::string& fileName, bool is_sRGB)
    : sRGB(is_sRGB), sampler{Texture::Filter::Linear, Texture::Tiling::Clamp}
{
    LoadWatchedFile(atlasPath);
    if (!IsAtlasMetadataPath(atlasMetadataPath))
    {
        return;
    }
    std::ifstream metadata(atlasMetadataPath);
    AtlasEntry entry = {width, height, scaleOffset};
    if (ReadAtlasEntry(metadata, fileName, entry))
    {
        width = entry.width;
        height = entry.height;
        scaleOffset = entry.scaleOffset;
        return;
    }
    Log::PrintFormat("Didn't find texture %s in atlas %s.", fileName.c_str(), atlasPath.c_str());
    id = 0;
    width = kMissingEntrySize;
    height = kMissingEntrySize;
    opaque = true;
    scaleOffset = Vec4(1, 1, 0, 0);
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
        // The watcher learns with each path how to reload it.
        FileWatcher& watcher = FileWatcher::Instance();
        watcher.SetTextureReloader(&TextureImpl::Reload);
        watcher.AddTexture(path);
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

namespace
{
// In float throughout: a zero size gives an infinite or not-a-number result.
void ApplyAtlasKey(const std::string& key, const std::string& value, AtlasEntry& entry)
{
    if (Contains(key, "XPos"))
    {
        entry.scaleOffset.z = static_cast<float>(ReadPixelCount(value)) / static_cast<float>(entry.width);
    }
    else if (Contains(key, "YPos"))
    {
        entry.scaleOffset.w = static_cast<float>(ReadPixelCount(value)) / static_cast<float>(entry.height);
    }
    else if (Contains(key, "Width"))
    {
        const int entryWidth = ReadPixelCount(value);
        entry.scaleOffset.x = 1.0f / (static_cast<float>(entry.width) / static_cast<float>(entryWidth));
        entry.width = entryWidth;
    }
    else if (Contains(key, "Height"))
    {
        const int entryHeight = ReadPixelCount(value);
        entry.scaleOffset.y = 1.0f / (static_cast<float>(entry.height) / static_cast<float>(entryHeight));
        entry.height = entryHeight;
    }
}

// Tokens alternate between key text and values as long as no value is
// empty; a key is any token holding its name, its value the token after it.
// Keys before the matching name are not applied.
bool ApplyAtlasLine(const std::vector<std::string>& tokens, const std::string& fileName, AtlasEntry& entry)
{
    bool matched = false;
    for (std::size_t t = 0; t + 1 < tokens.size(); ++t)
    {
        if (Contains(tokens[t], "Name") && tokens[t + 1] == fileName)
        {
            matched = true;
        }
        if (matched)
        {
            ApplyAtlasKey(tokens[t], tokens[t + 1], entry);
        }
    }
    return matched;
}
}

bool ReadAtlasEntry(std::istream& metadata, const std::string& fileName, AtlasEntry& entry)
{
    std::string line;
    while (std::getline(metadata, line))
    {
        if (!Contains(line, "<Image Name"))
        {
            continue;
        }
        std::vector<std::string> tokens;
        Tokenize(line, tokens, "\"");
        if (ApplyAtlasLine(tokens, fileName, entry))
        {
            return true;
        }
    }
    return false;
}

void Tokenize(const std::string& str, std::vector<std::string>& tokens, const std::string& delimiters)
{
    std::size_t start = str.find_first_not_of(delimiters);
    while (start != std::string::npos)
    {
        const std::size_t end = str.find_first_of(delimiters, start);
        tokens.push_back(str.substr(start, end - start));
        start = str.find_first_not_of(delimiters, end);
    }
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
