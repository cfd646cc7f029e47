#ifndef TROVANE_TOOLS_COLLADA_VALUES_HPP
#define TROVANE_TOOLS_COLLADA_VALUES_HPP

// How every COLLADA reader takes values out of the document: element text,
// numbers from a text, counts and references (the elements they name are
// found by the document's lookups, ColladaLookups.hpp).

#include <cstddef>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Matrix.hpp"
#include "StreamNumbers.hpp"
#include "Vec3.hpp"

// The character data of an element, untrimmed; empty when there is none.
std::string ElementText(const pugi::xml_node& element);

// The values of an element's text, read as a string stream over it reads
// them: an exhausted text leaves the destination as it was, a token that is
// not a number stores 0 and stops all further reading from that text.
TextValues ElementValues(const pugi::xml_node& element);

// The id a reference names: the reference without its first character.
// An absent or empty reference ends the run; `holder` names the element
// that carries it in the message.
std::string ReferenceId(const char* reference, const char* holder);

// The `count` attribute of an element, 0 when absent or not a number. A
// negative count ends the run.
int ReadCount(const pugi::xml_node& element);

// The number of entries to size a list by from an array element: its count,
// but never more than the characters of its text, since no text holds more
// values than that. A hostile count thus costs memory in proportion to the
// document, while every count up to the values present is used as it stands.
std::size_t ListCount(const pugi::xml_node& array);

// The same for a count whose values stand in another element's text.
std::size_t ListCount(const pugi::xml_node& countHolder, const pugi::xml_node& values);

// Sizes `list` by the array's count and reads the values of its text over
// the entries in order.
template <typename Entry>
void ReadList(const pugi::xml_node& array, std::vector<Entry>& list)
{
    list.resize(ListCount(array));
    ElementValues(array).Read(list.data(), list.size());
}

// Ends the run when `index` names no entry of a list of `size` entries;
// `list` names the list in the message.
[[noreturn]] void FailIndex(long long index, std::size_t size, const char* list);

inline void CheckIndex(long long index, std::size_t size, const char* list)
{
    if (index < 0 || static_cast<unsigned long long>(index) >= size)
    {
        FailIndex(index, size, list);
    }
}

// Up to three values from the element's text into v.x, v.y, v.z.
void ReadVec3(const pugi::xml_node& element, Vec3& v);

// Sixteen values in document order into the elements of `matrix`, then
// transposed: the document writes matrices for column vectors, Matrix44
// multiplies row vectors. Missing values keep the elements `matrix` held.
void ReadMatrix(const pugi::xml_node& element, Matrix44& matrix);
void ReadMatrix(TextValues& in, Matrix44& matrix);

#endif
