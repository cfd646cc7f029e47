#ifndef TROVANE_TOOLS_COLLADA_LOOKUPS_HPP
#define TROVANE_TOOLS_COLLADA_LOOKUPS_HPP

// The references of one COLLADA document resolved through lookups built once
// when it is parsed. Each lookup gives exactly the element that a scan of its
// library from the front gives, the first in document order, so a document
// costs the number of its references rather than that number times the size
// of the libraries they name.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "Matrix.hpp"

// Children of one name by their parent and their `id` attribute (empty when
// absent), each list in document order.
class ChildrenById
{
public:
    // Takes the children in document order.
    void Add(const pugi::xml_node& child);

    // The first child of `parent` whose id is `id`, or an empty handle.
    pugi::xml_node First(const pugi::xml_node& parent, std::string_view id) const;
    // The next child of the same parent with the same id, or an empty handle.
    pugi::xml_node Next(const pugi::xml_node& child) const;

private:
    struct Key
    {
        const void* parent;
        std::string_view id;

        bool operator==(const Key& other) const { return parent == other.parent && id == other.id; }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const;
    };
    struct Chain
    {
        pugi::xml_node first;
        pugi::xml_node last;
    };

    std::unordered_map<Key, Chain, KeyHash> chains;
    // Only children that have a later one of the same parent and id.
    std::unordered_map<const void*, pugi::xml_node> next;
};

class DocumentLookups
{
public:
    // The document must outlive the lookups.
    explicit DocumentLookups(const pugi::xml_document& document);
    DocumentLookups(const DocumentLookups&) = delete;
    DocumentLookups& operator=(const DocumentLookups&) = delete;

    // What "COLLADA/library_visual_scenes/visual_scene", "COLLADA/library_controllers"
    // and "COLLADA/library_animations" reach from the document.
    pugi::xml_node VisualScene() const { return visualScene; }
    pugi::xml_node Controllers() const { return controllers; }
    pugi::xml_node Animations() const { return animations; }

    // The first `source` child of `parent` with the id, and the next one
    // after `source` of the same parent and id.
    pugi::xml_node Source(const pugi::xml_node& parent, const std::string& id) const;
    pugi::xml_node NextSource(const pugi::xml_node& source) const;

    // The first `controller` of the library with the id, and the next one.
    pugi::xml_node Controller(const std::string& id) const;
    pugi::xml_node NextController(const pugi::xml_node& controller) const;

    // The first `geometry` of the library whose `id` is the id.
    pugi::xml_node GeometryById(const std::string& id) const;
    // The first whose `id` or else `name` is the id: the earlier of the first
    // by id and the first by name.
    pugi::xml_node GeometryByIdOrName(const std::string& id) const;

    // A skeleton root: a child node of a top-level node of the visual scene.
    struct SkeletonRoot
    {
        pugi::xml_node topLevelNode;
        pugi::xml_node root;
    };
    // For each top-level node in document order that has one, its first
    // child node whose id is the id.
    const std::vector<SkeletonRoot>& SkeletonRoots(const std::string& id) const;

    // Of the first `instance_geometry` of every top-level node, in document
    // order, the first whose `url` names the id or is absent or empty (which
    // a reader of it refuses), or an empty handle.
    pugi::xml_node FirstInstanceNamingOrEmpty(const std::string& id) const;

    // The matrix that places the instances a node holds (its matrix element,
    // or else its translate, rotate and scale elements), found among the
    // node's children once for all of them.
    const Matrix44& Placement(const pugi::xml_node& node) const;

private:
    // The first of a library's elements by a key, as places in the library.
    using FirstPlaces = std::unordered_map<std::string_view, std::size_t>;

    void IndexGeometries(const pugi::xml_node& library);
    void IndexTopLevelNodes();

    pugi::xml_node visualScene;
    pugi::xml_node controllers;
    pugi::xml_node animations;
    ChildrenById sources;
    ChildrenById controllersById;
    std::vector<pugi::xml_node> geometries;
    FirstPlaces geometryById;
    FirstPlaces geometryByName;
    std::unordered_map<std::string_view, std::vector<SkeletonRoot>> skeletonRoots;
    // The top-level nodes' first instances, as places among the top-level nodes.
    std::vector<pugi::xml_node> firstInstances;
    FirstPlaces firstInstanceById;
    std::size_t firstEmptyReference;
    // Filled as the readers ask: only nodes that hold instances have one.
    mutable std::unordered_map<const void*, Matrix44> placements;
};

#endif
