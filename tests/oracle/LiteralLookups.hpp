#ifndef TROVANE_TESTS_LITERALLOOKUPS_HPP
#define TROVANE_TESTS_LITERALLOOKUPS_HPP

// The COLLADA references resolved as the reading rules write them: a scan of
// the library from the document root, in document order, the first match
// winning. The document's lookups are held to these.

#include <string>
#include <vector>

#include <pugixml.hpp>

namespace literal
{
inline pugi::xml_node FindChildById(const pugi::xml_node& parent, const char* name, const std::string& id)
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

// Every child named `name` of `parent` whose id is `id`, in document order.
inline std::vector<pugi::xml_node> ChildrenById(const pugi::xml_node& parent, const char* name, const std::string& id)
{
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node& child : parent.children(name))
    {
        if (id == child.attribute("id").value())
        {
            found.push_back(child);
        }
    }
    return found;
}

inline pugi::xml_node GeometryByIdOrName(const pugi::xml_document& document, const std::string& id)
{
    for (const pugi::xml_node& geometry : document.first_element_by_path("COLLADA/library_geometries").children("geometry"))
    {
        if (id == geometry.attribute("id").value() || id == geometry.attribute("name").value())
        {
            return geometry;
        }
    }
    return pugi::xml_node();
}

// For each top-level node, its first child node of the id.
inline std::vector<pugi::xml_node> SkeletonRoots(const pugi::xml_document& document, const std::string& id)
{
    std::vector<pugi::xml_node> roots;
    for (const pugi::xml_node& node :
         document.first_element_by_path("COLLADA/library_visual_scenes/visual_scene").children("node"))
    {
        if (const pugi::xml_node root = FindChildById(node, "node", id))
        {
            roots.push_back(root);
        }
    }
    return roots;
}

// The first top-level node's first instance_geometry that names the id or
// has an empty reference (which ends the scan with a refusal).
inline pugi::xml_node FirstInstanceNamingOrEmpty(const pugi::xml_document& document, const std::string& id)
{
    for (const pugi::xml_node& node :
         document.first_element_by_path("COLLADA/library_visual_scenes/visual_scene").children("node"))
    {
        const pugi::xml_node instance = node.child("instance_geometry");
        const char* const url = instance.attribute("url").value();
        if (instance && (url[0] == '\0' || id == url + 1))
        {
            return instance;
        }
    }
    return pugi::xml_node();
}
}

#endif
