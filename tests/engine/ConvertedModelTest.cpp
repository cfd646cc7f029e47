// Model files written by the real wavefront-import at test time, loaded by
// the engine whole, changed on disk, cut short and damaged.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "FileWatcher.hpp"
#include "Log.hpp"
#include "Mesh.hpp"
#include "ModelImpl.hpp"
#include "RunProgram.hpp"
#include "TestSupport.hpp"
#include "TrovFile.hpp"

namespace
{
namespace fs = std::filesystem;
using trovtest::TrovFile;

// Vertex numbers in an OBJ file run on across objects, so the mast's face uses 5 to 7. The hull
// lies at z = 0 and the mast at z = -1, so the bounding box (0, 0, -1) to (2, 3, 0) needs both
// meshes.
const char* const kBoat =
    "o hull\n"
    "v 0 0 0\n"
    "v 2 0 0\n"
    "v 2 1 0\n"
    "v 0 1 0\n"
    "f 1 2 3 4\n"
    "o mast\n"
    "v 1 0 -1\n"
    "v 1 3 -1\n"
    "v 1.5 0 -1\n"
    "f 5 6 7\n";

// The same boat with a taller mast.
const char* const kTallBoat =
    "o hull\n"
    "v 0 0 0\n"
    "v 2 0 0\n"
    "v 2 1 0\n"
    "v 0 1 0\n"
    "f 1 2 3 4\n"
    "o mast\n"
    "v 1 0 -1\n"
    "v 1 4 -1\n"
    "v 1.5 0 -1\n"
    "f 5 6 7\n";

using Position = std::tuple<float, float, float>;

// A set ignores the order of the vertices and how often each is stored, so the tests do not depend
// on how the importer splits or sorts corners. Coordinates are compared exactly.
std::set<Position> PositionSet(const std::vector<Vec3>& positions)
{
    std::set<Position> set;
    for (const Vec3& p : positions)
    {
        set.insert({p.x, p.y, p.z});
    }
    return set;
}

class ConvertedModel : public testing::Test
{
protected:
    // The model cache and the file watcher live as long as the process and go by path. A directory
    // for each test keeps one test's models out of the next.
    void SetUp() override { directory = trovtest::MakeTempDir(); }
    void TearDown() override { fs::remove_all(directory); }

    // Converts the OBJ text and returns the path of the model file.
    std::string Convert(const std::string& name, const std::string& obj)
    {
        trovtest::WriteText(directory + "/" + name, obj);
        // The importer runs inside the directory and gets the bare file name. Its error output is
        // attached to the check, so a failed conversion explains itself.
        const trovtest::RunResult run = trovtest::RunProgram(WAVEFRONT_IMPORT, {name}, directory);
        EXPECT_EQ(0, run.status) << run.err;
        // Drops the last three characters and adds the new extension, so boat.obj becomes
        // boat.trov. The name has to end in a three-letter extension.
        return directory + "/" + name.substr(0, name.size() - 3) + "trov";
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = directory + "/" + name;
        trovtest::WriteText(path, bytes);
        return path;
    }

    // Takes over the raw pointer from CreateModel. A refused load hands back a model too, which
    // CountsBeyondTheFileAreRefused inspects.
    static std::unique_ptr<ModelImpl> Load(const std::string& path, Error::Enum& outError)
    {
        return std::unique_ptr<ModelImpl>(static_cast<ModelImpl*>(CreateModel(path, &outError)));
    }

    static std::unique_ptr<ModelImpl> Load(const std::string& path)
    {
        // Starts from a value that is no load result, so a load that forgot to report anything
        // would fail the check.
        Error::Enum error = Error::count;
        auto model = Load(path, error);
        EXPECT_EQ(Error::NO_ERRORS, error) << path;
        return model;
    }

    // Reads the file with the test's own parser, so that the engine is not checked against itself.
    static TrovFile Parse(const std::string& path)
    {
        TrovFile file;
        std::string error;
        EXPECT_TRUE(trovtest::ParseTrov(trovtest::ReadBytes(path), file, error)) << error;
        return file;
    }

    std::string directory;
};

// Every field the engine keeps of each mesh record, against an independent
// reading of the same file.
void ExpectModelHoldsFile(ModelImpl& model, const TrovFile& file)
{
    ExpectVec3Near(Vec3(file.boxMin[0], file.boxMin[1], file.boxMin[2]), model.AABBMin(), 0);
    ExpectVec3Near(Vec3(file.boxMax[0], file.boxMax[1], file.boxMax[2]), model.AABBMax(), 0);
    ASSERT_EQ(file.meshes.size(), model.Meshes().size());
    for (std::size_t i = 0; i < file.meshes.size(); ++i)
    {
        const trovtest::TrovMesh& expected = file.meshes[i];
        const Mesh& mesh = model.Meshes()[i];
        EXPECT_EQ(expected.name, mesh.Name());
        // Each mesh must point back to the model that holds it. A copy made from the cache would
        // otherwise keep pointing at the model it was copied from.
        EXPECT_EQ(&model, mesh.Model());
        ASSERT_EQ(expected.vertices.size(), mesh.Vertices().size());
        for (std::size_t v = 0; v < expected.vertices.size(); ++v)
        {
            // A stored vertex is 16 floats, 64 bytes. They are copied out as a block and compared
            // exactly, which covers every field without naming any.
            float stored[16];
            std::memcpy(stored, &mesh.Vertices()[v], sizeof(stored));
            EXPECT_TRUE(std::equal(std::begin(stored), std::end(stored), expected.vertices[v].begin()))
                << expected.name << " vertex " << v;
        }
        ASSERT_EQ(expected.triangles.size(), mesh.Faces().size());
        for (std::size_t t = 0; t < expected.triangles.size(); ++t)
        {
            const Face& face = mesh.Faces()[t];
            EXPECT_EQ(expected.triangles[t], (std::array<std::uint16_t, 3>{face.a, face.b, face.c}));
            const Vec3& normal = mesh.FaceNormals()[t];
            EXPECT_EQ(expected.faceNormals[t], (std::array<float, 3>{normal.x, normal.y, normal.z}));
        }
    }
}

TEST_F(ConvertedModel, LoadsCachesAndReloadsThroughTheWatcher)
{
    const std::string path = Convert("boat.obj", kBoat);
    const auto first = Load(path);
    ExpectModelHoldsFile(*first, Parse(path));
    ExpectVec3Near(Vec3(0, 0, -1), first->AABBMin(), 0);
    ExpectVec3Near(Vec3(2, 3, 0), first->AABBMax(), 0);
    EXPECT_EQ((std::vector<std::string>{"hull", "mast"}), first->GetMeshNames());
    const std::set<Position> hull = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    const std::set<Position> mast = {{1, 0, -1}, {1, 3, -1}, {1.5f, 0, -1}};
    EXPECT_EQ(hull, PositionSet(first->Meshes()[0].GetVertexPositions()));
    EXPECT_EQ(mast, PositionSet(first->Meshes()[1].GetVertexPositions()));

    // From the cache: the file is not even there while the copy is made.
    const std::string away = path + ".away";
    fs::rename(path, away);
    const auto second = Load(path);
    fs::rename(away, path);
    // The second load added nothing to the watcher, so the path is still registered once.
    EXPECT_EQ(1, FileWatcher::Instance().TimesModelAdded(path));
    EXPECT_EQ(mast, PositionSet(second->Meshes()[1].GetVertexPositions()));
    EXPECT_EQ(second.get(), second->Meshes()[1].Model());

    // Read before the file is rewritten. Setting the time to five seconds later guarantees a
    // visible change even if both conversions fall within one tick of the file system's clock.
    const auto knownTime = fs::last_write_time(path);
    Convert("boat.obj", kTallBoat);
    fs::last_write_time(path, knownTime + std::chrono::seconds(5));
    {
        Log::Capture capture;
        FileWatcher::Instance().Poll();
        // One line means one reload, that of the first model. The copy made from the cache is not
        // reloaded.
        EXPECT_EQ((std::vector<std::string>{"Reloading model instance."}), capture.Lines());
    }
    const std::set<Position> tallMast = {{1, 0, -1}, {1, 4, -1}, {1.5f, 0, -1}};
    ExpectModelHoldsFile(*first, Parse(path));
    EXPECT_EQ(tallMast, PositionSet(first->Meshes()[1].GetVertexPositions()));
    // The copy keeps the mast of height 3, while the first model and any later load have the
    // height of 4. So the reload renewed the cached data as well, without registering the path
    // again.
    EXPECT_EQ(mast, PositionSet(second->Meshes()[1].GetVertexPositions()));
    EXPECT_EQ(tallMast, PositionSet(Load(path)->Meshes()[1].GetVertexPositions()));
    EXPECT_EQ(1, FileWatcher::Instance().TimesModelAdded(path));
}

// Nothing reads the end marker, so only the cut that drops it alone loads.
// A failed load is not cached: each cut is read from disk again.
TEST_F(ConvertedModel, EveryCutOfARealFileIsRefused)
{
    const std::string whole = trovtest::Slurp(Convert("boat.obj", kBoat));
    const std::string path = directory + "/cut.trov";
    const std::string wrongTag = Log::Format("MakeModel: %s is corrupted or old format: Wrong magic number!", {path});
    // Runs up to and including the full size, so the last two rounds are the ones that load: the
    // file without its one-byte end marker and the whole file.
    for (std::size_t length = 0; length <= whole.size(); ++length)
    {
        Write("cut.trov", whole.substr(0, length));
        const bool loads = length + 1 >= whole.size();
        Log::Capture capture;
        Error::Enum error = Error::count;
        const auto model = Load(path, error);
        EXPECT_EQ(loads ? Error::NO_ERRORS : Error::CORRUPTED_DATA, error) << "length " << length;
        // With fewer than two bytes the tag itself is incomplete, and that is logged as a wrong
        // magic number. Longer cuts are refused without a log line.
        EXPECT_EQ(length < 2 ? std::vector<std::string>{wrongTag} : std::vector<std::string>{}, capture.Lines())
            << "length " << length;
        // The same path is written each time, so the count stays 0 through all refused cuts and is
        // 1 after the first that loads. The whole file that follows does not raise it to 2.
        EXPECT_EQ(loads ? 1 : 0, FileWatcher::Instance().TimesModelAdded(path)) << "length " << length;
    }
}

TEST_F(ConvertedModel, CountsBeyondTheFileAreRefused)
{
    const std::string source = Convert("boat.obj", kBoat);
    const std::string whole = trovtest::Slurp(source);
    const TrovFile file = Parse(source);
    // The offsets follow the record layout. The mesh count takes bytes 26 and 27, and the first
    // mesh's name length sits 24 bytes after it, at 52. The name follows its two-byte length, so
    // with "hull" the vertex count is at 52 + 2 + 4 = 58. After that come 64 bytes for each vertex
    // and then the triangle count; four vertices would put it at 60 + 256 = 316.
    const std::size_t nameLength = 28 + 24;
    const std::size_t vertexCount = nameLength + 2 + file.meshes[0].name.size();
    const std::size_t triangleCount = vertexCount + 2 + 64 * file.meshes[0].vertices.size();
    struct Case
    {
        const char* what;
        std::size_t offset;
        std::uint16_t value;
        // The most meshes the refused model may still hold. For a count of 65535 it is 0, so that
        // claim has to be turned down before any mesh is made.
        std::size_t meshesAtMost;
    };
    const Case cases[] = {
        {"mesh count of 65535", 26, 65535, 0},
        {"one mesh more than stored", 26, 3, 3},
        {"name length", nameLength, 65535, 3},
        {"vertex count", vertexCount, 65535, 3},
        {"triangle count", triangleCount, 65535, 3},
    };
    for (const Case& c : cases)
    {
        std::string bytes = whole;
        // Counts are stored low byte first: 3 is written as 03 00.
        bytes[c.offset] = static_cast<char>(c.value & 0xff);
        bytes[c.offset + 1] = static_cast<char>(c.value >> 8);
        // Each case gets a file of its own, so neither the cache nor the watcher can mix up their
        // results.
        const std::string path = Write(std::string(c.what) + ".trov", bytes);
        Error::Enum error = Error::count;
        const auto model = Load(path, error);
        EXPECT_EQ(Error::CORRUPTED_DATA, error) << c.what;
        EXPECT_GE(c.meshesAtMost, model->Meshes().size()) << c.what;
        EXPECT_EQ(0, FileWatcher::Instance().TimesModelAdded(path)) << c.what;
    }
}

// Every byte inverted in turn: each load ends with a result, within the
// bytes of the file (the sanitizer builds check the second half).
TEST_F(ConvertedModel, DamagedBytesNeverBreakTheLoad)
{
    const std::string whole = trovtest::Slurp(Convert("boat.obj", kBoat));
    // Collects whatever the loads log, so that hundreds of damaged files do not flood the test
    // output. The lines are not checked.
    Log::Capture capture;
    for (std::size_t offset = 0; offset < whole.size(); ++offset)
    {
        std::string bytes = whole;
        // The complement is computed as an int, and the cast keeps its low byte, with all eight
        // bits flipped: 01 becomes fe.
        bytes[offset] = static_cast<char>(~bytes[offset]);
        // A new name for each offset makes every load read its own bytes. Some of these files load
        // without error, and under a shared name the cache could then answer for the next one.
        const std::string path = Write("damaged" + std::to_string(offset) + ".trov", bytes);
        Error::Enum error = Error::count;
        const auto model = Load(path, error);
        // Both results are right, depending on the byte: a changed coordinate still makes a
        // readable model, a changed count may not.
        EXPECT_TRUE(error == Error::NO_ERRORS || error == Error::CORRUPTED_DATA) << "offset " << offset;
    }
}
}
