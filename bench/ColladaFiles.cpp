/*
 * Builds COLLADA test documents as text from nothing but the arguments, so equal arguments give
 * equal text. Each generating function starts a ColladaText, appends geometries to it and gathers
 * the scene's nodes in a separate string, because the nodes follow the geometry library in the
 * document. The constructor leaves that library open and Write closes it, so geometries go in
 * between the two. Sources, vertices and geometries take their ids from one base id, and the
 * references to them are built from the same id.
 */
#include "ColladaFiles.hpp"

#include <cmath>
#include <string>

#include "GeneratedText.hpp"

namespace
{
const char* const kIdentityMatrix = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

// One object makes one document: Write appends the closing tags and resets nothing, so it is
// called once, after the last geometry.
class ColladaText
{
public:
    explicit ColladaText(const std::string& upAxis)
    {
        text.Append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                    "  <asset><unit name=\"meter\" meter=\"1\"/><up_axis>" +
                    upAxis + "</up_axis></asset>\n  <library_geometries>\n");
    }

    // A source of `values` floats, `stride` to an entry, as exporters write
    // it: the array and an accessor naming its parameters.
    template <typename Value>
    void Source(const std::string& id, size_t values, int stride, const char* params, Value value)
    {
        text.Append("      <source id=\"" + id + "\">\n        <float_array id=\"" + id + "-array\" count=\"" +
                    std::to_string(values) + "\">");
        // `value` gets the flat index of the float, not of the entry, and is called in rising
        // order; callers split the index by `stride` into entry and component.
        for (size_t i = 0; i < values; ++i)
        {
            text.Append(i == 0 ? value(i) : " " + value(i));
        }
        // The accessor counts entries where the array counts floats: 12675 floats at stride 3 are
        // 4225 entries. `values` has to be a multiple of `stride`, or the division drops the rest.
        text.Append("</float_array>\n        <technique_common><accessor source=\"#" + id + "-array\" count=\"" +
                    std::to_string(values / stride) + "\" stride=\"" + std::to_string(stride) + "\">" + params +
                    "</accessor></technique_common>\n      </source>\n");
    }

    void Append(const std::string& piece) { text.Append(piece); }

    template <typename... Args>
    void Line(const char* format, Args... args)
    {
        text.Line(format, args...);
    }

    // GridGeometry reports its own triangles here, while callers of TriangleGeometry report them,
    // since one such geometry can be instanced many times.
    void Triangles(size_t n) { text.Triangles(n); }

    // Closes the geometries and writes the visual scene around `nodes`.
    BenchFile Write(const std::string& dir, const std::string& name, const std::string& nodes)
    {
        text.Append("  </library_geometries>\n  <library_visual_scenes><visual_scene id=\"Scene\" name=\"Scene\">\n");
        text.Append(nodes);
        text.Append("  </visual_scene></library_visual_scenes>\n"
                    "  <scene><instance_visual_scene url=\"#Scene\"/></scene>\n</COLLADA>\n");
        return text.Write(dir, name, ".dae");
    }

private:
    GeneratedText text;
};

// Six significant digits, as exporters write floats.
std::string Number(double value)
{
    // The longest finite result, such as -1.23457e-100, has 13 characters, so it fits with its
    // terminator.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6g", value);
    return digits;
}

const char* const kXyz = "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                         "<param name=\"Z\" type=\"float\"/>";
const char* const kSt = "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>";

// In COLLADA a VERTEX input refers to a vertices element, which in turn names the position source;
// this is that link, and it expects a source called id-positions.
std::string Vertices(const std::string& id)
{
    return "      <vertices id=\"" + id + "-vertices\"><input semantic=\"POSITION\" source=\"#" + id +
           "-positions\"/></vertices>\n";
}

// A height field of `quads` by `quads` quads over the XY plane, Z up, as
// triangles; every corner indexes its position, normal and texture
// coordinate at offsets 0, 1 and 2. `unreadPositions` begins the position
// array with a token that is no number.
void GridGeometry(ColladaText& dae, const std::string& id, int quads, double phase, bool unreadPositions)
{
    // A row of quads has one more point than quads: 64 quads need 65 points, so the grid has 4225.
    const int side = quads + 1;
    const size_t points = static_cast<size_t>(side) * side;
    const auto height = [=](int i, int j) { return 0.5 * std::sin(i * 0.05 + phase) * std::cos(j * 0.07); };
    dae.Append("    <geometry id=\"" + id + "\" name=\"" + id + "\">\n      <mesh>\n");
    dae.Source(id + "-positions", 3 * points, 3, kXyz, [&](size_t k) {
        // Points are stored row by row. With side 65, k = 200 is component 2 of point 66, which is
        // i = 1, j = 1, so its height is written.
        const int i = static_cast<int>(k / 3 % side);
        const int j = static_cast<int>(k / 3 / side);
        if (unreadPositions && k == 0)
        {
            // Takes the place of the first x, which would be 0, so the number of tokens still
            // matches the array's count.
            return std::string("nan");
        }
        return Number(k % 3 == 0 ? i * 0.1 : k % 3 == 1 ? j * 0.1 : height(i, j));
    });
    dae.Source(id + "-normals", 3 * points, 3, kXyz, [&](size_t k) {
        const int i = static_cast<int>(k / 3 % side);
        const int j = static_cast<int>(k / 3 / side);
        // dx and dy are the derivatives of height for one step of i and of j. A step is 0.1 long,
        // so (-dx, -dy, 0.1) is perpendicular to the surface and needs only to be scaled to unit
        // length.
        const double dx = 0.025 * std::cos(i * 0.05 + phase) * std::cos(j * 0.07);
        const double dy = -0.035 * std::sin(i * 0.05 + phase) * std::sin(j * 0.07);
        // 0.01 is the square of the 0.1 in z; it keeps the length at 0.1 or more, so the divisions
        // below never meet zero.
        const double length = std::sqrt(dx * dx + dy * dy + 0.01);
        return Number(k % 3 == 0 ? -dx / length : k % 3 == 1 ? -dy / length : 0.1 / length);
    });
    dae.Source(id + "-map", 2 * points, 2, kSt, [&](size_t k) {
        const int i = static_cast<int>(k / 2 % side);
        const int j = static_cast<int>(k / 2 / side);
        // Runs from 0 to 1 across the grid; the cast keeps the division from truncating to whole
        // numbers.
        return Number((k % 2 == 0 ? i : j) / double(quads));
    });
    const size_t triangles = 2 * static_cast<size_t>(quads) * quads;
    dae.Append(Vertices(id) + "      <triangles count=\"" + std::to_string(triangles) + "\">\n" +
               "        <input semantic=\"VERTEX\" source=\"#" + id + "-vertices\" offset=\"0\"/>\n" +
               "        <input semantic=\"NORMAL\" source=\"#" + id + "-normals\" offset=\"1\"/>\n" +
               "        <input semantic=\"TEXCOORD\" source=\"#" + id + "-map\" offset=\"2\" set=\"0\"/>\n" +
               "        <p>");
    for (int j = 0; j < quads; ++j)
    {
        for (int i = 0; i < quads; ++i)
        {
            // The corners run counterclockwise seen from above: for 64 quads the first quad has a
            // = 0, b = 1, c = 66, d = 65. The triangles a b c and a c d share the diagonal and
            // face up, as the normals do.
            const int a = j * side + i;
            const int b = a + 1;
            const int c = b + side;
            const int d = a + side;
            // Each index appears three times, since position, normal and texture coordinate are
            // stored in the same point order. Only the first quad goes without a leading space.
            dae.Line("%s%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", i + j == 0 ? "" : " ", a, a, a, b, b, b,
                     c, c, c, a, a, a, c, c, c, d, d, d);
        }
    }
    dae.Append("</p>\n      </triangles>\n    </mesh>\n    </geometry>\n");
    dae.Triangles(triangles);
}

// The unit right triangle, as exporters write a geometry.
void TriangleGeometry(ColladaText& dae, const std::string& id)
{
    dae.Append("    <geometry id=\"" + id + "\" name=\"" + id + "\"><mesh>\n");
    // Floats 3 and 7 are the x of the second point and the y of the third, giving (0,0,0), (1,0,0)
    // and (0,1,0).
    dae.Source(id + "-positions", 9, 3, kXyz, [](size_t k) { return std::string(k == 3 || k == 7 ? "1" : "0"); });
    dae.Append(Vertices(id) + "      <triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id +
               "-vertices\" offset=\"0\"/><p>0 1 2</p></triangles>\n    </mesh></geometry>\n");
}

std::string InstanceNode(const std::string& id, const std::string& geometry, const std::string& matrix)
{
    return "    <node id=\"" + id + "\" name=\"" + id + "\" type=\"NODE\"><matrix sid=\"transform\">" + matrix +
           "</matrix><instance_geometry url=\"#" + geometry + "\"/></node>\n";
}

// The matrix is written row by row, so the offsets end the first and second rows.
std::string Translation(double x, double y)
{
    return "1 0 0 " + Number(x) + " 0 1 0 " + Number(y) + " 0 0 1 0 0 0 0 1";
}
}

BenchFile GridScene(const std::string& dir)
{
    ColladaText dae("Z_UP");
    std::string nodes;
    for (int g = 0; g < 8; ++g)
    {
        const std::string id = "grid" + std::to_string(g);
        GridGeometry(dae, id, 128, 0.3 * g, false);
        // A grid is 12.8 wide, so steps of 14 leave a gap of 1.2 between neighbours in four
        // columns and two rows; g = 5 lands at (14, 14).
        nodes += InstanceNode(id + "-node", id, Translation(14.0 * (g % 4), 14.0 * (g / 4)));
    }
    return dae.Write(dir, "grids-8", nodes);
}

BenchFile ManyGeometries(const std::string& dir, int count)
{
    ColladaText dae("Y_UP");
    std::string nodes;
    for (int g = 0; g < count; ++g)
    {
        const std::string id = "tri" + std::to_string(g);
        TriangleGeometry(dae, id);
        dae.Triangles(1);
        // Rows of 100: g = 250 goes to (50, 2). The integer division is what keeps a row level.
        nodes += InstanceNode(id + "-node", id, Translation(g % 100, g / 100));
    }
    return dae.Write(dir, "geometries-" + std::to_string(count), nodes);
}

// The nodes have no transform elements, so a reader that looks for them
// among a node's children goes through all of them.
BenchFile ManyInstances(const std::string& dir, int count, bool oneNode)
{
    ColladaText dae("Y_UP");
    // The geometry is written once whatever `count` is; the loop adds only references to it, so
    // both layouts differ just in their nodes.
    TriangleGeometry(dae, "tri");
    std::string nodes = oneNode ? "    <node id=\"all\" name=\"all\">\n" : "";
    for (int i = 0; i < count; ++i)
    {
        const std::string instance = "<instance_geometry url=\"#tri\"/>";
        nodes += oneNode ? "      " + instance + "\n"
                         : "    <node id=\"node" + std::to_string(i) + "\">" + instance + "</node>\n";
        // Counted per instance, not per geometry.
        dae.Triangles(1);
    }
    nodes += oneNode ? "    </node>\n" : "";
    return dae.Write(dir, (oneNode ? "one-node-" : "nodes-") + std::to_string(count), nodes);
}

BenchFile SingleGrid(const std::string& dir, bool unreadPositions)
{
    ColladaText dae("Z_UP");
    // Both variants share size, ids and phase, so the two documents differ in a single position
    // token.
    GridGeometry(dae, "grid", 64, 0, unreadPositions);
    return dae.Write(dir, unreadPositions ? "grid-unread-positions" : "grid-64",
                     InstanceNode("grid-node", "grid", kIdentityMatrix));
}
