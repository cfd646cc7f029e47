#ifndef TROVANE_MODEL_HPP
#define TROVANE_MODEL_HPP

#include <string>
#include <vector>

#include "Errors.hpp"
#include "Export.hpp"
#include "SceneGraphNode.hpp"

class Material;

// A scene-graph node holding the meshes of one model file.
class Model : public SceneGraphNode
{
public:
    virtual ~Model() {}

    // In file order, morph targets included.
    virtual std::vector<std::string> GetMeshNames() const = 0;
    // The joint names of every mesh of that name, one list after another.
    virtual std::vector<std::string> GetMeshJointNames(const std::string& meshName) const = 0;
    virtual void ApplyAnimation(int firstKeyFrame, int lastKeyFrame) = 0;
    // Only the first mesh of that name gets the material; the material is
    // not owned and must outlive the model's use of it.
    virtual void SetMaterialForMesh(Material* material, const std::string& meshName) = 0;
    // Every mesh whose name contains the text gets the material.
    virtual void SetMaterialForMeshSubstring(Material* material, const std::string& meshNameSubstring) = 0;
};

// Loads a model file; a path loaded before is copied from the engine's cache
// without reading the file again. The result goes to *outError and the model
// is returned whatever it is; the caller owns it and deletes it through this
// interface.
TROV_EXPORT Model* CreateModel(const std::string& path, Error::Enum* outError);

#endif
