/*
 * Checks zx::openRegularFile on a regular file, links to it and to a FIFO, a missing path, an
 * empty path, a directory, /dev/null and a path below a file, all in a fresh temporary directory.
 * Each open runs under a Watchdog, so an open that blocks fails the test instead of hanging it. A
 * second test checks the texts given for error numbers and how refusalOf maps file modes to
 * refusals.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/RegularFile.h"
#include "tests/support/Watchdog.h"

namespace {

class TempDir {
public:
    TempDir()
    {
        // Uses TMPDIR when it is set and not empty, otherwise /tmp.
        const char* base = std::getenv("TMPDIR");
        m_path = std::string(base && *base ? base : "/tmp") + "/zxregularXXXXXX";
        // mkdtemp replaces the six X's in place, which is why the string's writable buffer is
        // passed. No case can run without the directory, so a failure aborts.
        if (!mkdtemp(m_path.data()))
            std::abort();
    }
    // Removes the directory and everything the test created in it. The path is quoted in single
    // quotes for the shell.
    ~TempDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // An empty name gives the directory itself, which the EISDIR case uses.
    std::string path(const std::string& name = "") const { return name.empty() ? m_path : m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readAll(int fd)
{
    std::string text;
    char block[64];
    ssize_t n;
    // Stops when read returns 0 at end of file or a negative value on error, and appends only the
    // bytes each read returned.
    while ((n = read(fd, block, sizeof block)) > 0)
        text.append(block, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

// A FIFO without a writer would keep a reader waiting in open(); a device
// may never end. Each is refused at once with the reason, links followed.
TEST(RegularFile, OpensRegularFilesAndRefusesEverythingElseWithoutWaiting)
{
    TempDir dir;
    {
        int fd = open(dir.path("text").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "abc", 3), 3);
        close(fd);
    }
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(dir.path("fifo").c_str(), dir.path("tofifo").c_str()), 0);
    ASSERT_EQ(symlink(dir.path("text").c_str(), dir.path("totext").c_str()), 0);
    struct Case {
        std::string path;
        // A nonzero value is the error number that openRegularFile must report through its
        // out-parameter.
        int error;  // 0: opened
    } cases[] = {
        {dir.path("text"), 0},
        {dir.path("totext"), 0},
        {dir.path("missing"), ENOENT},
        {"", ENOENT},
        {dir.path(), EISDIR},
        {dir.path("fifo"), zx::notRegularFile},
        {dir.path("tofifo"), zx::notRegularFile},
        {"/dev/null", zx::notRegularFile},
        {dir.path("text") + "/below", ENOTDIR},
    };
    for (const Case& c : cases) {
        zxtest::Watchdog watchdog("opening " + c.path);
        // This value matches no case, so a failure that leaves error unwritten shows up as a
        // mismatch.
        int error = 12345;
        const int fd = zx::openRegularFile(c.path.c_str(), &error);
        if (c.error == 0) {
            ASSERT_GE(fd, 0) << c.path;
            // A descriptor that opens must be in blocking mode and close-on-exec. For both "text"
            // and the link "totext", the file must read back as "abc".
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.path;
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
            EXPECT_EQ(readAll(fd), "abc") << c.path;
            close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.path;
            EXPECT_EQ(error, c.error) << c.path;
        }
    }
    // A null path with a null error pointer must still give -1.
    EXPECT_EQ(zx::openRegularFile(nullptr, nullptr), -1);
}

TEST(RegularFile, ReasonsAsTheUserReadsThem)
{
    EXPECT_EQ(zx::fileErrorText(zx::notRegularFile), "Not a regular file");
    EXPECT_EQ(zx::fileErrorText(EISDIR), "Is a directory");
    EXPECT_EQ(zx::fileErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(zx::fileErrorText(0), "Unknown error");
    // refusalOf maps an st_mode to 0 for a regular file, EISDIR for a directory, and
    // zx::notRegularFile for a FIFO, a character or block device, or a socket.
    EXPECT_EQ(zx::refusalOf(S_IFREG | 0644), 0);
    EXPECT_EQ(zx::refusalOf(S_IFDIR | 0755), EISDIR);
    for (mode_t kind : {S_IFIFO, S_IFCHR, S_IFBLK, S_IFSOCK})
        EXPECT_EQ(zx::refusalOf(kind | 0644), zx::notRegularFile) << kind;
}
