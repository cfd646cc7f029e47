#include "OutputFile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PendingOutput.hpp"
#include "common.hpp"

std::string ModelFilePathFor(const std::string& inputPath)
{
    const size_t keep = inputPath.size() < 3 ? inputPath.size() : inputPath.size() - 3;
    return inputPath.substr(0, keep) + "trov";
}

void OutputFile::Overwrite(size_t offset, const void* data, size_t size)
{
    Flush();
    ok = ok && pwrite(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

bool OutputFile::Complete()
{
    Flush();
    ok = ok && (claimed <= written || ftruncate(fd, static_cast<off_t>(written)) == 0);
    return ok;
}

void OutputFile::Flush()
{
    WriteOut(buffer.get(), filled);
    filled = 0;
}

void OutputFile::WriteOut(const char* bytes, size_t size)
{
    Claim(size);
    while (ok && size > 0)
    {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        ok = n > 0;
        bytes += ok ? n : 0;
        size -= ok ? static_cast<size_t>(n) : 0;
        written += ok ? static_cast<size_t>(n) : 0;
    }
}

// A file system that cannot claim space ahead still takes the writes.
void OutputFile::Claim(size_t size)
{
    if (written + size <= claimed)
    {
        return;
    }
    const size_t step = std::max(kClaimStep, written + size - claimed);
    if (fallocate(fd, 0, static_cast<off_t>(claimed), static_cast<off_t>(step)) == 0)
    {
        claimed += step;
    }
}

namespace
{
// The path that `path` names once every symbolic link at its end is
// followed, so that a link is written through; a relative link is read from
// its own directory. A chain too long, or a link too long to read, is left to
// the open that follows, which refuses it.
std::string FollowLinks(std::string path)
{
    for (int links = 0; links < 40; ++links)
    {
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) == sizeof target)
        {
            return path;
        }
        const size_t slash = path.rfind('/');
        const std::string directory = target[0] == '/' || slash == std::string::npos ? "" : path.substr(0, slash + 1);
        path = directory + std::string(target, static_cast<size_t>(length));
    }
    return path;
}

// A name beside `path` for mkstemp to complete, cut to fit a file name.
std::string TemporaryPathBeside(const std::string& path)
{
    const std::string suffix = ".XXXXXX";
    const size_t nameStart = path.rfind('/') + 1;
    const size_t nameLength = std::min(path.size() - nameStart, size_t(NAME_MAX) - suffix.size());
    return path.substr(0, nameStart + nameLength) + suffix;
}
}

ModelFileTarget::ModelFileTarget(const std::string& aOutFile) : target(FollowLinks(aOutFile))
{
    struct stat info;
    if (!OpenExisting(info))
    {
        CloseExisting();
        return;
    }
    if (existing >= 0 && !S_ISREG(info.st_mode))
    {
        WriteInPlace();
        return;
    }
    temporary = TemporaryPathBeside(target);
    if (!PendingOutput::Made(temporary, [this] { return (fd = mkstemp(&temporary[0])) >= 0; }))
    {
        temporary.clear();
        WriteInPlace();
        return;
    }
    if (existing >= 0)
    {
        KeepPermissionsOf(info);
        CloseExisting();
        return;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

ModelFileTarget::~ModelFileTarget()
{
    CloseExisting();
    if (fd >= 0)
    {
        close(fd);
    }
}

bool ModelFileTarget::Replace(size_t size)
{
    if (temporary.empty())
    {
        return (!regular || ftruncate(existing, 0) == 0) && CopiedIntoExisting(size) && CloseExisting();
    }
    const bool closed = close(fd) == 0;
    fd = -1;
    if (!closed || std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        return false;
    }
    PendingOutput::Clear();
    return true;
}

// Opens what is at the target for writing, as the model file would be,
// but neither creates nor cuts it: it stays as it is until the new file
// is complete. True also when there is nothing there.
bool ModelFileTarget::OpenExisting(struct stat& info)
{
    // A pipe without a reader is refused at once instead of waited for.
    existing = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (existing < 0)
    {
        return errno == ENOENT;
    }
    regular = fstat(existing, &info) == 0 && S_ISREG(info.st_mode);
    return fcntl(existing, F_SETFL, fcntl(existing, F_GETFL) & ~O_NONBLOCK) == 0;
}

// The file in memory, for a target that is written into; none, and the
// target closed, when it cannot be made.
void ModelFileTarget::WriteInPlace()
{
    fd = existing >= 0 ? memfd_create("model file", MFD_CLOEXEC) : -1;
    if (fd < 0)
    {
        CloseExisting();
    }
}

// The owner and group go first, since giving a file away clears its
// set-user and set-group bits; a file whose owner or group the user may
// not give keeps its other bits only, as a copy would.
void ModelFileTarget::KeepPermissionsOf(const struct stat& info)
{
    const bool sameOwner = fchown(fd, info.st_uid, info.st_gid) == 0;
    fchmod(fd, info.st_mode & (sameOwner ? 07777 : 0777));
}

bool ModelFileTarget::CopiedIntoExisting(size_t size)
{
    off_t from = 0;
    while (static_cast<size_t>(from) < size)
    {
        const ssize_t n = sendfile(existing, fd, &from, size - static_cast<size_t>(from));
        if (n <= 0 && !(n < 0 && errno == EINTR))
        {
            return false;
        }
    }
    return true;
}

bool ModelFileTarget::CloseExisting()
{
    const bool closed = existing < 0 || close(existing) == 0;
    existing = -1;
    return closed;
}
