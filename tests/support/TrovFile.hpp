/*
 * Decodes a model file front to back with a single position that only moves forward. Get and Text
 * check the bytes left before they copy, the other readers are built on them, and a false from any
 * of them stops the parse and travels up to Parse, which words the error. The fields have no names
 * or offsets in the file, so the order of the calls is the format. Numbers are taken in the byte
 * order of the machine running the test.
 */
#ifndef TROVANE_TESTS_TROVFILE_HPP
#define TROVANE_TESTS_TROVFILE_HPP

// An independent reader of the model file for tests: parses every field,
// checks the file ends exactly after the end marker, and keeps the values.

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace trovtest
{
struct TrovJoint
{
    std::array<float, 16> invBindMatrix{};
    std::array<float, 16> transform{};
    std::vector<uint16_t> children;
};

// Each of the five lists has its own count in the file, and the parser does not compare their
// lengths.
struct TrovAnimation
{
    std::string name;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<uint8_t> interpolations;
    std::vector<float> inTangents;
    std::vector<float> outTangents;
    int16_t joint = 0;
    std::string operation;
};

// After a successful parse, triangles and faceNormals have the same length, as they share one
// count. In a skinned mesh, influences has one entry for each vertex, and jointNames and joints
// are equally long.
struct TrovMesh
{
    std::array<float, 3> boxMin{};
    std::array<float, 3> boxMax{};
    std::string name;
    // Sixteen floats per vertex: position, uv, normal, tangent (w = handedness), colour.
    std::vector<std::array<float, 16>> vertices;
    std::vector<std::array<uint16_t, 3>> triangles;
    std::vector<std::array<float, 3>> faceNormals;
    uint8_t morphTarget = 0;
    std::vector<std::string> morphTargets;
    // The value 1 means a skin section follows in the file; with another value the parser goes
    // straight on to the animations.
    uint8_t skinned = 0;
    std::vector<std::string> jointNames;
    std::vector<std::array<float, 8>> influences;
    std::vector<TrovJoint> joints;
    std::vector<TrovAnimation> animations;
};

struct TrovFile
{
    std::string tag;
    std::array<float, 3> boxMin{};
    std::array<float, 3> boxMax{};
    std::vector<TrovMesh> meshes;
};

class TrovParser
{
public:
    explicit TrovParser(const std::vector<uint8_t>& bytes) : data(bytes) {}

    // False with `error` set when the bytes are not exactly one model file.
    bool Parse(TrovFile& out, std::string& error)
    {
        // Drops what an earlier parse left in `out`. The position is not reset, so a parser object
        // serves one call. After a failure, `out` keeps the parts read before it.
        out = TrovFile();
        if (!Text(2, out.tag) || !Floats3(out.boxMin) || !Floats3(out.boxMax))
        {
            return Fault("header", error);
        }
        uint16_t meshCount;
        if (!Get(meshCount))
        {
            return Fault("mesh count", error);
        }
        for (uint16_t i = 0; i < meshCount; ++i)
        {
            TrovMesh mesh;
            if (!ParseMesh(mesh))
            {
                return Fault("mesh " + std::to_string(i), error);
            }
            out.meshes.push_back(mesh);
        }
        uint8_t end;
        // The read comes first, so `end` is compared only once it has a value.
        if (!Get(end) || end != 100)
        {
            return Fault("end marker", error);
        }
        if (pos != data.size())
        {
            return Fault("bytes after the end marker", error);
        }
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement. A read that ran short
    // has not moved the position, so an empty input gives "byte 0 (header)"; a wrong end marker
    // has already been stepped over.
    bool Fault(const std::string& where, std::string& error)
    {
        error = "malformed model file at byte " + std::to_string(pos) + " (" + where + ")";
        return false;
    }

    template <typename T>
    bool Get(T& value)
    {
        // The position never passes the size, so the subtraction cannot wrap. With 10 bytes and
        // the position at 8, a float finds 2 left, fails, and the position stays at 8.
        if (data.size() - pos < sizeof(T))
        {
            return false;
        }
        // Copied because the value may start at an address not aligned for its type.
        std::memcpy(&value, data.data() + pos, sizeof(T));
        pos += sizeof(T);
        return true;
    }

    bool Text(size_t length, std::string& out)
    {
        if (data.size() - pos < length)
        {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(data.data() + pos), length);
        pos += length;
        return true;
    }

    // The caller names the type of the length, as it differs between fields and cannot be deduced.
    // Two bytes FF FF mean 65535 as uint16_t but -1 as int16_t, which is refused before it can
    // turn into a huge size.
    template <typename Count>
    bool String(std::string& out)
    {
        Count length;
        return Get(length) && static_cast<long>(length) >= 0 && Text(static_cast<size_t>(length), out);
    }

    template <typename T, size_t N>
    bool Array(std::array<T, N>& out)
    {
        for (T& v : out)
        {
            if (!Get(v))
            {
                return false;
            }
        }
        return true;
    }

    bool Floats3(std::array<float, 3>& out) { return Array(out); }

    // Grows value by value, so a count larger than the file can fill stops at the first missing
    // value.
    template <typename T>
    bool List(size_t count, std::vector<T>& out)
    {
        out.resize(0);
        for (size_t i = 0; i < count; ++i)
        {
            T v;
            if (!Get(v))
            {
                return false;
            }
            out.push_back(v);
        }
        return true;
    }

    // Allocates the full count before reading. The callers pass 16-bit counts, so the largest list
    // of vertices takes 65535 times 64 bytes, about 4 MB.
    template <typename T, size_t N>
    bool ArrayList(size_t count, std::vector<std::array<T, N>>& out)
    {
        out.resize(count);
        for (auto& a : out)
        {
            if (!Array(a))
            {
                return false;
            }
        }
        return true;
    }

    // The count is of elements, not bytes: a count of 3 takes 12 bytes of floats but 3 bytes of
    // interpolations.
    template <typename T>
    bool CountedList(std::vector<T>& out)
    {
        int16_t count;
        return Get(count) && count >= 0 && List(static_cast<size_t>(count), out);
    }

    bool ParseMesh(TrovMesh& m)
    {
        uint16_t vertexCount;
        uint16_t triangleCount;
        uint8_t morphCount;
        // The chain depends on || running left to right: each count is read before the list that
        // uses it. One triangle count serves two lists in a row, 6 bytes of indices and then 12
        // bytes of normal for each triangle.
        if (!Floats3(m.boxMin) || !Floats3(m.boxMax) || !String<uint16_t>(m.name) || !Get(vertexCount) ||
            !ArrayList(vertexCount, m.vertices) || !Get(triangleCount) || !ArrayList(triangleCount, m.triangles) ||
            !ArrayList(triangleCount, m.faceNormals) || !Get(m.morphTarget) || !Get(morphCount))
        {
            return false;
        }
        // With the largest count, 255, the loop ends when i reaches 255, so the 8-bit counter does
        // not wrap.
        for (uint8_t i = 0; i < morphCount; ++i)
        {
            std::string name;
            if (!String<uint8_t>(name))
            {
                return false;
            }
            m.morphTargets.push_back(name);
        }
        if (!Get(m.skinned) || (m.skinned == 1 && !ParseSkin(m, vertexCount)))
        {
            return false;
        }
        return ParseAnimations(m);
    }

    // The influences carry no count of their own, so the mesh's vertex count has to be passed in.
    bool ParseSkin(TrovMesh& m, size_t vertexCount)
    {
        int16_t jointCount;
        if (!Get(jointCount) || jointCount < 0)
        {
            return false;
        }
        for (int16_t i = 0; i < jointCount; ++i)
        {
            std::string name;
            if (!String<int16_t>(name))
            {
                return false;
            }
            m.jointNames.push_back(name);
        }
        if (!ArrayList(vertexCount, m.influences))
        {
            return false;
        }
        // A second loop over the same count, because the file holds all the names, then all the
        // influences, and only then the joint records.
        for (int16_t i = 0; i < jointCount; ++i)
        {
            TrovJoint joint;
            uint16_t childCount;
            if (!Array(joint.invBindMatrix) || !Array(joint.transform) || !Get(childCount) ||
                !List(childCount, joint.children))
            {
                return false;
            }
            m.joints.push_back(joint);
        }
        return true;
    }

    // The animation count is present even when there are none, so a mesh without animations still
    // takes two bytes here.
    bool ParseAnimations(TrovMesh& m)
    {
        int16_t count;
        if (!Get(count) || count < 0)
        {
            return false;
        }
        for (int16_t i = 0; i < count; ++i)
        {
            TrovAnimation a;
            if (!String<int16_t>(a.name) || !CountedList(a.times) || !CountedList(a.values) ||
                !CountedList(a.interpolations) || !CountedList(a.inTangents) || !CountedList(a.outTangents) ||
                !Get(a.joint) || !String<int16_t>(a.operation))
            {
                return false;
            }
            m.animations.push_back(a);
        }
        return true;
    }

    // A reference, not a copy: the vector must outlive the parser and stay unchanged while it
    // runs.
    const std::vector<uint8_t>& data;
    size_t pos = 0;
};

// The stream buffer iterators take the bytes as they are, white space included. A file that cannot
// be opened gives an empty vector, which the parser then reports as a malformed header.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool ParseTrov(const std::vector<uint8_t>& bytes, TrovFile& out, std::string& error)
{
    return TrovParser(bytes).Parse(out, error);
}
}

#endif
