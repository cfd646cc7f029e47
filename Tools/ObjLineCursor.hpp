#ifndef TROVANE_TOOLS_OBJ_LINE_CURSOR_HPP
#define TROVANE_TOOLS_OBJ_LINE_CURSOR_HPP

// The OBJ reader's cursor over one line: its keyword, words, characters and
// numbers, read as a std::istringstream holding the line reads them. The
// numbers are the shared number module's (StreamNumbers); the plain face
// corners that most files hold are taken in one go.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "EightDigits.hpp"
#include "StreamNumbers.hpp"
#include "common.hpp"

// A statement the reader cannot take ends the run with the place of its line.
[[noreturn]] inline void FailAtLine(const std::string& path, size_t lineNumber, const std::string& problem)
{
    Fail("Error: " + path + " line " + std::to_string(lineNumber) + ": " + problem);
}

// The value of a decimal digit; above 9 for every other character.
inline unsigned DigitValue(char c)
{
    return static_cast<unsigned char>(c) - static_cast<unsigned>('0');
}

// The statements the reader acts on, told apart by the line's first word.
enum class Keyword
{
    Other,
    Position,
    TexCoord,
    Normal,
    Face,
    Group
};

// Reads one line as a std::istringstream holding it reads with operator>> in
// the C locale: every read skips blanks first and fails at the end of the
// line, and a number takes the same characters, even when it is refused
// (the number module's reads). The stream would also stay failed after a
// failed read, but the reader never reads on after one without clearing it,
// and the stream's end-of-file state is set only where every read fails
// anyway; neither needs a copy.
// The line must end with a '\n', its only one: that is blank and no part of
// a word or a number, so only skipping blanks has to test for the end of
// the line, and the cursor never goes past it. Bytes after it are read only
// in the words that take several at once, which the line source's padding
// allows, and by the number reads, which stop at the '\n' and may look at
// any byte before `end`, the end of the line source's buffer.
class LineCursor
{
public:
    LineCursor(const char* begin, const char* bufferEnd) : at(begin), end(bufferEnd) {}

    // Where the reading has got to.
    const char* Here() const { return at; }

    // The statement that the line's first word names, if any; a keyword is
    // a whole word, so "v" and "vt" are known and "vx" or "v1" are not.
    Keyword TakeKeyword()
    {
        // Mostly the line starts with the keyword and a space.
        uint32_t start;
        std::memcpy(&start, at, sizeof start);
        const uint32_t second = start >> 8 & 0xFF;
        const uint32_t third = start >> 16 & 0xFF;
        if ((start & 0xFF) == 'v' && (second == ' ' || (third == ' ' && (second == 't' || second == 'n'))))
        {
            at += second == ' ' ? 1 : 2;
            return second == ' ' ? Keyword::Position : second == 't' ? Keyword::TexCoord : Keyword::Normal;
        }
        if ((start & 0xFFFF) == ('f' | ' ' << 8))
        {
            ++at;
            return Keyword::Face;
        }
        return AnyKeyword();
    }

    // A maximal run of non-blank characters.
    bool Word(std::string_view& word)
    {
        if (!SkipBlanks())
        {
            return false;
        }
        const char* start = at;
        while (!IsBlank(*at))
        {
            ++at;
        }
        word = std::string_view(start, static_cast<size_t>(at - start));
        return true;
    }

    bool Char(char& c)
    {
        if (!SkipBlanks())
        {
            return false;
        }
        c = *at++;
        return true;
    }

    // An optional sign and decimal digits, refused outside the range of int.
    bool Int(int& value) { return SkipBlanks() && Take(at, value); }

    // One character and an int after it, as a corner's separator and index.
    bool SeparatorAndInt(int& value)
    {
        // The plain "/digits" has no blank to skip.
        if (*at == '/' && DigitValue(at[1]) <= 9)
        {
            return Take(at + 1, value);
        }
        char separator;
        return Char(separator) && Int(value);
    }

    // A face corner written plainly in the given form: spaces, then one to
    // seven digits for each index (with the negative ones too, after a '-'),
    // with a '/' before each but the first (and "//" before the normal of a
    // position//normal corner). Takes it and gives its position, texture and
    // normal indices; for any other writing takes nothing and gives false,
    // and the general reads take over.
    template <bool withNegative = false>
    bool PlainCorner(bool hasTex, bool hasNormal, int (&indices)[3])
    {
        const char* first;
        const char* p = PlainPositionIndex<withNegative>(indices[0], first);
        if (p == nullptr)
        {
            return false;
        }
        const unsigned length = static_cast<unsigned>(p - first);
        if (hasTex && (*p != '/' ||
                       (p = RepeatedOrPlainIndex<withNegative>(p + 1, first, length, indices[0], indices[1])) == nullptr))
        {
            return false;
        }
        if (hasNormal)
        {
            if (!hasTex && *p++ != '/')
            {
                return false;
            }
            if (*p != '/' ||
                (p = RepeatedOrPlainIndex<withNegative>(p + 1, first, length, indices[0], indices[2])) == nullptr)
            {
                return false;
            }
        }
        at = p;
        return true;
    }

    // A face's first corner written plainly: spaces, then one to seven
    // digits for each index (with the negative ones too, after a '-'), "/"
    // before a texture index, "/" before a normal index, or "//" when there
    // is no texture index. Takes it and gives its indices and the form they
    // make; for any other writing takes nothing and gives false, and the
    // general reads take over. A corner without a normal index must be
    // followed by spaces and the next corner's digit (or sign), since the
    // general reads would look further for a '/'.
    template <bool withNegative = false>
    bool PlainFirstCorner(int (&indices)[3], bool& hasTex, bool& hasNormal)
    {
        const char* first;
        const char* p = PlainPositionIndex<withNegative>(indices[0], first);
        if (p == nullptr)
        {
            return false;
        }
        const unsigned length = static_cast<unsigned>(p - first);
        hasTex = *p == '/' && p[1] != '/';
        if (hasTex && (p = RepeatedOrPlainIndex<withNegative>(p + 1, first, length, indices[0], indices[1])) == nullptr)
        {
            return false;
        }
        p += !hasTex && *p == '/' ? 1 : 0;
        hasNormal = *p == '/';
        if (hasNormal &&
            (p = RepeatedOrPlainIndex<withNegative>(p + 1, first, length, indices[0], indices[2])) == nullptr)
        {
            return false;
        }
        if (!hasNormal)
        {
            const char* next = p;
            while (*next == ' ')
            {
                ++next;
            }
            if (next == p || (DigitValue(*next) > 9 && !(withNegative && *next == '-')))
            {
                return false;
            }
        }
        at = p;
        return true;
    }

    // A float as the number module reads it; a value beyond the float range
    // is refused, an underflow gives the correctly rounded tiny value.
    bool Float(float& value)
    {
        // Mostly one space comes before a number.
        at += *at == ' ';
        return SkipBlanks() && Take(at, value);
    }

    // Takes the next non-blank character when it is c (std::ws, then peek()).
    bool TakeIfNextNonBlank(char c)
    {
        if (SkipBlanks() && *at == c)
        {
            ++at;
            return true;
        }
        return false;
    }

private:
    // TakeKeyword for a line of any other start.
    Keyword AnyKeyword()
    {
        if (!SkipBlanks())
        {
            return Keyword::Other;
        }
        // at[1] is at most the '\n' at the end; at[2] exists when at[1] is not blank.
        const char first = at[0];
        if (IsBlank(at[1]))
        {
            ++at;
            switch (first)
            {
            case 'v':
                return Keyword::Position;
            case 'f':
                return Keyword::Face;
            case 'o':
            case 'g':
                return Keyword::Group;
            default:
                return Keyword::Other;
            }
        }
        if (first != 'v' || !IsBlank(at[2]))
        {
            return Keyword::Other;
        }
        const char second = at[1];
        at += 2;
        return second == 't' ? Keyword::TexCoord : second == 'n' ? Keyword::Normal : Keyword::Other;
    }

    // The spaces and the position index that begin a plainly written corner:
    // gives the index and where its characters begin, and returns the place
    // after them; nullptr for any other writing.
    template <bool withNegative>
    const char* PlainPositionIndex(int& index, const char*& first) const
    {
        const char* p = at;
        while (*p == ' ')
        {
            ++p;
        }
        first = p;
        return PlainIndex<withNegative>(p, index);
    }

    // One to seven digits at p (with a '-' before them too), read at once:
    // gives their value and returns the place after them; nullptr for any
    // other text.
    template <bool withNegative>
    static const char* PlainIndex(const char* p, int& index)
    {
        const bool negative = withNegative && *p == '-';
        p += negative;
        const uint64_t values = DigitValues(p);
        const unsigned length = BeforeFirstFlag(NonDigitFlags(values));
        if (length == 0 || length == 8)
        {
            return nullptr;
        }
        const int value = static_cast<int>(DigitsNumber(values, length));
        index = negative ? -value : value;
        return p + length;
    }

    // PlainIndex for a corner's second or third index. Mostly it repeats the
    // corner's first, the `length` characters at `first` that gave
    // `firstIndex`, and then they are not converted again.
    template <bool withNegative>
    static const char* RepeatedOrPlainIndex(const char* p, const char* first, unsigned length, int firstIndex,
                                            int& index)
    {
        uint64_t bytes;
        uint64_t firstBytes;
        std::memcpy(&bytes, p, sizeof bytes);
        std::memcpy(&firstBytes, first, sizeof firstBytes);
        const uint64_t digitBytes = ~uint64_t(0) >> (64 - 8 * length);
        if (((bytes ^ firstBytes) & digitBytes) == 0 && DigitValue(p[length]) > 9)
        {
            index = firstIndex;
            return p + length;
        }
        return PlainIndex<withNegative>(p, index);
    }

    // The number whose first character is at `start`: the cursor goes on
    // after the characters it takes; false when they make no number or one
    // beyond its range.
    template <typename Number>
    bool Take(const char* start, Number& value)
    {
        const Taken taken = TakeNumber(start, end, value);
        at = taken.next;
        return taken.result == NumberRead::Stored;
    }

    // False at the end of the line.
    bool SkipBlanks()
    {
        const char* p = at;
        // Mostly one space separates the values. The '\n' at the end stops
        // this loop and is blank, so the end needs testing only for blanks.
        while (*p == ' ')
        {
            ++p;
        }
        at = p;
        return !IsBlank(*p) || SkipOtherBlanks();
    }

    bool SkipOtherBlanks()
    {
        const char* p = at;
        while (IsBlank(*p) && *p != '\n')
        {
            ++p;
        }
        at = p;
        return *p != '\n';
    }

    const char* at;
    const char* end;
};

#endif
