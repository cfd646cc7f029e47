#ifndef TROVANE_RENDERQUEUE_HPP
#define TROVANE_RENDERQUEUE_HPP

#include <memory>
#include <vector>

#include "Vec3.hpp"

class Shader;
class TextureImpl;

// Collects textured, coloured triangle and line lists and merges them into
// batches, one per sorting value, texture id and exact colour, so that a
// drawing backend draws each batch at once. Each renderer backend defines
// these operations, and its batch record, in a source of its own.
class RenderQueue
{
public:
    // A vertex: position and texture coordinate.
    struct Vec3uv
    {
        // The position is left for the caller to set.
        Vec3uv() : u(0), v(0) {}
        Vec3uv(float aX, float aY, float aZ, float aU, float aV) : x(aX), y(aY), z(aZ), u(aU), v(aV) {}

        // Defined only by backends that offset vertices.
        Vec3uv operator+(const Vec3& offset) const;

        float x, y, z;
        float u, v;
    };

    enum class PrimitiveType
    {
        Triangles = 0,
        Lines = 1
    };

    struct Impl;

    // A drawing backend draws with the shader; the queue does not own it.
    explicit RenderQueue(Shader& shader);
    virtual ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // The vertices join the first batch with the same sorting value, the
    // same texture id (both textures non-null) and exactly the same colour,
    // whatever its primitive type; otherwise they open a batch. The texture
    // is not owned.
    void Add(PrimitiveType aPrimitive, const std::vector<Vec3uv>& aVertices, const TextureImpl* aTexture,
             int aSortingValue, float aRed, float aGreen, float aBlue, float aOpacity);
    // Draws the batches and empties the queue.
    void Flush();
    void Deinit() const;

    // The batches and slots, for the engine's checks; the backend defines
    // what they hold.
    const Impl& State() const { return *m; }

private:
    std::unique_ptr<Impl> m;
};

#endif
