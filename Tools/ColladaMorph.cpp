// The morph context of the walk: which geometries are morph targets and
// which one is the morph base.

#include <string>
#include <vector>

#include "ColladaReader.hpp"
#include "ColladaValues.hpp"

namespace
{

pugi::xml_node Controllers(const pugi::xml_node& anyNode)
{
    return anyNode.root().first_element_by_path("COLLADA/library_controllers");
}

template <typename Elements>
pugi::xml_node FirstHolding(const Elements& elements, const char* childName)
{
    for (const pugi::xml_node& element : elements)
    {
        if (element.child(childName))
        {
            return element;
        }
    }
    return pugi::xml_node();
}

} // namespace

// Only the first morph of the library counts, and in it the first source
// that holds target ids.
void StoreMorphTargetNodeNames(const pugi::xml_node& visualScene, std::vector<std::string>& ids)
{
    const pugi::xml_node controller = FirstHolding(Controllers(visualScene).children(), "morph");
    const pugi::xml_node source = FirstHolding(controller.child("morph").children("source"), "IDREF_array");
    if (!source)
    {
        return;
    }
    const pugi::xml_node array = source.child("IDREF_array");
    ids.resize(ListCount(array));
    std::istringstream in = TextStream(array);
    for (std::string& id : ids)
    {
        in >> id;
    }
}

std::string GetMorphBaseMeshName(const pugi::xml_node& visualScene)
{
    for (const pugi::xml_node& node : visualScene.children("node"))
    {
        const pugi::xml_node instance = node.child("instance_controller");
        if (!instance || instance.child("skeleton"))
        {
            continue;
        }
        const std::string id = ReferenceId(instance.attribute("url").value(), "instance_controller");
        const pugi::xml_node controller = FindChildById(Controllers(visualScene), "controller", id);
        if (controller)
        {
            return ReferenceId(controller.child("morph").attribute("source").value(), "morph");
        }
    }
    return "no_base_mesh";
}
