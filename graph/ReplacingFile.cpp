#include "graph/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/RegularFile.h"

namespace {

std::atomic<long> writeBudget{-1};

// As many links as the system follows in one path before it gives up.
const int maxLinks = 40;

std::string directoryOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to target must replace: the file a chain of symbolic
// links ends in, whether it exists or not. False (errno set) for a chain that
// cannot be read or does not end.
bool resolveTarget(const std::string& target, std::string* resolved)
{
    std::string path = target;
    for (int hops = 0; hops <= maxLinks; hops++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = path;
            return true;
        }
        char text[PATH_MAX];
        ssize_t n = readlink(path.c_str(), text, sizeof text - 1);
        if (n <= 0)
            return false;
        std::string link(text, static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : directoryOf(path) + link;
    }
    errno = ELOOP;
    return false;
}

// The short form of the temporary names of base: a hash stands for the name.
std::string shortPrefix(const std::string& base)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : base)
        h = (h ^ c) * 0x100000001b3ull;
    static const char digits[] = "0123456789abcdef";
    std::string prefix = ".zxsave-";
    for (int shift = 60; shift >= 0; shift -= 4)
        prefix += digits[(h >> shift) & 15];
    return prefix + "-";
}

std::string longPrefix(const std::string& base)
{
    return base + ".zxsave-";
}

bool startsWith(const char* name, const std::string& prefix)
{
    return std::string(name).compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void ReplacingFile::failWritesAfterForTesting(long bytes)
{
    writeBudget.store(bytes);
}

ReplacingFile::ReplacingFile(const char* target, Links links)
    : m_file(nullptr),
      m_ok(false),
      m_committed(false),
      m_resolved(false),
      m_links(links),
      m_error(0),
      m_refusal(0)
{
    if (!target || !*target)
        return;
    if (links == Links::replace) {
        m_target = target;
        m_resolved = true;
    } else {
        m_resolved = resolveTarget(target, &m_target);
        if (!m_resolved)
            m_error = errno;
    }
    m_directory = directoryOf(m_target);
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::fail(int error)
{
    if (!m_error)
        m_error = error;
    m_ok = false;
    return false;
}

ReplacingFile::Opened ReplacingFile::open()
{
    if (!m_resolved || m_target.empty() || m_file) {
        fail(m_error ? m_error : EINVAL);
        return Opened::cannotCreate;
    }
    // A link to be replaced is only a name: what it names is not looked at.
    struct stat st;
    const bool exists =
        (m_links == Links::replace ? lstat(m_target.c_str(), &st) : stat(m_target.c_str(), &st)) == 0;
    const bool file = exists && !S_ISLNK(st.st_mode);
    if (file && !S_ISREG(st.st_mode)) {
        m_refusal = zx::refusalOf(st.st_mode);
        return Opened::notAFile;
    }
    // A file the user may not write stays as it is, as with a plain fopen.
    if (file && access(m_target.c_str(), W_OK) != 0) {
        fail(errno);
        return Opened::cannotCreate;
    }
    removeStaleTemporaries();
    if (!createTemporary())
        return Opened::cannotCreate;
    if (file)
        (void)fchmod(fileno(m_file), st.st_mode & 07777);
    m_ok = true;
    return Opened::yes;
}

// An exclusive create with mode 0666 lets the umask decide a new file's
// permissions, as a plain fopen would. The lock says "in use" to a later
// save's clean-up; a file locked by a clean-up already is about to go, and
// another name is tried.
bool ReplacingFile::createTemporary()
{
    static std::atomic<unsigned> serial{0};
    const std::string base = baseOf(m_target);
    bool shortForm = false;
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = (shortForm ? shortPrefix(base) : longPrefix(base)) + std::to_string(getpid()) + "-"
            + std::to_string(serial++);
        m_temporary = m_directory + name;
        int fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            int error = errno;
            if (error == ENAMETOOLONG && !shortForm) {
                shortForm = true;
                continue;
            }
            if (error == EEXIST)
                continue;
            m_temporary.clear();
            return fail(error);
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        m_file = fdopen(fd, "wb");
        if (!m_file) {
            int error = errno;
            ::close(fd);
            unlink(m_temporary.c_str());
            m_temporary.clear();
            return fail(error);
        }
        return true;
    }
    m_temporary.clear();
    return fail(EEXIST);
}

// Temporary files of this target that no writer holds: a save that was
// killed left them. The lock taken here stops a writer that has just created
// one of them from using it; the name must still be the file locked.
void ReplacingFile::removeStaleTemporaries() const
{
    int savedErrno = errno;
    const std::string base = baseOf(m_target);
    const std::string prefixes[] = {longPrefix(base), shortPrefix(base)};
    DIR* dir = opendir(m_directory.empty() ? "." : m_directory.c_str());
    if (!dir)
        return;
    int dirFd = dirfd(dir);
    while (struct dirent* entry = readdir(dir)) {
        if (!startsWith(entry->d_name, prefixes[0]) && !startsWith(entry->d_name, prefixes[1]))
            continue;
        int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0
            && fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    closedir(dir);
    errno = savedErrno;
}

bool ReplacingFile::write(const char* data, std::size_t n)
{
    if (!m_ok || !m_file)
        return false;
    long budget = writeBudget.load();
    if (budget >= 0) {
        if (static_cast<long>(n) > budget) {
            writeBudget.store(0);
            return fail(ENOSPC);
        }
        writeBudget.store(budget - static_cast<long>(n));
    }
    if (n && std::fwrite(data, 1, n, m_file) != n)
        return fail(errno ? errno : EIO);
    return true;
}

// The temporary file is renamed while it is still open, so that the lock
// holds until its name is gone. The directory is synced after the rename, so
// that the new name survives a crash; a directory that cannot be synced does
// not undo the save.
bool ReplacingFile::commit()
{
    if (!m_file)
        return false;
    errno = 0;
    if (m_ok && (std::fflush(m_file) != 0 || std::ferror(m_file) || fsync(fileno(m_file)) != 0))
        fail(errno ? errno : EIO);
    if (m_ok && std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        fail(errno);
    if (!m_ok) {
        discard();
        return false;
    }
    m_committed = true;
    // Everything is on the disk already: closing cannot lose anything.
    std::fclose(m_file);
    m_file = nullptr;
    int dir = ::open(m_directory.empty() ? "." : m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        ::close(dir);
    }
    return true;
}

void ReplacingFile::discard()
{
    int savedErrno = errno;
    if (!m_committed && !m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    errno = savedErrno;
}
