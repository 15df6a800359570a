#include "foundation/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zx {

int refusalOf(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : notRegularFile;
}

std::string fileErrorText(int error)
{
    if (error == notRegularFile)
        return "Not a regular file";
    if (error == 0)
        return "Unknown error";
    return std::strerror(error);
}

namespace {

int failWith(int* error, int value)
{
    if (error)
        *error = value;
    return -1;
}

}  // namespace

// The stat before the open spares a device the open (some act on it); the
// non-blocking open and the fstat after it close the gap between the two.
int openRegularFile(const char* path, int* error)
{
    if (!path || !*path)
        return failWith(error, ENOENT);
    struct stat info;
    if (::stat(path, &info) != 0)
        return failWith(error, errno);
    if (int refusal = refusalOf(info.st_mode))
        return failWith(error, refusal);
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failWith(error, errno);
    int refusal = ::fstat(fd, &info) == 0 ? refusalOf(info.st_mode) : errno;
    if (!refusal) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
            refusal = errno;
    }
    if (refusal) {
        ::close(fd);
        return failWith(error, refusal);
    }
    return fd;
}

}  // namespace zx
