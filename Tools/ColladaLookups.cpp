// One walk over the document after parsing fills the lookups: hash maps from
// the ids that references name to the first element in document order, with
// the later elements of the same id chained after it where a reader takes
// every one of them.

#include "ColladaLookups.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include "ColladaReader.hpp"

namespace
{
// The constructor stores pugixml handles in maps and, for geometries and instances, numbers each
// element by its position in a vector, so that a query with two candidates finds the earlier one
// by comparing positions. Keys are string views into the document's own attribute text and parents
// are told apart by their internal pointers, so the tree must not change once the maps are built.
// Queries then read the maps without scanning the tree again, except Placement, which works out a
// node's matrix on first request and keeps it. A missed element comes back as an empty handle, a
// missed list as an empty one.
const std::size_t kNowhere = static_cast<std::size_t>(-1);

bool Named(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

std::string_view IdOf(const pugi::xml_node& element)
{
    return element.attribute("id").value();
}

// Every `source` element of the document, in document order.
struct SourceWalker : pugi::xml_tree_walker
{
    explicit SourceWalker(ChildrenById& aSources) : sources(aSources) {}

    bool for_each(pugi::xml_node& node) override
    {
        if (Named(node, "source"))
        {
            sources.Add(node);
        }
        // Returning false would end the whole traversal, so nodes that are not sources must return
        // true as well.
        return true;
    }

    ChildrenById& sources;
};

// A miss gives the largest std::size_t, greater than any real position, so callers can pass two
// results to std::min without testing either first.
std::size_t Find(const std::unordered_map<std::string_view, std::size_t>& places, const std::string& key)
{
    const auto found = places.find(key);
    return found == places.end() ? kNowhere : found->second;
}
}

std::size_t ChildrenById::KeyHash::operator()(const Key& key) const
{
    return std::hash<const void*>()(key.parent) ^ (std::hash<std::string_view>()(key.id) * 31);
}

// Elements a, b and c with the same parent and id leave a as first, c as last, and the links a to
// b and b to c. Each call appends at the end without walking the chain.
void ChildrenById::Add(const pugi::xml_node& child)
{
    const Key key{child.parent().internal_object(), IdOf(child)};
    const auto inserted = chains.emplace(key, Chain{child, child});
    if (!inserted.second)
    {
        Chain& chain = inserted.first->second;
        // The link must be made from the old last element before last moves on, or the new child
        // would point to itself.
        next.emplace(chain.last.internal_object(), child);
        chain.last = child;
    }
}

pugi::xml_node ChildrenById::First(const pugi::xml_node& parent, std::string_view id) const
{
    const auto found = chains.find(Key{parent.internal_object(), id});
    return found == chains.end() ? pugi::xml_node() : found->second.first;
}

pugi::xml_node ChildrenById::Next(const pugi::xml_node& child) const
{
    const auto found = next.find(child.internal_object());
    return found == next.end() ? pugi::xml_node() : found->second;
}

DocumentLookups::DocumentLookups(const pugi::xml_document& document)
    : visualScene(document.first_element_by_path("COLLADA/library_visual_scenes/visual_scene")),
      controllers(document.first_element_by_path("COLLADA/library_controllers")),
      animations(document.first_element_by_path("COLLADA/library_animations")),
      firstEmptyReference(kNowhere)
{
    SourceWalker walker(sources);
    // traverse is not a const member, so it is called on a copy of the handle, which refers to the
    // same tree.
    pugi::xml_node root = document;
    root.traverse(walker);
    for (const pugi::xml_node& controller : controllers.children("controller"))
    {
        controllersById.Add(controller);
    }
    IndexGeometries(document.first_element_by_path("COLLADA/library_geometries"));
    IndexTopLevelNodes();
}

void DocumentLookups::IndexGeometries(const pugi::xml_node& library)
{
    for (const pugi::xml_node& geometry : library.children("geometry"))
    {
        // emplace leaves an existing key alone, so a repeated id or name keeps its first position.
        // The size is read before push_back and is therefore this geometry's own index.
        geometryById.emplace(IdOf(geometry), geometries.size());
        geometryByName.emplace(geometry.attribute("name").value(), geometries.size());
        geometries.push_back(geometry);
    }
}

void DocumentLookups::IndexTopLevelNodes()
{
    for (const pugi::xml_node& topLevelNode : visualScene.children("node"))
    {
        for (const pugi::xml_node& child : topLevelNode.children("node"))
        {
            std::vector<SkeletonRoot>& roots = skeletonRoots[IdOf(child)];
            // Only a top-level node's first child of the id counts.
            if (roots.empty() || roots.back().topLevelNode != topLevelNode)
            {
                roots.push_back(SkeletonRoot{topLevelNode, child});
            }
        }
        const pugi::xml_node instance = topLevelNode.child("instance_geometry");
        if (!instance)
        {
            // A node without an instance takes no position; the rest still number in document
            // order.
            continue;
        }
        const char* const url = instance.attribute("url").value();
        if (url[0] == '\0')
        {
            // Only the earliest empty reference is kept, since a later one could never be the
            // minimum.
            if (firstEmptyReference == kNowhere)
            {
                firstEmptyReference = firstInstances.size();
            }
        }
        else
        {
            // Skips the leading character of the reference, so "#Cube" is stored as "Cube". The
            // empty case is handled above because url + 1 would step past the terminator there.
            firstInstanceById.emplace(url + 1, firstInstances.size());
        }
        firstInstances.push_back(instance);
    }
}

pugi::xml_node DocumentLookups::Source(const pugi::xml_node& parent, const std::string& id) const
{
    return sources.First(parent, id);
}

pugi::xml_node DocumentLookups::NextSource(const pugi::xml_node& source) const
{
    return sources.Next(source);
}

pugi::xml_node DocumentLookups::Controller(const std::string& id) const
{
    return controllersById.First(controllers, id);
}

pugi::xml_node DocumentLookups::NextController(const pugi::xml_node& controller) const
{
    return controllersById.Next(controller);
}

pugi::xml_node DocumentLookups::GeometryById(const std::string& id) const
{
    const std::size_t place = Find(geometryById, id);
    return place == kNowhere ? pugi::xml_node() : geometries[place];
}

pugi::xml_node DocumentLookups::GeometryByIdOrName(const std::string& id) const
{
    // With the id found at position 4 and the name at 2, the geometry at 2 is returned; if both
    // miss, the minimum is still kNowhere.
    const std::size_t place = std::min(Find(geometryById, id), Find(geometryByName, id));
    return place == kNowhere ? pugi::xml_node() : geometries[place];
}

const std::vector<DocumentLookups::SkeletonRoot>& DocumentLookups::SkeletonRoots(const std::string& id) const
{
    // Static, so that the reference returned for an unknown id stays valid after the call.
    static const std::vector<SkeletonRoot> kNone;
    const auto found = skeletonRoots.find(id);
    return found == skeletonRoots.end() ? kNone : found->second;
}

const Matrix44& DocumentLookups::Placement(const pugi::xml_node& node) const
{
    const auto found = placements.find(node.internal_object());
    if (found != placements.end())
    {
        return found->second;
    }
    // References to unordered_map elements survive rehashing, so a matrix handed out earlier stays
    // valid as others are added.
    return placements.emplace(node.internal_object(), InstancingNodeMatrix(node)).first->second;
}

pugi::xml_node DocumentLookups::FirstInstanceNamingOrEmpty(const std::string& id) const
{
    // If the id is first named at position 3 but an empty reference sits at 1, the instance at 1
    // is returned, so the caller has to check which kind it got.
    const std::size_t place = std::min(Find(firstInstanceById, id), firstEmptyReference);
    return place == kNowhere ? pugi::xml_node() : firstInstances[place];
}
