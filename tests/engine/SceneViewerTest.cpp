// The example program on the shipped examples, converted by the real
// converters; what it says it read is checked against the model files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.hpp"
#include "TrovFile.hpp"

namespace
{
namespace fs = std::filesystem;

// A newline at the end of the text adds no empty line, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// The lines of one model: from its heading to the next model's.
std::vector<std::string> SectionOf(const std::vector<std::string>& lines, const std::string& path)
{
    std::vector<std::string> section;
    for (const std::string& line : lines)
    {
        // With position 0 rfind can only match at the start, so both calls are prefix tests.
        // Indented lines count only once the heading is found, which passes over those of earlier
        // models.
        if (line.rfind(path + ":", 0) == 0 || (!section.empty() && line.rfind("  ", 0) == 0))
        {
            section.push_back(line);
        }
        else if (!section.empty())
        {
            // The first line that is neither the heading nor indented ends the section. A section
            // that stays empty means the heading was not found.
            break;
        }
    }
    return section;
}

// Builds the expected heading and one line per mesh from the model file itself, in the file's mesh
// order. A mesh labelled "box" with 3 vertices, 1 triangle, joints root and arm and one animation
// gives "  box: 3 vertices, 1 triangles, skinned by root, arm, 1 animation".
std::vector<std::string> ExpectedReadLines(const std::string& path, const std::vector<std::string>& labels)
{
    trovtest::TrovFile file;
    std::string error;
    // A failed parse is reported with its reason but does not stop the function, which goes on
    // with whatever the file object holds.
    EXPECT_TRUE(trovtest::ParseTrov(trovtest::ReadBytes(path), file, error)) << error;
    std::size_t vertices = 0;
    std::size_t triangles = 0;
    // The heading needs totals that are known only after the loop, so an empty line holds its
    // place until then.
    std::vector<std::string> lines{""};
    for (std::size_t i = 0; i < file.meshes.size(); ++i)
    {
        vertices += file.meshes[i].vertices.size();
        triangles += file.meshes[i].triangles.size();
        const trovtest::TrovMesh& mesh = file.meshes[i];
        std::string skin;
        for (const std::string& joint : mesh.jointNames)
        {
            // The first joint brings the opening words and later ones a comma. A mesh without
            // joints adds nothing.
            skin += (skin.empty() ? ", skinned by " : ", ") + joint;
        }
        const std::size_t animations = mesh.animations.size();
        if (animations > 0)
        {
            skin += ", " + std::to_string(animations) + (animations == 1 ? " animation" : " animations");
        }
        // at() throws when there are fewer labels than meshes, so the caller must give one for
        // each mesh in the file.
        lines.push_back("  " + labels.at(i) + ": " + std::to_string(mesh.vertices.size()) + " vertices, " +
                        std::to_string(mesh.triangles.size()) + " triangles" + skin);
    }
    lines[0] = fs::path(path).filename().string() + ": " + std::to_string(file.meshes.size()) +
               (file.meshes.size() == 1 ? " mesh, " : " meshes, ") +
               std::to_string(vertices) + " vertices and " + std::to_string(triangles) + " triangles read";
    return lines;
}

// Each test has a fresh directory in which the programs also run, so files can be passed by name
// alone.
class SceneViewer : public testing::Test
{
protected:
    void SetUp() override { directory = trovtest::MakeTempDir(); }
    void TearDown() override { fs::remove_all(directory); }

    // The converter leaves its result beside the input, ship.obj giving ship.trov. A failing
    // ASSERT here ends only this helper: the test itself goes on to its next step.
    void Convert(const char* program, const std::string& name)
    {
        fs::copy_file(fs::path(EXAMPLES_DIR) / name, fs::path(directory) / name);
        const trovtest::RunResult run = trovtest::RunProgram(program, {name}, directory);
        ASSERT_EQ(0, run.status) << run.err;
    }

    std::string directory;
};

TEST_F(SceneViewer, ShowsWhatWasReadWhatIsSeenAndWhatTurningAwayCulls)
{
    Convert(WAVEFRONT_IMPORT, "ship.obj");
    Convert(COLLADA_IMPORT, "crate.dae");
    Convert(COLLADA_IMPORT, "arm.dae");
    const trovtest::RunResult run = trovtest::RunProgram(
        SCENE_VIEWER, {"--transparent", "Sail", "ship.trov", "crate.trov", "arm.trov"}, directory);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    const std::vector<std::string> lines = Lines(run.out);

    struct Model
    {
        const char* file;
        // In the order of the file's meshes, which need not be the order of the visible lines: the
        // ship's Hull is read before Mast but listed after it.
        std::vector<std::string> labels;
        const char* opaque;
        const char* transparent;
    };
    const Model models[] = {
        {"ship.trov", {"Hull", "Mast", "Sail"}, "  visible opaque: Mast, Hull", "  visible transparent: Sail"},
        {"crate.trov", {"Crate#0", "Crate#1"}, "  visible opaque: Crate#1, Crate#0", "  visible transparent: none"},
        {"arm.trov", {"Arm"}, "  visible opaque: Arm", "  visible transparent: none"},
    };
    for (const Model& model : models)
    {
        const std::vector<std::string> section = SectionOf(lines, model.file);
        const std::vector<std::string> expectedRead = ExpectedReadLines(directory + "/" + model.file, model.labels);
        // After the read lines come one line that is not compared, the opaque, transparent and
        // turning lines, and at least one line of culling. For the ship that is 4 read lines plus
        // 5, so at least 9, and the indices used below stay in range.
        ASSERT_GT(section.size(), expectedRead.size() + 4) << model.file;
        EXPECT_EQ(expectedRead, std::vector<std::string>(section.begin(), section.begin() + expectedRead.size()));
        const std::size_t view = expectedRead.size() + 1;
        EXPECT_EQ(model.opaque, section[view]);
        EXPECT_EQ(model.transparent, section[view + 1]);
        EXPECT_EQ("  turning the camera away, 5 degrees at a time:", section[view + 2]);

        // Every mesh is culled once on the way, the last one leaving nothing.
        std::string culled;
        for (std::size_t i = view + 3; i < section.size(); ++i)
        {
            // Keeps what stands before " culled;" and ends it with a comma, so that the last label
            // of a line is followed by one like the others.
            culled += section[i].substr(0, section[i].find(" culled;")) + ", ";
        }
        for (const std::string& label : model.labels)
        {
            // The space and the comma around the label make it match as a whole: a label such as
            // Crate#10 would not pass for Crate#1.
            EXPECT_NE(std::string::npos, culled.find(" " + label + ",")) << model.file << ": " << label;
        }
        EXPECT_NE(std::string::npos, section.back().find("culled; nothing left in view")) << section.back();
    }
}

TEST_F(SceneViewer, RefusesWhatItCannotShow)
{
    const trovtest::RunResult usage = trovtest::RunProgram(SCENE_VIEWER, {}, directory);
    EXPECT_EQ(1, usage.status);
    EXPECT_EQ(std::string("Usage: ") + SCENE_VIEWER + " [--transparent TEXT]... FILE.trov...\n", usage.err);

    // The option comes last and lacks its text, which is refused even though a file was named.
    const trovtest::RunResult dangling = trovtest::RunProgram(SCENE_VIEWER, {"ship.trov", "--transparent"}, directory);
    EXPECT_EQ(1, dangling.status);

    // The loader's message comes before the program's own, and nothing has been written to
    // standard output by then.
    const trovtest::RunResult missing = trovtest::RunProgram(SCENE_VIEWER, {"missing.trov"}, directory);
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("", missing.out);
    EXPECT_EQ("MakeModel: missing.trov not found!\nscene-viewer: cannot load missing.trov (error 11)\n", missing.err);
}
}
