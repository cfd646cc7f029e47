#ifndef TROVANE_TESTS_COLLADACONVERSIONS_HPP
#define TROVANE_TESTS_COLLADACONVERSIONS_HPP

// The two conversions of a COLLADA document that are held to each other,
// each into the model file that ColladaModelFile() names: ConvertDAE, which
// writes each mesh as soon as it is read, and LoadDAE followed by WriteTrov.
// Each starts as a fresh process does, with the up axis Y.

#include <string>

#include "ColladaReader.hpp"

inline std::string& ColladaModelFile()
{
    static std::string path;
    return path;
}

inline void ConvertDAEWhileReading(const std::string& path)
{
    gZup = false;
    ConvertDAE(path.c_str(), ColladaModelFile());
}

inline void LoadDAEThenWrite(const std::string& path)
{
    gZup = false;
    LoadDAE(path.c_str(), gMeshes);
    WriteTrov(ColladaModelFile());
}

#endif
