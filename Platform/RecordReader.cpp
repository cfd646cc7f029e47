#include "RecordReader.hpp"

#include <algorithm>
#include <cstring>

#include "LittleEndian.hpp"

namespace
{
// What every read yields after a failure.
const std::uint8_t kZeros[ModelFileLayout::kWidestFieldBytes] = {};
}

RecordReader::RecordReader(const void* bytes, std::size_t size)
    : at(static_cast<const std::uint8_t*>(bytes)), end(at + size)
{
}

RecordReader::RecordReader(std::FILE* aFile, std::size_t size, std::size_t pieceBytes)
    : file(aFile),
      unread(size),
      capacity(std::min(size, pieceBytes) + ModelFileLayout::kWidestFieldBytes),
      buffer(new std::uint8_t[capacity])
{
    at = end = buffer.get();
}

Error::Enum RecordReader::Result() const
{
    if (readError)
    {
        return Error::FILE_NOT_FOUND;
    }
    return failed ? Error::CORRUPTED_DATA : Error::NO_ERRORS;
}

std::uint16_t RecordReader::ReadU16()
{
    return LittleEndian::U16At(Take(2));
}

float RecordReader::ReadFloat()
{
    return LittleEndian::FloatAt(Take(4));
}

Vec3 RecordReader::ReadVec3()
{
    const std::uint8_t* bytes = Take(12);
    return Vec3(LittleEndian::FloatAt(bytes), LittleEndian::FloatAt(bytes + 4), LittleEndian::FloatAt(bytes + 8));
}

Matrix44 RecordReader::ReadMatrix()
{
    const std::uint8_t* bytes = Take(ModelFileLayout::kMatrixBytes);
    Matrix44 matrix;
    for (float& element : matrix.m)
    {
        element = LittleEndian::FloatAt(bytes);
        bytes += 4;
    }
    return matrix;
}

std::size_t RecordReader::Checked(std::size_t count, std::size_t elementBytes)
{
    if (failed || count > Remaining() / elementBytes)
    {
        Fail();
        return 0;
    }
    return count;
}

std::size_t RecordReader::CountI16(std::size_t elementBytes)
{
    const std::int16_t count = ReadI16();
    if (count < 0)
    {
        Fail();
        return 0;
    }
    return Checked(static_cast<std::size_t>(count), elementBytes);
}

std::vector<float> RecordReader::ReadFloatsI16()
{
    std::vector<float> values(CountI16(4));
    for (float& value : values)
    {
        value = ReadFloat();
    }
    return values;
}

std::vector<std::uint8_t> RecordReader::ReadBytesI16()
{
    std::vector<std::uint8_t> values(CountI16(1));
    ReadBytes(values.data(), values.size());
    return values;
}

std::string RecordReader::ReadString(std::size_t length)
{
    std::string text(Checked(length, 1), '\0');
    ReadBytes(text.data(), text.size());
    return text;
}

void RecordReader::ReadBytes(void* out, std::size_t count)
{
    std::uint8_t* to = static_cast<std::uint8_t*>(out);
    while (count > 0 && !failed && (at < end || Refill(1)))
    {
        const std::size_t piece = std::min(count, static_cast<std::size_t>(end - at));
        std::memcpy(to, at, piece);
        at += piece;
        to += piece;
        count -= piece;
    }
    if (count > 0)
    {
        std::memset(to, 0, count);
        Fail();
    }
}

const std::uint8_t* RecordReader::TakeAfterRefill(std::size_t bytes)
{
    if (failed || !Refill(bytes))
    {
        Fail();
        return kZeros;
    }
    const std::uint8_t* field = at;
    at += bytes;
    return field;
}

bool RecordReader::Refill(std::size_t bytes)
{
    const std::size_t kept = static_cast<std::size_t>(end - at);
    if (file == nullptr || kept + unread < bytes)
    {
        return false;
    }
    std::memmove(buffer.get(), at, kept);
    const std::size_t wanted = std::min(unread, capacity - kept);
    const std::size_t got = std::fread(buffer.get() + kept, 1, wanted, file);
    unread -= got;
    at = buffer.get();
    end = at + kept + got;
    if (got < wanted)
    {
        // The file is shorter than it was, or could not be read on.
        readError = std::ferror(file) != 0;
        unread = 0;
    }
    return kept + got >= bytes;
}
