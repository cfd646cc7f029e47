// Morph targets: before the walk, which geometries are morph targets and
// which one is the morph base; in it, the base mesh of a morph instance with
// the ids of its targets and their weights.

#include <string>
#include <vector>

#include "ColladaReader.hpp"
#include "ColladaValues.hpp"

namespace
{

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
void StoreMorphTargetNodeNames(const DocumentLookups& lookups, std::vector<std::string>& ids)
{
    const pugi::xml_node controller = FirstHolding(lookups.Controllers().children(), "morph");
    const pugi::xml_node source = FirstHolding(controller.child("morph").children("source"), "IDREF_array");
    if (!source)
    {
        return;
    }
    ReadList(source.child("IDREF_array"), ids);
}

std::string GetMorphBaseMeshName(const DocumentLookups& lookups)
{
    for (const pugi::xml_node& node : lookups.VisualScene().children("node"))
    {
        const pugi::xml_node instance = node.child("instance_controller");
        if (!instance || instance.child("skeleton"))
        {
            continue;
        }
        const std::string id = ReferenceId(instance.attribute("url").value(), "instance_controller");
        const pugi::xml_node controller = lookups.Controller(id);
        if (controller)
        {
            return ReferenceId(controller.child("morph").attribute("source").value(), "morph");
        }
    }
    return "no_base_mesh";
}

namespace
{

// The base geometry is the first one that a top-level node instances first
// under the base id; it is placed by that node. A first instance without a
// reference before it ends the run.
void ReadBaseGeometry(const DocumentLookups& lookups, const std::string& baseId, Mesh& mesh)
{
    const pugi::xml_node instance = lookups.FirstInstanceNamingOrEmpty(baseId);
    if (instance && ReferenceId(instance.attribute("url").value(), "instance_geometry") == baseId)
    {
        ReadInstanceGeometry(lookups, instance, mesh);
    }
}

void ReadTargetsAndWeights(const pugi::xml_node& morph, Mesh& mesh)
{
    std::string targetSourceId;
    std::string weightSourceId;
    for (const pugi::xml_node& input : morph.child("targets").children("input"))
    {
        const std::string semantic = input.attribute("semantic").value();
        if (semantic == "MORPH_TARGET")
        {
            targetSourceId = ReferenceId(input.attribute("source").value(), "input");
        }
        else if (semantic == "MORPH_WEIGHT")
        {
            weightSourceId = ReferenceId(input.attribute("source").value(), "input");
        }
    }
    for (const pugi::xml_node& source : morph.children("source"))
    {
        const std::string id = source.attribute("id").value();
        if (id == targetSourceId)
        {
            ReadList(source.child("IDREF_array"), mesh.morphTargets);
        }
        else if (id == weightSourceId)
        {
            ReadList(source.child("float_array"), mesh.morphWeights);
        }
    }
}

} // namespace

void ReadMorph(const DocumentLookups& lookups, const pugi::xml_node& node, Mesh& mesh)
{
    const std::string id = ReferenceId(node.child("instance_controller").attribute("url").value(), "instance_controller");
    for (pugi::xml_node controller = lookups.Controller(id); controller; controller = lookups.NextController(controller))
    {
        const pugi::xml_node morph = controller.child("morph");
        const std::string baseId = ReferenceId(morph.attribute("source").value(), "morph");
        mesh.name = baseId;
        ReadBaseGeometry(lookups, baseId, mesh);
        ReadTargetsAndWeights(morph, mesh);
    }
}
