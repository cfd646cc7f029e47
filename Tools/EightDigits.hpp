#ifndef TROVANE_TOOLS_EIGHT_DIGITS_HPP
#define TROVANE_TOOLS_EIGHT_DIGITS_HPP

// Decimal digits read eight bytes at a time, the first character in the
// lowest byte of a little-endian word: how many digits lead and the number
// they make, without a loop over the characters. The readers' integers are
// mostly short, and one such read takes them whole.

#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digits are read as little-endian words");

// Eight bytes from p with each digit's byte turned into its value (the
// bits of '0' cleared; no byte affects another).
inline uint64_t DigitValues(const char* p)
{
    uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes ^ 0x3030303030303030;
}

// Bit 7 of each byte of `values` that holds no digit's value, that is, one
// above 9. Only a byte above 0x89 carries into the next byte's flag, and
// none is a digit, so the flags are exact up to the first flagged byte; no
// flag after that is used.
inline uint64_t NonDigitFlags(uint64_t values)
{
    return ((values + 0x7676767676767676) | values) & 0x8080808080808080;
}

// How many bytes come before the first flagged one: 8 when none is.
inline unsigned BeforeFirstFlag(uint64_t flags)
{
    return flags == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(flags)) / 8;
}

// The number that the first `count` (1 to 8) digit values make.
inline uint64_t DigitsNumber(uint64_t values, unsigned count)
{
    // The digits go to the top bytes under zeros, as an eight-digit number.
    uint64_t x = values << (64 - 8 * count);
    // Pairs of digits, then fours, then all eight.
    x = x * 10 + (x >> 8);
    return ((x & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
            ((x >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >> 32;
}

// A number's leading digits from one eight-byte read at p: how many there
// are (8 when the read held no other character) and the number they make
// (0 for none or for eight, which a read of more digits takes).
struct LeadingDigits
{
    unsigned count;
    uint64_t number;
};

inline LeadingDigits ReadLeadingDigits(const char* p)
{
    const uint64_t values = DigitValues(p);
    const unsigned count = BeforeFirstFlag(NonDigitFlags(values));
    return {count, count == 0 || count == 8 ? 0 : DigitsNumber(values, count)};
}

#endif
