#include "ColladaValues.hpp"

#include <algorithm>
#include <cstring>

#include "common.hpp"

std::string ElementText(const pugi::xml_node& element)
{
    return element.text().as_string("");
}

std::istringstream TextStream(const pugi::xml_node& element)
{
    return std::istringstream(ElementText(element));
}

std::string ReferenceId(const char* reference, const char* holder)
{
    if (reference[0] == '\0')
    {
        Fail(std::string("Error: Missing or empty reference in <") + holder + ">.");
    }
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
    return std::min(count, std::strlen(values.text().as_string("")));
}

void CheckIndex(long long index, std::size_t size, const char* list)
{
    if (index < 0)
    {
        Fail("Error: Index " + std::to_string(index) + " is before the start of the " + list + ".");
    }
    if (static_cast<unsigned long long>(index) >= size)
    {
        Fail("Error: Index " + std::to_string(index) + " is beyond the end of the " + list + " (" +
             std::to_string(size) + " entries).");
    }
}

pugi::xml_node FindChildById(const pugi::xml_node& parent, const char* name, const std::string& id)
{
    for (const pugi::xml_node& child : parent.children(name))
    {
        if (id == child.attribute("id").value())
        {
            return child;
        }
    }
    return pugi::xml_node();
}

void ReadVec3(const pugi::xml_node& element, Vec3& v)
{
    std::istringstream in = TextStream(element);
    in >> v.x >> v.y >> v.z;
}

void ReadMatrix(const pugi::xml_node& element, Matrix44& matrix)
{
    std::istringstream in = TextStream(element);
    ReadMatrix(in, matrix);
}

void ReadMatrix(std::istream& in, Matrix44& matrix)
{
    for (float& value : matrix.m)
    {
        in >> value;
    }
    matrix.Transpose(matrix);
}
