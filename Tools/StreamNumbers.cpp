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
#include "InParallel.hpp"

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
    const LeadingDigits quick = end - digits >= 8 ? ReadLeadingDigits(digits) : LeadingDigits{0, 0};
    const unsigned long long limit = std::is_signed<Integer>::value && negative
                                         ? static_cast<unsigned long long>(-(Limits::min() + 1)) + 1
                                         : static_cast<unsigned long long>(Limits::max());
    if (quick.count != 0 && quick.count < 8)
    {
        magnitude = quick.number;
        p += quick.count;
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

// Float's powers of ten that it holds exactly.
constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};

// Most floats of a document are written plainly and short: a sign or none,
// up to seven digits, a point and up to seven more, no exponent. Their
// digits then make a whole number of at most 2^24, which float holds, as it
// holds the power of ten they are divided by, so one division rounds them
// as correctly as any conversion (Clinger's fast path). Read from two
// eight-byte reads, they cost a fraction of the general conversion. False,
// taking nothing, for any other writing or near the end of the text.
inline bool TakePlainFloat(const char* at, const char* end, float& value, const char*& next)
{
    const char* const whole = at + IsSign(*at);
    if (end - whole < 8)
    {
        return false;
    }
    // Fewer than eight digits from a read leave the character after them
    // inside it, so it can be looked at.
    const LeadingDigits wholeDigits = ReadLeadingDigits(whole);
    if (wholeDigits.count == 8)
    {
        return false;
    }
    const char* p = whole + wholeDigits.count;
    LeadingDigits fraction = {0, 0};
    if (*p == '.')
    {
        if (end - (p + 1) < 8)
        {
            return false;
        }
        fraction = ReadLeadingDigits(p + 1);
        if (fraction.count == 8)
        {
            return false;
        }
        p += 1 + fraction.count;
    }
    if (wholeDigits.count + fraction.count == 0 || IsExponentMark(*p))
    {
        return false;
    }
    const uint64_t digits = wholeDigits.number * static_cast<uint64_t>(kExactPowersOfTen[fraction.count]) +
                            fraction.number;
    if (digits > (uint64_t(1) << 24))
    {
        return false;
    }
    value = static_cast<float>(digits) / kExactPowersOfTen[fraction.count];
    value = *at == '-' ? -value : value;
    next = p;
    return true;
}

inline Taken TakeFloat(const char* at, const char* end, float& value)
{
    const char* plainEnd;
    if (TakePlainFloat(at, end, value, plainEnd))
    {
        return {plainEnd, NumberRead::Stored};
    }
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
    // Handing a piece to a waiting thread costs as much as reading some
    // thousands of numbers.
    const std::size_t kPieceCharacters = 64 * 1024;
    if constexpr (std::is_arithmetic<Value>::value)
    {
        if (count > kPieceCharacters / 16 && CharactersLeft() >= 2 * kPieceCharacters)
        {
            return ReadInPieces(values, count, kPieceCharacters, ParallelThreads());
        }
    }
    return ReadOneByOne(values, count);
}

template <typename Value>
std::size_t TextValues::ReadOneByOne(Value* values, std::size_t count)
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
        if constexpr (std::is_integral<Value>::value)
        {
            // As the quick read does, so that the next read is quick again
            // (after a newline, say, or at a text that opens with blanks).
            p += read + 1 < count && p < end && *p == ' ';
        }
    }
    at = p;
    return read;
}

template std::size_t TextValues::ReadOneByOne(float*, std::size_t);
template std::size_t TextValues::ReadOneByOne(int*, std::size_t);
template std::size_t TextValues::ReadOneByOne(unsigned*, std::size_t);
template std::size_t TextValues::ReadOneByOne(unsigned short*, std::size_t);
template std::size_t TextValues::Read(float*, std::size_t);
template std::size_t TextValues::Read(int*, std::size_t);
template std::size_t TextValues::Read(unsigned*, std::size_t);
template std::size_t TextValues::Read(unsigned short*, std::size_t);
template std::size_t TextValues::Read(std::string*, std::size_t);
