// Reading a <mesh>: sources, index streams, quads, the up axis and the
// input the reader refuses.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "ColladaDocuments.hpp"

using namespace colladatest;

namespace
{
using Triple = std::array<unsigned short, 3>;

// Built-in arrays compare by address, so the indices are copied into a std::array, which EXPECT_EQ
// compares by value. The parameter is a reference to an array of exactly three, so an array of
// another length does not compile.
Triple Of(const unsigned short (&indices)[3])
{
    return {indices[0], indices[1], indices[2]};
}

// Six normals, enough for any index below 6.
const std::string kNormals = FloatSource("nrm", "0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1", 18);
// Two values make an entry, so these eight give four texture coordinates: index 3 is the last that
// fits, and 4 is the first that RefusesWhatItCannotRead expects to be refused.
const std::string kTexCoords = FloatSource("uv", "0 0 1 0 0 1 1 1", 8);
// Nine values at three a colour give entries 0 to 2.
const std::string kColors = FloatSource("col", "1 0 0 0 1 0 0 0 1", 9);
// Has a fourth corner, so index 3 is in range here, while over kTrianglePositions (3 entries) it
// is past the end.
const std::string kSquarePositions = Positions("0 0 0 1 0 0 1 1 0 0 1 0", 12);

// A polylist of three polygons over the square with the given <vcount> text.
std::string CornerCounts(const std::string& vcount)
{
    // The <p> text holds ten indices, enough for the corner counts 3 4 3. The refusal cases pass a
    // good first count and a bad one after it. With "3 4x" the second polygon still reads 4; the
    // third meets the x, gets 0 and is refused as having fewer than 3 corners.
    return "<polylist count=\"3\">" + VertexInput() + "<vcount>" + vcount +
           "</vcount><p>0 1 2 0 1 2 3 0 1 2</p></polylist>";
}

// 20,000 triangles over 100 positions and 100 normals (offsets 0 and 1),
// long enough to be read in pieces and made in ranges: triangle t has
// positions t, t + 1, t + 2 and normals t + 3, t + 4, t + 5, modulo 100; the
// value at each place of `faults` is replaced by its text.
const int kLongTriangles = 20000;

// A place counts single values in the index stream, six to a triangle: corner k of triangle t has
// its position at 6 * t + 2 * k and its normal one after it. So 6 * 15000 + 2 is the second
// position of triangle 15000, and 6 * 12000 + 5 the last normal of triangle 12000. Places must lie
// in 0 to 119999, since they are used as indices unchecked.
std::string LongTriangleList(const std::vector<std::pair<int, std::string>>& faults = {})
{
    // The values stay separate strings until the faults are in, so a replacement may be longer or
    // shorter than the value it replaces without moving the other places.
    std::vector<std::string> values;
    for (int t = 0; t < kLongTriangles; ++t)
    {
        for (int k = 0; k < 3; ++k)
        {
            values.push_back(std::to_string((t + k) % 100));
            values.push_back(std::to_string((t + k + 3) % 100));
        }
    }
    for (const auto& [place, text] : faults)
    {
        values[place] = text;
    }
    std::string p;
    for (const std::string& value : values)
    {
        // The size is taken before the value is appended, so line breaks fall at irregular
        // distances between the spaces, and the reader has to accept both as separators anywhere
        // in the list.
        p += value + (p.size() % 7 == 0 ? "\n" : " ");
    }
    std::string positions;
    std::string normals;
    for (int i = 0; i < 100; ++i)
    {
        // Position i is (i, 0.5, -(i % 7)), so each x tells which entry it is; entry 99 ends up as
        // (99, 0.5, -1) because 99 % 7 is 1.
        positions += std::to_string(i) + " 0.5 -" + std::to_string(i % 7) + " ";
        normals += "0 0 1 ";
    }
    // The 300 values at three an entry make 100 positions and 100 normals, which is why 99 is the
    // largest valid index and the fault cases use 100 and above.
    return Positions(positions, 300) + FloatSource("nrm", normals, 300) +
           Triangles(kLongTriangles, VertexInput(0) + Input("NORMAL", "nrm", 1), p);
}

// Adds nothing to ColladaTest; it gives these tests a suite name of their own.
class ColladaGeometry : public ColladaTest
{
};
}

TEST_F(ColladaGeometry, ReadsALongTriangleListAsAShortOne)
{
    const Mesh mesh = LoadMesh(LongTriangleList());
    // Has to stop the test on a mismatch, because the loop below indexes the faces up to
    // kLongTriangles without looking at the size again.
    ASSERT_EQ(mesh.face.size(), static_cast<std::size_t>(kLongTriangles));
    for (int t = 0; t < kLongTriangles; ++t)
    {
        // The modulo wraps inside a triangle too: triangle 99 has positions 99, 0, 1 and normals
        // 2, 3, 4.
        const auto at = [t](int k) { return static_cast<unsigned short>((t + k) % 100); };
        // ASSERT ends the test at the first wrong triangle; a stream that slips by one value would
        // otherwise report thousands of failures.
        ASSERT_EQ(Of(mesh.face[t].vInd), (Triple{at(0), at(1), at(2)})) << t;
        ASSERT_EQ(Of(mesh.face[t].vnInd), (Triple{at(3), at(4), at(5)})) << t;
    }
    EXPECT_EQ(mesh.vertex[99].x, 99.0f);
    EXPECT_EQ(mesh.vertex[99].z, -1.0f);
}


TEST_F(ColladaGeometry, ReadsEachOffsetIntoItsIndexKind)
{
    // Two offsets make pairs of (position, normal): 0 0, 1 1, 2 2 for the first triangle and 2 3,
    // 1 4, 0 5 for the second. The two index kinds differ in the second triangle, so swapped
    // offsets would show.
    const Mesh mesh = LoadMesh(kTrianglePositions + kNormals +
                               Triangles(2, VertexInput(0) + Input("NORMAL", "nrm", 1), "0 0 1 1 2 2 2 3 1 4 0 5"));
    ASSERT_EQ(mesh.face.size(), 2u);
    EXPECT_EQ(Of(mesh.face[0].vInd), (Triple{0, 1, 2}));
    EXPECT_EQ(Of(mesh.face[1].vInd), (Triple{2, 1, 0}));
    EXPECT_EQ(Of(mesh.face[0].vnInd), (Triple{0, 1, 2}));
    EXPECT_EQ(Of(mesh.face[1].vnInd), (Triple{3, 4, 5}));
    // Index kinds without an input hold 0, not leftover values, even though their lists are empty.
    for (const Face& face : mesh.face)
    {
        EXPECT_EQ(Of(face.uvInd), (Triple{0, 0, 0}));
        EXPECT_EQ(Of(face.colInd), (Triple{0, 0, 0}));
    }
    EXPECT_EQ(mesh.vertex.size(), 3u);
    EXPECT_EQ(mesh.vnormal.size(), 6u);
    EXPECT_TRUE(mesh.tcoord.empty());
    EXPECT_TRUE(mesh.colors.empty());
}

TEST_F(ColladaGeometry, SplitsQuadsIntoTwoTriangles)
{
    const Mesh quad = LoadMesh(kSquarePositions +
                               "<polylist count=\"1\">" + VertexInput() + "<vcount>4</vcount><p>0 1 2 3</p></polylist>");
    // A quad a b c d becomes (a, b, c) and (c, d, a), which keeps the winding of the quad in both
    // halves.
    ASSERT_EQ(quad.face.size(), 2u);
    EXPECT_EQ(Of(quad.face[0].vInd), (Triple{0, 1, 2}));
    EXPECT_EQ(Of(quad.face[1].vInd), (Triple{2, 3, 0}));

    const Mesh mixed = LoadMesh(kSquarePositions + "<polylist count=\"3\">" + VertexInput() +
                                "<vcount>3 4 3</vcount><p>0 1 2 0 1 2 3 3 2 1</p></polylist>");
    // The counts 3 4 3 give 1 + 2 + 1 faces. The quad has to use up four values of the stream, not
    // six, for the last triangle to start at the eighth value and read 3 2 1.
    ASSERT_EQ(mixed.face.size(), 4u);
    EXPECT_EQ(Of(mixed.face[1].vInd), (Triple{0, 1, 2}));
    EXPECT_EQ(Of(mixed.face[2].vInd), (Triple{2, 3, 0}));
    EXPECT_EQ(Of(mixed.face[3].vInd), (Triple{3, 2, 1}));
}

TEST_F(ColladaGeometry, InputsThatShareAnOffsetShareOneValue)
{
    struct Case
    {
        const char* name;
        // The offset of each input; a color of -1 leaves the COLOR input out.
        int vertex, normal, texCoord, color;
        const char* p;
    };
    // The number of values per corner follows from the highest offset: two in the first two cases,
    // hence six values, and three in the last, hence nine. No value goes above 3, so each index
    // stays inside the list it is used for.
    const Case cases[] = {
        {"normal and texcoord share", 0, 1, 1, -1, "0 1 1 2 2 3"},
        {"vertex and normal share", 0, 0, 1, -1, "0 1 1 2 2 3"},
        {"texcoord and colour share", 0, 1, 2, 2, "0 1 2 1 2 0 2 0 1"},
    };
    for (const Case& c : cases)
    {
        // Adds the case's name to each failure below; the failing line alone would not tell which
        // case it was.
        SCOPED_TRACE(c.name);
        std::string inputs = VertexInput(c.vertex) + Input("NORMAL", "nrm", c.normal) +
                             Input("TEXCOORD", "uv", c.texCoord);
        if (c.color >= 0)
        {
            inputs += Input("COLOR", "col", c.color);
        }
        const Mesh mesh = LoadMesh(kTrianglePositions + kNormals + kTexCoords + kColors + Triangles(1, inputs, c.p));
        ASSERT_EQ(mesh.face.size(), 1u);
        const Face& f = mesh.face[0];
        // Must list the kinds in the same order as offsets below, since the loops match the two
        // arrays by position.
        const std::array<Triple, 4> byOffsetKind = {Of(f.vInd), Of(f.vnInd), Of(f.uvInd), Of(f.colInd)};
        const int offsets[4] = {c.vertex, c.normal, c.texCoord, c.color};
        for (int a = 0; a < 4; ++a)
        {
            for (int b = a + 1; b < 4; ++b)
            {
                // In the first case the offsets are 0, 1, 1, -1, so only normal and texture
                // coordinate are compared, and both must be 1 2 3. The -1 of an absent colour
                // equals no other offset, so its indices are not compared.
                if (offsets[a] == offsets[b])
                {
                    EXPECT_EQ(byOffsetKind[a], byOffsetKind[b]) << "kinds " << a << " and " << b;
                }
            }
        }
    }
    // Spot values: with VERTEX 0, NORMAL 1, TEXCOORD 2, COLOR 2 the corners are 0 1 2 | 1 2 0 | 2 0 1.
    const Mesh mesh = LoadMesh(kTrianglePositions + kNormals + kTexCoords + kColors +
                               Triangles(1, VertexInput(0) + Input("NORMAL", "nrm", 1) + Input("TEXCOORD", "uv", 2) +
                                                Input("COLOR", "col", 2),
                                         "0 1 2 1 2 0 2 0 1"));
    EXPECT_EQ(Of(mesh.face[0].vInd), (Triple{0, 1, 2}));
    EXPECT_EQ(Of(mesh.face[0].vnInd), (Triple{1, 2, 0}));
    EXPECT_EQ(Of(mesh.face[0].uvInd), (Triple{2, 0, 1}));
}

// Exporters add inputs this reader does not use (tangents, binormals, a
// first texture coordinate set); each still holds its place in every corner.
TEST_F(ColladaGeometry, InputsItDoesNotUseKeepTheStreamInStep)
{
    // Five offsets make five values a corner, so one triangle takes fifteen. The skipped inputs
    // carry 9, which is past the end of the four texture coordinates: were the first set's indices
    // kept, the load would be refused.
    const std::string inputs = VertexInput(0) + Input("NORMAL", "nrm", 1) + Input("TEXCOORD", "uv", 2) +
                               Input("TEXTANGENT", "tangents", 3) + Input("TEXCOORD", "uv", 4);
    //                           v n t0 tan t1
    const Mesh mesh = LoadMesh(kTrianglePositions + kNormals + kTexCoords +
                               Triangles(1, inputs, "0 3 9 9 1  1 4 9 9 2  2 5 9 9 3"));
    ASSERT_EQ(mesh.face.size(), 1u);
    EXPECT_EQ(Of(mesh.face[0].vInd), (Triple{0, 1, 2}));
    EXPECT_EQ(Of(mesh.face[0].vnInd), (Triple{3, 4, 5}));
    // The later texture coordinate set wins.
    EXPECT_EQ(Of(mesh.face[0].uvInd), (Triple{1, 2, 3}));
}

TEST_F(ColladaGeometry, MissingIndicesRepeatTheLastValueRead)
{
    // Two triangles need six values and the text has four: the second face reads 3 and then
    // repeats it for its other two corners.
    const Mesh mesh = LoadMesh(kSquarePositions + Triangles(2, VertexInput(), "0 1 2 3"));
    ASSERT_EQ(mesh.face.size(), 2u);
    EXPECT_EQ(Of(mesh.face[1].vInd), (Triple{3, 3, 3}));

    // With no <p> at all there is no last value to repeat, and the indices are 0.
    const Mesh none = LoadMesh(kTrianglePositions + "<triangles count=\"1\">" + VertexInput() + "</triangles>");
    ASSERT_EQ(none.face.size(), 1u);
    EXPECT_EQ(Of(none.face[0].vInd), (Triple{0, 0, 0}));

    // A token that is no number gives 0 there and everywhere after it.
    const Mesh junk = LoadMesh(kSquarePositions + Triangles(2, VertexInput(), "3 2 1 x 2 1"));
    ASSERT_EQ(junk.face.size(), 2u);
    EXPECT_EQ(Of(junk.face[0].vInd), (Triple{3, 2, 1}));
    EXPECT_EQ(Of(junk.face[1].vInd), (Triple{0, 0, 0}));

    // Polygons that <vcount> does not count are triangles.
    const Mesh uncounted = LoadMesh(kSquarePositions + "<polylist count=\"2\">" + VertexInput() +
                                    "<vcount>4</vcount><p>0 1 2 3 3 2 1</p></polylist>");
    // The counted quad takes four values and gives two faces; the second polygon has no count,
    // takes the remaining three values and gives the third face.
    ASSERT_EQ(uncounted.face.size(), 3u);
    EXPECT_EQ(Of(uncounted.face[2].vInd), (Triple{3, 2, 1}));
}

// Values after the last polygon's are not read, so one beyond 16 bits there
// is no fault.
TEST_F(ColladaGeometry, ReadsNoIndexAfterTheLastPolygon)
{
    // The fourth value is out of range but belongs to no corner. As the third value, the same
    // 70000 is refused in RefusesWhatItCannotRead.
    const Mesh mesh = LoadMesh(kTrianglePositions + Triangles(1, VertexInput(), "2 1 0 70000"));
    ASSERT_EQ(mesh.face.size(), 1u);
    EXPECT_EQ(Of(mesh.face[0].vInd), (Triple{2, 1, 0}));
}

// A NORMAL, TEXCOORD or COLOR input whose source is missing or holds no
// values leaves its list empty; its offset still takes its place in every
// corner, and its indices name nothing the toolkit reads.
TEST_F(ColladaGeometry, AnInputWhoseSourceGivesNoEntriesIsAsIfAbsent)
{
    struct Case
    {
        const char* name;
        std::string sources;
        const char* semantic;
        const char* source;
    };
    // A list can come out empty in three ways: no source has the name, the count is 0, or the
    // count is too small for one entry, as with a single value where a texture coordinate takes
    // two.
    const Case cases[] = {
        {"normals named by no source", "", "NORMAL", "missing"},
        {"normals of count 0", FloatSource("nrm", "0 0 1", 0), "NORMAL", "nrm"},
        {"texture coordinates named by no source", "", "TEXCOORD", "missing"},
        {"texture coordinates of count 1", FloatSource("uv", "0.5", 1), "TEXCOORD", "uv"},
        {"colours named by no source", "", "COLOR", "missing"},
        {"colours of count 0", FloatSource("col", "1 0 0", 0), "COLOR", "col"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The values at offset 1 are 7, 8 and 9, past the end of any list here. They must not be
        // refused as they would be against a list with entries, and they must still be stepped
        // over for the positions to read 0 1 2.
        const Mesh mesh = LoadMesh(kTrianglePositions + c.sources +
                                   Triangles(1, VertexInput(0) + Input(c.semantic, c.source, 1), "0 7 1 8 2 9"));
        ASSERT_EQ(mesh.face.size(), 1u);
        EXPECT_EQ(Of(mesh.face[0].vInd), (Triple{0, 1, 2}));
        EXPECT_TRUE(mesh.vnormal.empty());
        EXPECT_TRUE(mesh.tcoord.empty());
        EXPECT_TRUE(mesh.colors.empty());
    }
}

TEST_F(ColladaGeometry, ZUpTurnsPositionsNormalsAndColoursButNotTexCoords)
{
    // Each source holds exactly one entry and all the inputs share offset 0, so the three zeros
    // serve every index kind.
    const std::string body = FloatSource("pos", "1 2 3", 3) +
                             "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
                             FloatSource("nrm", "1 2 3", 3) + FloatSource("uv", "0.25 0.75", 2) +
                             FloatSource("col", "0.1 0.2 0.3", 3) +
                             Triangles(1, VertexInput(0) + Input("NORMAL", "nrm", 0) + Input("TEXCOORD", "uv", 0) +
                                              Input("COLOR", "col", 0), "0 0 0");
    const Mesh zUp = LoadMesh(body, "Z_UP");
    // The turn takes (x, y, z) to (x, z, -y), so (1, 2, 3) becomes (1, 3, -2).
    EXPECT_TRUE(Near(zUp.vertex[0], Vec3(1, 3, -2)));
    EXPECT_TRUE(Near(zUp.vnormal[0], Vec3(1, 3, -2)));
    // Colours have their second and third components exchanged like a position's, but without the
    // change of sign: (0.1, 0.2, 0.3) becomes (0.1, 0.3, 0.2).
    EXPECT_FLOAT_EQ(zUp.colors[0].x, 0.1f);
    EXPECT_FLOAT_EQ(zUp.colors[0].y, 0.3f);
    EXPECT_FLOAT_EQ(zUp.colors[0].z, 0.2f);
    // The source has three components a colour; the fourth is expected to be 0, not 1.
    EXPECT_EQ(zUp.colors[0].w, 0.0f);
    EXPECT_FLOAT_EQ(zUp.tcoord[0].u, 0.25f);
    EXPECT_FLOAT_EQ(zUp.tcoord[0].v, 0.75f);

    // The flag lives outside the mesh and outlasts a load, so it is cleared here to keep the first
    // document's Z_UP from reaching the second.
    gZup = false;
    const Mesh yUp = LoadMesh(body, "Y_UP");
    EXPECT_TRUE(Near(yUp.vertex[0], Vec3(1, 2, 3)));
    EXPECT_TRUE(Near(yUp.vnormal[0], Vec3(1, 2, 3)));
    EXPECT_FLOAT_EQ(yUp.colors[0].y, 0.2f);
    EXPECT_FLOAT_EQ(yUp.colors[0].z, 0.3f);
    EXPECT_EQ(yUp.colors[0].w, 0.0f);
    EXPECT_FLOAT_EQ(yUp.tcoord[0].u, 0.25f);
    EXPECT_FLOAT_EQ(yUp.tcoord[0].v, 0.75f);
}

// How a source's count and its text decide the list.
TEST_F(ColladaGeometry, SourceListsFollowTheirCountAndText)
{
    struct Case
    {
        const char* name;
        const char* values;
        int count;
        std::vector<Vec3> positions;
    };
    // The count divided by three, rounded down, sets the number of positions, and the text only
    // fills them. Count 7 gives two and drops the seventh value; count 9 with a text that stops at
    // x after four values still gives three, the last one all zero.
    const std::vector<Case> cases = {
        {"count 7 gives two positions", "1 2 3 4 5 6 7", 7, {{1, 2, 3}, {4, 5, 6}}},
        {"values beyond the count are ignored", "1 2 3 4 5 6", 3, {{1, 2, 3}}},
        {"missing values stay zero", "1 2 3 4", 6, {{1, 2, 3}, {4, 0, 0}}},
        {"a non-number stores 0 and ends the text", "1 2 3 4 x 6 7 8 9", 9, {{1, 2, 3}, {4, 0, 0}, {0, 0, 0}}},
        {"a number followed by letters is read, then the letters stop it", "1 2 3 4.5x 6", 6, {{1, 2, 3}, {4.5f, 0, 0}}},
        {"no count gives no positions", "1 2 3", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string array = std::string("<float_array count=\"") + std::to_string(c.count) + "\">" + c.values +
                            "</float_array>";
        // A count of 0 in the table stands for a <float_array> with no count attribute, not for
        // one that says 0.
        if (c.count == 0)
        {
            array = std::string("<float_array>") + c.values + "</float_array>";
        }
        // The empty <triangles> is needed although only positions are tested: a mesh without a
        // list of primitives is refused with "Unhandled indices node type."
        const std::string body = "<source id=\"pos\">" + array + "</source>" +
                                 "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
                                 "<triangles count=\"0\">" + VertexInput() + "</triangles>";
        const Mesh mesh = LoadMesh(body);
        // Guards the loop below, which indexes both lists by the expected size.
        ASSERT_EQ(mesh.vertex.size(), c.positions.size());
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            EXPECT_TRUE(Near(mesh.vertex[i], c.positions[i])) << "position " << i;
        }
    }

    // Five values make two pairs; the fifth is left over and the sixth lies beyond the count.
    const Mesh uv = LoadMesh(kTrianglePositions + FloatSource("uv", "0.1 0.2 0.3 0.4 0.5 0.6", 5) +
                             "<triangles count=\"0\">" + Input("TEXCOORD", "uv", 0) + "</triangles>");
    EXPECT_EQ(uv.tcoord.size(), 2u);
}

// A count far beyond the values of its text sizes the list by the text:
// memory follows the document, not the number it claims.
TEST_F(ColladaGeometry, AHugeCountCostsNoMoreThanItsText)
{
    // The claimed count still fits an int, but would mean over 666 million positions if it were
    // believed.
    const Mesh mesh = LoadMesh(Positions("0 0 0 1 0 0 0 1 0", 2000000000) + Triangles(1, VertexInput(), "0 1 2"));
    ASSERT_GE(mesh.vertex.size(), 3u);
    // The bound is deliberately loose: the list may hold more than the three positions written, up
    // to one for each of the text's 17 characters.
    EXPECT_LE(mesh.vertex.size(), std::string("0 0 0 1 0 0 0 1 0").size());
    EXPECT_TRUE(Near(mesh.vertex[1], Vec3(1, 0, 0)));
    EXPECT_TRUE(Near(mesh.vertex[2], Vec3(0, 1, 0)));
}

TEST_F(ColladaGeometry, OnlyTheFirstPrimitiveListIsRead)
{
    const Mesh mesh = LoadMesh(kSquarePositions + Triangles(1, VertexInput(), "0 1 2") +
                               "<polylist count=\"1\">" + VertexInput() + "<vcount>3</vcount><p>1 2 3</p></polylist>");
    ASSERT_EQ(mesh.face.size(), 1u);
    // These are the polylist's indices, though <triangles> stands before it in the mesh: the place
    // in the document does not decide which list is read.
    EXPECT_EQ(Of(mesh.face[0].vInd), (Triple{1, 2, 3}));
}

TEST_F(ColladaGeometry, AcceptsTheLargestTriangleCount)
{
    // The three values cover only the first triangle; the others repeat index 2, which is in
    // range, so the count alone is under test. One triangle more is refused below.
    const Mesh mesh = LoadMesh(kTrianglePositions + Triangles(65535, VertexInput(), "0 1 2"));
    EXPECT_EQ(mesh.face.size(), 65535u);
}

TEST_F(ColladaGeometry, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char* name;
        std::string meshBody;
        const char* line;
    };
    // The polygon has three corners, so it is the element that is refused, whatever its shape,
    // even when a readable <triangles> stands beside it.
    const std::string polygons = "<polygons count=\"1\">" + VertexInput() + "<p>0 1 2</p></polygons>";
    // The limit applies to triangles after quads are split: 30000 quads and 10000 triangles are
    // only 40000 polygons but give 70000 triangles. The single index 0 repeats and is valid
    // everywhere, so no index fault can come into play.
    std::string manyQuads = "<polylist count=\"40000\">" + VertexInput() + "<vcount>";
    for (int i = 0; i < 40000; ++i)
    {
        manyQuads += i < 30000 ? "4 " : "3 ";
    }
    manyQuads += "</vcount><p>0</p></polylist>";
    // Each expected line pins both the fault and how the number is told. An index of -1 wraps to
    // 65535, fits 16 bits and is reported as past the end, while 70000 and -0070000 do not fit and
    // are quoted as written. In the long list with two faults, triangle 19000 is given first but
    // triangle 12000 comes earlier in the text, so its normal index 200 is the one named.
    const Case cases[] = {
        {"polygons", kTrianglePositions + polygons, "Mesh is not triangulated!  Check your export settings."},
        {"polygons beside a polylist",
         kTrianglePositions + Triangles(1, VertexInput(), "0 1 2") + polygons,
         "Mesh is not triangulated!  Check your export settings."},
        {"lines only", kTrianglePositions + "<lines count=\"1\">" + VertexInput() + "<p>0 1</p></lines>",
         "Unhandled indices node type."},
        {"no mesh content", "", "Unhandled indices node type."},
        {"65536 triangles", kTrianglePositions + Triangles(65536, VertexInput(), "0 1 2"),
         "Error: Mesh contains more than 65535 triangles!"},
        {"70000 triangles from quads", kTrianglePositions + manyQuads,
         "Error: Mesh contains more than 65535 triangles!"},
        {"a pentagon",
         kSquarePositions + "<polylist count=\"1\">" + VertexInput() + "<vcount>5</vcount><p>0 1 2 3 0</p></polylist>",
         "Error!  Polygon has more than 4 vertices."},
        {"a two-cornered polygon",
         kSquarePositions + "<polylist count=\"2\">" + VertexInput() + "<vcount>2 3</vcount><p>0 1 1 2 3</p></polylist>",
         "Error!  Polygon has fewer than 3 vertices."},
        // A count is stored as the stream stores it, and tested as stored.
        {"a corner count beyond int", kSquarePositions + CornerCounts("3 99999999999"),
         "Error!  Polygon has more than 4 vertices."},
        {"a corner count below int", kSquarePositions + CornerCounts("3 -99999999999"),
         "Error!  Polygon has fewer than 3 vertices."},
        {"a corner count that is no number", kSquarePositions + CornerCounts("3 x"),
         "Error!  Polygon has fewer than 3 vertices."},
        {"a corner count with letters after it", kSquarePositions + CornerCounts("3 4x"),
         "Error!  Polygon has fewer than 3 vertices."},
        {"a position index past the end", kTrianglePositions + Triangles(1, VertexInput(), "0 1 3"),
         "Error: Index 3 is beyond the end of the positions (3 entries)."},
        {"a negative index", kTrianglePositions + Triangles(1, VertexInput(), "0 1 -1"),
         "Error: Index 65535 is beyond the end of the positions (3 entries)."},
        // Beyond 16 bits the stream would read 65535 there and everywhere after
        // it; the number is named as written, where a face first reads it or
        // a place after it, so an earlier face's fault is still the one told.
        {"an index beyond 16 bits", kTrianglePositions + Triangles(1, VertexInput(), "0 1 70000"),
         "Error: Index 70000 is outside the 16 bits of a mesh's indices."},
        {"a negative index beyond 16 bits", kTrianglePositions + Triangles(1, VertexInput(), "0 -0070000 1"),
         "Error: Index -0070000 is outside the 16 bits of a mesh's indices."},
        {"an index beyond 16 bits in an input the reader skips",
         kTrianglePositions + Triangles(1, VertexInput(0) + Input("TEXTANGENT", "t", 1), "0 99999999999 1 0 2 0"),
         "Error: Index 99999999999 is outside the 16 bits of a mesh's indices."},
        {"an index beyond 16 bits after a face that fails",
         kTrianglePositions + Triangles(2, VertexInput(), "0 1 5 0 1 70000"),
         "Error: Index 5 is beyond the end of the positions (3 entries)."},
        // In a long list the first fault in the text is named.
        {"a long list's position index past the end", LongTriangleList({{6 * 15000 + 2, "100"}}),
         "Error: Index 100 is beyond the end of the positions (100 entries)."},
        {"a long list's two faults", LongTriangleList({{6 * 19000, "300"}, {6 * 12000 + 5, "200"}}),
         "Error: Index 200 is beyond the end of the normals (100 entries)."},
        {"a long list's index beyond 16 bits", LongTriangleList({{6 * 17000 + 1, "99999"}}),
         "Error: Index 99999 is outside the 16 bits of a mesh's indices."},
        {"a normal index past the end",
         kTrianglePositions + kNormals + Triangles(1, VertexInput(0) + Input("NORMAL", "nrm", 1), "0 0 1 6 2 0"),
         "Error: Index 6 is beyond the end of the normals (6 entries)."},
        {"a texture coordinate index past the end",
         kTrianglePositions + kTexCoords + Triangles(1, VertexInput(0) + Input("TEXCOORD", "uv", 1), "0 0 1 4 2 0"),
         "Error: Index 4 is beyond the end of the texture coordinates (4 entries)."},
        {"a colour index past the end",
         kSquarePositions + kColors + Triangles(1, VertexInput(0) + Input("COLOR", "col", 0), "0 1 3"),
         "Error: Index 3 is beyond the end of the colours (3 entries)."},
        {"triangles without a VERTEX input", kTrianglePositions + Triangles(1, Input("NORMAL", "nrm", 0), "0 0 0"),
         "Error: Index 0 is beyond the end of the positions (0 entries)."},
        {"a negative triangle count", kTrianglePositions + Triangles(-1, VertexInput(), "0 1 2"),
         "Error: Negative count in <triangles>."},
        {"a negative source count", Positions("0 0 0", -3) + Triangles(1, VertexInput(), "0 0 0"),
         "Error: Negative count in <float_array>."},
        {"a NORMAL input without a source",
         kTrianglePositions + Triangles(1, VertexInput() + "<input semantic=\"NORMAL\" offset=\"0\"/>", "0 1 2"),
         "Error: Missing or empty reference in <input>."},
        {"a vertices input with an empty source",
         FloatSource("pos", "0 0 0", 3) + "<vertices><input semantic=\"POSITION\" source=\"\"/></vertices>" +
             Triangles(1, VertexInput(), "0 0 0"),
         "Error: Missing or empty reference in <vertices>."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FAILS_WITH(LoadMesh(c.meshBody), c.line);
    }
}
