/*
 * Accepts the calls a mesh makes on its vertex buffer and ignores the geometry, so Generate, Bind,
 * Draw and Deinit have no required order here.
 */
#include "VertexBuffer.hpp"

// Nothing is uploaded or drawn.
struct VertexBuffer::Impl
{
};

VertexBuffer::VertexBuffer() : m(std::make_unique<Impl>()) {}

VertexBuffer::VertexBuffer(const VertexBuffer&) {}

VertexBuffer::~VertexBuffer() = default;

VertexBuffer& VertexBuffer::operator=(const VertexBuffer&)
{
    // There is no buffer state to copy, so the target is left as it is.
    return *this;
}

void VertexBuffer::Generate(const std::vector<Face>&, const std::vector<Vertex>&, const std::vector<Influence>&) {}

void VertexBuffer::Generate(const std::vector<Face>&, const std::vector<Vertex>&, const std::vector<Vec3>&,
                            const std::vector<Vec3>&)
{
}

void VertexBuffer::Bind() const {}

void VertexBuffer::Draw() const {}

void VertexBuffer::Deinit() {}
