// Runs the real wavefront-import on files and reads what it wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RunProgram.hpp"
#include "TrovFile.hpp"

using namespace trovtest;

namespace
{
const std::string kProgram = WAVEFRONT_IMPORT;
// EXAMPLES_DIR must expand to a string literal, because it is joined to "/ship.obj" as an adjacent
// literal.
const std::string kExample = EXAMPLES_DIR "/ship.obj";

// GoogleTest builds a new fixture for each test, so no test sees another's files. The directory is
// also the converter's working directory: inputs are passed by bare name, the model lands beside
// them, and messages quote short names that can be compared exactly.
class WavefrontImport : public ::testing::Test
{
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes the text as an input file, then runs the converter on its bare name. The input stays
    // in the directory afterwards, so a test can run the converter on it again, and directory
    // listings must expect it.
    RunResult Convert(const std::string& name, const std::string& obj, long fileSizeLimit = 0)
    {
        WriteText(dir + "/" + name, obj);
        return RunProgram(kProgram, {name}, dir, fileSizeLimit);
    }

    // A parse failure is only recorded, since the ASSERT macros need a function that returns void.
    // The caller then goes on with whatever was parsed, so it must assert the number of meshes
    // before it indexes them.
    TrovFile ReadModel(const std::string& name)
    {
        TrovFile file;
        std::string error;
        EXPECT_TRUE(ParseTrov(ReadBytes(dir + "/" + name), file, error)) << error;
        return file;
    }

    std::string dir;
};

// Gives count position lines whose x is the zero-based number of the position, so a vertex in the
// model can be traced back to its line. The line for i = 69997, for example, is "v 69997 4 1", and
// a face names it as 69998.
std::string Positions(int count)
{
    std::ostringstream s;
    for (int i = 0; i < count; ++i)
    {
        s << "v " << i << " " << (i % 7) << " " << (i % 3) << "\n";
    }
    return s.str();
}
}

TEST_F(WavefrontImport, ConvertsTheShippedExample)
{
    // The example is copied so that the model is written into the test's directory and not beside
    // the shipped file.
    std::filesystem::copy_file(kExample, dir + "/ship.obj");
    const RunResult r = RunProgram(kProgram, {"ship.obj"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The progress text goes to standard error even on success, without a line end. A refusal that
    // comes after it therefore continues the same line.
    EXPECT_EQ(r.err, "Converting... ");
    // The exact match also shows that the example brings its own normals and a usable texture
    // mapping, as neither warning appears.
    EXPECT_EQ(r.out, "Reading meshes.\nWrote ship.trov\n");

    const TrovFile file = ReadModel("ship.trov");
    EXPECT_EQ(file.tag, "t9");
    // This must be an ASSERT: the lines below index three meshes.
    ASSERT_EQ(file.meshes.size(), 3u);
    EXPECT_EQ(file.meshes[0].name, "Hull");
    EXPECT_EQ(file.meshes[1].name, "Mast");
    EXPECT_EQ(file.meshes[2].name, "Sail");
    EXPECT_EQ(file.boxMin, (std::array<float, 3>{-1.5f, 0, -3}));
    EXPECT_EQ(file.boxMax, (std::array<float, 3>{1.5f, 5.2f, 3}));
    for (const TrovMesh& m : file.meshes)
    {
        EXPECT_EQ(m.faceNormals.size(), m.triangles.size());
        EXPECT_EQ(m.skinned, 0);
        EXPECT_TRUE(m.animations.empty());
        for (const auto& v : m.vertices)
        {
            // A vertex is 16 floats: position in 0 to 2, texture coordinate in 3 and 4, normal in
            // 5 to 7, tangent in 8 to 10 with its handedness in 11, then four more that are 0, 0,
            // 0, 1 here.
            EXPECT_TRUE(v[11] == 1 || v[11] == -1) << "handedness";
            EXPECT_EQ((std::array<float, 4>{v[12], v[13], v[14], v[15]}), (std::array<float, 4>{0, 0, 0, 1}));
        }
        for (const auto& t : m.triangles)
        {
            for (uint16_t i : t)
            {
                // An index equal to the vertex count would already point past the end of the
                // mesh's vertices.
                EXPECT_LT(i, m.vertices.size());
            }
        }
    }
    // Six quads of two triangles; a corner reuses only a vertex that an earlier
    // triangle holds in the same slot, so each quad keeps six vertices.
    EXPECT_EQ(file.meshes[0].triangles.size(), 12u);
    // Six quads times six vertices. Full sharing of corners would give fewer, so a change in how
    // corners are reused shows up here.
    EXPECT_EQ(file.meshes[0].vertices.size(), 36u);
    EXPECT_EQ(file.meshes[2].triangles.size(), 3u);
}

TEST_F(WavefrontImport, ReportsGeneratedNormalsAndDegenerateMappingOnStdout)
{
    // The upper-case extension is accepted and replaced as a whole, giving flat.trov. The
    // mixed-case "ship.Obj" is refused in the table of refusals below.
    const RunResult r = Convert("flat.OBJ", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng tri\nf 1 2 3\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Warning: The file doesn't contain normals. Generating...\nReading meshes.\n\n"
              "Warning: Degenerate UV map in mesh tri.  Author needs to separate texture points.\n"
              "Wrote flat.trov\n");
    const TrovFile file = ReadModel("flat.trov");
    ASSERT_EQ(file.meshes.size(), 1u);
    const auto& v = file.meshes[0].vertices[0];
    // The corners run counterclockwise in the xy plane, so the generated normal is (1,0,0) x
    // (0,1,0) = (0,0,1).
    EXPECT_EQ((std::array<float, 3>{v[5], v[6], v[7]}), (std::array<float, 3>{0, 0, 1}));
    // Without texture coordinates no tangent can be derived from the mapping. The model still gets
    // a unit tangent at right angles to the normal, with handedness 1.
    EXPECT_EQ((std::array<float, 4>{v[8], v[9], v[10], v[11]}), (std::array<float, 4>{1, 0, 0, 1}));
}

TEST_F(WavefrontImport, LeavesOutGroupsWithoutFaces)
{
    // "o Tri" is followed by "g default" before any face, so Tri stays empty and the face belongs
    // to default. The positions stand under Empty, yet default uses them: positions belong to the
    // file, not to the group they appear in.
    const RunResult r =
        Convert("scene.obj", "o Empty\nv 0 0 0\nv 1 0 0\nv 0 1 0\no Tri\ng default\nf 1 2 3\ng Points\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The left-out meshes are named in file order, ahead of the blank line and the mapping warning
    // of the mesh that remains.
    EXPECT_EQ(r.out,
              "Warning: The file doesn't contain normals. Generating...\nReading meshes.\n"
              "Warning: Mesh Empty has no faces; it is left out.\n"
              "Warning: Mesh Tri has no faces; it is left out.\n"
              "Warning: Mesh Points has no faces; it is left out.\n\n"
              "Warning: Degenerate UV map in mesh default.  Author needs to separate texture points.\n"
              "Wrote scene.trov\n");
    const TrovFile file = ReadModel("scene.trov");
    ASSERT_EQ(file.meshes.size(), 1u);
    EXPECT_EQ(file.meshes[0].name, "default");
}

TEST_F(WavefrontImport, ObjectsBeyond16BitFileIndicesConvert)
{
    // 70000 positions in the file, but each object uses only three of them.
    const RunResult r = Convert("many.obj", Positions(70000) + "vn 0 0 1\no A\nf 1//1 2//1 3//1\n"
                                                               "o B\nf 69998//1 69999//1 -1//1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const TrovFile file = ReadModel("many.trov");
    ASSERT_EQ(file.meshes.size(), 2u);
    // One-based index 69998 is zero-based 69997, which Positions also uses as x. A float holds
    // whole numbers of this size exactly, so equality is fair.
    EXPECT_EQ(file.meshes[1].vertices[0][0], 69997);
    EXPECT_EQ(file.meshes[1].vertices[2][0], 69999);
}

TEST_F(WavefrontImport, FailedRunKeepsTheEarlierModelFile)
{
    WriteText(dir + "/ship.trov", "earlier model");
    // A file without a single face is refused, which makes the run fail after the output name is
    // known. The listing below also shows that no temporary file stays behind.
    const RunResult r = Convert("ship.obj", "g empty\nv 0 0 0\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Slurp(dir + "/ship.trov"), "earlier model");
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"ship.obj", "ship.trov"}));
}

// A run stopped by Ctrl-C or kill leaves no temporary model file behind,
// and ends as the signal ends it. The input is a pipe that holds nothing
// yet, so the converter is surely busy, waiting for it, once its temporary
// file is there.
TEST_F(WavefrontImport, AStopBySigintOrSigtermRemovesTheTemporaryModelFile)
{
    // The pipe is made once and serves both signals. It is the input, so it must still be there
    // after each run.
    const std::string pipe = dir + "/pipe.obj";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (int stop : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(stop);
        // Held open for writing, the pipe opens at once for the converter and never ends.
        const int writer = open(pipe.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        const RunResult r = RunProgramStopped(kProgram, {"pipe.obj"}, dir, stop, ".trov.");
        // The pipe is closed only after the run has ended. With no writer left, the converter's
        // read would report the end of the file and it would carry on instead of waiting for the
        // signal.
        close(writer);
        // The process must die of the signal itself. Cleaning up and then exiting with a status
        // would not pass.
        EXPECT_EQ(r.signal, stop);
        EXPECT_EQ(r.err, "Converting... ");
        EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"pipe.obj"}));
    }
}

TEST_F(WavefrontImport, WriteFailureIsReported)
{
    std::filesystem::copy_file(kExample, dir + "/ship.obj");
    // The limit of 2000 bytes lies below what the model needs: the 36 vertices of Hull alone take
    // 36 * 64 = 2304 bytes. The output can thus be opened, but not written to the end.
    const RunResult full = RunProgram(kProgram, {"ship.obj"}, dir, 2000);
    EXPECT_EQ(full.status, 1);
    // The message differs from the one for an output that cannot be opened, so the two failures
    // stay distinguishable.
    EXPECT_EQ(full.err, "Converting... Couldn't write file ship.trov\n");
    EXPECT_EQ(full.out.find("Wrote"), std::string::npos);
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"ship.obj"}));
}

namespace
{
// One refused command line. An empty fileName means that no input file is written, as for a
// missing argument or a missing file; expectedErr is the whole of standard error, not a part of
// it.
struct ErrorCase
{
    const char* label;
    std::vector<std::string> args;
    std::string fileName;
    std::string contents;
    std::string expectedErr;
};

// The longest file name, whose model file's name is one character longer.
std::string LongName()
{
    // 251 + 4 = 255 characters, the usual limit for a file name on Linux. With ".trov" in place of
    // ".obj" the name has 256, so the input can be created and the model cannot.
    return std::string(251, 'n') + ".obj";
}
}

TEST_F(WavefrontImport, EveryRefusalIsOneLineAndStatusOne)
{
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Usage errors and inputs that cannot be opened are reported before "Converting... " is
    // printed; the other refusals follow it. A relative index counts back from the elements read
    // before the face: with three positions -3 is the first and -4 names none. In the row where
    // the face comes first, even -1 names nothing, although the message gives the total of the
    // whole file, 3. A fourth corner that cannot be read is refused too, not dropped to leave a
    // triangle.
    const std::vector<ErrorCase> cases = {
        {"no argument", {}, "", "", "Usage: ./wavefront-import file.obj\n"},
        {"two arguments", {"a.obj", "b.obj"}, "", "", "Usage: ./wavefront-import file.obj\n"},
        {"missing file", {"missing.obj"}, "", "", "Couldn't open file missing.obj\n"},
        {"directory", {"."}, "", "", "Couldn't open file .\n"},
        {"other extension", {"ship.txt"}, "ship.txt", tri, "Converting... ship.txt is not .obj!\n"},
        {"mixed-case extension", {"ship.Obj"}, "ship.Obj", tri, "Converting... ship.Obj is not .obj!\n"},
        {"two-character path", {"ab"}, "ab", tri, "Converting... ab is not .obj!\n"},
        {"index 0", {"bad.obj"}, "bad.obj", tri + "f 0 1 2\n",
         "Converting... Error: bad.obj line 4: face index 0 names no position (the file has 3)\n"},
        {"index beyond", {"bad.obj"}, "bad.obj", tri + "f 1 2 4\n",
         "Converting... Error: bad.obj line 4: face index 4 names no position (the file has 3)\n"},
        {"index too far back", {"bad.obj"}, "bad.obj", tri + "f -1 -2 -4\n",
         "Converting... Error: bad.obj line 4: face index -4 names no position (the file has 3)\n"},
        {"relative index before its element", {"bad.obj"}, "bad.obj", "f -1 -2 -3\n" + tri,
         "Converting... Error: bad.obj line 1: face index -1 names no position (the file has 3)\n"},
        {"texture index beyond", {"bad.obj"}, "bad.obj", tri + "vt 0 0\nf 1/1 2/2 3/1\n",
         "Converting... Error: bad.obj line 5: face index 2 names no texture coordinate (the file has 1)\n"},
        {"normal index without normals", {"bad.obj"}, "bad.obj", tri + "f 1//1 2//1 3//1\n",
         "Converting... Error: bad.obj line 4: face index 1 names no normal (the file has 0)\n"},
        {"two corners", {"bad.obj"}, "bad.obj", tri + "f 1 2\n",
         "Converting... Error: bad.obj line 4: face has fewer than three readable corners\n"},
        {"empty face", {"bad.obj"}, "bad.obj", tri + "f\n",
         "Converting... Error: bad.obj line 4: face has fewer than three readable corners\n"},
        {"incomplete corner", {"bad.obj"}, "bad.obj", tri + "vt 0 0\nf 1/1 2/1 3\n",
         "Converting... Error: bad.obj line 5: face has fewer than three readable corners\n"},
        {"incomplete fourth corner", {"bad.obj"}, "bad.obj", tri + "vt 0 0\nf 1/1 2/1 3/1 1\n",
         "Converting... Error: bad.obj line 5: face corner 4 cannot be read\n"},
        {"mixed face forms", {"bad.obj"}, "bad.obj", tri + "vt 0 0\nf 1/1 2/1 3/1\nf 1 2 3\n",
         "Converting... Error: bad.obj line 6: face corners carry other index kinds than the earlier faces of "
         "mesh unnamed\n"},
        {"short position", {"bad.obj"}, "bad.obj", "v 1 2\n", "Converting... Error: bad.obj line 1: \"v\" needs 3 numbers\n"},
        {"word for a number", {"bad.obj"}, "bad.obj", tri + "vn 0 zero 1\n",
         "Converting... Error: bad.obj line 4: \"vn\" needs 3 numbers\n"},
        {"short texture coordinate", {"bad.obj"}, "bad.obj", "vt 0.5\n",
         "Converting... Error: bad.obj line 1: \"vt\" needs 2 numbers\n"},
        {"no faces at all", {"bad.obj"}, "bad.obj", tri + "g points\n",
         "Converting... Error: mesh points has no triangles (void Mesh::SolveFaceTangents(): !indices.empty())\n"},
        {"output cannot be created", {LongName()}, LongName(), tri + "f 1 2 3\n",
         "Converting... Couldn't open file for writing!\n"},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Many rows use the name bad.obj, and the listing below is compared exactly, so no row may
        // see the files of another.
        const std::string caseDir = MakeTempDir();
        if (!c.fileName.empty())
        {
            WriteText(caseDir + "/" + c.fileName, c.contents);
        }
        const RunResult r = RunProgram(kProgram, c.args, caseDir);
        // EXPECT rather than ASSERT, so that one wrong row neither hides the rows after it nor
        // skips the removal of its directory.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.expectedErr);
        EXPECT_EQ(r.out.find("Wrote"), std::string::npos);
        std::vector<std::string> expectedFiles;
        if (!c.fileName.empty())
        {
            expectedFiles.push_back(c.fileName);
        }
        // Only the input may remain, or nothing where none was written.
        EXPECT_EQ(ListDir(caseDir), expectedFiles) << "no model file is left behind";
        std::filesystem::remove_all(caseDir);
    }
}

TEST_F(WavefrontImport, MeshLimitsAreRefusedByName)
{
    // 65537 positions used by one object do not fit its 16-bit indices.
    std::ostringstream faces;
    // The step of 3 means that no two triangles share a position. The last i is 65536, so the
    // faces use positions 1 to 65538; the 21845 triangles before the last use 65535, which would
    // still fit.
    for (int i = 1; i + 2 <= 65539; i += 3)
    {
        faces << "f " << i << " " << i + 1 << " " << i + 2 << "\n";
    }
    RunResult r = Convert("big.obj", Positions(65539) + "o Big\n" + faces.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Converting... Error: mesh Big uses more than 65536 positions, more than its 16-bit "
                     "indices can address\n");

    // 65536 triangles cannot be counted in the model file.
    std::ostringstream many;
    // Each quad becomes two triangles, so 32768 quads give 65536, one more than an unsigned 16-bit
    // count holds. They all name the same four positions, which keeps the position limit out of
    // play.
    for (int i = 0; i < 32768; ++i)
    {
        many << "f 1 2 3 4\n";
    }
    r = Convert("many.obj", Positions(4) + "o Many\n" + many.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Converting... Error: mesh Many has 65536 triangles, more than the 65535 a model file "
                     "holds per mesh\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/many.trov"));

    // The 65536th mesh with faces cannot be counted: the run ends there,
    // before the face that names no position; meshes without faces, which
    // are left out, do not count.
    std::ostringstream groups;
    // Both groups recur under the same names, and each "g part" still counts as a mesh of its own.
    // The empty groups in between would double the count if they were included, and the limit
    // would be met halfway.
    for (int i = 0; i < 65536; ++i)
    {
        groups << "g empty\ng part\nf 1 2 3\n";
    }
    r = Convert("groups.obj", Positions(3) + groups.str() + "g after\nf 1 2 4\n");
    EXPECT_EQ(r.status, 1);
    // No left-out warning appears for the empty groups: the run ends before those are printed.
    EXPECT_EQ(r.out, "Warning: The file doesn't contain normals. Generating...\nReading meshes.\n");
    EXPECT_EQ(r.err, "Converting... Error: meshes: 65536 is more than the model file can hold (at most 65535)\n");
    // Covers all three runs at once: their inputs remain and no model or temporary file does.
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"big.obj", "groups.obj", "many.obj"}));
}

namespace
{
// A triangle without texture coordinates: its passes print a warning, so
// standard output tells whether they ran.
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const std::string kReaderLines = "Warning: The file doesn't contain normals. Generating...\nReading meshes.\n";
const std::string kPassLines = "\nWarning: Degenerate UV map in mesh unnamed.  Author needs to separate texture points.\n";

namespace fs = std::filesystem;

fs::perms PermissionsOf(const std::string& path)
{
    // The path is not followed if it is a link. Following it would throw for the link that names
    // itself, and would give the target's permissions for others.
    return fs::symlink_status(path).permissions();
}

// What the directory holds, each entry with its permissions and, for a
// file, its contents.
std::vector<std::string> Snapshot(const std::string& dir)
{
    std::vector<std::string> entries;
    for (const std::string& name : ListDir(dir))
    {
        const std::string path = dir + "/" + name;
        // Only regular files are read: opening a pipe that has no writer would block the test. For
        // a directory or a link the name and permissions are compared, not what lies behind them.
        const std::string contents = fs::is_regular_file(fs::symlink_status(path)) ? Slurp(path) : "";
        // The permissions appear as a decimal number: a model file of mode 0444 gives "ship.trov
        // 292 earlier model".
        entries.push_back(name + " " + std::to_string(static_cast<int>(PermissionsOf(path))) + " " + contents);
    }
    return entries;
}

// Gives a file to the user that RunAs::Unprivileged runs as.
void GiveToUnprivileged(const std::string& path)
{
    // Only root may hand a file to another user. A failed ASSERT leaves this helper alone, not the
    // test that called it.
    if (geteuid() == 0)
    {
        ASSERT_EQ(chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
}
}

namespace
{
// An output path that cannot be opened for writing, made so by `prepare`.
struct UnwritableCase
{
    const char* label;
    std::string input;
    // A plain function pointer, so the lambdas in the tables cannot capture anything and get the
    // directory as their argument.
    void (*prepare)(const std::string& dir);
};

// The run is refused before the passes run (their warning never comes) and
// leaves everything as it was.
void ExpectRefusedBeforeThePasses(const UnwritableCase& c, RunAs user)
{
    SCOPED_TRACE(c.label);
    const std::string dir = MakeTempDir();
    WriteText(dir + "/" + c.input, kTriangle);
    // Lets another user enter and read the directory. It comes before prepare, so that a case can
    // still set stricter or wider permissions of its own.
    fs::permissions(dir, fs::perms(0755));
    c.prepare(dir);
    const std::vector<std::string> before = Snapshot(dir);
    const RunResult r = RunProgram(kProgram, {c.input}, dir, 0, user);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Converting... Couldn't open file for writing!\n");
    // The reader's lines alone, without the mapping warning, show that the output was tried after
    // reading but before the passes.
    EXPECT_EQ(r.out, kReaderLines) << "no pass ran";
    EXPECT_EQ(Snapshot(dir), before);
    // A directory left at 0555 would not let its owner delete the entries unless that is root, so
    // write permission returns before the removal.
    fs::permissions(dir, fs::perms(0755));
    fs::remove_all(dir);
}
}

TEST_F(WavefrontImport, AnOutputPathThatCannotBeOpenedForWritingIsRefusedBeforeThePasses)
{
    // None of these depends on permissions, so they hold for root as well. The pipe must be
    // refused, not waited on: a blocking open for writing would hang until a reader came. The long
    // name needs no preparation, as the input's own name causes the failure.
    const UnwritableCase cases[] = {
        {"a directory", "ship.obj",
         [](const std::string& d) {
             fs::create_directory(d + "/ship.trov");
             WriteText(d + "/ship.trov/inside", "kept");
         }},
        {"a pipe without a reader", "ship.obj",
         [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/ship.trov").c_str(), 0644), 0); }},
        {"a link that names itself", "ship.obj",
         [](const std::string& d) { fs::create_symlink("ship.trov", d + "/ship.trov"); }},
        {"a name longer than a file name may be", LongName(), [](const std::string&) {}},
    };
    for (const UnwritableCase& c : cases)
    {
        ExpectRefusedBeforeThePasses(c, RunAs::TestUser);
    }
}

// What permissions forbid, as a user meets it: a test run as root runs the
// converter as an unprivileged user, since root may write anything.
TEST_F(WavefrontImport, AnOutputPathThatPermissionsForbidIsRefusedBeforeThePasses)
{
    if (!UnprivilegedRunsPossible(kProgram))
    {
        GTEST_SKIP() << "run as root, and the unprivileged user cannot run the converter here: permissions would "
                        "not refuse root (the directory, pipe and link cases still test the refusal)";
    }
    // In the first case the directory is open to everyone, so only the file's mode can cause the
    // refusal. That matters because renaming a new file over a read-only one needs write
    // permission on the directory alone. In the second there is no model yet, and the directory
    // forbids creating one.
    const UnwritableCase cases[] = {
        {"a read-only model file", "ship.obj",
         [](const std::string& d) {
             WriteText(d + "/ship.trov", "earlier model");
             fs::permissions(d + "/ship.trov", fs::perms(0444));
             fs::permissions(d, fs::perms(0777));
         }},
        {"a directory that takes no new file", "ship.obj",
         [](const std::string& d) { fs::permissions(d, fs::perms(0555)); }},
    };
    for (const UnwritableCase& c : cases)
    {
        ExpectRefusedBeforeThePasses(c, RunAs::Unprivileged);
    }
}

// A model file that replaces another keeps the other's permissions; a link
// at the output path is written through, the file it names replaced.
TEST_F(WavefrontImport, ReplacingAModelFileKeepsWhatIsAtItsPath)
{
    // This plain run gives the reference: its bytes are what each case must produce, and its
    // permissions are those of a newly created model.
    ASSERT_EQ(Convert("ship.obj", kTriangle).status, 0);
    const std::string model = Slurp(dir + "/ship.trov");
    struct Case
    {
        const char* label;
        void (*prepare)(const std::string& dir);
        // Where the model's bytes must end up, relative to the case's directory: the end of the
        // chain if the output path is a link.
        const char* modelPath;
        fs::perms modelPermissions;
        // What the directory "models" holds afterwards: no temporary file.
        std::vector<std::string> models;
    };
    const Case cases[] = {
        {"a file of its own permissions",
         [](const std::string& d) {
             WriteText(d + "/ship.trov", "earlier model");
             // A mode a new file would hardly get by itself (0666 under a umask of 022 gives
             // 0644), so finding it afterwards shows that it was carried over.
             fs::permissions(d + "/ship.trov", fs::perms(0604));
         },
         "ship.trov", fs::perms(0604), {}},
        {"a relative link",
         [](const std::string& d) {
             fs::create_directory(d + "/models");
             WriteText(d + "/models/real.trov", "earlier model");
             fs::permissions(d + "/models/real.trov", fs::perms(0640));
             fs::create_symlink("models/real.trov", d + "/ship.trov");
         },
         "models/real.trov", fs::perms(0640), {"real.trov"}},
        {"a link to a link to an absolute path",
         [](const std::string& d) {
             fs::create_directory(d + "/models");
             WriteText(d + "/models/real.trov", "earlier model");
             fs::permissions(d + "/models/real.trov", fs::perms(0600));
             // The chain runs from ship.trov by a relative link to models/link.trov, and from
             // there by a full path to real.trov. A relative target counts from the directory that
             // holds the link.
             fs::create_symlink(d + "/models/real.trov", d + "/models/link.trov");
             fs::create_symlink("models/link.trov", d + "/ship.trov");
         },
         "models/real.trov", fs::perms(0600), {"link.trov", "real.trov"}},
        {"a link that names no file yet",
         [](const std::string& d) {
             fs::create_directory(d + "/models");
             // The link dangles until the run creates its target, so there are no earlier
             // permissions to keep and those of the plain run are expected.
             fs::create_symlink("models/new.trov", d + "/ship.trov");
         },
         "models/new.trov", PermissionsOf(dir + "/ship.trov"), {"new.trov"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string caseDir = MakeTempDir();
        WriteText(caseDir + "/ship.obj", kTriangle);
        c.prepare(caseDir);
        // Noted before the run, to check afterwards that a link is still a link and was not
        // replaced by the model.
        const bool link = fs::is_symlink(caseDir + "/ship.trov");
        const RunResult r = RunProgram(kProgram, {"ship.obj"}, caseDir);
        ASSERT_EQ(r.status, 0) << r.err;
        // The message names the path derived from the input, even where the bytes went through a
        // link.
        EXPECT_EQ(r.out, kReaderLines + kPassLines + "Wrote ship.trov\n");
        EXPECT_EQ(Slurp(caseDir + "/" + c.modelPath), model);
        EXPECT_EQ(PermissionsOf(caseDir + "/" + c.modelPath), c.modelPermissions);
        EXPECT_EQ(fs::is_symlink(caseDir + "/ship.trov"), link);
        if (c.models.empty())
        {
            EXPECT_EQ(ListDir(caseDir), (std::vector<std::string>{"ship.obj", "ship.trov"}));
        }
        else
        {
            EXPECT_EQ(ListDir(caseDir), (std::vector<std::string>{"models", "ship.obj", "ship.trov"}));
            EXPECT_EQ(ListDir(caseDir + "/models"), c.models);
        }
        fs::remove_all(caseDir);
    }
}

// What is no regular file is written into, never replaced by one.
TEST_F(WavefrontImport, APipeAtTheOutputPathIsWrittenInto)
{
    ASSERT_EQ(Convert("ship.obj", kTriangle).status, 0);
    const std::string model = Slurp(dir + "/ship.trov");
    fs::remove(dir + "/ship.trov");
    ASSERT_EQ(mkfifo((dir + "/ship.trov").c_str(), 0644), 0);
    // The reading end is opened before the run, because a pipe without a reader is refused.
    // O_NONBLOCK lets this open return although no writer is there yet.
    const int reader = open((dir + "/ship.trov").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The converter can finish before anything is read: the model of one triangle is a few hundred
    // bytes and fits into the pipe's buffer, which lasts as long as the reader stays open.
    const RunResult r = RunProgram(kProgram, {"ship.obj"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // One byte more than the model, so that surplus output would make the strings differ.
    std::string piped(model.size() + 1, '\0');
    // A failed read returns -1, which is raised to 0 before the cast; as a size_t it would become
    // a huge length.
    piped.resize(static_cast<size_t>(std::max<ssize_t>(0, read(reader, &piped[0], piped.size()))));
    close(reader);
    EXPECT_EQ(piped, model);
    EXPECT_TRUE(fs::is_fifo(dir + "/ship.trov"));
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"ship.obj", "ship.trov"}));
}

// Where the directory takes no new file, a model file that may be written is
// written in place, and only once it is complete: a failed run keeps it.
TEST_F(WavefrontImport, AWritableModelFileInADirectoryThatTakesNoNewFileIsWrittenInPlace)
{
    if (!UnprivilegedRunsPossible(kProgram))
    {
        GTEST_SKIP() << "the unprivileged user cannot run the converter here, and root writes into any directory";
    }
    ASSERT_EQ(Convert("ship.obj", kTriangle).status, 0);
    const std::string model = Slurp(dir + "/ship.trov");
    const std::string caseDir = MakeTempDir();
    const std::string modelPath = caseDir + "/ship.trov";
    // The first run gets an input without faces and must fail, with the earlier model in place and
    // no way to put a temporary file beside it.
    WriteText(caseDir + "/ship.obj", "g empty\nv 0 0 0\n");
    WriteText(modelPath, "earlier model");
    fs::permissions(modelPath, fs::perms(0644));
    GiveToUnprivileged(modelPath);
    // Closed last, once the files exist and the model belongs to the user who will write it.
    fs::permissions(caseDir, fs::perms(0555));
    // The word struct is needed, because a function named stat exists too.
    struct stat before;
    ASSERT_EQ(stat(modelPath.c_str(), &before), 0);

    RunResult r = RunProgram(kProgram, {"ship.obj"}, caseDir, 0, RunAs::Unprivileged);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Converting... Error: mesh empty has no triangles (void Mesh::SolveFaceTangents(): "
                     "!indices.empty())\n");
    EXPECT_EQ(Slurp(modelPath), "earlier model");

    // The directory is opened only while the input is exchanged and is closed again before the
    // second run.
    fs::permissions(caseDir, fs::perms(0755));
    WriteText(caseDir + "/ship.obj", kTriangle);
    fs::permissions(caseDir, fs::perms(0555));
    r = RunProgram(kProgram, {"ship.obj"}, caseDir, 0, RunAs::Unprivileged);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kReaderLines + kPassLines + "Wrote ship.trov\n");
    EXPECT_EQ(Slurp(modelPath), model);
    struct stat after;
    ASSERT_EQ(stat(modelPath.c_str(), &after), 0);
    // The same inode number shows that the file was written into; a new file renamed over it would
    // have another.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(ListDir(caseDir), (std::vector<std::string>{"ship.obj", "ship.trov"}));
    // Without write permission on the directory, an ordinary user could not delete its entries.
    fs::permissions(caseDir, fs::perms(0755));
    fs::remove_all(caseDir);
}
