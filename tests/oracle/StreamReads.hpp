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
#include <vector>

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

    static bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    template <typename T>
    static bool Same(const T& a, const T& b)
    {
        return a == b;
    }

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

namespace detail
{
template <typename T>
std::string BulkDifference(const std::string& text, const T& start, std::size_t count)
{
    std::vector<T> fast(count, start);
    std::vector<T> literal(count, start);
    TextValues values(text.data(), text.data() + text.size());
    const std::size_t read = values.Read(fast.data(), count);
    std::istringstream stream(text);
    std::size_t literalRead = 0;
    while (literalRead < count && stream >> literal[literalRead])
    {
        ++literalRead;
    }
    if (read != literalRead)
    {
        return "one read of " + std::to_string(count) + ": reader read " + std::to_string(read) + ", stream " +
               std::to_string(literalRead);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!Comparison::Same(fast[i], literal[i]))
        {
            return "one read of " + std::to_string(count) + ": destination " + std::to_string(i) + " differs";
        }
    }
    const auto literalPlace = stream.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    if (static_cast<bool>(values) != !stream.fail() ||
        static_cast<std::streamoff>(text.size() - values.CharactersLeft()) != literalPlace)
    {
        return "one read of " + std::to_string(count) + ": the reader ends elsewhere or otherwise";
    }
    return "";
}
}

// One Read of `count` destinations of the kind against as many reads of the
// stream: the same values stored, the same number read, the same state and
// place after them.
inline std::string BulkDifference(const std::string& text, Kind kind, std::size_t count)
{
    switch (kind)
    {
    case Kind::Float:
        return detail::BulkDifference<float>(text, -1.5f, count);
    case Kind::Int:
        return detail::BulkDifference<int>(text, -7, count);
    case Kind::Unsigned:
        return detail::BulkDifference<unsigned>(text, 7, count);
    case Kind::UnsignedShort:
        return detail::BulkDifference<unsigned short>(text, 7, count);
    default:
        return detail::BulkDifference<std::string>(text, "start", count);
    }
}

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

namespace detail
{
template <typename T>
std::string PiecesDifference(const std::string& text, const T& start, std::size_t skipped, std::size_t count,
                             std::size_t pieceCharacters, std::size_t maxPieces)
{
    std::vector<T> wholeValues(count + 1, start);
    std::vector<T> piecesValues(count + 1, start);
    TextValues whole(text.data(), text.data() + text.size());
    TextValues pieces = whole;
    T first = start;
    for (std::size_t i = 0; i < skipped; ++i)
    {
        whole >> first;
        pieces >> first;
    }
    const std::size_t wholeRead = whole.Read(wholeValues.data(), count);
    const std::size_t piecesRead = pieces.ReadInPieces(piecesValues.data(), count, pieceCharacters, maxPieces);
    const std::string what = "in pieces of " + std::to_string(pieceCharacters) + ", at most " +
                             std::to_string(maxPieces) + ", " + std::to_string(count) + " values after " +
                             std::to_string(skipped) + ": ";
    if (wholeRead != piecesRead)
    {
        return what + "read " + std::to_string(piecesRead) + " instead of " + std::to_string(wholeRead);
    }
    for (std::size_t i = 0; i <= count; ++i)
    {
        if (!Comparison::Same(wholeValues[i], piecesValues[i]))
        {
            return what + "destination " + std::to_string(i) + " differs";
        }
    }
    if (static_cast<bool>(whole) != static_cast<bool>(pieces) || whole.Exhausted() != pieces.Exhausted() ||
        whole.OutOfRange() != pieces.OutOfRange() || whole.CharactersLeft() != pieces.CharactersLeft() ||
        whole.LastTaken().data() != pieces.LastTaken().data() || whole.LastTaken() != pieces.LastTaken())
    {
        return what + "the reader ends elsewhere or otherwise";
    }
    T nextWhole = start;
    T nextPieces = start;
    whole >> nextWhole;
    pieces >> nextPieces;
    if (!Comparison::Same(nextWhole, nextPieces) || whole.CharactersLeft() != pieces.CharactersLeft())
    {
        return what + "the read after them differs";
    }
    return "";
}
}

// A Read of `count` numbers of the kind, after `skipped` single reads,
// against ReadInPieces of them: the same values, count, state and place, and
// the same read after them.
inline std::string PiecesDifference(const std::string& text, Kind kind, std::size_t skipped, std::size_t count,
                                    std::size_t pieceCharacters, std::size_t maxPieces)
{
    switch (kind)
    {
    case Kind::Float:
        return detail::PiecesDifference<float>(text, -1.5f, skipped, count, pieceCharacters, maxPieces);
    case Kind::Int:
        return detail::PiecesDifference<int>(text, -7, skipped, count, pieceCharacters, maxPieces);
    case Kind::Unsigned:
        return detail::PiecesDifference<unsigned>(text, 7, skipped, count, pieceCharacters, maxPieces);
    default:
        return detail::PiecesDifference<unsigned short>(text, 7, skipped, count, pieceCharacters, maxPieces);
    }
}
}

#endif
