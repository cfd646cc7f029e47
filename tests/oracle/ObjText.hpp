/*
 * Builds OBJ texts by drawing line kinds, argument counts, tokens and blanks from one generator,
 * so the same build gives the same text again for a seed. Make first settles the corner form most
 * faces of the text will use, then joins the results of Line, which calls Arguments with either
 * Number or Corner to fill in the values. All draws advance the same engine, so adding or removing
 * one changes what later draws give. Escaped turns a text into something a failure message can
 * show.
 */
#ifndef TROVANE_TESTS_OBJTEXT_HPP
#define TROVANE_TESTS_OBJTEXT_HPP

// Seeded random OBJ text, well-formed and malformed, for the tests that run
// two forms of the converter on the same input, and a readable form of it.

#include <cstdio>
#include <random>
#include <string>

namespace trovtest
{
// Tokens where the number reading rules of the stream show: partial numbers,
// other notations, signs, range limits, slashes in odd places.
inline const std::string kOddTokens[] = {
    "1e",       "1e+",        "1e-",         "1E5",        "0x10",        "nan",        "inf",
    "-inf",     "+.5",        ".5",          "5.",         ".",           "-",          "+",
    "1.5x",     "1.2.3",      "1e5e3",       "00012",      "-0",          "3.4028236e38", "1e39",
    "-1e39",    "1e-50",      "7e-46",       "1e-40",      "2147483647",  "2147483648", "-2147483648",
    "-2147483649", "99999999999999999999", "--1", "+-1",  "1/2",         "1//2",       "1/2/3",
    "/",        "//",         "///",         "1/",         "1//",         "/1",         "1/-/3",
    "a",        "0.1e+2",     "1e+02",       "-.e5",       "0.e5",        "+1",         "1x",
    "1.5",      "1e2",        "0",           "-1/-1/-1",   "4/4/4/4",     "1/2//3",     "e5",
    "1\x80",    "1e5.3",      "2.5E+3.1",    "0e0",        "1e+-5",       "1.e",        "-.5e-2x",
    std::string("1\0" "2", 3),
};

// The plain space fills four of the ten places, so it is drawn most often; the others try the
// remaining white space, including a carriage return in the middle of a line.
inline const char* const kBlanks[] = {" ", " ", " ", " ", "\t", "  ", "\v", "\f", "\r", " \r"};

class ObjTextMaker
{
public:
    explicit ObjTextMaker(unsigned seed) : random(seed) {}

    std::string Make()
    {
        std::string text;
        const size_t lines = 1 + Below(40);
        // Drawn once for a text so its corners mostly agree: 0 is position alone, 1 adds "/" and
        // an index, 2 adds "//" and an index, 3 has three indices.
        form = Below(4);
        for (size_t i = 0; i < lines; ++i)
        {
            text += Line();
            // Lines between others need an ending, but the last goes without one a third of the
            // time, so that readers also meet a text that stops in mid-line.
            if (i + 1 < lines || Below(3) != 0)
            {
                text += Below(6) == 0 ? "\r\n" : "\n";
            }
        }
        return text;
    }

private:
    // Gives 0 to n - 1; n must not be zero. The standard fixes the sequence of mt19937 but not the
    // results of its distributions, hence the plain remainder.
    size_t Below(size_t n) { return random() % n; }

    std::string Blank() { return kBlanks[Below(sizeof kBlanks / sizeof kBlanks[0])]; }

    std::string Odd()
    {
        return kOddTokens[Below(sizeof kOddTokens / sizeof kOddTokens[0])];
    }

    // Mostly a number of one or two digits with an optional sign, fraction and exponent. Draws of
    // 42, 5 and 3 with a minus sign give "-42.5e-7", the exponent being 3 - 10.
    std::string Number()
    {
        if (Below(12) == 0)
        {
            return Odd();
        }
        std::string s = Below(3) == 0 ? "-" : "";
        s += std::to_string(Below(100));
        if (Below(2) == 0)
        {
            s += "." + std::to_string(Below(1000000));
        }
        if (Below(10) == 0)
        {
            s += "e" + std::to_string(static_cast<int>(Below(20)) - 10);
        }
        return s;
    }

    std::string Index()
    {
        if (Below(15) == 0)
        {
            return Odd();
        }
        // The draw covers -6 to 7. Values from zero up move by one, so 0 becomes 1 and 7 becomes
        // 8, and a plain index is never 0; that one comes from the odd tokens.
        const int n = static_cast<int>(Below(14)) - 6;
        return std::to_string(n >= 0 ? n + 1 : n);
    }

    // Mostly the file's own corner form, sometimes another, sometimes with
    // blanks around the slashes.
    std::string Corner()
    {
        const size_t f = Below(8) == 0 ? Below(4) : form;
        // Drawn once, so the same blank, or none, stands on both sides of all the slashes in this
        // corner.
        const std::string gap = Below(10) == 0 ? Blank() : "";
        std::string s = Index();
        if (f == 1 || f == 3)
        {
            s += gap + "/" + gap + Index();
        }
        if (f == 2)
        {
            s += gap + "//" + gap + Index();
        }
        // The first branch has already added the second index for this form; this adds the third,
        // giving "1/2/3".
        if (f == 3)
        {
            s += gap + "/" + gap + Index();
        }
        return s;
    }

    // Puts a blank before each argument, so a count of zero gives an empty string and leaves the
    // keyword bare.
    std::string Arguments(size_t count, std::string (ObjTextMaker::*argument)())
    {
        std::string s;
        for (size_t i = 0; i < count; ++i)
        {
            s += Blank() + (this->*argument)();
        }
        return s;
    }

    std::string Line()
    {
        std::string lead = Below(8) == 0 ? Blank() : "";
        // Of twenty draws, six give positions, two texture coordinates, two normals, five faces,
        // one an object or group and one some other line; the last three give an empty or blank
        // line.
        switch (Below(20))
        {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            return lead + "v" + Arguments(Below(10) == 0 ? Below(5) : 3, &ObjTextMaker::Number);
        case 6:
        case 7:
            return lead + "vt" + Arguments(Below(10) == 0 ? Below(4) : 2, &ObjTextMaker::Number);
        case 8:
        case 9:
            return lead + "vn" + Arguments(Below(10) == 0 ? Below(5) : 3, &ObjTextMaker::Number);
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
            // Usually three or four corners; one time in six 0 to 6, which includes faces with too
            // few corners.
            return lead + "f" + Arguments(Below(6) == 0 ? Below(7) : 3 + Below(2), &ObjTextMaker::Corner);
        case 15:
        {
            // The names bring their own leading blank, so the empty one yields a bare "o" or "g".
            static const char* const kNames[] = {"", " A", " B", " unnamed", " A B", "\tC\r"};
            return lead + (Below(2) == 0 ? "o" : "g") + kNames[Below(6)];
        }
        case 16:
        {
            // The explicit length of 8 keeps the zero byte after "v" and the text behind it; a
            // plain literal would end at that byte.
            static const std::string kOthers[] = {"# comment", "s 1", "usemtl red", "V 1 2 3", "vx 1 2 3",
                                                  "fo 1 2 3", std::string("v\0 1 2 3", 8), "l 1 2"};
            return lead + kOthers[Below(8)];
        }
        default:
            return lead;
        }
    }

    std::mt19937 random;
    size_t form = 0;
};

// A newline shows as a backslash and n followed by a real line break. Other bytes outside 32 to
// 126 become hex, so a carriage return reads \x0d. Backslashes stay as they are, so the result is
// for reading, not for turning back into the text.
inline std::string Escaped(const std::string& text)
{
    std::string s;
    for (unsigned char c : text)
    {
        if (c == '\n')
        {
            s += "\\n\n";
        }
        else if (c < 32 || c >= 127)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
        else
        {
            s += static_cast<char>(c);
        }
    }
    return s;
}
}

#endif
