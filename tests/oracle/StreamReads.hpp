#ifndef TROVANE_TESTS_STREAMREADS_HPP
#define TROVANE_TESTS_STREAMREADS_HPP

// The number reader against the stream it stands for: a text read value by
// value with TextValues and with a std::istringstream over the same text,
// each read into a destination of the same type and start value. Every read
// must store the same value (bit for bit), leave both equally good or
// failed, and end at the same place; before a read of a good stream, both
// must agree whether only blanks are left.

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>

#include "StreamNumbers.hpp"

namespace streamreads
{
// The destination types the readers read into.
enum class Kind
{
    Float,
    Int,
    Unsigned,
    UnsignedShort,
    Word,
    Count
};

class Comparison
{
public:
    explicit Comparison(const std::string& aText)
        : text(aText), values(text.data(), text.data() + text.size()), stream(text)
    {
    }

    // Reads once more into a destination of the kind; false at the first
    // difference, which Difference() then tells.
    bool Read(Kind kind)
    {
        switch (kind)
        {
        case Kind::Float:
            return ReadInto<float>(-1.5f, "float");
        case Kind::Int:
            return ReadInto<int>(-7, "int");
        case Kind::Unsigned:
            return ReadInto<unsigned>(7, "unsigned");
        case Kind::UnsignedShort:
            return ReadInto<unsigned short>(7, "unsigned short");
        default:
            return ReadInto<std::string>("start", "word");
        }
    }

    // True once both readers have failed: no read changes anything after it.
    bool Over() const { return !values && stream.fail(); }

    const std::string& Difference() const { return difference; }

private:
    template <typename T>
    bool ReadInto(const T& start, const char* type)
    {
        const std::size_t read = reads++;
        if (values && !stream.fail())
        {
            const bool atEnd = values.AtEnd();
            if (atEnd != (stream >> std::ws).eof())
            {
                return Differs("read " + std::to_string(read) + ": only blanks left? reader " +
                               std::to_string(atEnd));
            }
        }
        T fast = start;
        T literal = start;
        values >> fast;
        stream >> literal;
        if (!Same(fast, literal))
        {
            return Differs("read " + std::to_string(read) + " (" + type + "): reader stored " + Shown(fast) +
                           ", stream " + Shown(literal));
        }
        if (static_cast<bool>(values) != !stream.fail())
        {
            return Differs("read " + std::to_string(read) + " (" + type + "): reader good " +
                           std::to_string(static_cast<bool>(values)));
        }
        const std::size_t fastPlace = text.size() - values.CharactersLeft();
        const auto literalPlace = stream.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        if (static_cast<std::streamoff>(fastPlace) != literalPlace)
        {
            return Differs("read " + std::to_string(read) + " (" + type + "): reader at " +
                           std::to_string(fastPlace) + ", stream at " + std::to_string(literalPlace));
        }
        return true;
    }

    static bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    template <typename T>
    static bool Same(const T& a, const T& b)
    {
        return a == b;
    }

    static std::string Shown(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        std::ostringstream s;
        s.precision(9);
        s << v << " (0x" << std::hex << bits << ")";
        return s.str();
    }
    static std::string Shown(const std::string& v) { return "\"" + v + "\""; }
    template <typename T>
    static std::string Shown(T v)
    {
        return std::to_string(v);
    }

    bool Differs(const std::string& what)
    {
        difference = what;
        return false;
    }

    const std::string text;
    TextValues values;
    std::istringstream stream;
    std::size_t reads = 0;
    std::string difference;
};

// Reads the text to its end with destinations of the kinds in turn, `kinds`
// cycled; the first difference, or "" when there is none.
inline std::string FirstDifference(const std::string& text, const Kind* kinds, std::size_t kindCount)
{
    Comparison comparison(text);
    // No read ever takes nothing from a good stream, so the text ends them.
    for (std::size_t read = 0; !comparison.Over(); ++read)
    {
        if (!comparison.Read(kinds[read % kindCount]))
        {
            return comparison.Difference();
        }
    }
    return "";
}
}

#endif
