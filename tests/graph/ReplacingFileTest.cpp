// The replacing writer as the windows use it (links at the target replaced)
// and what both of its modes promise: a target that is no regular file is
// refused without being opened, and a save that fails or is killed leaves the
// old file byte for byte. The engine's mode (links followed) is tested with
// the graph and rule files.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/RegularFile.h"
#include "graph/ReplacingFile.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/support/Watchdog.h"

namespace {

using Links = ReplacingFile::Links;
using zxtest::readFile;
using zxtest::TempDir;

// 'f' regular file, 'l' link, 'p' FIFO, 'c' character device, 'd' directory,
// '-' nothing, without following a link.
char kindAt(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return '-';
    if (S_ISLNK(st.st_mode))
        return 'l';
    if (S_ISREG(st.st_mode))
        return 'f';
    if (S_ISFIFO(st.st_mode))
        return 'p';
    if (S_ISCHR(st.st_mode))
        return 'c';
    return S_ISDIR(st.st_mode) ? 'd' : '?';
}

// Bytes of every value, so that "byte for byte" means it.
std::string someBytes(std::size_t n, unsigned seed)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; i++)
        bytes[i] = static_cast<char>((i * 131 + seed) & 0xff);
    return bytes;
}

bool save(const std::string& target, Links links, const std::string& bytes)
{
    ReplacingFile file(target.c_str(), links);
    return file.open() == ReplacingFile::Opened::yes && file.write(bytes) && file.commit();
}

}  // namespace

// A link where the user saves is a name like any other: the new file takes
// its place, and the file it named (a secret, a FIFO, a directory) is neither
// opened nor changed.
TEST(ReplacingFile, ReplaceModeReplacesALinkAtTheTargetAndNotWhatItNames)
{
    TempDir dir;
    const std::string secret = dir.write("secret.txt", "secret");
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    struct Case {
        const char* link;
        std::string names;
    } cases[] = {
        {"tosecret.png", secret},
        {"dangling.png", dir.path("nothing")},
        {"tofifo.png", dir.path("fifo")},
        {"tofolder.png", dir.path("folder")},
        {"tonull.png", "/dev/null"},
    };
    for (const Case& c : cases) {
        const std::string link = dir.path(c.link);
        ASSERT_EQ(symlink(c.names.c_str(), link.c_str()), 0);
        zxtest::Watchdog watchdog(std::string("saving to ") + c.link);
        EXPECT_TRUE(save(link, Links::replace, "picture")) << c.link;
        EXPECT_EQ(kindAt(link), 'f') << c.link;
        EXPECT_EQ(readFile(link), "picture") << c.link;
    }
    EXPECT_EQ(readFile(secret), "secret");
    EXPECT_EQ(kindAt(dir.path("nothing")), '-');
    EXPECT_EQ(kindAt(dir.path("fifo")), 'p');
    EXPECT_EQ(kindAt(dir.path("folder")), 'd');
    EXPECT_EQ(kindAt("/dev/null"), 'c');
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"dangling.png", "fifo", "folder", "secret.txt", "tofifo.png",
                                                     "tofolder.png", "tonull.png", "tosecret.png"}));
}

// In both modes: nothing is opened (a FIFO would wait for a reader), nothing
// is created beside the target, and the reason says what is in the way.
TEST(ReplacingFile, RefusesWhatIsNoRegularFileWithoutOpeningIt)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    struct Case {
        std::string target;
        int reason;
        char kind;
    } cases[] = {
        {dir.path("fifo"), zx::notRegularFile, 'p'},
        {dir.path("folder"), EISDIR, 'd'},
        {"/dev/null", zx::notRegularFile, 'c'},
    };
    for (Links links : {Links::replace, Links::follow})
        for (const Case& c : cases) {
            zxtest::Watchdog watchdog("saving to " + c.target);
            ReplacingFile file(c.target.c_str(), links);
            EXPECT_EQ(file.open(), ReplacingFile::Opened::notAFile) << c.target;
            EXPECT_FALSE(file.write("x", 1));
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(file.error(), 0) << c.target;
            EXPECT_EQ(file.reason(), c.reason) << c.target;
            EXPECT_EQ(kindAt(c.target), c.kind) << c.target;
        }
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"fifo", "folder"}));
}

// A real full disk: the child may write no file larger than 4 KB (the
// system's limit for the process), so its save of 64 KB fails while the data
// reach the file. The old file stays byte for byte and no temporary file is
// left; the reason is the system's.
TEST(ReplacingFile, AFullDiskLeavesTheOldFileByteForByte)
{
    TempDir dir;
    const std::string old = someBytes(1000, 7);
    for (Links links : {Links::replace, Links::follow}) {
        const std::string target = dir.write("old.bin", old);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            ReplacingFile file(target.c_str(), links);
            if (file.open() != ReplacingFile::Opened::yes)
                _exit(100);
            file.write(someBytes(65536, 3));
            _exit(file.commit() ? 0 : file.reason());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), EFBIG);
        EXPECT_EQ(readFile(target), old);
        EXPECT_EQ(dir.files(), std::vector<std::string>{"old.bin"});
    }
}

// Killed while it writes: the target is the old file byte for byte; the
// temporary file left behind goes with the next save to the same target.
TEST(ReplacingFile, AWriterKilledMidWriteLeavesTheOldFileByteForByte)
{
    TempDir dir;
    const std::string old = someBytes(5000, 11);
    const std::string target = dir.write("text.mod", old);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        ReplacingFile file(target.c_str(), Links::replace);
        if (file.open() == ReplacingFile::Opened::yes && file.write(someBytes(1 << 20, 5))) {
            (void)!write(ready[1], "w", 1);
            for (;;)
                pause();
        }
        _exit(1);
    }
    close(ready[1]);
    char written = 0;
    const bool midWrite = read(ready[0], &written, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(midWrite) << "the save in the child did not start";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(dir.files().size(), 2u);  // the target and the killed save's temporary file

    ASSERT_TRUE(save(target, Links::replace, "new text"));
    EXPECT_EQ(readFile(target), "new text");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"text.mod"});
}
