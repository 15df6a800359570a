#include "graph/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "foundation/RegularFile.h"

namespace {

std::atomic<long> writeBudget{-1};
std::atomic<void (*)(const char*)> temporaryWatcher{nullptr};
std::atomic<long> saverUid{-1};
std::atomic<int> lockPause{0};

// As many links as the system follows in one path before it gives up.
const int maxLinks = 40;

uid_t saver()
{
    long uid = saverUid.load();
    return uid >= 0 ? static_cast<uid_t>(uid) : geteuid();
}

void closeKeepingErrno(int fd)
{
    int saved = errno;
    ::close(fd);
    errno = saved;
}

// ---- the way to the target ---------------------------------------------------------------

// Whether a link met in folder may be followed. In a sticky folder that
// others may write, Linux (with fs.protected_symlinks on) follows a link only
// for the link's owner and the folder's: another user may plant links there,
// but not remove or replace the saver's. That switch is off on some systems,
// and the links read here never meet it anyway, so the writer applies the
// rule itself, always. False (errno set) for a link not to follow.
bool mayFollow(int folder, const struct stat& link)
{
    struct stat st;
    if (fstat(folder, &st) != 0)
        return false;
    if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || link.st_uid == st.st_uid
        || link.st_uid == saver())
        return true;
    errno = EACCES;
    return false;
}

// The walk of a target's path, name by name as the system walks it, except
// that every symbolic link on the way (a folder's as well as the last name's)
// is read here and checked with mayFollow. The folder reached stays open, so
// a folder renamed or a link planted after the walk cannot change where the
// save goes: everything after it is done relative to that folder.
class PathWalk {
public:
    PathWalk() = default;
    ~PathWalk()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    PathWalk(const PathWalk&) = delete;
    PathWalk& operator=(const PathWalk&) = delete;

    // Walks to the folder of path's last name, following a link at the last
    // name too when followLast (to the end of the chain). False (errno set)
    // for a way that cannot be walked.
    bool walk(const std::string& path, bool followLast)
    {
        if (!restart(path[0] == '/'))
            return false;
        queuePath(path);
        for (;;) {
            if (!enterQueued())
                return false;
            if (!followLast || m_name == ".")
                return true;
            bool link = false;
            std::string text;
            if (!readLastLink(&link, &text))
                return false;
            if (!link)
                return true;
            queuePath(text);
            if (text[0] == '/' && !restart(true))
                return false;
        }
    }

    // The folder (an O_PATH descriptor that the caller now closes), the name
    // in it ("." when the path names a folder) and a path of the folder
    // ("" or ending in "/").
    int takeFolder()
    {
        int folder = m_folder;
        m_folder = -1;
        return folder;
    }
    const std::string& name() const { return m_name; }
    const std::string& shown() const { return m_shown; }

private:
    // From the root, or from the working directory for a relative path.
    bool restart(bool absolute)
    {
        int fd = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        moveTo(fd);
        m_shown = absolute ? "/" : "";
        return true;
    }

    void moveTo(int folder)
    {
        if (m_folder >= 0)
            ::close(m_folder);
        m_folder = folder;
    }

    // Every name of path but the last is a folder to enter; the last is the
    // name to save, unless path ends in a folder ("/", "." or "..").
    void queuePath(const std::string& path)
    {
        std::size_t end = path.size();
        std::size_t slash = path.rfind('/');
        m_name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (m_name.empty() || m_name == "." || m_name == "..")
            m_name = ".";
        else
            end = slash == std::string::npos ? 0 : slash;
        queueFolders(path.substr(0, end));
    }

    // Names to enter before those queued already.
    void queueFolders(const std::string& path)
    {
        std::size_t end = path.size();
        while (end > 0) {
            std::size_t slash = path.rfind('/', end - 1);
            std::size_t start = slash == std::string::npos ? 0 : slash + 1;
            if (end > start)
                m_queued.push_back(path.substr(start, end - start));
            if (slash == std::string::npos)
                break;
            end = slash;
        }
    }

    bool enterQueued()
    {
        while (!m_queued.empty()) {
            const std::string name = std::move(m_queued.back());
            m_queued.pop_back();
            if (name != "." && !enter(name))
                return false;
        }
        return true;
    }

    // A folder is opened as one (O_DIRECTORY), so that an automounted one is
    // mounted as the system would on its way; a link is opened as itself
    // (O_PATH | O_NOFOLLOW), so that the link checked is the link read. ".."
    // is the parent of the folder reached, as for the system: after a link,
    // the parent of the folder it named.
    bool enter(const std::string& name)
    {
        int fd = openat(m_folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            moveTo(fd);
            m_shown += name + "/";
            return true;
        }
        if (errno != ENOTDIR || (fd = openat(m_folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)) < 0)
            return false;
        struct stat st;
        const bool link = fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
        std::string text;
        errno = ENOTDIR;
        const bool read = link && readLink(fd, st, &text);
        closeKeepingErrno(fd);
        if (!read)
            return false;
        queueFolders(text);
        return text[0] != '/' || restart(true);
    }

    // *link says whether the last name is a link; false (errno set) for one
    // that may not be followed or cannot be read. A name that cannot be
    // opened is the target as it is: creating or replacing it tells why.
    bool readLastLink(bool* link, std::string* text)
    {
        int fd = openat(m_folder, m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return true;
        struct stat st;
        *link = fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
        const bool read = !*link || readLink(fd, st, text);
        closeKeepingErrno(fd);
        return read;
    }

    bool readLink(int fd, const struct stat& st, std::string* text)
    {
        if (++m_links > maxLinks) {
            errno = ELOOP;
            return false;
        }
        if (!mayFollow(m_folder, st))
            return false;
        char buffer[PATH_MAX];
        ssize_t n = readlinkat(fd, "", buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
            errno = n ? ENAMETOOLONG : ENOENT;
            return false;
        }
        text->assign(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int m_folder = -1;
    std::string m_shown;
    std::string m_name;
    std::vector<std::string> m_queued;  // folders still to enter, the next at the back
    int m_links = 0;
};

// ---- access lists and other extended attributes ------------------------------------------

const char accessAcl[] = "system.posix_acl_access";
const char defaultAcl[] = "system.posix_acl_default";

// The file systems keep their access lists (POSIX ACLs, NFSv4 ACLs) under
// "system.": a save that cannot carry one over would change who may read.
bool isAccessList(const std::string& name)
{
    return name.compare(0, 7, "system.") == 0;
}

// File capabilities and integrity measures belong to the old content: a write
// to the old file would drop them, and they would lie about the new one.
bool belongsToContent(const std::string& name)
{
    return name == "security.capability" || name == "security.ima" || name == "security.evm";
}

// Reads a value of unknown size as the xattr calls give it: call(nullptr, 0)
// asks for the size; a value that grew meanwhile is asked for again.
template <class Call>
bool readSized(Call call, std::string* value)
{
    for (int attempt = 0; attempt < 8; attempt++) {
        ssize_t size = call(nullptr, 0);
        if (size < 0)
            return false;
        value->assign(static_cast<std::size_t>(size), '\0');
        ssize_t n = call(value->data(), value->size());
        if (n >= 0 && static_cast<std::size_t>(n) <= value->size()) {
            value->resize(static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno != ERANGE)
            return false;
    }
    errno = ERANGE;
    return false;
}

// The extended attributes of a file held by an O_PATH descriptor, which has no
// xattr calls of its own: they are reached by the descriptor's /proc name, or
// where /proc is missing by the file's path (a link at its end not followed).
class Attributes {
public:
    Attributes(int fd, const std::string& path)
        : m_proc("/proc/self/fd/" + std::to_string(fd)),
          m_viaProc(access(m_proc.c_str(), F_OK) == 0),
          m_path(m_viaProc ? m_proc : path)
    {
    }

    // The names: none where the file system keeps no attributes; false
    // (errno set) when they cannot be listed.
    bool names(std::vector<std::string>* names) const
    {
        std::string list;
        if (!readSized([this](char* b, std::size_t n) { return m_viaProc ? listxattr(m_path.c_str(), b, n)
                                                                         : llistxattr(m_path.c_str(), b, n); },
                       &list))
            return errno == ENOTSUP;
        for (std::size_t start = 0; start < list.size();) {
            std::size_t end = list.find('\0', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                names->push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return true;
    }

    bool get(const std::string& name, std::string* value) const
    {
        return readSized(
            [this, &name](char* b, std::size_t n) {
                return m_viaProc ? getxattr(m_path.c_str(), name.c_str(), b, n)
                                 : lgetxattr(m_path.c_str(), name.c_str(), b, n);
            },
            value);
    }

private:
    std::string m_proc;
    bool m_viaProc;
    std::string m_path;
};

// The permissions a POSIX ACL as the system stores it (a little-endian
// version 2, then entries of tag, permissions and id) gives as mode bits: the
// owner's, the group class's (the mask's, or without one the owning group's)
// and the others'. False for a value of another form.
bool aclMode(const std::string& acl, mode_t* mode)
{
    auto number = [&acl](std::size_t at, int bytes) {
        unsigned long n = 0;
        for (int i = bytes - 1; i >= 0; i--)
            n = n << 8 | static_cast<unsigned char>(acl[at + static_cast<std::size_t>(i)]);
        return n;
    };
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || number(0, 4) != 2)
        return false;
    mode_t owner = 0, group = 0, mask = 0, others = 0;
    bool masked = false;
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        const mode_t permissions = static_cast<mode_t>(number(at + 2, 2) & 7);
        switch (number(at, 2)) {
        case 0x01: owner = permissions; break;
        case 0x04: group = permissions; break;
        case 0x10: mask = permissions; masked = true; break;
        case 0x20: others = permissions; break;
        default: break;
        }
    }
    *mode = owner << 6 | (masked ? mask : group) << 3 | others;
    return true;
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

// The mode a plain fopen (creat with 0666) gives a new file in folder. Where
// the folder has a default ACL, the new file takes it within 0666 and the
// umask does not count; the temporary file took it within 0600, and its mode
// set to this one makes its ACL what the plain create's would be. Elsewhere
// 0666 less the umask; umask() can only read the mask by setting it (for
// every thread at once), so it is the fallback for a system without /proc.
mode_t newFileMode(int folder, const std::string& shown)
{
    std::string acl;
    mode_t mode = 0;
    if (Attributes(folder, shown.empty() ? "." : shown).get(defaultAcl, &acl) && aclMode(acl, &mode))
        return mode & 0666;
    mode_t mask;
    if (!umaskFromProc(&mask)) {
        mask = umask(077);
        umask(mask);
    }
    return 0666 & ~mask;
}

// ---- temporary names ---------------------------------------------------------------------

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

// The process id in name when name is prefix, a process id, "-", a serial
// and nothing else (the form of the writer's own temporary files); -1 when
// it is not of that form.
long long temporaryPid(const char* name, const std::string& prefix)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return -1;
    const char* pid = name + prefix.size();
    const char* p = pid;
    if (!(skipNumber(p) && *p++ == '-' && skipNumber(p) && *p == '\0'))
        return -1;
    return std::strtoll(pid, nullptr, 10);
}

// Whether a process of that id runs here. Its temporary files are a save in
// progress: one that has just created its file may not have locked it yet.
bool isRunning(long long pid)
{
    return pid > 0 && pid <= INT_MAX && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

void letWatcherLook(const std::string& temporary)
{
    if (void (*watcher)(const char*) = temporaryWatcher.load())
        watcher(temporary.c_str());
}

void pauseBeforeLocking()
{
    if (int milliseconds = lockPause.load()) {
        struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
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

void ReplacingFile::pauseBeforeLockingForTesting(int milliseconds)
{
    lockPause.store(milliseconds > 0 ? milliseconds : 0);
}

ReplacingFile::ReplacingFile(const char* target, Links links)
    : m_path(target ? target : ""),
      m_links(links),
      m_folder(-1),
      m_file(nullptr),
      m_ok(false),
      m_committed(false),
      m_error(0),
      m_refusal(0),
      m_mode(0600),
      m_owner(0),
      m_group(0),
      m_keepOwner(false)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
    if (m_folder >= 0)
        ::close(m_folder);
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
    if (m_path.empty() || m_folder >= 0 || !findTarget()) {
        fail(m_error ? m_error : EINVAL);
        return Opened::cannotCreate;
    }
    const Opened old = lookAtOldFile();
    if (old != Opened::yes)
        return old;
    removeStaleTemporaries();
    if (!createTemporary())
        return Opened::cannotCreate;
    m_ok = true;
    return Opened::yes;
}

// A link to be replaced is only a name: what it names is not looked at.
// Where links are followed, the walk ended at m_name, so a link there was put
// there since; it is only a name too.
ReplacingFile::Opened ReplacingFile::lookAtOldFile()
{
    int fd = openat(m_folder, m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || S_ISLNK(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        m_mode = newFileMode(m_folder, m_shown);
        return Opened::yes;
    }
    Opened result = Opened::yes;
    if (!S_ISREG(st.st_mode)) {
        m_refusal = zx::refusalOf(st.st_mode);
        result = Opened::notAFile;
    } else if (faccessat(m_folder, m_name.c_str(), W_OK, 0) != 0 || !readAttributes(fd)) {
        // A file the user may not write stays as it is, as with a plain fopen.
        fail(errno);
        result = Opened::cannotCreate;
    }
    ::close(fd);
    m_mode = st.st_mode & 07777;
    m_owner = st.st_uid;
    m_group = st.st_gid;
    m_keepOwner = true;
    return result;
}

// The target's folder is walked to once, and held open: every later step
// (the old file, the temporary file, the clean-up, the rename, the sync) is
// done relative to it. Links::replace follows the links of the folders only.
bool ReplacingFile::findTarget()
{
    PathWalk walk;
    if (!walk.walk(m_path, m_links == Links::follow))
        return fail(errno);
    m_folder = walk.takeFolder();
    m_name = walk.name();
    m_shown = walk.shown();
    return true;
}

// What of the old file's extended attributes is to be carried over (see
// takeTargetsPermissions). An access list that cannot be read stops the
// save: it could not tell whom the new file would let in. Another attribute
// that cannot be read (a user's attribute of a file the saver may not read)
// stays behind.
bool ReplacingFile::readAttributes(int target)
{
    const Attributes attributes(target, m_shown + m_name);
    std::vector<std::string> names;
    if (!attributes.names(&names))
        return false;
    for (const std::string& name : names) {
        std::string value;
        if (belongsToContent(name))
            continue;
        if (attributes.get(name, &value))
            m_attributes.emplace_back(name, std::move(value));
        else if (isAccessList(name) && errno != ENODATA)
            return false;
    }
    return true;
}

// Until it takes the target's place the new content is for the saver only
// (mode 0600; see takeTargetsPermissions). The lock says "in use" to the
// clean-up of another save; as that leaves alone the files of processes that
// run, the moment between creating the file and locking it is safe too (see
// removeStaleTemporaries). A file locked by a clean-up already (of a process
// it cannot see, on another machine) is about to go, and another name is
// tried.
bool ReplacingFile::createTemporary()
{
    static std::atomic<unsigned> serial{0};
    bool shortForm = false;
    for (int attempt = 0; attempt < 100; attempt++) {
        m_temporary = (shortForm ? shortPrefix(m_name) : longPrefix(m_name)) + std::to_string(getpid()) + "-"
            + std::to_string(serial++);
        int fd = openat(m_folder, m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
        pauseBeforeLocking();
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        m_file = fdopen(fd, "wb");
        if (!m_file) {
            int error = errno;
            ::close(fd);
            unlinkat(m_folder, m_temporary.c_str(), 0);
            m_temporary.clear();
            return fail(error);
        }
        letWatcherLook(m_shown + m_temporary);
        return true;
    }
    m_temporary.clear();
    return fail(EEXIST);
}

// Temporary files of this target that no writer holds: a save that was
// killed left them. Only names of the writer's own form go, so that a user's
// "<name>.zxsave-notes" stays, and only those of processes that no longer run
// here: a running one's may be a save that has created its file and not yet
// locked it. The lock taken here stops a writer this cannot see (one on
// another machine sharing the folder) that has just created one of them from
// using it; the name must still be the file locked.
void ReplacingFile::removeStaleTemporaries() const
{
    int savedErrno = errno;
    const std::string prefixes[] = {longPrefix(m_name), shortPrefix(m_name)};
    int folder = openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = folder >= 0 ? fdopendir(folder) : nullptr;
    if (!dir) {
        if (folder >= 0)
            ::close(folder);
        errno = savedErrno;
        return;
    }
    while (struct dirent* entry = readdir(dir)) {
        long long pid = temporaryPid(entry->d_name, prefixes[0]);
        if (pid < 0)
            pid = temporaryPid(entry->d_name, prefixes[1]);
        if (pid < 0 || isRunning(pid))
            continue;
        int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0
            && fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            unlinkat(folder, entry->d_name, 0);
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
    letWatcherLook(m_shown + m_temporary);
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
    if (m_ok && !takeTargetsPermissions())
        fail(errno);
    if (m_ok && fsync(fileno(m_file)) != 0)
        fail(errno ? errno : EIO);
    if (m_ok)
        letWatcherLook(m_shown + m_temporary);
    if (m_ok && renameat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str()) != 0)
        fail(errno);
    if (!m_ok) {
        discard();
        return false;
    }
    m_committed = true;
    // Everything is on the disk already: closing cannot lose anything.
    std::fclose(m_file);
    m_file = nullptr;
    int dir = openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
// refuses both without harm to the content. Then the old file's attributes:
// its access list exactly (setting one sets the mode's group bits to its
// mask, which the old mode then has anyway), or none where it had none (the
// folder's default ACL gave the temporary file one). Last the mode, which an
// access list keeps in step with it.
bool ReplacingFile::takeTargetsPermissions()
{
    const int fd = fileno(m_file);
    if (m_keepOwner && fchown(fd, m_owner, m_group) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), m_group);
    if (m_keepOwner && !carryAttributes(fd))
        return false;
    (void)fchmod(fd, m_mode);
    return true;
}

// Where the system does not let the saver set an attribute (a security
// label, a trusted one), the new file goes without it; an access list that
// cannot be set stops the save rather than let more users in.
bool ReplacingFile::carryAttributes(int fd) const
{
    bool hadAcl = false;
    for (const auto& [name, value] : m_attributes) {
        hadAcl = hadAcl || name == accessAcl;
        if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && isAccessList(name))
            return false;
    }
    return hadAcl || fremovexattr(fd, accessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

void ReplacingFile::discard()
{
    int savedErrno = errno;
    if (!m_committed && !m_temporary.empty()) {
        unlinkat(m_folder, m_temporary.c_str(), 0);
        m_temporary.clear();
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    errno = savedErrno;
}
