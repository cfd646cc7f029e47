#ifndef TROVANE_MODELIMPL_HPP
#define TROVANE_MODELIMPL_HPP

#include <memory>
#include <vector>

#include "Model.hpp"

class Mesh;
class RecordReader;

class ModelImpl : public Model
{
public:
    ModelImpl();
    // Copies the box and the meshes, not the node's place or transform.
    ModelImpl(const ModelImpl& other);
    ModelImpl& operator=(const ModelImpl& other);
    ~ModelImpl() override;

    Error::Enum LoadFromFile(const std::string& path);
    // Reads a loaded path again into its cache entry and the models whose
    // load read the file; the file watcher calls it.
    static void Reload(const std::string& path);
    // Releases the meshes of every model whose load read a file.
    static void Deinit();
    // One mesh record of a model file: the geometry, the skin flag, the skin
    // when the flag is 1, the animations.
    static Error::Enum ReadMeshRecord(Mesh& mesh, RecordReader& reader);

    std::vector<std::string> GetMeshNames() const override;
    std::vector<std::string> GetMeshJointNames(const std::string& meshName) const override;
    void ApplyAnimation(int firstKeyFrame, int lastKeyFrame) override;
    void SetMaterialForMesh(Material* material, const std::string& meshName) override;
    void SetMaterialForMeshSubstring(Material* material, const std::string& meshNameSubstring) override;

    // The box in model space, from the file header.
    const Vec3& AABBMin() const;
    const Vec3& AABBMax() const;
    const Matrix44& ModelMatrix() const;
    // Pointers into this vector hold until the model is reloaded.
    std::vector<Mesh>& Meshes();

private:
    Error::Enum ReadFile(const std::string& path);
    // The tag, the header and the mesh records.
    Error::Enum ReadRecords(RecordReader& reader, const std::string& path);
    Error::Enum ReadMeshes(RecordReader& reader);
    void PairMorphTargets(Mesh& base);
    void DeinitMeshes();

    struct Impl;
    std::unique_ptr<Impl> m;
};

#endif
