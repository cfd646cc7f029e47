/*
 * Builds the bytes of a binary record in memory: wider fields are split into U8 calls, and the
 * field writers return the builder so that calls can be chained.
 */
#ifndef TROVANE_TESTS_ENGINE_RECORDBUILDER_HPP
#define TROVANE_TESTS_ENGINE_RECORDBUILDER_HPP

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Matrix.hpp"

// Writes little-endian model file fields.
class RecordBuilder
{
public:
    // Position at which the next field will start.
    std::size_t Offset() const { return bytes.size(); }
    const std::string& Bytes() const { return bytes; }

    RecordBuilder& U8(std::uint8_t value)
    {
        bytes += static_cast<char>(value);
        return *this;
    }

    // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
    RecordBuilder& U16(std::uint16_t value) { return U8(value & 0xff).U8(value >> 8); }
    RecordBuilder& I16(std::int16_t value) { return U16(static_cast<std::uint16_t>(value)); }

    RecordBuilder& F32(float value)
    {
        std::uint32_t bits;
        // Copies the bit pattern, not the numeric value: 1.0f is 0x3F800000 and is stored as 00 00
        // 80 3F.
        std::memcpy(&bits, &value, sizeof(bits));
        return U16(bits & 0xffff).U16(bits >> 16);
    }

    RecordBuilder& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
        {
            F32(value);
        }
        return *this;
    }

    RecordBuilder& Text(const std::string& text)
    {
        // Adds no length and no terminator.
        bytes += text;
        return *this;
    }

    RecordBuilder& Matrix(const Matrix44& matrix)
    {
        for (float element : matrix.m)
        {
            F32(element);
        }
        return *this;
    }

private:
    std::string bytes;
};

#endif
