// Writes the seed corpus of the COLLADA reader's fuzz target into DIR: the
// shipped examples and documents built the way the reader's tests build
// theirs, one for each part of the reader (placement by matrix and by
// transform elements, sources of every kind with quads, a skin with its
// animation, a morph, child nodes).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ColladaDocuments.hpp"

using namespace colladatest;

namespace
{
namespace fs = std::filesystem;

// The result is the stream's state after the write. A file that cannot be opened leaves the stream
// failed, so the text is dropped and the result is false. Binary mode keeps the bytes as they were
// built on every platform.
bool Write(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// Texture coordinates and colours share index offset 2, so a corner takes three indices, not four.
// The vcount of 4 and 3 gives 7 corners, hence 21 numbers in <p>. Changing an offset or a face
// means recounting both.
const std::string kQuadMesh =
    Positions("0 0 0 1 0 0 1 1 0 0 1 0", 12) + FloatSource("nrm", "0 0 1 0 0 1 0 0 1 0 0 1", 12) +
    FloatSource("uv", "0 0 1 0 1 1 0 1", 8) + FloatSource("col", "1 0 0 0 1 0 0 0 1 1 1 1", 12) +
    "<polylist count=\"2\">" + VertexInput(0) + Input("NORMAL", "nrm", 1) + Input("TEXCOORD", "uv", 2) +
    Input("COLOR", "col", 2) + "<vcount>4 3</vcount><p>0 0 0 1 1 1 2 2 2 3 3 3 0 0 0 2 2 2 3 3 3</p></polylist>";

std::string RiggedDocument()
{
    Rig rig;
    rig.jointNodes = JointNode("Root", "Root", kIdentityRows, JointNode("Arm", "Arm", "1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1"));
    // The vcounts 1, 2 and 1 use up four joint and weight pairs: vertex 0 follows Root with weight
    // 1, vertex 1 follows Root and Arm with 0.5 each, and vertex 2 follows Arm with weight 1. The
    // 32 floats are one 16-value inverse bind matrix for each of the two joints.
    rig.skinBody = "<bind_shape_matrix>" + kIdentityRows + "</bind_shape_matrix>" + JointNames("Root Arm") +
                   FloatSource("weights", "1 0.5", 2) + InverseBindMatrices(kIdentityRows + " " + kIdentityRows, 32) +
                   VertexWeights(3, "1 2 1", "0 0 0 1 1 1 1 0");
    rig.armatureTransform = "<translate>0 1 0</translate><rotate sid=\"rotateX\">1 0 0 30</rotate>";
    // The channel reaches the joint by name, so "Arm" has to match the id given to the joint node
    // above. The two keys carry one interpolation name each, LINEAR and BEZIER.
    rig.animations = "<animation id=\"swing\">" + FloatSource("t", "0 1", 2) + FloatSource("v", "0 1", 2) +
                     "<source id=\"i\"><Name_array count=\"2\">LINEAR BEZIER</Name_array></source>"
                     "<sampler id=\"s\"><input semantic=\"INPUT\" source=\"#t\"/><input semantic=\"OUTPUT\" "
                     "source=\"#v\"/><input semantic=\"INTERPOLATION\" source=\"#i\"/></sampler>"
                     "<channel source=\"#s\" target=\"Arm/transform\"/></animation>";
    return rig.Text();
}

// The target names pair with the weights by position, smile with 0.25 and frown with 0.75, and
// have to match ids passed to Geometries. The base is placed twice, once through the controller
// and once directly.
std::string MorphDocument()
{
    const std::string controller =
        "<controller id=\"morph1\"><morph source=\"#base\" method=\"NORMALIZED\">"
        "<source id=\"targets\"><IDREF_array count=\"2\">smile frown</IDREF_array></source>"
        "<source id=\"weights\"><float_array count=\"2\">0.25 0.75</float_array></source><targets>"
        "<input semantic=\"MORPH_TARGET\" source=\"#targets\"/><input semantic=\"MORPH_WEIGHT\" source=\"#weights\"/>"
        "</targets></morph></controller>";
    return Document(Geometries({"base", "smile", "frown"}),
                    "<node name=\"A\"><instance_controller url=\"#morph1\"/></node>" + InstanceNode("#base") +
                        InstanceNode("#smile") + InstanceNode("#frown"),
                    "Y_UP", controller);
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: collada_fuzz_seeds DIR\n");
        return 1;
    }
    // DIR has to exist already: nothing here creates it, and copy_file throws when it cannot write
    // there.
    const fs::path dir = argv[1];
    bool written = true;
    for (const char* example : {"crate.dae", "arm.dae"})
    {
        // Without overwrite_existing, a second run into the same directory would throw on the
        // first example.
        fs::copy_file(fs::path(EXAMPLES_DIR) / example, dir / example, fs::copy_options::overwrite_existing);
    }
    // Write stands left of && here and below, so a file is still attempted after an earlier one
    // failed, while a single failure keeps the exit status at 1. The geometry is placed twice, by
    // separate elements and by a matrix whose rows put the x translation, 5, in the fourth place.
    written = Write(dir / "transforms.dae",
                    Document(Geometries({"g"}),
                             InstanceNode("#g", "<translate>1 2 3</translate><rotate sid=\"rotateZ\">0 0 1 90</rotate>"
                                                "<scale>1 2 1</scale>") +
                                 InstanceNode("#g", MatrixElement("1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1")),
                             "Z_UP")) &&
              written;
    written = Write(dir / "quads.dae", Document(Geometry("q", "q", kQuadMesh), InstanceNode("#q"), "Z_UP")) && written;
    written = Write(dir / "rig.dae", RiggedDocument()) && written;
    written = Write(dir / "morph.dae", MorphDocument()) && written;
    written = Write(dir / "children.dae",
                    Document(Geometries({"g", "h"}), "<node><node>" + std::string("<instance_geometry url=\"#g\"/>") +
                                                         "</node><node><instance_geometry url=\"#h\"/></node></node>")) &&
              written;
    return written ? 0 : 1;
}
