/*
 * Checks how log messages are built and where they go. Format fills the directives from typed
 * values, PrintFormat, PrintLine and Assert send finished lines out, and a living Capture takes
 * those lines in place of standard error. Captures nest by scope, so the order in which they are
 * created and destroyed decides who receives a message.
 */
#include <string>
#include <type_traits>

#include "Log.hpp"
#include "TestSupport.hpp"

namespace
{
// Only "%s" and "%d" values can be given; a float is refused at compile time.
static_assert(std::is_constructible<Log::Value, const char*>::value, "text values");
static_assert(std::is_constructible<Log::Value, int>::value, "int values");
static_assert(!std::is_constructible<Log::Value, float>::value, "no floating-point values");
static_assert(!std::is_constructible<Log::Value, double>::value, "no floating-point values");

TEST(Log, FormatCases)
{
    // The value list only refers to its elements. The braces in the table below keep them alive as
    // long as the table itself, so the loop takes each case by reference.
    struct Case
    {
        std::string format;
        std::initializer_list<Log::Value> values;
        std::string expected;
    };
    const std::string name = "rock";
    const Case cases[] = {
        {"MakeModel: %s not found!", {"ship.trov"}, "MakeModel: ship.trov not found!"},
        {"Invalid width %d, defaulting to 256.", {-3}, "Invalid width -3, defaulting to 256."},
        {"%s has %d meshes", {name, 2}, "rock has 2 meshes"},
        {"no directives", {}, "no directives"},
        // Nothing is read past the values given.
        {"%s and %s", {"one"}, "one and %s"},
        {"%d%d", {}, "%d%d"},
        // A value of the other kind is not used for the directive.
        {"%d items", {"seven"}, "%d items"},
        {"%s", {7}, "%s"},
        {"%s", {static_cast<const char*>(nullptr)}, "(null)"},
        // Other directives are plain text.
        {"100% %x %n %", {1}, "100% %x %n %"},
        {"%s", {"a", "b"}, "a"},
    };
    // Values are used in order and only where the kind fits: a directive without a fitting value
    // stays in the text as written, and surplus values are dropped, as "b" is in the last case.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, Log::Format(c.format, c.values)) << c.format;
    }
}

TEST(Log, CaptureSeesEachMessageAsOneLine)
{
    Log::Capture capture;
    Log::PrintFormat("SetMaterialForMesh: %s was not found.", std::string("hull"));
    Log::PrintFormat("MakeRenderTexture: Invalid height %d, defaulting to 256.", 0);
    Log::PrintLine("Reloading model instance.");
    // An assertion that holds writes nothing, so five calls leave four lines. A failed one is
    // logged with a prefix and the program carries on. The stored lines have no line break at the
    // end.
    Log::Assert(true, "not shown");
    Log::Assert(false, "Node is null.");
    EXPECT_EQ((std::vector<std::string>{"SetMaterialForMesh: hull was not found.",
                                        "MakeRenderTexture: Invalid height 0, defaulting to 256.",
                                        "Reloading model instance.", "Assertion failed: Node is null."}),
              capture.Lines());
}

TEST(Log, InnermostCaptureWinsAndOuterResumes)
{
    Log::Capture outer;
    {
        // While this one lives the outer capture receives nothing. Its end hands messages back, so
        // the outer list holds "outer" alone.
        Log::Capture inner;
        Log::PrintLine("inner");
        EXPECT_EQ(1u, inner.Lines().size());
    }
    Log::PrintLine("outer");
    EXPECT_EQ((std::vector<std::string>{"outer"}), outer.Lines());
}

TEST(Log, WritesToStandardErrorWithoutCapture)
{
    // Has to exist before the first message is written. Unlike captured lines, the text here shows
    // the line break that ends each message.
    StderrCapture err;
    Log::PrintFormat("%s is a progressive JPEG which is not supported by stb_image.c.", "a.jpg");
    Log::Assert(false, "Tried to reload a model that wasnt loaded.");
    EXPECT_EQ("a.jpg is a progressive JPEG which is not supported by stb_image.c.\n"
              "Assertion failed: Tried to reload a model that wasnt loaded.\n",
              err.Text());
}
}
