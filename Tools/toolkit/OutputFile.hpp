#ifndef TROVANE_TOOLS_TOOLKIT_OUTPUT_FILE_HPP
#define TROVANE_TOOLS_TOOLKIT_OUTPUT_FILE_HPP

// Where the model file goes and how its bytes get there.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

// The model file being written: buffered writes to its descriptor, with
// disk space claimed ahead of them and the size cut back to what was written
// at the end. Blocks claimed ahead cost far less to write, and to free when
// the file is replaced, than blocks placed as the pages are written.
class OutputFile
{
public:
    // The descriptor stays its owner's.
    explicit OutputFile(int aFd) : fd(aFd), buffer(new char[kBufferSize]) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, size_t size)
    {
        // An empty list may have no storage at all.
        if (size == 0)
        {
            return;
        }
        if (filled + size > kBufferSize)
        {
            Flush();
        }
        if (size >= kBufferSize)
        {
            WriteOut(static_cast<const char*>(data), size);
            return;
        }
        std::memcpy(buffer.get() + filled, data, size);
        filled += size;
    }

    size_t Position() const { return written + filled; }

    // Writes over bytes written before.
    void Overwrite(size_t offset, const void* data, size_t size);

    // True when every byte reached the file.
    bool Complete();

    size_t Size() const { return written; }

private:
    static constexpr size_t kBufferSize = 1 << 18;
    static constexpr size_t kClaimStep = 1 << 22;

    void Flush();
    void WriteOut(const char* bytes, size_t size);
    void Claim(size_t size);

    const int fd;
    std::unique_ptr<char[]> buffer;
    size_t filled = 0;
    size_t written = 0;
    size_t claimed = 0;
    bool ok = true;
};

// Where a model file is written before it takes the place of what is at its
// path, so that a run that fails leaves an earlier model file as it was: a
// temporary file beside the target, renamed over it when complete; or, where
// the target's directory takes no new file but the target itself may be
// written, a file in memory, copied into the target when complete. The target
// is the file that a symbolic link at the path names; a file it replaces
// keeps its permissions, and its owner and group where the user may give
// them. A target that is no regular file (a device, a pipe) is written into,
// never replaced.
class ModelFileTarget
{
public:
    // Nothing is written, and nothing at the path changes, when the target
    // cannot be opened for writing.
    explicit ModelFileTarget(const std::string& aOutFile);
    ~ModelFileTarget();
    ModelFileTarget(const ModelFileTarget&) = delete;
    ModelFileTarget& operator=(const ModelFileTarget&) = delete;

    // False when the target cannot be opened for writing.
    bool IsOpen() const { return fd >= 0; }

    // Where the model file is written.
    int Descriptor() const { return fd; }

    // Puts the `size` bytes written in place of the target; false when that fails.
    bool Replace(size_t size);

private:
    bool OpenExisting(struct stat& info);
    void WriteInPlace();
    void KeepPermissionsOf(const struct stat& info);
    bool CopiedIntoExisting(size_t size);
    bool CloseExisting();

    const std::string target;
    // What is now at the target, open for writing; -1 when there is nothing.
    int existing = -1;
    bool regular = false;
    // The temporary file's path; empty when the model file is written in place.
    std::string temporary;
    int fd = -1;
};

#endif
