#ifndef TROVANE_TEXTUREIMPL_HPP
#define TROVANE_TEXTUREIMPL_HPP

#include <istream>
#include <string>
#include <vector>

#include "Texture.hpp"
#include "Vec3.hpp"

// The engine's one texture class. The constructors, the cache and the reload
// are shared by every renderer backend; the device operations are defined
// by each backend in a source of its own.
class TextureImpl : public Texture
{
public:
    struct Sampler
    {
        Texture::Filter filter;
        Texture::Tiling tiling;
    };

    // Pixel formats of render targets.
    enum class Format
    {
        UnsignedByte = 0,
        HalfFloat = 1,
        Float = 2
    };

    static constexpr int MAX_TEXTURE_UNIT = 8;

    TextureImpl();
    TextureImpl(const std::string& path, bool useMipmaps, bool is_sRGB, Texture::Tiling tiling,
                Texture::Filter filter);
    // The entry fileName of an atlas: the atlas image, with the entry's size
    // and the transform of its texture coordinates into the atlas.
    TextureImpl(const std::string& atlasPath, const std::string& atlasMetadataPath, const std::string& fileName,
                bool is_sRGB);
    TextureImpl(const std::string& left, const std::string& right, const std::string& top,
                const std::string& bottom, const std::string& front, const std::string& back);
    ~TextureImpl() override;

    // Loads the cached texture of a path again; the file watcher calls it.
    // Textures handed out earlier are copies and keep what they have.
    static void Reload(const std::string& path);

    int Width() const override { return width; }
    int Height() const override { return height; }
    unsigned int Id() const { return id; }
    bool IsCubemap() const { return cubeMap; }
    unsigned int FBO() const { return fboId; }
    bool HasMipmaps() const { return hasMipmaps; }
    bool IsSRGB() const { return sRGB; }
    bool Opaque() const { return opaque; }
    const Sampler& GetSampler() const { return sampler; }
    const Vec4 ScaleOffset() const { return scaleOffset; }

    void Bind(int textureUnit) const;
    void CreateRenderTexture2D(int aWidth, int aHeight, Format format, Texture::Filter filter,
                               Texture::Tiling tiling);
    void CreateRenderTextureCube(int size);
    // Defined only by backends that generate noise.
    void CreateNoise(int size);

private:
    // True on success; the device part sets what it knows of the image.
    bool Load(const std::string& path, bool useMipmaps, bool is_sRGB);
    bool Load(const std::string& left, const std::string& right, const std::string& top, const std::string& bottom,
              const std::string& front, const std::string& back, bool useMipmaps, bool is_sRGB);

    // Takes the cached texture of a key; false when there is none.
    bool TakeCached(const std::string& key);
    // Loads a file that the watcher may reload, and caches the result.
    void LoadWatchedFile(const std::string& path);
    void StoreInCache(const std::string& key, bool loaded) const;

    int width = 0;
    int height = 0;
    unsigned int id = 0;
    bool opaque = true;
    // Texture-coordinate scale in x, y and offset in z, w.
    Vec4 scaleOffset = Vec4(1, 1, 0, 0);
    bool sRGB = true;
    bool hasMipmaps = false;
    bool cubeMap = false;
    unsigned int fboId = 0;
    Sampler sampler = {Texture::Filter::Linear, Texture::Tiling::Repeat};
};

// The size of an atlas entry and the transform of its texture coordinates
// into the atlas (x, y scale, z, w offset).
struct AtlasEntry
{
    int width;
    int height;
    Vec4 scaleOffset;
};

// Applies to entry, which starts as the whole atlas, the keys of the first
// "<Image Name" line of the metadata that names fileName; false, with entry
// unchanged, when no line does.
bool ReadAtlasEntry(std::istream& metadata, const std::string& fileName, AtlasEntry& entry);

// Appends to tokens every maximal run of characters of str that are not in
// delimiters, in order; delimiters never give empty tokens.
void Tokenize(const std::string& str, std::vector<std::string>& tokens, const std::string& delimiters);

// Pixels of an image file as four 8-bit channels, for backends that upload
// them; null when the file cannot be decoded. Release them with
// FreeTextureData.
unsigned char* LoadTextureData(const std::string& path, int& outWidth, int& outHeight, int& outComponents);
void FreeTextureData(unsigned char* data);

// Reports the one decoder failure the user can act on: a progressive JPEG.
void ReportTextureDataFailure(const std::string& path, const char* reason);

#endif
