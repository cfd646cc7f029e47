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
