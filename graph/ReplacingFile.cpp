#include "graph/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/RegularFile.h"

namespace {

std::atomic<long> writeBudget{-1};
std::atomic<void (*)(const char*)> temporaryWatcher{nullptr};
std::atomic<long> saverUid{-1};

void letWatcherLook(const std::string& temporary)
{
    if (void (*watcher)(const char*) = temporaryWatcher.load())
        watcher(temporary.c_str());
}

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

uid_t saver()
{
    long uid = saverUid.load();
    return uid >= 0 ? static_cast<uid_t>(uid) : geteuid();
}

// The system refuses to follow, in a sticky folder that others may write, a
// link of anybody but the follower and the folder's owner (Linux's
// fs.protected_symlinks): another user may plant links there, but not remove
// or replace the saver's. Links read here never meet that guard, so the
// writer applies it itself. False (errno set) for a link not to follow.
bool mayFollow(const std::string& path, const struct stat& link)
{
    const std::string directory = directoryOf(path);
    struct stat folder;
    if (stat(directory.empty() ? "." : directory.c_str(), &folder) != 0)
        return false;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || link.st_uid == folder.st_uid
        || link.st_uid == saver())
        return true;
    errno = EACCES;
    return false;
}

// The file a write to target must replace: the file a chain of symbolic
// links ends in, whether it exists or not. False (errno set) for a chain that
// cannot be read or does not end, or that has a link not to follow.
bool resolveTarget(const std::string& target, std::string* resolved)
{
    std::string path = target;
    for (int hops = 0; hops <= maxLinks; hops++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = path;
            return true;
        }
        if (!mayFollow(path, st))
            return false;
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

// A number as std::to_string writes a process id or a serial: decimal
// digits, no sign, no leading zero. p moves past it.
bool skipNumber(const char*& p)
{
    const char* start = p;
    while (*p >= '0' && *p <= '9')
        p++;
    return p > start && p - start <= 20 && (*start != '0' || p - start == 1);
}

// Whether name is prefix, a process id, "-", a serial and nothing else: the
// form of the writer's own temporary files.
bool isTemporaryName(const char* name, const std::string& prefix)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return false;
    const char* p = name + prefix.size();
    return skipNumber(p) && *p++ == '-' && skipNumber(p) && *p == '\0';
}

// The umask as /proc tells it (Linux 4.7 and later); false without it.
bool umaskFromProc(mode_t* mask)
{
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return false;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "Umask:", 6) != 0)
            continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(line + 6, &end, 8);
        found = end != line + 6 && value <= 0777;
        if (found)
            *mask = static_cast<mode_t>(value);
    }
    std::fclose(status);
    return found;
}

// The mode a plain fopen gives a new file: 0666 less the umask. umask() can
// only read the mask by setting it (for every thread at once), so it is the
// fallback for a system without /proc.
mode_t newFileMode()
{
    mode_t mask;
    if (!umaskFromProc(&mask)) {
        mask = umask(077);
        umask(mask);
    }
    return 0666 & ~mask;
}

}  // namespace

void ReplacingFile::failWritesAfterForTesting(long bytes)
{
    writeBudget.store(bytes);
}

void ReplacingFile::watchTemporaryForTesting(void (*watcher)(const char* temporary))
{
    temporaryWatcher.store(watcher);
}

void ReplacingFile::saverUidForTesting(long uid)
{
    saverUid.store(uid);
}

ReplacingFile::ReplacingFile(const char* target, Links links)
    : m_file(nullptr),
      m_ok(false),
      m_committed(false),
      m_resolved(false),
      m_links(links),
      m_error(0),
      m_refusal(0),
      m_mode(0600),
      m_owner(0),
      m_group(0),
      m_keepOwner(false)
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
    // Where links are followed, the chain ended at m_target, so a link there
    // was put there since; it is only a name too.
    struct stat st;
    const bool file = lstat(m_target.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
    if (file && !S_ISREG(st.st_mode)) {
        m_refusal = zx::refusalOf(st.st_mode);
        return Opened::notAFile;
    }
    // A file the user may not write stays as it is, as with a plain fopen.
    if (file && access(m_target.c_str(), W_OK) != 0) {
        fail(errno);
        return Opened::cannotCreate;
    }
    m_mode = file ? st.st_mode & 07777 : newFileMode();
    m_keepOwner = file;
    if (file) {
        m_owner = st.st_uid;
        m_group = st.st_gid;
    }
    removeStaleTemporaries();
    if (!createTemporary())
        return Opened::cannotCreate;
    m_ok = true;
    return Opened::yes;
}

// Until it takes the target's place the new content is for the saver only
// (mode 0600; see takeTargetsOwnerAndMode). The lock says "in use" to a later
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
        int fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
        letWatcherLook(m_temporary);
        return true;
    }
    m_temporary.clear();
    return fail(EEXIST);
}

// Temporary files of this target that no writer holds: a save that was
// killed left them. Only names of the writer's own form go, so that a user's
// "<name>.zxsave-notes" stays. The lock taken here stops a writer that has
// just created one of them from using it; the name must still be the file
// locked.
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
        if (!isTemporaryName(entry->d_name, prefixes[0]) && !isTemporaryName(entry->d_name, prefixes[1]))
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
    letWatcherLook(m_temporary);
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
    if (m_ok && (std::fflush(m_file) != 0 || std::ferror(m_file)))
        fail(errno ? errno : EIO);
    if (m_ok)
        takeTargetsOwnerAndMode();
    if (m_ok && fsync(fileno(m_file)) != 0)
        fail(errno ? errno : EIO);
    if (m_ok)
        letWatcherLook(m_temporary);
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

// The owner first, since a change of owner clears the set-id bits that the
// mode then sets. Only root may give a file away: a user keeps the group
// where the user is one of it, else the file is the user's, as a plain
// fopen's new file would be. A file system without owners or modes (FAT)
// refuses both without harm to the content.
void ReplacingFile::takeTargetsOwnerAndMode() const
{
    const int fd = fileno(m_file);
    if (m_keepOwner && fchown(fd, m_owner, m_group) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), m_group);
    (void)fchmod(fd, m_mode);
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
