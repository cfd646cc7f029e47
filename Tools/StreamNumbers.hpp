#ifndef TROVANE_TOOLS_STREAM_NUMBERS_HPP
#define TROVANE_TOOLS_STREAM_NUMBERS_HPP

// Numbers read from text as formatted extraction (operator>>) from a
// std::istringstream in the C locale reads them, without a stream: which
// characters a number takes, what a read stores when they make no number or
// one beyond the destination's range, and where the next read starts. Both
// converters read every number this way. The stream's rules are this
// module's own; the correctly rounded conversion of a float is fast_float's.

#include <cstring>
#include <string>
#include <string_view>

// The blanks the stream skips: space, \t, \n, \v, \f and \r.
inline bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// How one read ended. After either failure the stream is failed: it reads
// nothing more from that text.
enum class NumberRead
{
    Stored,
    // The characters make no number of the destination's type: 0 is stored.
    NotANumber,
    // A number beyond the destination's range: the limit on its side is
    // stored (the largest value for an unsigned type, whatever its sign).
    OutOfRange,
};

struct Taken
{
    // Where the next read starts: after every character the read took,
    // also when they made no number.
    const char* next;
    NumberRead result;
};

// One number whose first character is at `at`, a character that is no
// blank (the stream skips the blanks before it). Nothing at or after `end`,
// the end of the text, is read. A float takes a sign, then digits with at
// most one point among them, then an 'e' or 'E' only after a digit, with a
// sign and digits; what it takes makes no number without a digit, or with
// an 'e' that no digit follows. An integer takes a sign and digits. An
// unsigned type takes a negative number as its value modulo the range, as
// the stream does.
Taken TakeNumber(const char* at, const char* end, float& value);
Taken TakeNumber(const char* at, const char* end, int& value);
Taken TakeNumber(const char* at, const char* end, unsigned& value);
Taken TakeNumber(const char* at, const char* end, unsigned short& value);

// A text read value by value as a std::istringstream over it reads with
// operator>>: every read skips blanks first; a read at the exhausted text
// leaves its destination as it was; after a failed read nothing more is
// read, and every later destination keeps its value.
class TextValues
{
public:
    TextValues(const char* begin, const char* textEnd) : at(begin), end(textEnd) {}
    // A zero-terminated text.
    explicit TextValues(const char* text) : TextValues(text, text + std::strlen(text)) {}

    // A float, int, unsigned or unsigned short, or a word (a std::string):
    // a maximal run of characters that are no blanks.
    template <typename Value>
    TextValues& operator>>(Value& value)
    {
        Read(&value, 1);
        return *this;
    }

    // Reads `count` destinations in order, as `>>` into each of them does,
    // in one loop; returns how many were read before a read failed (the one
    // after them then holds what the failed read stored). Many numbers from
    // a long text are read as ReadInPieces reads them.
    template <typename Value>
    std::size_t Read(Value* values, std::size_t count);

    // The same reads of numbers, with the same values, state and place
    // after them, from the text cut at blanks into up to `maxPieces` pieces
    // of at least `pieceCharacters` that threads read at once: no read takes
    // a blank, so each piece reads alone as it would after the pieces before
    // it, and their values are then joined in order up to `count` or the
    // first failed read.
    template <typename Value>
    std::size_t ReadInPieces(Value* values, std::size_t count, std::size_t pieceCharacters, std::size_t maxPieces);

    // False once a read failed: at the exhausted text, or on a token that
    // is no number, or a number beyond its destination's range.
    explicit operator bool() const { return state == State::Good; }

    // True when the read that failed found nothing but blanks left.
    bool Exhausted() const { return state == State::Exhausted; }

    // True when nothing but blanks is left; for a text that no read failed on.
    bool AtEnd()
    {
        at = AfterBlanks(at, end);
        return at == end;
    }

    // True when the read that failed took a number beyond its destination's
    // range; LastTaken() is then that number as the text writes it.
    bool OutOfRange() const { return state == State::OutOfRange; }
    std::string_view LastTaken() const { return last; }

    // The characters not read yet.
    std::size_t CharactersLeft() const { return static_cast<std::size_t>(end - at); }

private:
    enum class State
    {
        Good,
        Exhausted,
        NotANumber,
        OutOfRange,
    };

    // The scans work on a copy of `at`: a character read may alias any
    // object, so a loop that moved the member would store it at every step.
    static const char* AfterBlanks(const char* p, const char* end)
    {
        // Mostly one space separates the values.
        p += p < end && *p == ' ';
        while (p < end && IsBlank(*p))
        {
            ++p;
        }
        return p;
    }

    template <typename Value>
    std::size_t ReadOneByOne(Value* values, std::size_t count);

    const char* at;
    const char* end;
    std::string_view last;
    State state = State::Good;
};

#endif
