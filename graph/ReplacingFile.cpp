#include "graph/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<long> writeBudget{-1};

// The file a write to target must replace: the file a symbolic link points to
// (when it exists), so that the link stays a link.
std::string resolveTarget(const char* target)
{
    struct stat st;
    if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(target, resolved))
            return resolved;
    }
    return target;
}

}  // namespace

void ReplacingFile::failWritesAfterForTesting(long bytes)
{
    writeBudget.store(bytes);
}

ReplacingFile::ReplacingFile(const char* target)
    : m_target(resolveTarget(target ? target : "")), m_file(nullptr), m_ok(false), m_committed(false)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

// The temporary file's name: the target's with a suffix, or, when that would be
// too long for the file system, a short hidden name in the same directory.
std::string ReplacingFile::temporaryName(bool shortForm, unsigned serial) const
{
    std::string suffix = std::to_string(getpid()) + "_" + std::to_string(serial);
    if (!shortForm)
        return m_target + ".tmp" + suffix;
    std::size_t slash = m_target.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : m_target.substr(0, slash + 1);
    return (slash == std::string::npos ? dir + "/" : dir) + ".zxtmp" + suffix;
}

bool ReplacingFile::open()
{
    if (m_target.empty() || m_file)
        return false;
    // A file the user may not write stays as it is, as with a plain fopen.
    struct stat st;
    bool exists = stat(m_target.c_str(), &st) == 0;
    if (exists && access(m_target.c_str(), W_OK) != 0)
        return false;
    // An exclusive create with mode 0666 lets the umask decide a new file's
    // permissions, as a plain fopen would.
    static std::atomic<unsigned> serial{0};
    int fd = -1;
    bool shortForm = false;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        m_temporary = temporaryName(shortForm, serial++);
        fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == ENAMETOOLONG && !shortForm)
            shortForm = true;
        else if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_temporary.clear();
        return false;
    }
    if (exists && S_ISREG(st.st_mode))
        (void)fchmod(fd, st.st_mode & 07777);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        ::close(fd);
        unlink(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    m_ok = true;
    return true;
}

bool ReplacingFile::write(const char* data, std::size_t n)
{
    if (!m_ok || !m_file)
        return false;
    long budget = writeBudget.load();
    if (budget >= 0) {
        if (static_cast<long>(n) > budget) {
            writeBudget.store(0);
            m_ok = false;
            return false;
        }
        writeBudget.store(budget - static_cast<long>(n));
    }
    if (n && std::fwrite(data, 1, n, m_file) != n)
        m_ok = false;
    return m_ok;
}

bool ReplacingFile::commit()
{
    if (!m_file)
        return false;
    bool ok = m_ok && std::fflush(m_file) == 0 && !std::ferror(m_file) && fsync(fileno(m_file)) == 0;
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (ok && std::rename(m_temporary.c_str(), m_target.c_str()) == 0) {
        m_committed = true;
        return true;
    }
    m_ok = false;
    discard();
    return false;
}

void ReplacingFile::discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_committed && !m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}
