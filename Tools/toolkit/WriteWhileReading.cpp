// The streaming of meshes while a file is read: each mesh that a reader
// hands over is completed and written at once, so that memory holds one
// mesh at a time, yet the model file, the messages and the status are those
// of reading every mesh into gMeshes first and then calling WriteTrov. So
// what the passes print is held until the reader is done, and a reading
// error, which would have come before any pass, ends the run without it;
// the first mesh that the passes refuse stops the writing, and its refusal
// is kept until the reader is done; and whether a faceless mesh is left out
// waits for the meshes still unread.

#include <cstdlib>
#include <iostream>
#include <optional>
#include <streambuf>

#include "ModelFileWriter.hpp"

namespace
{
// What std::cout and std::cerr are given while a Holding lives, kept in its
// order to be printed later as it would have been printed then.
class HeldOutput
{
public:
    // Holds the streams' output while it lives. A run that ends meanwhile
    // (only an internal fault can: the passes hand their refusals back) prints
    // what is held as it ends, so the fault's line is not lost.
    class Holding
    {
    public:
        explicit Holding(HeldOutput& aHeld)
            : held(aHeld), oldOut(std::cout.rdbuf(&held.out)), oldErr(std::cerr.rdbuf(&held.err))
        {
            static const int atExit = std::atexit(PrintAtExit);
            static_cast<void>(atExit);
            gHolding = this;
        }
        ~Holding()
        {
            Release();
            gHolding = nullptr;
        }
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

    private:
        void Release()
        {
            std::cout.rdbuf(oldOut);
            std::cerr.rdbuf(oldErr);
        }

        static void PrintAtExit()
        {
            if (gHolding != nullptr)
            {
                gHolding->Release();
                gHolding->held.Print();
            }
        }

        static Holding* gHolding;

        HeldOutput& held;
        std::streambuf* oldOut;
        std::streambuf* oldErr;
    };

    void Print() const
    {
        // Each stream flushed before the other takes over, as the passes' std::endl did.
        for (const Piece& piece : pieces)
        {
            std::ostream& stream = piece.toErr ? std::cerr : std::cout;
            stream.write(piece.text.data(), static_cast<std::streamsize>(piece.text.size()));
            stream.flush();
        }
    }

private:
    // What one stream was given before the other was given anything.
    struct Piece
    {
        bool toErr;
        std::string text;
    };

    class Recorder : public std::streambuf
    {
    public:
        Recorder(std::vector<Piece>& aPieces, bool aToErr) : pieces(aPieces), toErr(aToErr) {}

    protected:
        int_type overflow(int_type c) override
        {
            if (!traits_type::eq_int_type(c, traits_type::eof()))
            {
                Text().push_back(traits_type::to_char_type(c));
            }
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            Text().append(s, static_cast<size_t>(n));
            return n;
        }

    private:
        std::string& Text()
        {
            if (pieces.empty() || pieces.back().toErr != toErr)
            {
                pieces.push_back(Piece{toErr, std::string()});
            }
            return pieces.back().text;
        }

        std::vector<Piece>& pieces;
        const bool toErr;
    };

    std::vector<Piece> pieces;
    Recorder out{pieces, false};
    Recorder err{pieces, true};
};

HeldOutput::Holding* HeldOutput::Holding::gHolding = nullptr;

// The meshes a reader has given that the model file will count: those with
// faces (the others are left out, or the file has one mesh). A count beyond
// the file's 16-bit field ends the run as soon as it is reached, before the
// rest of the input is read, with the line the writer refuses such a count with.
class WrittenMeshCount
{
public:
    void Take(const Mesh& mesh)
    {
        if (!mesh.face.empty() && ++withFaces > kMaxU16)
        {
            Fail(BeyondFieldLine("meshes", withFaces, kMaxU16));
        }
    }

private:
    size_t withFaces = 0;
};

// The sink of WriteTrovWhileReading. A mesh with faces is written at once,
// its passes' output held; a faceless one is named, since whether it is left
// out depends on the meshes still unread.
class MeshesAsRead
{
public:
    explicit MeshesAsRead(const std::string& aOutFile) : file(std::in_place, aOutFile)
    {
        failure = file->OpenRefusal();
        if (!failure.empty())
        {
            file.reset();
        }
    }

    void Take(Mesh& mesh)
    {
        count.Take(mesh);
        if (mesh.face.empty())
        {
            facelessNames.push_back(mesh.name);
            if (!firstFaceless)
            {
                firstFaceless.emplace(std::move(mesh));
            }
            return;
        }
        withFaces = true;
        if (file && failure.empty())
        {
            HeldOutput::Holding holding(held);
            failure = file->Write(mesh);
        }
    }

    void Finish()
    {
        if (!file)
        {
            Fail(failure);
        }
        if (!withFaces && firstFaceless)
        {
            // With no faces anywhere none is left out: the first ends the run in its passes.
            FailOn(file->Write(*firstFaceless));
        }
        for (const std::string& name : facelessNames)
        {
            WarnLeftOut(name);
        }
        held.Print();
        FailOn(failure);
        file->Finish();
    }

private:
    WrittenMeshCount count;
    std::optional<ModelFileWriter> file;
    std::vector<std::string> facelessNames;
    std::optional<Mesh> firstFaceless;
    bool withFaces = false;
    HeldOutput held;
    Refusal failure;
};
}

MeshSink KeepingInMeshes()
{
    return [count = WrittenMeshCount()](Mesh& mesh) mutable {
        count.Take(mesh);
        gMeshes.push_back(std::move(mesh));
    };
}

void WriteTrovWhileReading(const std::string& aOutFile, const std::function<void(const MeshSink&)>& read)
{
    MeshesAsRead meshes(aOutFile);
    read([&meshes](Mesh& mesh) { meshes.Take(mesh); });
    meshes.Finish();
}
