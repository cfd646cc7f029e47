#ifndef TROVANE_LITTLEENDIAN_HPP
#define TROVANE_LITTLEENDIAN_HPP

#include <cstdint>
#include <cstring>

// Values of the model file and of WAV headers, which store them
// little-endian whatever the machine that reads them.
namespace LittleEndian
{
inline std::uint16_t U16At(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t U32At(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline float FloatAt(const std::uint8_t* bytes)
{
    const std::uint32_t bits = U32At(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
}

#endif
