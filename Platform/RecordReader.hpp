#ifndef TROVANE_RECORDREADER_HPP
#define TROVANE_RECORDREADER_HPP

// Reads the little-endian fields of a model file, for the model loader (the
// header and the skin flags) and the run-time mesh (the mesh records), which
// take turns on one reader. The bytes come from memory or from a file read
// in large pieces into one buffer that is reused, so that a load touches
// each page of memory once, in what the fields are read into.
//
// Every read is bounds-checked. After the first failure (the data ends, a
// negative count, a count beyond the bytes that remain, a reference that the
// caller refuses) every read yields zero, so nothing is ever sized by a
// count that failed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Errors.hpp"
#include "Matrix.hpp"
#include "Vec3.hpp"

// The widths of the model file's fields and records as the engine reads
// them: a count is taken only when that many of its smallest records still
// fit in the bytes that remain.
namespace ModelFileLayout
{
const std::size_t kTagBytes = 2;
const std::size_t kVertexBytes = 64;
const std::size_t kTriangleIndexBytes = 3 * 2;
// The indices, and the face normal that each triangle has further on.
const std::size_t kTriangleBytes = kTriangleIndexBytes + 3 * 4;
const std::size_t kInfluenceBytes = 8 * 4;
const std::size_t kMatrixBytes = 16 * 4;
// Two matrices and a child count.
const std::size_t kJointRecordBytes = 2 * kMatrixBytes + 2;
// Eight empty fields of two bytes each.
const std::size_t kAnimationBytes = 8 * 2;
// A mesh record with an empty name, no vertices, triangles, morph target
// names, skin or animations.
const std::size_t kSmallestMeshRecordBytes = 6 * 4 + 2 + 2 + 2 + 1 + 1 + 1 + 2;
// The widest field read in one piece: a vertex or a matrix.
const std::size_t kWidestFieldBytes = 64;
}

class RecordReader
{
public:
    // Large enough that a read costs little next to copying its bytes, small
    // enough to stay in the cache while its fields are decoded.
    static constexpr std::size_t kPieceBytes = 4 << 20;

    // Over `size` bytes in memory, which outlive the reader.
    RecordReader(const void* bytes, std::size_t size);
    // Over a file of `size` bytes, open for reading at its start; the reader
    // reads it in pieces of pieceBytes and does not close it.
    RecordReader(std::FILE* file, std::size_t size, std::size_t pieceBytes = kPieceBytes);

    // NO_ERRORS; FILE_NOT_FOUND once the file could not be read; else
    // CORRUPTED_DATA after a failure.
    Error::Enum Result() const;
    bool Failed() const { return failed; }
    // Refuses what was read: a wrong tag, a reference that points nowhere.
    void Fail() { failed = true; }
    // Bytes not read yet.
    std::size_t Remaining() const { return static_cast<std::size_t>(end - at) + unread; }

    std::uint8_t ReadU8() { return *Take(1); }
    std::uint16_t ReadU16();
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
    float ReadFloat();
    Vec3 ReadVec3();
    Matrix44 ReadMatrix();
    // The next `bytes` bytes (at most kWidestFieldBytes), for a record of
    // that width to be decoded with the LittleEndian helpers; zeros after a
    // failure.
    const std::uint8_t* Next(std::size_t bytes) { return Take(bytes); }

    // The count itself when that many elements of elementBytes each can
    // still follow, else a failure and 0.
    std::size_t Checked(std::size_t count, std::size_t elementBytes);
    std::size_t CountU8(std::size_t elementBytes) { return Checked(ReadU8(), elementBytes); }
    std::size_t CountU16(std::size_t elementBytes) { return Checked(ReadU16(), elementBytes); }
    // A signed 16-bit count; a negative one is a failure.
    std::size_t CountI16(std::size_t elementBytes);

    std::string ReadStringU8() { return ReadString(ReadU8()); }
    std::string ReadStringU16() { return ReadString(ReadU16()); }
    std::string ReadStringI16() { return ReadString(CountI16(1)); }
    std::vector<float> ReadFloatsI16();
    std::vector<std::uint8_t> ReadBytesI16();

private:
    // `bytes` (at most kWidestFieldBytes) contiguous bytes, or zeros and a
    // failure when the data ends.
    const std::uint8_t* Take(std::size_t bytes)
    {
        if (!failed && static_cast<std::size_t>(end - at) >= bytes)
        {
            const std::uint8_t* field = at;
            at += bytes;
            return field;
        }
        return TakeAfterRefill(bytes);
    }
    const std::uint8_t* TakeAfterRefill(std::size_t bytes);
    // Keeps the unread bytes and reads the file's next piece behind them;
    // true when at least `bytes` are then at hand.
    bool Refill(std::size_t bytes);
    std::string ReadString(std::size_t length);
    void ReadBytes(void* out, std::size_t count);

    const std::uint8_t* at;
    const std::uint8_t* end;
    std::FILE* file = nullptr;
    // Bytes of the file not yet in the buffer.
    std::size_t unread = 0;
    std::size_t capacity = 0;
    std::unique_ptr<std::uint8_t[]> buffer;
    bool failed = false;
    bool readError = false;
};

#endif
