#ifndef TROVANE_VERTEXBUFFER_HPP
#define TROVANE_VERTEXBUFFER_HPP

#include <memory>
#include <vector>

#include "Vec3.hpp"

// The element types belong to the engine's run-time mesh.
struct Face;
struct Vertex;
struct Influence;

// A mesh's geometry on the device. Each renderer backend defines these
// operations in a source of its own.
class VertexBuffer
{
public:
    VertexBuffer();
    VertexBuffer(const VertexBuffer& other);
    virtual ~VertexBuffer();

    VertexBuffer& operator=(const VertexBuffer& other);

    void Generate(const std::vector<Face>& faces, const std::vector<Vertex>& vertices,
                  const std::vector<Influence>& influences);
    // For a morph base mesh: the positions of its first and second target.
    void Generate(const std::vector<Face>& faces, const std::vector<Vertex>& vertices,
                  const std::vector<Vec3>& morphPositions1, const std::vector<Vec3>& morphPositions2);
    void Bind() const;
    void Draw() const;
    void Deinit();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

#endif
