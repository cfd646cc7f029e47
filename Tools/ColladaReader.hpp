#ifndef TROVANE_TOOLS_COLLADA_READER_HPP
#define TROVANE_TOOLS_COLLADA_READER_HPP

// The COLLADA reader: parses a document and walks its visual scene into
// converter meshes. Every error it finds ends the run through Fail.

#include <string>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "ColladaLookups.hpp"
#include "common.hpp"

// True once the document's up axis is "Z_UP": positions, normals and colours
// are then turned to Y up as they are read.
extern bool gZup;

// Parses the document at `path`, sets gZup and appends its meshes.
void LoadDAE(const char* path, std::vector<Mesh>& meshes);

// Converts the document at `path` into the model file `outFile`, each mesh
// completed and written as soon as the walk has read it; the same file,
// messages and status as LoadDAE into gMeshes followed by WriteTrov.
void ConvertDAE(const char* path, const std::string& outFile);

// True when the id is one of the ids: one lookup, however many ids a morph names.
bool IsMorphTarget(const std::string& id, const std::unordered_set<std::string>& ids);

// The document's geometry, Z up turned to Y up: (x, y, z) becomes (x, z, -y)
// when gZup is set; ToDocumentAxes undoes it.
inline Vec3 ToModelAxes(const Vec3& v)
{
    return gZup ? Vec3(v.x, v.z, -v.y) : v;
}

inline Vec3 ToDocumentAxes(const Vec3& v)
{
    return gZup ? Vec3(v.x, -v.z, v.y) : v;
}

// The readers below take the lookups of the document they read.

// Reads one <mesh> element into `mesh`: its sources and its triangles.
void ReadMesh(const DocumentLookups& lookups, const pugi::xml_node& meshElement, Mesh& mesh);

// Finds the geometry an <instance_geometry> names, reads it into `mesh`,
// names the mesh after it and places it by the instancing node's transform.
void ReadInstanceGeometry(const DocumentLookups& lookups, const pugi::xml_node& instance, Mesh& mesh);

// The matrix of the node that holds an instance: its matrix element, or else
// its translate, rotate and scale elements.
Matrix44 InstancingNodeMatrix(const pugi::xml_node& node);

// Moves positions, stored in the model's axes, by a matrix in the document's
// axes: under Z up they are turned back to the document's axes for it.
void MovePositions(const Matrix44& matrix, std::vector<Vec3>& positions);

// The matrix of a node's <translate>, <rotate> and <scale> elements, in the
// document's own axes: scale, then rotation, then translation.
void ReadNonMatrixTransform(const pugi::xml_node& node, Matrix44& matrix);

// The morph context of the walk: the ids of the morph target geometries and
// the id of the morph base geometry ("no_base_mesh" when there is none).
void StoreMorphTargetNodeNames(const DocumentLookups& lookups, std::vector<std::string>& ids);
std::string GetMorphBaseMeshName(const DocumentLookups& lookups);

// A skinned instance: its joint tree, skinned geometry, skin and animations.
void ReadSkeleton(const DocumentLookups& lookups, const pugi::xml_node& node, Mesh& mesh);

// The scene nodes read into a mesh's joint tree, each with the nodes below it.
using SkeletonRoots = std::vector<pugi::xml_node>;

// Reads a <skin> into a mesh whose joint tree is read: bind shape, vertex
// weights, joint names, the named joints and their inverse bind matrices.
void ReadSkin(const DocumentLookups& lookups, const pugi::xml_node& skin, const SkeletonRoots& skeletonRoots,
              Mesh& mesh);

// A morph instance: the base geometry with its target names and weights.
void ReadMorph(const DocumentLookups& lookups, const pugi::xml_node& node, Mesh& mesh);

// Every animation of the document into the mesh, its target joints found
// among the mesh's joints.
void ReadAnimations(const DocumentLookups& lookups, Mesh& mesh);

#endif
