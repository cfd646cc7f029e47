// Controller instances. The walk appends and names their meshes; skins,
// skeletons, morphs and animations are not read yet, so these meshes stay
// without geometry.

#include "ColladaReader.hpp"

void ReadSkeleton(const pugi::xml_node&, Mesh&)
{
}

void ReadMorph(const pugi::xml_node&, Mesh&)
{
}

void ReadAnimations(const pugi::xml_node&, Mesh&)
{
}
