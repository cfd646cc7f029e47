// The document's animation channels, read into a mesh: every <animation>
// directly below the library becomes one channel keyed by its id, with the
// key times, values, interpolations and tangents its first sampler names and
// the joint and operation its first channel targets.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ColladaReader.hpp"
#include "ColladaValues.hpp"

namespace
{

Animation::Interpolation InterpolationOf(const std::string& word)
{
    if (word == "LINEAR")
    {
        return Animation::Linear;
    }
    if (word != "BEZIER")
    {
        Fail("Unhandled interpolation type.");
    }
    return Animation::Bezier;
}

void ReadInterpolations(const pugi::xml_node& source, std::vector<Animation::Interpolation>& list)
{
    const pugi::xml_node array = source.child("Name_array");
    list.resize(ListCount(array));
    TextValues in = ElementValues(array);
    for (Animation::Interpolation& interpolation : list)
    {
        std::string word;
        in >> word;
        interpolation = InterpolationOf(word);
    }
}

// Key times and values come from the first source of the id; the other
// kinds from every source of it in turn, so that the last one stands.
void ReadSamplerInput(const DocumentLookups& lookups, const pugi::xml_node& animationElement,
                      const pugi::xml_node& input, Animation& animation)
{
    const std::string id = ReferenceId(input.attribute("source").value(), "input");
    const std::string semantic = input.attribute("semantic").value();
    if (semantic == "INPUT" || semantic == "OUTPUT")
    {
        const pugi::xml_node source = lookups.Source(animationElement, id);
        if (source)
        {
            ReadList(source.child("float_array"), semantic == "INPUT" ? animation.input : animation.output);
        }
        return;
    }
    for (pugi::xml_node source = lookups.Source(animationElement, id); source; source = lookups.NextSource(source))
    {
        if (semantic == "INTERPOLATION")
        {
            ReadInterpolations(source, animation.interpolation);
        }
        else if (semantic == "IN_TANGENT")
        {
            ReadList(source.child("float_array"), animation.inTangents);
        }
        else if (semantic == "OUT_TANGENT")
        {
            ReadList(source.child("float_array"), animation.outTangents);
        }
    }
}

// The place in the mesh's joints of the first joint of each name.
using FirstJoints = std::unordered_map<std::string_view, int>;

FirstJoints FirstJointsByName(const Mesh& mesh)
{
    FirstJoints first;
    for (std::size_t j = 0; j < mesh.joints.size(); ++j)
    {
        first.emplace(mesh.joints[j].name, static_cast<int>(j));
    }
    return first;
}

// The target "Joint/operation": the joint part before the first '/', the
// operation after it; a target without '/' is both. A joint part that names
// no joint keeps joint 0.
void ReadTarget(const pugi::xml_node& animationElement, const FirstJoints& joints, Animation& animation)
{
    const std::string target = animationElement.child("channel").attribute("target").value();
    const std::size_t slash = target.find('/');
    const std::string jointName = target.substr(0, slash);
    animation.operation = slash == std::string::npos ? target : target.substr(slash + 1);
    const auto found = joints.find(jointName);
    if (found != joints.end())
    {
        animation.joint = found->second;
    }
}

} // namespace

void ReadAnimations(const DocumentLookups& lookups, Mesh& mesh)
{
    const FirstJoints joints = FirstJointsByName(mesh);
    for (const pugi::xml_node& animationElement : lookups.Animations().children("animation"))
    {
        const std::string key = animationElement.attribute("id").value();
        Animation& animation = mesh.animations[key];
        animation = Animation();
        animation.name = key;
        for (const pugi::xml_node& input : animationElement.child("sampler").children("input"))
        {
            ReadSamplerInput(lookups, animationElement, input, animation);
        }
        ReadTarget(animationElement, joints, animation);
    }
}
