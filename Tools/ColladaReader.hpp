#ifndef TROVANE_TOOLS_COLLADA_READER_HPP
#define TROVANE_TOOLS_COLLADA_READER_HPP

// The COLLADA reader: parses a document and walks its visual scene into
// converter meshes. Every error it finds ends the run through Fail.

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "common.hpp"

// True once the document's up axis is "Z_UP": positions, normals and colours
// are then turned to Y up as they are read.
extern bool gZup;

// Parses the document at `path`, sets gZup and appends its meshes.
void LoadDAE(const char* path, std::vector<Mesh>& meshes);

bool IsMorphTarget(const std::string& id, const std::vector<std::string>& ids);

// The document's geometry, Z up turned to Y up: (x, y, z) becomes (x, z, -y)
// when gZup is set; ToDocumentAxes undoes it.
Vec3 ToModelAxes(const Vec3& v);
Vec3 ToDocumentAxes(const Vec3& v);

// Reads one <mesh> element into `mesh`: its sources and its triangles.
void ReadMesh(const pugi::xml_node& meshElement, Mesh& mesh);

// Finds the geometry an <instance_geometry> names, reads it into `mesh`,
// names the mesh after it and places it by the instancing node's transform.
void ReadInstanceGeometry(const pugi::xml_node& instance, Mesh& mesh);

// The matrix of a node's <translate>, <rotate> and <scale> elements, in the
// document's own axes.
void ReadNonMatrixTransform(const pugi::xml_node& node, Matrix44& matrix);

// The morph context of the walk: the ids of the morph target geometries and
// the id of the morph base geometry ("no_base_mesh" when there is none).
void StoreMorphTargetNodeNames(const pugi::xml_node& visualScene, std::vector<std::string>& ids);
std::string GetMorphBaseMeshName(const pugi::xml_node& visualScene);

// Controller instances.
void ReadSkeleton(const pugi::xml_node& node, Mesh& mesh);
void ReadMorph(const pugi::xml_node& node, Mesh& mesh);
void ReadAnimations(const pugi::xml_node& node, Mesh& mesh);

#endif
