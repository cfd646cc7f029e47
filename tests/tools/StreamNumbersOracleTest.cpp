// The number reader against the string stream it stands for, on every odd
// token the OBJ tests know in every place of a text, for every destination
// type, and on seeded random texts of numbers.

#include <gtest/gtest.h>

#include <random>

#include "ObjText.hpp"
#include "StreamNumbers.hpp"
#include "StreamReads.hpp"

using streamreads::BulkDifference;
using streamreads::FirstDifference;
using streamreads::PiecesDifference;
using trovtest::Escaped;
using streamreads::Kind;

namespace
{
const Kind kEveryKind[] = {Kind::Float, Kind::Int, Kind::Unsigned, Kind::UnsignedShort, Kind::Word};

// Beyond the OBJ tests' tokens: the edges of the integer types and of
// float's range, and long runs of digits.
const std::string kNumberEdges[] = {
    "65535",       "65536",         "-65535",        "-65536",    "4294967295", "4294967296", "-4294967295",
    "-4294967296", "18446744073709551616", "000000000000000000000000012", "-0", "+0", "1e-45", "1e-46",
    "3.4028234e38", "3.40282357e38", "1.17549435e-38", "0.000000000000000000000000000000000000000000001",
    std::string(400, '9'), "0." + std::string(300, '0') + "1", "1e99999999999999999999", "1e-99999999999999999999",
    "0e99999999999999999999",
};
}

TEST(StreamNumbersOracle, SameReadsOfEveryOddTokenInEveryPlace)
{
    std::vector<std::string> tokens(std::begin(trovtest::kOddTokens), std::end(trovtest::kOddTokens));
    tokens.insert(tokens.end(), std::begin(kNumberEdges), std::end(kNumberEdges));
    for (const std::string& token : tokens)
    {
        for (const std::string& text : {token, " " + token + " ", "7 " + token + "\t8", token + "\n7\r\n", token + token})
        {
            for (Kind kind : kEveryKind)
            {
                EXPECT_EQ(FirstDifference(text, &kind, 1), "") << "text \"" << Escaped(text) << "\", kind "
                                                              << static_cast<int>(kind);
                EXPECT_EQ(BulkDifference(text, kind, 4), "") << "text \"" << Escaped(text) << "\", kind "
                                                            << static_cast<int>(kind);
            }
            EXPECT_EQ(FirstDifference(text, kEveryKind, 5), "") << "text \"" << Escaped(text) << "\", every kind";
        }
    }
}

TEST(StreamNumbersOracle, SameReadsOfRandomTexts)
{
    std::mt19937 random(16);
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const char* const pieces[] = {"0", "1", "9", "-", "+", ".", "e", "E", " ", "\t", "\n", "x", "5", "00"};
    int failures = 0;
    for (int n = 0; n < 20000 && failures < 3; ++n)
    {
        std::string text;
        for (unsigned i = 0, length = 1 + below(24); i < length; ++i)
        {
            text += pieces[below(sizeof pieces / sizeof pieces[0])];
        }
        Kind kinds[3];
        for (Kind& kind : kinds)
        {
            kind = kEveryKind[below(5)];
        }
        std::string difference = FirstDifference(text, kinds, 1 + below(3));
        difference += BulkDifference(text, kinds[0], 1 + below(12));
        if (difference != "")
        {
            ADD_FAILURE() << "text \"" << Escaped(text) << "\": " << difference;
            ++failures;
        }
    }
}

// Plainly written decimals at the edges of the short form the reader takes
// apart itself (digits on either side of the point, the whole number they
// make near 2^24, an exponent or a second point after them), each followed
// by enough text for the eight-byte reads, by a space or two, and by the
// end of the text at every distance.
TEST(StreamNumbersOracle, SameReadsOfPlainDecimalsAtTheEdgesOfTheirShortForm)
{
    const std::string decimals[] = {
        "16777216", "16777217", "1677721.6", "1677721.7", "0.16777216", "0.16777217", "1.6777217",
        "1234567", "12345678", "0.1234567", "0.12345678", "1234567.1234567", "0000000.0000001",
        "00000000.1", "-0.0", "+0.5", "-.5", "+.", "-", "5.", "5.e3", "5.5e", "5.5E-3", "5e3", "1.5.5", "0.0249896",
        "-0.00420362", "9999999.", ".9999999", "4.1x", "7-", "1e", ".",
    };
    for (const std::string& decimal : decimals)
    {
        for (const char* after : {" 1 2 3 4 5 6 7 8 9", "\t0.5 -0.25 1.125 ", "  2", "\n"})
        {
            const std::string text = decimal + after;
            for (std::size_t length = decimal.size(); length <= text.size(); ++length)
            {
                const std::string cut = text.substr(0, length);
                const Kind floats[] = {Kind::Float, Kind::Float, Kind::Float};
                EXPECT_EQ(FirstDifference(cut, floats, 3), "") << "text \"" << Escaped(cut) << "\"";
                EXPECT_EQ(BulkDifference(cut, Kind::Float, 8), "") << "text \"" << Escaped(cut) << "\"";
            }
        }
    }
}

// Texts read in pieces as small as a character, where the count ends early,
// exactly or never, after failing tokens, numbers beyond the range, runs of
// blanks of every kind and long numbers across several pieces.
TEST(StreamNumbersOracle, ReadsInPiecesAsOneByOne)
{
    std::mt19937 random(29);
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const char* const tokens[] = {"0", "17", "65535", "65536", "-3", "2.5", "-0.125", "1e3", "1.5.5", "+", "x",
                                  "99999999999", "123456789012", "0.1234567", "7-1", " ", "  ", "\t", "\n ", "\r\n"};
    const Kind kinds[] = {Kind::Float, Kind::Int, Kind::Unsigned, Kind::UnsignedShort};
    int failures = 0;
    for (int n = 0; n < 4000 && failures < 3; ++n)
    {
        std::string text;
        for (unsigned i = 0, length = below(40); i < length; ++i)
        {
            text += tokens[below(sizeof tokens / sizeof tokens[0])];
            text += below(4) == 0 ? "" : " ";
        }
        const std::string difference = PiecesDifference(text, kinds[below(4)], below(3), below(30), 1 + below(8),
                                                        2 + below(4));
        if (difference != "")
        {
            ADD_FAILURE() << "text \"" << Escaped(text) << "\": " << difference;
            ++failures;
        }
    }
}

TEST(StreamNumbers, AReadBeyondTheRangeTellsTheNumberAsWritten)
{
    TextValues values("12 0070000 5");
    unsigned short index[3] = {1, 1, 1};
    EXPECT_EQ(values.Read(index, 3), 1u);
    EXPECT_EQ(index[1], 65535);
    EXPECT_EQ(index[2], 1);
    EXPECT_TRUE(values.OutOfRange());
    EXPECT_EQ(values.LastTaken(), "0070000");

    TextValues words("-1 1e3");
    unsigned short wrapped = 0;
    EXPECT_TRUE(words >> wrapped);
    EXPECT_EQ(wrapped, 65535);
    EXPECT_TRUE(words >> wrapped);
    EXPECT_EQ(wrapped, 1);
    EXPECT_FALSE(words >> wrapped);
    EXPECT_FALSE(words.OutOfRange());
    EXPECT_FALSE(words.Exhausted());
}
