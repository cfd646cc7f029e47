// Parsing a COLLADA document and walking its visual scene: one mesh per
// geometry or controller instance of the top-level nodes and their children.

#include "ColladaReader.hpp"

#include <deque>
#include <iterator>
#include <unordered_set>

#include "ColladaValues.hpp"
#include "FileBytes.hpp"

bool gZup = false;

namespace
{

struct MorphContext
{
    std::unordered_set<std::string> targetIds;
    std::string baseId;
};

Mesh& AppendMesh(std::vector<Mesh>& meshes)
{
    meshes.emplace_back();
    return meshes.back();
}

void ReadControllerInstance(const DocumentLookups& lookups, const pugi::xml_node& node,
                            const pugi::xml_node& instance, std::vector<Mesh>& meshes)
{
    Mesh& mesh = AppendMesh(meshes);
    if (instance.child("skeleton"))
    {
        mesh.name = node.attribute("name").value();
        ReadSkeleton(lookups, node, mesh);
    }
    else
    {
        ReadMorph(lookups, node, mesh);
        ReadAnimations(lookups, mesh);
    }
}

// The morph base reaches the model inside the morph mesh, so its own
// instance gives no mesh; instances of targets are flagged as such.
void ReadTopLevelGeometryInstance(const DocumentLookups& lookups, const pugi::xml_node& instance,
                                  const MorphContext& morphs, std::vector<Mesh>& meshes)
{
    const std::string id = ReferenceId(instance.attribute("url").value(), "instance_geometry");
    if (id == morphs.baseId)
    {
        return;
    }
    const bool morphTarget = IsMorphTarget(id, morphs.targetIds);
    Mesh& mesh = AppendMesh(meshes);
    mesh.morphTarget = morphTarget;
    ReadInstanceGeometry(lookups, instance, mesh);
}

// A child node gives its controller's mesh and its first geometry instance's
// mesh; nothing below it is visited.
void ReadChildNode(const DocumentLookups& lookups, const pugi::xml_node& child, std::vector<Mesh>& meshes)
{
    if (child.child("instance_controller"))
    {
        Mesh& mesh = AppendMesh(meshes);
        mesh.name = child.attribute("name").value();
        ReadSkeleton(lookups, child, mesh);
    }
    const pugi::xml_node instance = child.child("instance_geometry");
    if (instance)
    {
        ReadInstanceGeometry(lookups, instance, AppendMesh(meshes));
    }
}

// At most the meshes a top-level node gives: a mesh is copied whenever a
// list of them grows (its matrices have no move that cannot throw), so the
// list gets its room first.
std::size_t MostMeshes(const pugi::xml_node& node)
{
    std::size_t count = node.child("instance_controller") ? 1 : 0;
    const auto instances = node.children("instance_geometry");
    count += static_cast<std::size_t>(std::distance(instances.begin(), instances.end()));
    for (const pugi::xml_node& child : node.children("node"))
    {
        count += (child.child("instance_controller") ? 1 : 0) + (child.child("instance_geometry") ? 1 : 0);
    }
    return count;
}

void ReadTopLevelNode(const DocumentLookups& lookups, const pugi::xml_node& node, const MorphContext& morphs,
                      std::vector<Mesh>& meshes)
{
    const pugi::xml_node controllerInstance = node.child("instance_controller");
    if (controllerInstance)
    {
        ReadControllerInstance(lookups, node, controllerInstance, meshes);
    }
    for (const pugi::xml_node& instance : node.children("instance_geometry"))
    {
        ReadTopLevelGeometryInstance(lookups, instance, morphs, meshes);
    }
    for (const pugi::xml_node& child : node.children("node"))
    {
        ReadChildNode(lookups, child, meshes);
    }
}

} // namespace

bool IsMorphTarget(const std::string& id, const std::unordered_set<std::string>& ids)
{
    return ids.count(id) != 0;
}

namespace
{
// Parses the document, sets gZup and walks the visual scene; the meshes of
// each top-level node go to the sink, complete and in order, before the
// next node is read.
void ReadDAE(const char* path, const MeshSink& sink)
{
    FileBytes bytes(path);
    pugi::xml_document document;
    if (!bytes.Read() ||
        !document.load_buffer_inplace(bytes.Data(), bytes.Size(), pugi::parse_default, pugi::encoding_auto))
    {
        Fail("Could not parse file.");
    }
    if (ElementText(document.first_element_by_path("COLLADA/asset/up_axis")) == "Z_UP")
    {
        gZup = true;
    }
    const DocumentLookups lookups(document);
    const pugi::xml_node visualScene = lookups.VisualScene();
    if (!visualScene)
    {
        Fail("Not a valid .dae file!");
    }
    MorphContext morphs;
    std::vector<std::string> targetIds;
    StoreMorphTargetNodeNames(lookups, targetIds);
    morphs.targetIds.insert(targetIds.begin(), targetIds.end());
    morphs.baseId = GetMorphBaseMeshName(lookups);
    std::vector<Mesh> nodeMeshes;
    for (const pugi::xml_node& node : visualScene.children("node"))
    {
        nodeMeshes.reserve(MostMeshes(node));
        ReadTopLevelNode(lookups, node, morphs, nodeMeshes);
        for (Mesh& mesh : nodeMeshes)
        {
            sink(mesh);
        }
        nodeMeshes.clear();
    }
}
}

void LoadDAE(const char* path, std::vector<Mesh>& meshes)
{
    // The meshes wait where adding one moves no other, until their count
    // gives the list its room.
    std::deque<Mesh> read;
    ReadDAE(path, [&read](Mesh& mesh) { read.push_back(std::move(mesh)); });
    meshes.reserve(meshes.size() + read.size());
    for (Mesh& mesh : read)
    {
        meshes.push_back(std::move(mesh));
    }
}

void ConvertDAE(const char* path, const std::string& outFile)
{
    WriteTrovWhileReading(outFile, [path](const MeshSink& sink) { ReadDAE(path, sink); });
}
