// A long text's numbers read by threads at once (TextValues::ReadInPieces).
// No read takes a blank and none looks past one, so a text cut at blanks
// reads piece by piece as it reads whole: each piece is read alone into a
// scratch list of its own, then the lists are joined in order. Where the
// reading one by one would stop (at `count` values or at the first failed
// read), the join stops too, and takes that reading's state and place.

#include <algorithm>
#include <memory>
#include <vector>

#include "InParallel.hpp"
#include "StreamNumbers.hpp"

namespace
{
// Up to `pieces` pieces of about equal length, each cut at a blank (which
// the next piece begins with); fewer when the text has too few blanks.
std::vector<const char*> CutAtBlanks(const char* begin, const char* end, std::size_t pieces)
{
    std::vector<const char*> cuts{begin};
    const std::size_t length = static_cast<std::size_t>(end - begin);
    for (std::size_t k = 1; k < pieces; ++k)
    {
        const char* cut = std::max(begin + length * k / pieces, cuts.back() + 1);
        while (cut < end && !IsBlank(*cut))
        {
            ++cut;
        }
        if (cut >= end)
        {
            break;
        }
        cuts.push_back(cut);
    }
    cuts.push_back(end);
    return cuts;
}

// Where the characters before `p` that are blanks begin.
const char* BeforeBlanks(const char* begin, const char* p)
{
    while (p > begin && IsBlank(p[-1]))
    {
        --p;
    }
    return p;
}
}

template <typename Value>
std::size_t TextValues::ReadInPieces(Value* values, std::size_t count, std::size_t pieceCharacters,
                                     std::size_t maxPieces)
{
    const std::size_t pieceCount = std::min(maxPieces, CharactersLeft() / std::max<std::size_t>(pieceCharacters, 1));
    if (state != State::Good || count == 0 || pieceCount < 2)
    {
        return ReadOneByOne(values, count);
    }
    const std::vector<const char*> cuts = CutAtBlanks(at, end, pieceCount);
    const std::size_t n = cuts.size() - 1;
    // A piece of C characters holds at most (C + 1) / 2 values (each but
    // the first needs a blank or a sign or point before it), so a piece read
    // into C / 2 + 2 places never stops for want of room: it stops at the
    // text's end or a failed read, or at `count`.
    std::vector<TextValues> pieces;
    std::vector<std::size_t> firsts{0};
    for (std::size_t k = 0; k < n; ++k)
    {
        pieces.emplace_back(cuts[k], cuts[k + 1]);
        firsts.push_back(firsts.back() + std::min(count, pieces[k].CharactersLeft() / 2 + 2));
    }
    const std::unique_ptr<Value[]> scratch(new Value[firsts.back()]);
    std::vector<std::size_t> counts(n);
    InParallel(n, [&](std::size_t k) {
        counts[k] = pieces[k].ReadOneByOne(&scratch[firsts[k]], firsts[k + 1] - firsts[k]);
    });

    std::size_t total = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
        const TextValues& piece = pieces[k];
        const Value* const read = &scratch[firsts[k]];
        const std::size_t take = std::min(counts[k], count - total);
        std::copy(read, read + take, values + total);
        total += take;
        if (take < counts[k])
        {
            // The count ends inside the piece: read up to there again for the place.
            TextValues again(cuts[k], cuts[k + 1]);
            again.ReadOneByOne(values + total - take, take);
            at = again.at;
            return total;
        }
        if (total == count)
        {
            // The count ends with the piece's last value, which ends before the blanks after it.
            at = piece.state == State::Good        ? piece.at
                 : piece.state == State::Exhausted ? BeforeBlanks(cuts[k], cuts[k + 1])
                                                   : BeforeBlanks(cuts[k], piece.last.data());
            return total;
        }
        if (piece.state != State::Exhausted)
        {
            values[total] = read[counts[k]];
            state = piece.state;
            last = piece.last;
            at = piece.at;
            return total;
        }
    }
    at = end;
    state = State::Exhausted;
    return total;
}

template std::size_t TextValues::ReadInPieces(float*, std::size_t, std::size_t, std::size_t);
template std::size_t TextValues::ReadInPieces(int*, std::size_t, std::size_t, std::size_t);
template std::size_t TextValues::ReadInPieces(unsigned*, std::size_t, std::size_t, std::size_t);
template std::size_t TextValues::ReadInPieces(unsigned short*, std::size_t, std::size_t, std::size_t);
