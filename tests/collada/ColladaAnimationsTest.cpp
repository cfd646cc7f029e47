// Animation channels: every animation of the document in every animated
// mesh, keyed by id, with its keys, interpolations, tangents and target.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColladaDocuments.hpp"

using namespace colladatest;

namespace
{
// The count is written as given and not derived from the words, so a test can make the two
// disagree, as with the single word LINEAR under a count of 2.
std::string NameSource(const std::string& id, const std::string& words, int count)
{
    return "<source id=\"" + id + "\"><Name_array count=\"" + std::to_string(count) + "\">" + words +
           "</Name_array></source>";
}

// Takes the bare source id and adds the "#" of the reference itself.
std::string SamplerInput(const std::string& semantic, const std::string& source)
{
    return "<input semantic=\"" + semantic + "\" source=\"#" + source + "\"/>";
}

// An animation with the given sources, a sampler of the given inputs and a
// channel aimed at `target`; `id` is the whole id attribute, if any.
std::string AnimationElement(const std::string& id, const std::string& sources, const std::string& inputs,
                             const std::string& target)
{
    // The id text lands directly behind the tag name, so it must bring its own leading space, as
    // in ' id="walk"'. The sampler is "s" in each animation, so a document with several of them
    // repeats that id.
    return "<animation" + id + ">" + sources + "<sampler id=\"s\">" + inputs + "</sampler><channel source=\"#s\" target=\"" +
           target + "\"/></animation>";
}

// Key times 0 and 1, values 5 and 6, a linear then a Bezier key, tangents of
// two-component points.
const std::string kSources = FloatSource("time", "0 1", 2) + FloatSource("value", "5 6", 2) +
                             NameSource("interp", "LINEAR BEZIER", 2) + FloatSource("in", "0 1 0.5 2", 4) +
                             FloatSource("out", "0.25 3 1 4", 4);
// The source names here must match the ids in kSources, since the two strings are always passed
// together.
const std::string kInputs = SamplerInput("INPUT", "time") + SamplerInput("OUTPUT", "value") +
                            SamplerInput("INTERPOLATION", "interp") + SamplerInput("IN_TANGENT", "in") +
                            SamplerInput("OUT_TANGENT", "out");

// A rig whose joints are Root, A and Bone1, in that order.
Rig AnimatedRig(const std::string& animations)
{
    Rig rig;
    rig.jointNodes = JointNode("Root", "Root", kIdentityRows,
                               JointNode("A", "A", kIdentityRows) + JointNode("Bone1", "Bone1", kIdentityRows));
    // No vertex is weighted, because these tests look only at joints and animations. The weights
    // source still has to be there: VertexWeights writes an input that refers to it.
    rig.skinBody = JointNames("Root A Bone1") + FloatSource("weights", "1", 1) + VertexWeights(0, "", "");
    rig.animations = animations;
    return rig;
}

class ColladaAnimations : public ColladaTest
{
protected:
    // Loads the rig with these animations and returns a copy of its single mesh's map, as the
    // meshes themselves end with this call.
    std::map<std::string, Animation> AnimationsOf(const std::string& animations)
    {
        const std::vector<Mesh> meshes = Load(AnimatedRig(animations).Text());
        EXPECT_EQ(meshes.size(), 1u);
        // EXPECT_EQ records a failure and carries on, so an empty result must be caught before
        // meshes[0] is touched. The caller then gets an empty map, on which at() throws.
        return meshes.empty() ? std::map<std::string, Animation>() : meshes[0].animations;
    }
};
}

TEST_F(ColladaAnimations, ReadsAChannelsKeysInterpolationsTangentsAndTarget)
{
    const auto animations = AnimationsOf(AnimationElement(" id=\"walk\"", kSources, kInputs, "Bone1/transform"));
    ASSERT_EQ(animations.size(), 1u);
    const Animation& walk = animations.at("walk");
    EXPECT_EQ(walk.name, "walk");
    EXPECT_EQ(walk.input, (std::vector<float>{0, 1}));
    EXPECT_EQ(walk.output, (std::vector<float>{5, 6}));
    EXPECT_EQ(walk.interpolation, (std::vector<Animation::Interpolation>{Animation::Linear, Animation::Bezier}));
    // Tangents stay one flat list, two numbers per key: (0, 1) belongs to the first key and (0.5,
    // 2) to the second.
    EXPECT_EQ(walk.inTangents, (std::vector<float>{0, 1, 0.5f, 2}));
    EXPECT_EQ(walk.outTangents, (std::vector<float>{0.25f, 3, 1, 4}));
    // Joints count from 0 in the rig's order Root, A, Bone1.
    EXPECT_EQ(walk.joint, 2);
    EXPECT_EQ(walk.operation, "transform");
    EXPECT_EQ(walk.inputIndex, 0);
}

TEST_F(ColladaAnimations, SplitsTheTargetAtItsFirstSlash)
{
    struct Case
    {
        std::string target;
        int joint;
        std::string operation;
    };
    // "A/a/b" gives joint A and operation "a/b", so later slashes stay in the operation. Without a
    // slash the whole target serves as both joint name and operation. A name that matches no joint
    // yields 0, which is also Root's index, so the result alone does not tell the two apart.
    const Case cases[] = {
        {"Bone1/rotateX.ANGLE", 2, "rotateX.ANGLE"},
        {"A/a/b", 1, "a/b"},
        {"Nobody/transform", 0, "transform"},
        {"Bone1", 2, "Bone1"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        const auto animations = AnimationsOf(AnimationElement(" id=\"x\"", kSources, kInputs, c.target));
        EXPECT_EQ(animations.at("x").joint, c.joint);
        EXPECT_EQ(animations.at("x").operation, c.operation);
    }
}

TEST_F(ColladaAnimations, KeysAnimationsByIdInIdOrder)
{
    const std::string second = FloatSource("time", "7", 1);
    // "b" stands before "a" here so that document order and key order differ. The last animation
    // reuses the source id "time" with other content and has no OUTPUT input, which makes it
    // distinguishable from the one it replaces.
    const auto animations =
        AnimationsOf(AnimationElement(" id=\"b\"", kSources, kInputs, "A/transform") +
                     AnimationElement(" id=\"a\"", kSources, kInputs, "A/transform") +
                     AnimationElement("", kSources, kInputs, "A/transform") +
                     AnimationElement("", second, SamplerInput("INPUT", "time"), "Bone1/transform") +
                     "<animation id=\"nested\"><animation id=\"inner\"/></animation>");
    std::vector<std::string> keys;
    for (const auto& entry : animations)
    {
        keys.push_back(entry.first);
    }
    // "nested" is listed although it has no channel of its own, while the "inner" animation inside
    // it gets no entry.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "a", "b", "nested"}));
    // The later of the two without id replaces the earlier one whole.
    EXPECT_EQ(animations.at("").input, (std::vector<float>{7}));
    // Had the two animations been merged, the values 5 and 6 of the earlier one would still be
    // here.
    EXPECT_TRUE(animations.at("").output.empty());
    EXPECT_EQ(animations.at("").joint, 2);
}

// A list is as long as its count says, the values its text lacks 0; key
// times and values come from the first source of an id, the other kinds from
// the last.
TEST_F(ColladaAnimations, ReadsListsAsTheirSourcesGiveThem)
{
    // Each id appears twice with different content, so the result shows which source was taken.
    // The first "time" also promises three values but holds two.
    const std::string sources = FloatSource("time", "7 8", 3) + FloatSource("time", "9", 1) +
                                NameSource("interp", "LINEAR", 1) + NameSource("interp", "BEZIER", 1) +
                                FloatSource("in", "1", 1) + FloatSource("in", "2", 1);
    // OUTPUT names a source that does not exist, and TEXCOORD is a semantic that no checked list
    // uses. Neither may stop the load.
    const std::string inputs = SamplerInput("INPUT", "time") + SamplerInput("INTERPOLATION", "interp") +
                               SamplerInput("IN_TANGENT", "in") + SamplerInput("OUTPUT", "missing") +
                               SamplerInput("TEXCOORD", "time");
    const auto animations = AnimationsOf(AnimationElement(" id=\"x\"", sources, inputs, "A/transform"));
    const Animation& x = animations.at("x");
    // The first "time" wins and its third value is filled in: 7, 8, 0. Had the second been taken,
    // the list would be just 9.
    EXPECT_EQ(x.input, (std::vector<float>{7, 8, 0}));
    EXPECT_EQ(x.interpolation, (std::vector<Animation::Interpolation>{Animation::Bezier}));
    EXPECT_EQ(x.inTangents, (std::vector<float>{2}));
    EXPECT_TRUE(x.output.empty());
}

// Every animated mesh holds every animation, each resolving the target in
// its own joints.
TEST_F(ColladaAnimations, EveryMeshResolvesTargetsInItsOwnJoints)
{
    // Both controllers share this skin text, which names all four joints, so the skin cannot be
    // what tells the two meshes' joints apart.
    const std::string skin = JointNames("Root1 Root2 Hip Neck") + FloatSource("weights", "1", 1) + VertexWeights(0, "", "");
    const std::string controllers = "<controller id=\"a\"><skin source=\"#tri\">" + skin +
                                    "</skin></controller><controller id=\"b\"><skin source=\"#tri\">" + skin +
                                    "</skin></controller>";
    // Two separate joint trees, Root1 above Hip and Root2 above Neck. Each instance names one root
    // in its skeleton element, and that choice limits the mesh to the joints of that tree.
    const std::string nodes =
        "<node>" + JointNode("Root1", "", kIdentityRows, JointNode("Hip", "", kIdentityRows)) +
        JointNode("Root2", "", kIdentityRows, JointNode("Neck", "", kIdentityRows)) +
        "</node><node name=\"A\"><instance_controller url=\"#a\"><skeleton>#Root1</skeleton></instance_controller>"
        "</node><node name=\"B\"><instance_controller url=\"#b\"><skeleton>#Root2</skeleton></instance_controller>"
        "</node>";
    const std::string animations = AnimationElement(" id=\"hip\"", kSources, kInputs, "Hip/transform") +
                                   AnimationElement(" id=\"neck\"", kSources, kInputs, "Neck/transform");
    const std::string geometry = Geometry("tri", "Tri", kTriangle);
    // Both controllers skin the one geometry "tri", yet each instance yields a mesh of its own,
    // A's first and B's second.
    const std::vector<Mesh> meshes = Load(Document(geometry, nodes, "Y_UP", controllers, animations));
    ASSERT_EQ(meshes.size(), 2u);
    // A's joints are Root1 and Hip; B's are Root2 and Neck.
    EXPECT_EQ(meshes[0].animations.at("hip").joint, 1);
    // Neck is named in A's skin but lies outside A's skeleton, so it counts as unknown and falls
    // back to 0.
    EXPECT_EQ(meshes[0].animations.at("neck").joint, 0);
    EXPECT_EQ(meshes[1].animations.at("hip").joint, 0);
    EXPECT_EQ(meshes[1].animations.at("neck").joint, 1);
}

TEST_F(ColladaAnimations, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char* name;
        std::string sources, inputs;
        const char* line;
    };
    // Each case holds just the source and input that trigger its error. Unlike a missing number,
    // which reads as 0, a missing interpolation word has no default: one word under a count of 2
    // ends with the same message as the unknown word STEP.
    const Case cases[] = {
        {"a stepped key", NameSource("i", "LINEAR STEP", 2), SamplerInput("INTERPOLATION", "i"),
         "Unhandled interpolation type."},
        {"fewer words than the count", NameSource("i", "LINEAR", 2), SamplerInput("INTERPOLATION", "i"),
         "Unhandled interpolation type."},
        {"an input without source", "", "<input semantic=\"INPUT\"/>", "Error: Missing or empty reference in <input>."},
        {"a negative count of times", FloatSource("t", "1", -1), SamplerInput("INPUT", "t"),
         "Error: Negative count in <float_array>."},
        {"a negative count of interpolations", NameSource("i", "LINEAR", -3), SamplerInput("INTERPOLATION", "i"),
         "Error: Negative count in <Name_array>."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reading errors end the process, so the macro runs Load in a child process and the loop
        // can go on to the next case. The line must be the child's entire error output, so an
        // additional message would fail the test too.
        EXPECT_FAILS_WITH(Load(AnimatedRig(AnimationElement(" id=\"x\"", c.sources, c.inputs, "A/t")).Text()), c.line);
    }
}
