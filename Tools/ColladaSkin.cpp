// A <skin> read into a skinned mesh: the bind shape baked into the
// positions, the joint names and weights, every position's joint and weight
// index pairs (the four strongest kept), a record of each named joint and its
// inverse bind matrix. Every index is checked as it is read, so nothing later
// reads outside the weights or the joint names.

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ColladaReader.hpp"
#include "ColladaValues.hpp"

namespace
{

// The source an input of a skin's element names, among the skin's sources.
pugi::xml_node InputSource(const DocumentLookups& lookups, const pugi::xml_node& input)
{
    const std::string id = ReferenceId(input.attribute("source").value(), "input");
    return lookups.Source(input.parent().parent(), id);
}

// The writer needs a named joint's matrices and its children's names, never
// deeper joints, so the record holds its children without their subtrees: a
// skin naming every joint of a long chain then costs its length, not its square.
Joint JointRecord(const Joint& joint)
{
    Joint record;
    record.name = joint.name;
    record.transform = joint.transform;
    record.invBindMatrix = joint.invBindMatrix;
    for (const Joint& child : joint.children)
    {
        record.children.emplace_back();
        Joint& childRecord = record.children.back();
        childRecord.name = child.name;
        childRecord.transform = child.transform;
        childRecord.invBindMatrix = child.invBindMatrix;
    }
    return record;
}

// What a depth-first search of the joint tree for a name finds, for every
// name at once: each joint of the name that does not lie inside another
// joint of that name, depth first with the root first. Built once for a
// skin, so that a skin naming every joint of a wide tree costs the joints'
// number, not its square.
class JointsByName
{
public:
    explicit JointsByName(const Joint& root) { Add(root); }

    const std::vector<const Joint*>& Named(const std::string& name) const
    {
        static const std::vector<const Joint*> kNone;
        const auto found = joints.find(name);
        return found == joints.end() ? kNone : found->second;
    }

private:
    // The tree is no deeper than the joint reader allows.
    void Add(const Joint& joint)
    {
        int& enclosingOfName = enclosing[joint.name];
        if (enclosingOfName == 0)
        {
            joints[joint.name].push_back(&joint);
        }
        ++enclosingOfName;
        for (const Joint& child : joint.children)
        {
            Add(child);
        }
        --enclosingOfName;
    }

    std::unordered_map<std::string_view, std::vector<const Joint*>> joints;
    // How many joints of each name enclose the joint being added.
    std::unordered_map<std::string_view, int> enclosing;
};

// Skins name their joints by sid, the joint tree knows them by id: a name no
// joint bears becomes the id of the first node of the tree whose sid it is,
// the roots in turn, each depth first.
class JointIdsBySid
{
public:
    explicit JointIdsBySid(const SkeletonRoots& skeletonRoots)
    {
        for (const pugi::xml_node& root : skeletonRoots)
        {
            Add(root);
        }
    }

    std::string IdOf(const std::string& name) const
    {
        const auto found = ids.find(name);
        return found == ids.end() ? name : found->second;
    }

private:
    // The nodes are no deeper than the joint reader allows.
    void Add(const pugi::xml_node& node)
    {
        ids.emplace(node.attribute("sid").value(), node.attribute("id").value());
        for (const pugi::xml_node& child : node.children("node"))
        {
            Add(child);
        }
    }

    std::unordered_map<std::string_view, const char*> ids;
};

// The joints a skin names, found in the mesh's joint tree.
struct SkinJoints
{
    JointsByName byName;
    JointIdsBySid idsBySid;
};

// Appends a record of each joint of the tree that a search for the name finds.
void AddJointPointer(const JointsByName& tree, const std::string& name, Mesh& mesh)
{
    for (const Joint* joint : tree.Named(name))
    {
        mesh.joints.push_back(JointRecord(*joint));
    }
}

void ReadJointNames(const DocumentLookups& lookups, const pugi::xml_node& input, const SkinJoints& skinJoints,
                    Mesh& mesh)
{
    const pugi::xml_node source = InputSource(lookups, input);
    if (!source)
    {
        return;
    }
    TextValues in = ElementValues(source.child("Name_array"));
    for (std::string name; in >> name;)
    {
        mesh.jointNames.push_back(name);
    }
    for (std::string& name : mesh.jointNames)
    {
        const std::size_t found = mesh.joints.size();
        AddJointPointer(skinJoints.byName, name, mesh);
        const std::string id = mesh.joints.size() == found ? skinJoints.idsBySid.IdOf(name) : name;
        if (id != name)
        {
            name = id;
            AddJointPointer(skinJoints.byName, name, mesh);
        }
    }
}

void ReadWeights(const DocumentLookups& lookups, const pugi::xml_node& input, Mesh& mesh)
{
    const pugi::xml_node source = InputSource(lookups, input);
    if (!source)
    {
        return;
    }
    const pugi::xml_node array = source.child("float_array");
    if (ReadCount(array) < 1)
    {
        Fail("Error: The skin's weight array is empty.");
    }
    ReadList(array, mesh.weights);
}

// The <v> stream of index pairs. A pair the stream no longer gives is
// (0, 0); so is every pair when neither index stands first in it.
class PairStream
{
public:
    PairStream(const pugi::xml_node& v, int jointOffset, int weightOffset)
        : in(ElementValues(v)), jointFirst(jointOffset == 0), weightFirst(!jointFirst && weightOffset == 0)
    {
    }

    // True when every further pair is (0, 0).
    bool Exhausted() const { return (!jointFirst && !weightFirst) || !in; }

    void Next(int& joint, int& weightIndex)
    {
        joint = 0;
        weightIndex = 0;
        if (jointFirst)
        {
            in >> joint >> weightIndex;
        }
        else if (weightFirst)
        {
            in >> weightIndex >> joint;
        }
    }

private:
    TextValues in;
    bool jointFirst;
    bool weightFirst;
};

bool operator==(const Influence& a, const Influence& b)
{
    return a.jointIndices == b.jointIndices && a.weightIndices == b.weightIndices;
}

void AppendPair(Influence& influence, int joint, int weightIndex, const Mesh& mesh)
{
    CheckIndex(weightIndex, mesh.weights.size(), "weights");
    // -1 stands for the bind shape itself and is kept as read.
    if (joint != -1)
    {
        CheckIndex(joint, mesh.jointNames.size(), "joint names");
    }
    influence.jointIndices.push_back(joint);
    influence.weightIndices.push_back(weightIndex);
    if (influence.jointIndices.size() > 4)
    {
        Take4mostSignificantWeights(mesh.weights, influence);
    }
}

// Appends `times` copies of one pair. Each append depends only on the
// influence it is made to, so the influences it runs through repeat within a
// few appends; the cycle they form gives the influence after any number of
// them, and a count far beyond the document costs no more than a few.
void AppendRepeatedPair(Influence& influence, int joint, int weightIndex, unsigned long long times,
                        const Mesh& mesh)
{
    std::vector<Influence> seen;
    for (unsigned long long n = 0; n < times; ++n)
    {
        for (std::size_t i = 0; i < seen.size(); ++i)
        {
            if (seen[i] == influence)
            {
                influence = seen[i + (times - n) % (seen.size() - i)];
                return;
            }
        }
        seen.push_back(influence);
        AppendPair(influence, joint, weightIndex, mesh);
    }
}

// The corner counts of vcount, as many as the element's count but never
// more than vcount's text can hold; the others are 0.
std::vector<unsigned> ReadPairCounts(const pugi::xml_node& vertexWeights)
{
    const pugi::xml_node vcount = vertexWeights.child("vcount");
    std::vector<unsigned> counts(ListCount(vertexWeights, vcount), 0);
    TextValues in = ElementValues(vcount);
    bool moreThanFour = false;
    for (unsigned& count : counts)
    {
        in >> count;
        moreThanFour = moreThanFour || count > 4;
    }
    if (moreThanFour)
    {
        std::cerr << "Warning!  More than 4 bones affect a vertex!  Selecting 4 most weighted bones." << std::endl;
    }
    return counts;
}

// Influences past the positions are never looked up, and those past vcount's
// text are empty, so no more are kept than the larger of the two.
std::size_t InfluenceCount(const pugi::xml_node& vertexWeights, std::size_t pairCounts, const Mesh& mesh)
{
    const std::size_t count = static_cast<std::size_t>(ReadCount(vertexWeights));
    return std::min(count, std::max(pairCounts, mesh.vertex.size()));
}

void ReadInfluences(const DocumentLookups& lookups, const pugi::xml_node& vertexWeights, const SkinJoints& skinJoints,
                    Mesh& mesh)
{
    int jointOffset = -1;
    int weightOffset = -1;
    for (const pugi::xml_node& input : vertexWeights.children("input"))
    {
        const std::string semantic = input.attribute("semantic").value();
        if (semantic == "JOINT")
        {
            jointOffset = input.attribute("offset").as_int(0);
            ReadJointNames(lookups, input, skinJoints, mesh);
        }
        else if (semantic == "WEIGHT")
        {
            weightOffset = input.attribute("offset").as_int(0);
            ReadWeights(lookups, input, mesh);
        }
    }
    const std::vector<unsigned> pairCounts = ReadPairCounts(vertexWeights);
    mesh.influences.resize(InfluenceCount(vertexWeights, pairCounts.size(), mesh));
    PairStream pairs(vertexWeights.child("v"), jointOffset, weightOffset);
    for (std::size_t position = 0; position < pairCounts.size() && position < mesh.influences.size(); ++position)
    {
        Influence& influence = mesh.influences[position];
        unsigned long long left = pairCounts[position];
        for (; left > 0 && !pairs.Exhausted(); --left)
        {
            int joint;
            int weightIndex;
            pairs.Next(joint, weightIndex);
            AppendPair(influence, joint, weightIndex, mesh);
        }
        AppendRepeatedPair(influence, 0, 0, left, mesh);
    }
}

// Each joint name takes the next sixteen values of the array; every joint
// record of that name gets them as its inverse bind matrix, in front of its
// own transform.
void ReadInverseBindMatrices(const DocumentLookups& lookups, const pugi::xml_node& skin, Mesh& mesh)
{
    pugi::xml_node input;
    for (const pugi::xml_node& candidate : skin.child("joints").children("input"))
    {
        if (std::string(candidate.attribute("semantic").value()) == "INV_BIND_MATRIX")
        {
            input = candidate;
            break;
        }
    }
    if (!input)
    {
        return;
    }
    const std::string id = ReferenceId(input.attribute("source").value(), "input");
    const pugi::xml_node source = lookups.Source(skin, id);
    if (!source)
    {
        return;
    }
    // The records of each name, in the order of the records.
    std::unordered_map<std::string_view, std::vector<std::size_t>> recordsByName;
    for (std::size_t i = 0; i < mesh.joints.size(); ++i)
    {
        recordsByName[mesh.joints[i].name].push_back(i);
    }
    TextValues in = ElementValues(source.child("float_array"));
    Matrix44 matrix;
    for (const std::string& name : mesh.jointNames)
    {
        ReadMatrix(in, matrix);
        const auto records = recordsByName.find(name);
        if (records == recordsByName.end())
        {
            continue;
        }
        for (const std::size_t i : records->second)
        {
            Joint& joint = mesh.joints[i];
            joint.invBindMatrix = matrix;
            Matrix44::Multiply(joint.invBindMatrix, joint.transform, joint.transform);
        }
    }
}

} // namespace

void ReadSkin(const DocumentLookups& lookups, const pugi::xml_node& skin, const SkeletonRoots& skeletonRoots,
              Mesh& mesh)
{
    ReadMatrix(skin.child("bind_shape_matrix"), mesh.bindShapeMatrix);
    for (Vec3& position : mesh.vertex)
    {
        Matrix44::TransformPoint(position, mesh.bindShapeMatrix, &position);
    }
    const SkinJoints skinJoints{JointsByName(mesh.skeletonRoot), JointIdsBySid(skeletonRoots)};
    ReadInfluences(lookups, skin.child("vertex_weights"), skinJoints, mesh);
    ReadInverseBindMatrices(lookups, skin, mesh);
}
