/*
 * Turns element text and attributes into strings, counts, vectors and matrices. Text is reached
 * through one helper that yields an empty string for an absent element, so callers need no null
 * check. Empty references and negative counts end in Fail.
 */
#include "ColladaValues.hpp"

#include <algorithm>
#include <cstring>

#include "common.hpp"

namespace
{
// The text in place in the document, without a copy.
const char* TextOf(const pugi::xml_node& element)
{
    return element.text().as_string("");
}
}

std::string ElementText(const pugi::xml_node& element)
{
    return TextOf(element);
}

TextValues ElementValues(const pugi::xml_node& element)
{
    return TextValues(TextOf(element));
}

std::string ReferenceId(const char* reference, const char* holder)
{
    if (reference[0] == '\0')
    {
        Fail(std::string("Error: Missing or empty reference in <") + holder + ">.");
    }
    // The check above guarantees a character to skip: "#arm" gives "arm", and "#" alone gives an
    // empty id.
    return std::string(reference + 1);
}

int ReadCount(const pugi::xml_node& element)
{
    const int count = element.attribute("count").as_int(0);
    if (count < 0)
    {
        Fail(std::string("Error: Negative count in <") + element.name() + ">.");
    }
    return count;
}

std::size_t ListCount(const pugi::xml_node& array)
{
    return ListCount(array, array);
}

std::size_t ListCount(const pugi::xml_node& countHolder, const pugi::xml_node& values)
{
    const std::size_t count = static_cast<std::size_t>(ReadCount(countHolder));
    // A count of 1000 over the text "1 2 3" gives 5, still room for its three values.
    return std::min(count, std::strlen(TextOf(values)));
}

void FailIndex(long long index, std::size_t size, const char* list)
{
    if (index < 0)
    {
        Fail("Error: Index " + std::to_string(index) + " is before the start of the " + list + ".");
    }
    Fail("Error: Index " + std::to_string(index) + " is beyond the end of the " + list + " (" + std::to_string(size) +
         " entries).");
}

void ReadVec3(const pugi::xml_node& element, Vec3& v)
{
    // Starting from v keeps components the text lacks: (1, 1, 1) read from "2" becomes (2, 1, 1).
    float xyz[3] = {v.x, v.y, v.z};
    ElementValues(element).Read(xyz, 3);
    v = Vec3(xyz[0], xyz[1], xyz[2]);
}

void ReadMatrix(const pugi::xml_node& element, Matrix44& matrix)
{
    TextValues in = ElementValues(element);
    ReadMatrix(in, matrix);
}

void ReadMatrix(TextValues& in, Matrix44& matrix)
{
    in.Read(matrix.m, 16);
    // The fourth value, read into m[3], moves to m[12], the x translation.
    matrix.Transpose(matrix);
}
