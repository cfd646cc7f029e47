// The stream's rules for numbers are those of libstdc++'s num_get in the C
// locale: it gathers the characters a number may take and hands them to
// strtof (for a float) or accumulates the digits (for an integer). A float
// whose characters make a number is converted by fast_float, correctly
// rounded as strtof rounds; only the words fast_float takes and the stream
// does not ("inf", "nan") and the characters the stream takes past
// fast_float's number (an 'e' without exponent digits) are told apart here.

#include "StreamNumbers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include <fast_float/fast_float.h>

#include "EightDigits.hpp"

namespace
{
bool IsDigit(char c)
{
    return static_cast<unsigned char>(c) - static_cast<unsigned>('0') <= 9;
}

bool IsSign(char c)
{
    return c == '+' || c == '-';
}

bool IsExponentMark(char c)
{
    return c == 'e' || c == 'E';
}

// The characters the stream gathers for a float from p on: a sign, digits
// with at most one point among them, and, after a digit, an 'e' with a sign
// and digits.
const char* FloatCharacters(const char* p, const char* end)
{
    p += p < end && IsSign(*p);
    bool digit = false;
    bool point = false;
    for (; p < end; ++p)
    {
        if (IsDigit(*p))
        {
            digit = true;
        }
        else if (*p == '.' && !point)
        {
            point = true;
        }
        else
        {
            break;
        }
    }
    if (p < end && digit && IsExponentMark(*p))
    {
        ++p;
        p += p < end && IsSign(*p);
        while (p < end && IsDigit(*p))
        {
            ++p;
        }
    }
    return p;
}

// The stream reads an int through long and then refuses what int cannot
// hold; that ends as reading int's own range does. The digits are taken to
// the last one, also past the range.
template <typename Integer>
inline Taken TakeInteger(const char* at, const char* end, Integer& value)
{
    using Limits = std::numeric_limits<Integer>;
    const bool negative = *at == '-';
    const char* const digits = at + IsSign(*at);
    unsigned long long magnitude = 0;
    const char* p = digits;
    // Mostly the number is short and eight bytes can be read: they take it
    // at once. Otherwise up to 19 digits accumulate exactly; beyond them the
    // magnitude is held one above the limit, which every limit here leaves
    // far below 2^64.
    const uint64_t values = end - digits >= 8 ? DigitValues(digits) : ~uint64_t(0);
    const unsigned leading = BeforeFirstFlag(NonDigitFlags(values));
    const unsigned long long limit = std::is_signed<Integer>::value && negative
                                         ? static_cast<unsigned long long>(-(Limits::min() + 1)) + 1
                                         : static_cast<unsigned long long>(Limits::max());
    if (leading != 0 && leading < 8)
    {
        magnitude = DigitsNumber(values, leading);
        p += leading;
    }
    else
    {
        for (; p < end && IsDigit(*p) && p - digits < 19; ++p)
        {
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        }
        for (; p < end && IsDigit(*p); ++p)
        {
            magnitude = std::min(magnitude, limit + 1) * 10 + static_cast<unsigned>(*p - '0');
        }
    }
    if (p == digits)
    {
        value = 0;
        return {p, NumberRead::NotANumber};
    }
    if (magnitude > limit)
    {
        value = std::is_signed<Integer>::value && negative ? Limits::min() : Limits::max();
        return {p, NumberRead::OutOfRange};
    }
    if (std::is_signed<Integer>::value)
    {
        const long long signedValue = static_cast<long long>(magnitude);
        value = static_cast<Integer>(negative ? -signedValue : signedValue);
    }
    else
    {
        value = static_cast<Integer>(negative ? 0 - magnitude : magnitude);
    }
    return {p, NumberRead::Stored};
}

inline Taken TakeFloat(const char* at, const char* end, float& value)
{
    // fast_float takes no '+' before the digits, and takes "inf" and "nan"
    // after a sign, which the stream refuses: it needs a digit or a point.
    const char* const digits = at + IsSign(*at);
    if (digits < end && (IsDigit(*digits) || *digits == '.'))
    {
        const fast_float::from_chars_result result = fast_float::from_chars(*at == '+' ? digits : at, end, value);
        // The stream goes on past fast_float's number only at an 'e' without
        // exponent digits after it, which it takes and then fails on.
        if (result.ec == std::errc() &&
            !(result.ptr < end && IsExponentMark(*result.ptr) && FloatCharacters(at, end) != result.ptr))
        {
            if (std::isinf(value))
            {
                value = std::copysign(std::numeric_limits<float>::max(), value);
                return {result.ptr, NumberRead::OutOfRange};
            }
            return {result.ptr, NumberRead::Stored};
        }
    }
    value = 0;
    return {FloatCharacters(at, end), NumberRead::NotANumber};
}
}

Taken TakeNumber(const char* at, const char* end, float& value)
{
    return TakeFloat(at, end, value);
}

Taken TakeNumber(const char* at, const char* end, int& value)
{
    return TakeInteger(at, end, value);
}

Taken TakeNumber(const char* at, const char* end, unsigned& value)
{
    return TakeInteger(at, end, value);
}

Taken TakeNumber(const char* at, const char* end, unsigned short& value)
{
    return TakeInteger(at, end, value);
}

namespace
{
// Most integers of an index list are one to seven digits and one space:
// taken at once from one eight-byte read, with the space after them when
// `spaceToo`, so that the next number's read does not wait for another
// look at that space. False, taking nothing, for any other writing (a
// blank or a sign first, more digits, a value beyond the range, the end
// of the text near), which the general read then takes.
template <typename Integer>
inline bool TakeShortInteger(const char*& p, const char* end, Integer& value, bool spaceToo)
{
    if (end - p < 8)
    {
        return false;
    }
    const uint64_t digits = DigitValues(p);
    const unsigned count = BeforeFirstFlag(NonDigitFlags(digits));
    if (count - 1 >= 7)
    {
        return false;
    }
    const uint64_t number = DigitsNumber(digits, count);
    if (number > static_cast<uint64_t>(std::numeric_limits<Integer>::max()))
    {
        return false;
    }
    value = static_cast<Integer>(number);
    // The byte after the digits, from the same read.
    const char after = static_cast<char>((digits >> (8 * count)) ^ 0x30);
    p += count + (spaceToo && after == ' ');
    return true;
}

// The reads of TextValues, inline in its loop.
Taken Take(const char* at, const char* end, float& value)
{
    return TakeFloat(at, end, value);
}

template <typename Integer>
Taken Take(const char* at, const char* end, Integer& value)
{
    return TakeInteger(at, end, value);
}

// A word is taken whole whatever its characters.
Taken Take(const char* at, const char* end, std::string& word)
{
    const char* p = at;
    while (p < end && !IsBlank(*p))
    {
        ++p;
    }
    word.assign(at, p);
    return {p, NumberRead::Stored};
}
}

template <typename Value>
std::size_t TextValues::Read(Value* values, std::size_t count)
{
    if (state != State::Good)
    {
        return 0;
    }
    // The place is kept in a local for the loop (see AfterBlanks).
    const char* p = at;
    std::size_t read = 0;
    for (; read < count; ++read)
    {
        if constexpr (std::is_integral<Value>::value)
        {
            if (TakeShortInteger(p, end, values[read], read + 1 < count))
            {
                continue;
            }
        }
        const char* const start = AfterBlanks(p, end);
        if (start == end)
        {
            p = start;
            state = State::Exhausted;
            break;
        }
        const Taken taken = Take(start, end, values[read]);
        p = taken.next;
        if (taken.result != NumberRead::Stored)
        {
            last = std::string_view(start, static_cast<std::size_t>(taken.next - start));
            state = taken.result == NumberRead::OutOfRange ? State::OutOfRange : State::NotANumber;
            break;
        }
    }
    at = p;
    return read;
}

template std::size_t TextValues::Read(float*, std::size_t);
template std::size_t TextValues::Read(int*, std::size_t);
template std::size_t TextValues::Read(unsigned*, std::size_t);
template std::size_t TextValues::Read(unsigned short*, std::size_t);
template std::size_t TextValues::Read(std::string*, std::size_t);
