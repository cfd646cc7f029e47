/*
 * Loads models from a binary format and shares them by path. LoadFromFile copies a cached model or
 * has ReadFile check the tag and header before ReadMeshes reads the records. A first successful
 * read also fills the cache, registers the path with the file watcher and lists the instance.
 * Reload and Deinit walk those lists, and the destructor takes the model out of them, so no list
 * keeps a pointer to a dead model.
 */
#include "ModelImpl.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <sstream>

#include "FileWatcher.hpp"
#include "LittleEndian.hpp"
#include "Log.hpp"
#include "MaterialImpl.hpp"
#include "Mesh.hpp"
#include "Platform.hpp"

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
// Keyed by the path exactly as given, so two spellings of one file get two entries. Map entries do
// not move when others are added, which keeps the meshes' pointers to their cached model valid.
std::map<std::string, ModelImpl> sPathToModelCache;
}
}

namespace
{
const std::size_t kTagBytes = 2;
// The file box and the mesh count that follow the tag.
const std::size_t kHeaderFieldBytes = 6 * 4 + 2;
// A mesh record with an empty name, no vertices, triangles, morph target
// names, skin or animations.
const std::size_t kSmallestMeshRecordBytes = 6 * 4 + 2 + 2 + 2 + 1 + 1 + 1 + 2;

struct Header
{
    Vec3 aabbMin;
    Vec3 aabbMax;
    std::size_t meshCount = 0;
};

// One read from disk; the file is parsed from memory.
std::string ReadWhole(std::ifstream& file)
{
    // Stream buffer iterators take the raw bytes, whitespace included.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool ReadTag(std::istringstream& stream)
{
    char tag[kTagBytes];
    return stream.read(tag, kTagBytes) && tag[0] == 't' && tag[1] == '9';
}

// False when the data ends inside the header, or when it cannot hold the
// records that the mesh count claims.
bool ReadHeader(std::istringstream& stream, Header& header)
{
    std::uint8_t bytes[kHeaderFieldBytes];
    if (!stream.read(reinterpret_cast<char*>(bytes), kHeaderFieldBytes))
    {
        return false;
    }
    float box[6];
    for (int i = 0; i < 6; ++i)
    {
        box[i] = LittleEndian::FloatAt(bytes + 4 * i);
    }
    header.aabbMin = Vec3(box[0], box[1], box[2]);
    header.aabbMax = Vec3(box[3], box[4], box[5]);
    // The count follows six floats of 4 bytes each, hence offset 24.
    header.meshCount = LittleEndian::U16At(bytes + 24);

    // This bounds the count before ReadFile sizes the mesh vector by it. A smallest record takes
    // 35 bytes, so 100 remaining bytes allow at most 2 meshes, and a count of 3 is rejected. The
    // sign is tested first because a negative value would become a huge size_t.
    const std::streamsize remaining = stream.rdbuf()->in_avail();
    return remaining >= 0 && header.meshCount <= static_cast<std::size_t>(remaining) / kSmallestMeshRecordBytes;
}
}

Error::Enum ModelImpl::ReadMeshRecord(Mesh& mesh, std::istringstream& stream)
{
    Error::Enum result = mesh.ReadGeometry(stream);
    if (result != Error::NO_ERRORS)
    {
        return result;
    }
    // Kept as an int so that the end of the data stays distinct from a byte of 255. A flag other
    // than 1 means that no skin is read.
    const int skinFlag = stream.get();
    if (skinFlag == std::istringstream::traits_type::eof())
    {
        return Error::CORRUPTED_DATA;
    }
    if (skinFlag == 1 && (result = mesh.ReadSkin(stream)) != Error::NO_ERRORS)
    {
        return result;
    }
    return mesh.ReadAnimations(stream);
}

// The caller owns the model and gets one even when loading fails, so outError, which must not be
// null, is the only sign of failure.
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

// Delegating to the default constructor creates Impl before the assignment writes into it.
ModelImpl::ModelImpl(const ModelImpl& other) : ModelImpl()
{
    *this = other;
}

ModelImpl& ModelImpl::operator=(const ModelImpl& other)
{
    m->aabbMin = other.m->aabbMin;
    m->aabbMax = other.m->aabbMax;
    m->meshes = other.m->meshes;
    for (Mesh& mesh : m->meshes)
    {
        // The copied meshes still name the source model, so each is pointed at this one.
        mesh.SetModel(this);
    }
    type = SceneGraphNode::Type::Model;
    return *this;
}

ModelImpl::~ModelImpl()
{
    // A model doesn't remember its path, so every list is searched; removing one that was never
    // listed does nothing.
    for (auto& [path, instances] : Global::sPathToModelInstances)
    {
        instances.remove(this);
    }
}

Error::Enum ModelImpl::LoadFromFile(const std::string& path)
{
    // A model that already has meshes skips the cache and reads the disk, which is how Reload gets
    // fresh data through this same method.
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
        // Only a successful read gets here, so a failed load leaves no cache entry and the next
        // attempt tries the file again.
        Global::sPathToModelCache[path] = *this;
        FileWatcher::Instance().AddModel(path);
        Global::sPathToModelInstances[path].push_front(this);
    }
    return result;
}

Error::Enum ModelImpl::ReadFile(const std::string& path)
{
    const char* fullPath = GetFullPath(path.c_str());
    std::ifstream file(fullPath, std::ios::binary);
    if (!file)
    {
        Log::PrintFormat("MakeModel: %s not found!", fullPath);
        return Error::FILE_NOT_FOUND;
    }
    std::istringstream stream(ReadWhole(file));

    if (!ReadTag(stream))
    {
        Log::PrintFormat("MakeModel: %s is corrupted or old format: Wrong magic number!", path);
        return Error::CORRUPTED_DATA;
    }
    Header header;
    if (!ReadHeader(stream, header))
    {
        return Error::CORRUPTED_DATA;
    }
    // Nothing is changed before this point: a missing file, wrong tag or bad header leaves the
    // previous box and meshes in place.
    m->aabbMin = header.aabbMin;
    m->aabbMax = header.aabbMax;
    // Clearing first makes resize build new meshes instead of keeping old ones with their former
    // contents.
    m->meshes.clear();
    m->meshes.resize(header.meshCount);
    return ReadMeshes(stream);
}

Error::Enum ModelImpl::ReadMeshes(std::istringstream& stream)
{
    // Set on every mesh first, so that the meshes of a failed load still
    // name their model.
    for (Mesh& mesh : m->meshes)
    {
        mesh.SetModel(this);
    }
    Mesh* base = nullptr;
    for (Mesh& mesh : m->meshes)
    {
        const Error::Enum result = ReadMeshRecord(mesh, stream);
        if (result != Error::NO_ERRORS)
        {
            return result;
        }
        if (mesh.IsMorphBaseMesh())
        {
            base = &mesh;
        }
    }
    // Pairing waits until all records are read, since a target may come after its base in the
    // file. If several meshes are bases, the last one is paired.
    if (base != nullptr)
    {
        PairMorphTargets(*base);
    }
    // Runs after pairing, so the base mesh has its morph positions by then.
    for (Mesh& mesh : m->meshes)
    {
        mesh.GenerateVertexBuffer();
    }
    return Error::NO_ERRORS;
}

// The first match fills the first slot; every later one, of any listed name,
// replaces the second.
void ModelImpl::PairMorphTargets(Mesh& base)
{
    bool firstSlotTaken = false;
    // Slots follow the order of the base's name list, not of the file: for names A and B, A's
    // positions go to the first slot even if B is stored earlier.
    for (const std::string& name : base.MorphTargetNames())
    {
        for (const Mesh& mesh : m->meshes)
        {
            if (mesh.Name() != name)
            {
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
    for (ModelImpl* model : instances)
    {
        // Done before any reading, because ReadFile replaces the mesh objects.
        model->DeinitMeshes();
    }
    // Refreshing the cache entry lets models created later copy the new data.
    cached->second.LoadFromFile(path);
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

// Joint names of all meshes sharing the name are joined in file order; an unknown name gives an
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

// Only the first mesh with exactly this name gets the material.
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

// Every matching mesh gets the material, and an empty substring matches them all. Unlike the exact
// search, finding none is not logged.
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

const Matrix44& ModelImpl::ModelMatrix() const
{
    return modelMatrix;
}

std::vector<Mesh>& ModelImpl::Meshes()
{
    return m->meshes;
}
