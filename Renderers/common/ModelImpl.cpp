/*
 * Loads models from binary files and keeps one copy per path, so that a later first load of the
 * same path copies that entry instead of opening the file. A load runs from the path through the
 * opened file and a record reader to the tag, the header and then the mesh records; morph targets
 * are paired and vertex buffers generated once every record has been read. Two global maps are
 * shared by all models: the cached copies, and the lists of models that read a file themselves,
 * which reloading and the static release walk through.
 */
#include "ModelImpl.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <list>
#include <map>
#include <system_error>

#include "FileWatcher.hpp"
#include "Log.hpp"
#include "MaterialImpl.hpp"
#include "Mesh.hpp"
#include "Platform.hpp"
#include "RecordReader.hpp"

// Holding the meshes here lets the header get by with a forward declaration of Mesh. The
// destructor has to stay in this source, where Impl is complete.
struct ModelImpl::Impl
{
    Vec3 aabbMin;
    Vec3 aabbMax;
    std::vector<Mesh> meshes;
};

namespace Global
{
namespace
{
// Built before the cache so that it outlives it: a cached model's destructor
// looks into it.
std::map<std::string, std::list<ModelImpl*>> sPathToModelInstances;
// The entries are copies held by value and are not listed among the instances, so Reload has to
// refresh an entry separately.
std::map<std::string, ModelImpl> sPathToModelCache;
}
}

namespace
{
using namespace ModelFileLayout;

// Kept apart from the model, so that the model's own box and meshes change only after the whole
// header has been accepted.
struct Header
{
    Vec3 aabbMin;
    Vec3 aabbMax;
    std::size_t meshCount = 0;
};

// A model file opened for reading, with its size; only a regular file
// opens, so a directory or a device is not found rather than read.
class ModelFile
{
public:
    explicit ModelFile(const char* path)
    {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(path, error);
        // The size is compared before the cast because std::uintmax_t can be wider than
        // std::size_t, and a narrowed size would give the reader a wrong bound.
        if (!error && bytes <= std::numeric_limits<std::size_t>::max())
        {
            size = static_cast<std::size_t>(bytes);
            file = std::fopen(path, "rb");
        }
    }
    ~ModelFile()
    {
        if (file != nullptr)
        {
            std::fclose(file);
        }
    }
    // A copy would close the same handle a second time.
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    bool IsOpen() const { return file != nullptr; }
    std::FILE* Handle() const { return file; }
    std::size_t Size() const { return size; }

private:
    std::FILE* file = nullptr;
    std::size_t size = 0;
};

// Each refuses what it reads with a failure of the reader, and tells whether
// the reader holds.
bool ReadTag(RecordReader& reader)
{
    const std::uint8_t* tag = reader.Next(kTagBytes);
    if (tag[0] != 't' || tag[1] != '9')
    {
        reader.Fail();
    }
    return !reader.Failed();
}

// Refused when the data ends inside the header, or when it cannot hold the
// records that the mesh count claims.
bool ReadHeader(RecordReader& reader, Header& header)
{
    header.aabbMin = reader.ReadVec3();
    header.aabbMax = reader.ReadVec3();
    header.meshCount = reader.ReadU16();
    // Dividing what remains avoids a product that could overflow. If the smallest record took 40
    // bytes and 100 remained, the quotient would be 2 and a count of 3 would be refused, before
    // any mesh is allocated.
    if (header.meshCount > reader.Remaining() / kSmallestMeshRecordBytes)
    {
        reader.Fail();
    }
    return !reader.Failed();
}
}

// The order is fixed by the data as well as by the file: ReadSkin reads one influence for each
// vertex that ReadGeometry stored, and ReadAnimations checks its joints against the names that
// ReadSkin stored.
Error::Enum ModelImpl::ReadMeshRecord(Mesh& mesh, RecordReader& reader)
{
    Error::Enum result = mesh.ReadGeometry(reader);
    if (result != Error::NO_ERRORS)
    {
        return result;
    }
    const std::uint8_t skinFlag = reader.ReadU8();
    if (reader.Failed())
    {
        return reader.Result();
    }
    // Any flag other than 1 means no skin and is not an error. A fresh mesh then has no joint
    // names, so its animations may only name joint 0.
    if (skinFlag == 1 && (result = mesh.ReadSkin(reader)) != Error::NO_ERRORS)
    {
        return result;
    }
    return mesh.ReadAnimations(reader);
}

// The model is returned even when loading fails, so the caller must look at outError, which has to
// be a valid pointer.
Model* CreateModel(const std::string& path, Error::Enum* outError)
{
    ModelImpl* model = new ModelImpl();
    *outError = model->LoadFromFile(path);
    return model;
}

ModelImpl::ModelImpl() : m(std::make_unique<Impl>())
{
    type = SceneGraphNode::Type::Model;
}

// Delegates to the default constructor because the assignment writes through m, which must exist
// by then.
ModelImpl::ModelImpl(const ModelImpl& other) : ModelImpl()
{
    *this = other;
}

ModelImpl& ModelImpl::operator=(const ModelImpl& other)
{
    m->aabbMin = other.m->aabbMin;
    m->aabbMax = other.m->aabbMax;
    m->meshes = other.m->meshes;
    // The copied meshes still point to the model they came from. AssignLights takes the layer mask
    // through that pointer, so each must name its new owner.
    for (Mesh& mesh : m->meshes)
    {
        mesh.SetModel(this);
    }
    type = SceneGraphNode::Type::Model;
    return *this;
}

ModelImpl::~ModelImpl()
{
    for (auto& [path, instances] : Global::sPathToModelInstances)
    {
        instances.remove(this);
    }
}

Error::Enum ModelImpl::LoadFromFile(const std::string& path)
{
    // A model that already has meshes skips the cache and reads the file again, which is what
    // Reload relies on.
    const bool firstLoad = m->meshes.empty();
    if (firstLoad)
    {
        const auto cached = Global::sPathToModelCache.find(path);
        if (cached != Global::sPathToModelCache.end())
        {
            *this = cached->second;
            return Error::NO_ERRORS;
        }
    }

    const Error::Enum result = ReadFile(path);
    if (result == Error::NO_ERRORS && firstLoad)
    {
        Global::sPathToModelCache[path] = *this;
        // The watcher learns with each path how to reload it.
        FileWatcher& watcher = FileWatcher::Instance();
        watcher.SetModelReloader(&ModelImpl::Reload);
        watcher.AddModel(path);
        Global::sPathToModelInstances[path].push_front(this);
    }
    return result;
}

Error::Enum ModelImpl::ReadFile(const std::string& path)
{
    const char* fullPath = GetFullPath(path.c_str());
    const ModelFile file(fullPath);
    Error::Enum result = Error::FILE_NOT_FOUND;
    if (file.IsOpen())
    {
        RecordReader reader(file.Handle(), file.Size());
        result = ReadRecords(reader, path);
    }
    // Also when the file stops being readable part of the way.
    if (result == Error::FILE_NOT_FOUND)
    {
        Log::PrintFormat("MakeModel: %s not found!", fullPath);
    }
    return result;
}

Error::Enum ModelImpl::ReadRecords(RecordReader& reader, const std::string& path)
{
    if (!ReadTag(reader))
    {
        if (reader.Result() == Error::CORRUPTED_DATA)
        {
            Log::PrintFormat("MakeModel: %s is corrupted or old format: Wrong magic number!", path);
        }
        return reader.Result();
    }
    Header header;
    if (!ReadHeader(reader, header))
    {
        return reader.Result();
    }
    m->aabbMin = header.aabbMin;
    m->aabbMax = header.aabbMax;
    // Clearing first yields default meshes. With resize alone, a surviving mesh whose new record
    // has no skin would keep its old joints and influences, and old morph positions would still
    // steer GenerateVertexBuffer.
    m->meshes.clear();
    m->meshes.resize(header.meshCount);
    return ReadMeshes(reader);
}

// Pairing waits until all records are read, since a base may come before its targets. Buffers come
// last because GenerateVertexBuffer picks its morph variant by whether the first positions are
// filled. A failed record returns before any buffer is generated.
Error::Enum ModelImpl::ReadMeshes(RecordReader& reader)
{
    // Set on every mesh first, so that the meshes of a failed load still
    // name their model.
    for (Mesh& mesh : m->meshes)
    {
        mesh.SetModel(this);
    }
    // Stays valid throughout because the vector is not resized here. If several meshes list morph
    // targets, the last one is kept.
    Mesh* base = nullptr;
    for (Mesh& mesh : m->meshes)
    {
        const Error::Enum result = ReadMeshRecord(mesh, reader);
        if (result != Error::NO_ERRORS)
        {
            return result;
        }
        if (mesh.IsMorphBaseMesh())
        {
            base = &mesh;
        }
    }
    if (base != nullptr)
    {
        PairMorphTargets(*base);
    }
    for (Mesh& mesh : m->meshes)
    {
        mesh.GenerateVertexBuffer();
    }
    return Error::NO_ERRORS;
}

// The first match fills the first slot; every later one, of any listed name,
// replaces the second. A target gives its positions to the base's vertices
// one by one, so one with fewer vertices than the base (a converter writes
// that when the target's shape merges vertices the base keeps apart) is
// passed over with a message, and the model still loads.
void ModelImpl::PairMorphTargets(Mesh& base)
{
    bool firstSlotTaken = false;
    // With one matching mesh each for the names A, B and C, A ends up in the first slot and C in
    // the second, having replaced B.
    for (const std::string& name : base.MorphTargetNames())
    {
        for (const Mesh& mesh : m->meshes)
        {
            if (mesh.Name() != name)
            {
                continue;
            }
            // For a base of 100 vertices, a target with 99 is passed over, while one with 120 is
            // paired and hands over all 120 positions.
            if (mesh.Vertices().size() < base.Vertices().size())
            {
                Log::PrintFormat("MakeModel: morph target %s has fewer vertices than its base mesh %s; it is not paired.",
                                 name.c_str(), base.Name().c_str());
                continue;
            }
            if (!firstSlotTaken)
            {
                base.SetMorphPositions1(mesh.GetVertexPositions());
                firstSlotTaken = true;
            }
            else
            {
                base.SetMorphPositions2(mesh.GetVertexPositions());
            }
        }
    }
}

void ModelImpl::Reload(const std::string& path)
{
    const auto cached = Global::sPathToModelCache.find(path);
    if (cached == Global::sPathToModelCache.end())
    {
        Log::Assert(false, "Tried to reload a model that wasnt loaded.");
        return;
    }
    const std::list<ModelImpl*>& instances = Global::sPathToModelInstances[path];
    // Buffers are released before loading, because ReadRecords discards the old meshes and nothing
    // here could reach their buffers afterwards.
    for (ModelImpl* model : instances)
    {
        model->DeinitMeshes();
    }
    cached->second.LoadFromFile(path);
    // The list does not change during this walk: a model with meshes is not registered again, and
    // one without any is served from the cache entry found above.
    for (ModelImpl* model : instances)
    {
        Log::PrintLine("Reloading model instance.");
        model->LoadFromFile(path);
    }
}

void ModelImpl::Deinit()
{
    for (const auto& [path, instances] : Global::sPathToModelInstances)
    {
        for (ModelImpl* model : instances)
        {
            model->DeinitMeshes();
        }
    }
}

void ModelImpl::DeinitMeshes()
{
    for (Mesh& mesh : m->meshes)
    {
        mesh.Deinit();
    }
}

std::vector<std::string> ModelImpl::GetMeshNames() const
{
    std::vector<std::string> names;
    for (const Mesh& mesh : m->meshes)
    {
        names.push_back(mesh.Name());
    }
    return names;
}

// Meshes that share the name have their joints appended in mesh order; an unknown name gives an
// empty list.
std::vector<std::string> ModelImpl::GetMeshJointNames(const std::string& meshName) const
{
    std::vector<std::string> jointNames;
    for (const Mesh& mesh : m->meshes)
    {
        if (mesh.Name() == meshName)
        {
            jointNames.insert(jointNames.end(), mesh.JointNames().begin(), mesh.JointNames().end());
        }
    }
    return jointNames;
}

void ModelImpl::ApplyAnimation(int firstKeyFrame, int lastKeyFrame)
{
    for (Mesh& mesh : m->meshes)
    {
        mesh.StartAnimations(firstKeyFrame, lastKeyFrame);
    }
}

// Only the first mesh of that name is changed. A null material makes the mesh fall back to the
// default one.
void ModelImpl::SetMaterialForMesh(Material* material, const std::string& meshName)
{
    for (Mesh& mesh : m->meshes)
    {
        if (mesh.Name() == meshName)
        {
            mesh.SetMaterial(static_cast<MaterialImpl*>(material));
            return;
        }
    }
    Log::PrintFormat("SetMaterialForMesh: %s was not found.", meshName);
}

// Changes every match, so "arm" reaches both "left_arm" and "armor", and an empty substring
// reaches all meshes. Finding no match is not logged.
void ModelImpl::SetMaterialForMeshSubstring(Material* material, const std::string& meshNameSubstring)
{
    for (Mesh& mesh : m->meshes)
    {
        if (mesh.Name().find(meshNameSubstring) != std::string::npos)
        {
            mesh.SetMaterial(static_cast<MaterialImpl*>(material));
        }
    }
}

const Vec3& ModelImpl::AABBMin() const
{
    return m->aabbMin;
}

const Vec3& ModelImpl::AABBMax() const
{
    return m->aabbMax;
}

// The matrix is inherited rather than kept in Impl, so assigning one model to another leaves it
// alone.
const Matrix44& ModelImpl::ModelMatrix() const
{
    return modelMatrix;
}

// This is the live vector: culling writes matrices and lights into its meshes and lists their
// addresses.
std::vector<Mesh>& ModelImpl::Meshes()
{
    return m->meshes;
}
