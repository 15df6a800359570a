// The replacing writer as the windows use it (links at the target replaced)
// and what both of its modes promise: a target that is no regular file is
// refused without being opened, a save that fails or is killed leaves the old
// file byte for byte, the new content is for the owner's eyes until it takes
// the old file's place and then gives nobody access the old file did not
// give, the clean-up after killed saves removes nothing else (not another
// save's file), and links other users planted are refused wherever they
// stand in the path. Of the engine's mode (links followed) those are tested
// here; the rest of it with the graph and rule files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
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

// ---- who may see and own the new file ----------------------------------------------------

namespace {

// The temporary file's permissions each time the writer let a watcher look.
std::vector<unsigned> seenModes;

void recordMode(const char* temporary)
{
    struct stat st;
    seenModes.push_back(stat(temporary, &st) == 0 ? st.st_mode & 07777 : 010000u);
}

// The process's umask and the writer's watcher while the object lives.
class Watching {
public:
    explicit Watching(mode_t mask) : m_umask(umask(mask))
    {
        seenModes.clear();
        ReplacingFile::watchTemporaryForTesting(recordMode);
    }
    ~Watching()
    {
        ReplacingFile::watchTemporaryForTesting(nullptr);
        umask(m_umask);
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

private:
    mode_t m_umask;
};

std::string octal(long mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04lo", mode);
    return mode < 0 ? "none" : text;
}

unsigned modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 010000u;
}

}  // namespace

// Another user watching the folder sees the temporary file from the moment it
// is created: until just before it is renamed it is for the owner only, then
// it has the old file's mode, or a new file's (0666 less the umask, which an
// existing file's mode does not care about).
TEST(ReplacingFile, TheNewContentIsPrivateUntilItTakesTheTargetsPlace)
{
    TempDir dir;
    struct Case {
        int existing;  // the old file's mode, -1 for none
        mode_t umask;
        unsigned mode;  // the saved file's
    } cases[] = {
        {0600, 022, 0600}, {0640, 022, 0640}, {0751, 022, 0751}, {0664, 077, 0664},
        {-1, 022, 0644},   {-1, 027, 0640},   {-1, 077, 0600},   {-1, 0, 0666},
    };
    for (Links links : {Links::replace, Links::follow})
        for (const Case& c : cases) {
            const std::string target = dir.path("private.txt");
            unlink(target.c_str());
            if (c.existing >= 0) {
                ASSERT_EQ(chmod(dir.write("private.txt", "old").c_str(), c.existing), 0);
            }
            const std::string what = "old mode " + octal(c.existing) + ", umask " + octal(c.umask);
            {
                Watching watching(c.umask);
                ReplacingFile file(target.c_str(), links);
                ASSERT_EQ(file.open(), ReplacingFile::Opened::yes) << what;
                for (int part = 0; part < 3; part++)
                    ASSERT_TRUE(file.write(someBytes(70000, part))) << what;
                ASSERT_TRUE(file.commit()) << what;
            }
            ASSERT_EQ(seenModes.size(), 5u) << what;  // created, three writes, before the rename
            for (std::size_t i = 0; i + 1 < seenModes.size(); i++)
                EXPECT_EQ(octal(seenModes[i] & 0777), octal(seenModes[i] & 0700)) << what << ", look " << i;
            EXPECT_EQ(octal(seenModes.back()), octal(c.mode)) << what;
            EXPECT_EQ(octal(modeOf(target)), octal(c.mode)) << what;
            EXPECT_EQ(dir.files(), std::vector<std::string>{"private.txt"});
        }
}

// Root saving another user's file gives it back to its owner and group (set-
// id bits included, which a change of owner clears); a user in two groups
// keeps the group. Where the system does not allow it (a user saving a file
// of root's that all may write), the save goes on with the user's own.
TEST(ReplacingFile, ASaveKeepsTheOwnerAndGroupWhereTheSystemAllows)
{
    TempDir dir;
    const bool root = geteuid() == 0;
    gid_t group = 65534;
    if (!root) {
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
        groups.resize(static_cast<std::size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
        auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != getegid(); });
        if (other == groups.end())
            GTEST_SKIP() << "carrying a file's owner over needs root, its group a second group of the user";
        group = *other;
    }
    const uid_t owner = root ? 65534 : geteuid();
    for (Links links : {Links::replace, Links::follow})
        for (unsigned mode : {0640u, 06750u}) {
            const std::string target = dir.write("shared.dg", "old");
            ASSERT_EQ(chown(target.c_str(), owner, group), 0);
            ASSERT_EQ(chmod(target.c_str(), mode), 0);
            ASSERT_TRUE(save(target, links, "new"));
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, owner);
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(st.st_mode & 07777, mode);
        }
    if (!root)
        return;
    const std::string rootsFile = dir.write("roots.dg", "old");
    ASSERT_EQ(chmod(rootsFile.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        _exit(dropped ? (save(rootsFile, Links::follow, "nobody's") ? 0 : 1) : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save failed; 2: could not become nobody";
    EXPECT_EQ(readFile(rootsFile), "nobody's");
    struct stat st;
    ASSERT_EQ(stat(rootsFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// ---- access lists ------------------------------------------------------------------------

namespace {

// POSIX ACLs as Linux keeps them in the attributes below: a little-endian
// version 2, then entries of tag, permissions and id (in the order of the
// tags, ids only for named users and groups).
const char accessAcl[] = "system.posix_acl_access";
const char defaultAcl[] = "system.posix_acl_default";

enum : std::uint16_t { userObj = 0x01, namedUser = 0x02, groupObj = 0x04, maskEntry = 0x10, others = 0x20 };
const std::uint32_t noId = 0xffffffffu;
const std::uint32_t nobody = 65534;

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

std::string aclBytes(std::initializer_list<AclEntry> entries)
{
    std::string bytes;
    auto put = [&bytes](std::uint32_t n, int size) {
        for (int i = 0; i < size; i++)
            bytes += static_cast<char>(n >> (8 * i) & 0xff);
    };
    put(2, 4);
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.permissions, 2);
        put(e.id, 4);
    }
    return bytes;
}

// The attribute as bytes, "none" when the file has none.
std::string attributeOf(const std::string& path, const char* name)
{
    char value[4096];
    ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "none" : std::string(value, static_cast<std::size_t>(n));
}

bool setAttribute(const std::string& path, const char* name, const std::string& value)
{
    return lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Whether the file system of folder keeps POSIX ACLs.
bool hasAcls(const TempDir& folder)
{
    const std::string probe = folder.write("probe", "");
    const bool kept = setAttribute(probe, accessAcl,
                                   aclBytes({{userObj, 6, noId}, {groupObj, 4, noId}, {others, 4, noId}}))
        || errno != ENOTSUP;
    unlink(probe.c_str());
    return kept;
}

// A default ACL that lets nobody read and write what is created in the folder.
const std::string nobodyMayWrite = aclBytes(
    {{userObj, 7, noId}, {namedUser, 6, nobody}, {groupObj, 5, noId}, {maskEntry, 7, noId}, {others, 0, noId}});

}  // namespace

// A save gives nobody access that the old file did not: the new file has the
// old one's access ACL exactly (an entry that keeps "nobody" out stays), and
// none where the old file had none, whatever the folder's default ACL grants.
// While it is written the temporary file is private; its mode's group bits
// are the mask of an ACL the folder gave it, so its mode says so.
TEST(ReplacingFile, ASaveGivesTheNewFileTheOldFilesAccessListExactly)
{
    TempDir probe;
    if (!hasAcls(probe))
        GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    struct Case {
        bool folderGrants;  // the folder's default ACL lets nobody in
        bool ownAcl;        // the old file keeps nobody out by an ACL of its own
        unsigned mode;
    } cases[] = {{false, true, 0644}, {true, false, 0640}, {true, true, 0644}, {false, false, 0640}};
    const std::string keepsNobodyOut = aclBytes(
        {{userObj, 6, noId}, {namedUser, 0, nobody}, {groupObj, 4, noId}, {maskEntry, 4, noId}, {others, 4, noId}});
    for (Links links : {Links::replace, Links::follow})
        for (const Case& c : cases) {
            TempDir dir;
            ASSERT_TRUE(!c.folderGrants || setAttribute(dir.path(), defaultAcl, nobodyMayWrite));
            const std::string target = dir.write("kept.dg", "old");
            (void)lremovexattr(target.c_str(), accessAcl);  // what the folder gave it
            ASSERT_TRUE(!c.ownAcl || setAttribute(target, accessAcl, keepsNobodyOut));
            ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
            const std::string acl = attributeOf(target, accessAcl);
            ASSERT_EQ(acl == "none", !c.ownAcl);
            const std::string what = std::string(c.folderGrants ? "folder grants" : "plain folder")
                + (c.ownAcl ? ", file's own ACL" : ", no ACL of the file's");
            {
                Watching watching(022);
                ASSERT_TRUE(save(target, links, "new")) << what;
            }
            for (std::size_t i = 0; i + 1 < seenModes.size(); i++)
                EXPECT_EQ(octal(seenModes[i] & 0777), octal(seenModes[i] & 0700)) << what << ", look " << i;
            EXPECT_EQ(readFile(target), "new");
            EXPECT_TRUE(attributeOf(target, accessAcl) == acl) << what;
            EXPECT_EQ(octal(modeOf(target)), octal(c.mode)) << what;
        }
}

// Where the old file's access list cannot be carried over, the save fails
// with the system's reason and the old file stays as it was. The case here:
// a user namespace (as in a rootless container) that maps the saver alone,
// where the ACL's entry for another user can be read (as the overflow id)
// but not given to another file.
TEST(ReplacingFile, AnAccessListThatCannotBeCarriedOverStopsTheSave)
{
    TempDir dir;
    if (!hasAcls(dir))
        GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    const std::string target = dir.write("kept.dg", "old");
    const std::uint32_t stranger = geteuid() == nobody ? nobody - 1 : nobody;  // not the saver, not mapped
    ASSERT_TRUE(setAttribute(target, accessAcl,
                             aclBytes({{userObj, 6, noId}, {namedUser, 0, stranger}, {groupObj, 4, noId},
                                       {maskEntry, 4, noId}, {others, 4, noId}})));
    const std::string acl = attributeOf(target, accessAcl);
    enum { saved = 101, noNamespace = 102 };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string self = std::to_string(geteuid());
        const std::string map = self + " " + self + " 1";
        int fd = unshare(CLONE_NEWUSER) == 0 ? ::open("/proc/self/uid_map", O_WRONLY) : -1;
        const bool mapped = fd >= 0 && write(fd, map.data(), map.size()) == static_cast<ssize_t>(map.size());
        if (!mapped)
            _exit(noNamespace);
        ReplacingFile file(target.c_str(), Links::replace);
        const bool ok = file.open() == ReplacingFile::Opened::yes && file.write("new", 3) && file.commit();
        _exit(ok ? saved : file.error());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == noNamespace)
        GTEST_SKIP() << "no user namespace of the saver's own";
    EXPECT_EQ(WEXITSTATUS(status), EINVAL) << "the save's error (" << saved << ": it succeeded)";
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(attributeOf(target, accessAcl) == acl);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"kept.dg"});
}

// In a folder with a default ACL a new file gets what a plain create with
// mode 0666 gets there: the default ACL within that mode, the umask not
// counted.
TEST(ReplacingFile, ANewFileInAFolderWithADefaultAclGetsWhatAPlainCreateGets)
{
    TempDir probe;
    if (!hasAcls(probe))
        GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    const std::string allMayWrite = aclBytes({{userObj, 7, noId}, {groupObj, 7, noId}, {others, 7, noId}});
    for (const std::string& folderAcl : {nobodyMayWrite, allMayWrite})
        for (mode_t mask : {022, 077, 0}) {
            TempDir dir;
            ASSERT_TRUE(setAttribute(dir.path(), defaultAcl, folderAcl));
            const std::string what = std::string(folderAcl == allMayWrite ? "all may write" : "nobody may write")
                + ", umask " + octal(mask);
            const std::string plain = dir.path("plain");
            {
                Watching watching(mask);
                int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                ASSERT_GE(fd, 0);
                close(fd);
                ASSERT_TRUE(save(dir.path("new.dg"), Links::replace, "new")) << what;
            }
            for (std::size_t i = 0; i + 1 < seenModes.size(); i++)
                EXPECT_EQ(octal(seenModes[i] & 0777), octal(seenModes[i] & 0700)) << what << ", look " << i;
            EXPECT_EQ(octal(modeOf(dir.path("new.dg"))), octal(modeOf(plain))) << what;
            EXPECT_TRUE(attributeOf(dir.path("new.dg"), accessAcl) == attributeOf(plain, accessAcl)) << what;
        }
}

// ---- links in folders that others may write ----------------------------------------------

namespace {

// The writer's saver while the object lives.
class Saver {
public:
    explicit Saver(uid_t uid) { ReplacingFile::saverUidForTesting(static_cast<long>(uid)); }
    ~Saver() { ReplacingFile::saverUidForTesting(-1); }
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;
};

// A uid that is neither of the two.
uid_t anotherUid(uid_t a, uid_t b)
{
    uid_t uid = 65534;
    while (uid == a || uid == b)
        uid--;
    return uid;
}

// Symbolic links that another user planted in a sticky folder open to all:
// as root, links given to "nobody" in a folder of root's; as a user, the
// user's own links in the system's /tmp (root's), with another user saving.
class PlantedLinks {
public:
    PlantedLinks() : m_root(geteuid() == 0)
    {
        struct stat st;
        if (m_root) {
            m_folder = m_own.path();
            m_usable = chmod(m_folder.c_str(), 01777) == 0;
            m_owner = 65534;
            m_saver = 0;
        } else {
            m_folder = "/tmp";
            m_usable = stat(m_folder.c_str(), &st) == 0 && (st.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH)
                && st.st_uid != geteuid();
            m_owner = geteuid();
            m_saver = anotherUid(geteuid(), m_usable ? st.st_uid : 0);
        }
    }
    ~PlantedLinks()
    {
        for (const std::string& link : m_links)
            unlink(link.c_str());
    }
    PlantedLinks(const PlantedLinks&) = delete;
    PlantedLinks& operator=(const PlantedLinks&) = delete;

    // Whether links can be planted here (a user needs /tmp sticky and open to all).
    bool usable() const { return m_usable; }
    // A planted link to names; "" if it could not be made.
    std::string plant(const std::string& name, const std::string& names)
    {
        const std::string link = m_folder + "/zxplanted-" + std::to_string(getpid()) + "-" + name;
        unlink(link.c_str());
        if (symlink(names.c_str(), link.c_str()) != 0 || lchown(link.c_str(), m_owner, static_cast<gid_t>(-1)) != 0)
            return "";
        m_links.push_back(link);
        return link;
    }
    // The links' owner, and a saver who is neither it nor the folder's owner.
    uid_t owner() const { return m_owner; }
    uid_t saver() const { return m_saver; }

private:
    bool m_root;
    TempDir m_own;
    std::string m_folder;
    bool m_usable;
    uid_t m_owner;
    uid_t m_saver;
    std::vector<std::string> m_links;
};

}  // namespace

// In a sticky folder that others may write, a link is followed only when it
// is the saver's or the folder owner's, as Linux does where that is switched on:
// a link another user planted there (directly, at the end of a chain, or
// dangling) is refused as "Permission denied" and nothing is written.
TEST(ReplacingFile, FollowModeRefusesLinksAnotherUserPlantedInAStickyFolderOpenToAll)
{
    TempDir elsewhere;
    const std::string victim = elsewhere.write("victim.dg", "victim's");
    const std::string missing = elsewhere.path("created.dg");
    PlantedLinks planted;
    if (!planted.usable())
        GTEST_SKIP() << "no sticky folder of another user's that all may write (/tmp) to plant links in";
    const std::string toVictim = planted.plant("victim.dg", victim);
    const std::string dangling = planted.plant("dangling.dg", missing);
    ASSERT_FALSE(toVictim.empty());
    ASSERT_FALSE(dangling.empty());
    // The user's own sticky folder: the first link of a chain is the folder owner's.
    TempDir shared;
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    const std::string chain = shared.path("chain.dg");
    ASSERT_EQ(symlink(toVictim.c_str(), chain.c_str()), 0);
    {
        Saver saver(planted.saver());
        for (const std::string& link : {toVictim, dangling, chain}) {
            ReplacingFile file(link.c_str());
            EXPECT_EQ(file.open(), ReplacingFile::Opened::cannotCreate) << link;
            EXPECT_FALSE(file.write("x", 1));
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(file.error(), EACCES) << link;
            EXPECT_EQ(zx::fileErrorText(file.reason()), "Permission denied") << link;
            EXPECT_EQ(kindAt(link), 'l') << link;
        }
    }
    EXPECT_EQ(readFile(victim), "victim's");
    EXPECT_EQ(elsewhere.files(), std::vector<std::string>{"victim.dg"});

    // The saver's own links, and the folder owner's, are followed.
    {
        Saver saver(planted.owner());
        EXPECT_TRUE(save(toVictim, Links::follow, "through the saver's link"));
        EXPECT_EQ(readFile(victim), "through the saver's link");
        EXPECT_TRUE(save(dangling, Links::follow, "created"));
        EXPECT_EQ(readFile(missing), "created");
    }
    {
        Saver saver(anotherUid(geteuid(), planted.owner()));
        ASSERT_EQ(symlink(victim.c_str(), shared.path("owners.dg").c_str()), 0);
        EXPECT_TRUE(save(shared.path("owners.dg"), Links::follow, "through the folder owner's link"));
        EXPECT_EQ(readFile(victim), "through the folder owner's link");
    }
    EXPECT_EQ(kindAt(toVictim), 'l');
    EXPECT_EQ(kindAt(dangling), 'l');
    EXPECT_EQ(kindAt(shared.path("owners.dg")), 'l');
}

namespace {

// The working directory while the object lives.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : m_old(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
        m_entered = chdir(folder.c_str()) == 0;
    }
    ~InFolder()
    {
        (void)!fchdir(m_old);
        close(m_old);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool entered() const { return m_entered; }

private:
    int m_old;
    bool m_entered = false;
};

std::string baseName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

// The same rule for every link on the way, in both modes (the windows'
// replace mode follows the links of the folders too): a link to a folder
// that another user planted in a sticky folder open to all, met anywhere in
// the path (a folder of it, before a "..", through a link of the user's, at
// the end of a chain, in a relative path), refuses the save and nothing is
// written. The saver's own such links lead where they say.
TEST(ReplacingFile, AFolderLinkAnotherUserPlantedIsRefusedWhereverItStandsInThePath)
{
    TempDir victimsFolder;
    const std::string victims = victimsFolder.path();
    ASSERT_EQ(mkdir(victimsFolder.path("sub").c_str(), 0755), 0);
    const std::string important = victimsFolder.write("important.dg", "victim's");
    PlantedLinks planted;
    if (!planted.usable())
        GTEST_SKIP() << "no sticky folder of another user's that all may write (/tmp) to plant links in";
    const std::string proj = planted.plant("proj", victims);
    const std::string deep = planted.plant("deep", victims + "/sub");
    ASSERT_FALSE(proj.empty());
    ASSERT_FALSE(deep.empty());
    TempDir own;
    ASSERT_EQ(symlink(proj.c_str(), own.path("toproj").c_str()), 0);
    ASSERT_EQ(symlink((proj + "/important.dg").c_str(), own.path("chain.dg").c_str()), 0);
    const std::string stickyFolder = proj.substr(0, proj.rfind('/'));
    struct Case {
        std::string target;
        bool relative;  // to the sticky folder
        bool followOnly;
    } cases[] = {
        {proj + "/important.dg", false, false},  {proj + "/new.dg", false, false},
        {deep + "/../important.dg", false, false}, {own.path("toproj/important.dg"), false, false},
        {own.path("chain.dg"), false, true},     {baseName(proj) + "/important.dg", true, false},
    };
    {
        Saver saver(planted.saver());
        InFolder inSticky(stickyFolder);
        ASSERT_TRUE(inSticky.entered());
        for (Links links : {Links::replace, Links::follow})
            for (const Case& c : cases) {
                if (c.followOnly && links == Links::replace)
                    continue;
                const std::string what = c.target + (links == Links::replace ? ", replacing" : ", following");
                ReplacingFile file(c.target.c_str(), links);
                EXPECT_EQ(file.open(), ReplacingFile::Opened::cannotCreate) << what;
                EXPECT_FALSE(file.write("x", 1));
                EXPECT_FALSE(file.commit());
                EXPECT_EQ(file.error(), EACCES) << what;
                EXPECT_EQ(zx::fileErrorText(file.reason()), "Permission denied") << what;
            }
    }
    EXPECT_EQ(readFile(important), "victim's");
    EXPECT_EQ(victimsFolder.files(), (std::vector<std::string>{"important.dg", "sub"}));
    EXPECT_EQ(kindAt(own.path("chain.dg")), 'l');

    // The saver's own links, and in the user's own sticky folder the folder
    // owner's, lead where they say.
    {
        Saver saver(planted.owner());
        for (Links links : {Links::replace, Links::follow}) {
            EXPECT_TRUE(save(proj + "/important.dg", links, "through the saver's link"));
            EXPECT_EQ(readFile(important), "through the saver's link");
            EXPECT_TRUE(save(deep + "/../new.dg", links, "created"));
            EXPECT_EQ(readFile(victims + "/new.dg"), "created");
        }
    }
    TempDir shared;
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    ASSERT_EQ(symlink(victims.c_str(), shared.path("owners").c_str()), 0);
    Saver saver(anotherUid(geteuid(), planted.owner()));
    for (Links links : {Links::replace, Links::follow}) {
        EXPECT_TRUE(save(shared.path("owners/important.dg"), links, "through the folder owner's link"));
        EXPECT_EQ(readFile(important), "through the folder owner's link");
    }
}

// The rule is the sticky folder's that others may write: elsewhere, also in
// a folder open to all or a sticky one of a group, anybody's links are
// followed, to a file or (in both modes) to a folder.
TEST(ReplacingFile, FollowModeFollowsAnybodysLinksElsewhere)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user's needs root to make";
    TempDir elsewhere;
    const std::string victim = elsewhere.write("victim.dg", "victim's");
    TempDir folder;
    for (mode_t mode : {0777, 01775}) {
        ASSERT_EQ(chmod(folder.path().c_str(), mode), 0);
        const std::string link = folder.path("nobodys" + octal(mode) + ".dg");
        ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
        EXPECT_TRUE(save(link, Links::follow, "folder mode " + octal(mode))) << octal(mode);
        EXPECT_EQ(readFile(victim), "folder mode " + octal(mode));
        EXPECT_EQ(kindAt(link), 'l');
        const std::string folderLink = folder.path("nobodysfolder" + octal(mode));
        ASSERT_EQ(symlink(elsewhere.path().c_str(), folderLink.c_str()), 0);
        ASSERT_EQ(lchown(folderLink.c_str(), 65534, 65534), 0);
        for (Links links : {Links::replace, Links::follow}) {
            EXPECT_TRUE(save(folderLink + "/victim.dg", links, "through a folder")) << octal(mode);
            EXPECT_EQ(readFile(victim), "through a folder");
        }
    }
}

// ---- the clean-up after killed saves -----------------------------------------------------

// Only names of the writer's own form go ("<name>.zxsave-<pid>-<n>" or, for a
// long name, ".zxsave-<hash>-<pid>-<n>"), and only regular files that no
// writer holds: a user's notes or backups with a like name, and what is no
// regular file, stay.
TEST(ReplacingFile, TheCleanUpRemovesOnlyTheWritersOwnTemporaryFiles)
{
    TempDir dir;
    const std::string longName = std::string(240, 'k') + ".dg";  // temporary names take the hashed form
    for (const std::string& name : {std::string("t6.dg"), longName}) {
        const std::string target = dir.write(name, "old");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReplacingFile file(target.c_str(), Links::replace);
            if (file.open() == ReplacingFile::Opened::yes && file.write("partial", 7))
                kill(getpid(), SIGKILL);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save in the child did not start";
    }
    const std::vector<std::string> withStale = dir.files();
    ASSERT_EQ(withStale.size(), 4u);
    auto hashed = std::find_if(withStale.begin(), withStale.end(),
                               [](const std::string& name) { return name.compare(0, 8, ".zxsave-") == 0; });
    ASSERT_NE(hashed, withStale.end());
    const std::string hashPrefix = hashed->substr(0, hashed->find('-', 8) + 1);  // ".zxsave-<hash>-"

    const std::vector<std::string> files = {
        "t6.dg.zxsave-notes.txt", "t6.dg.zxsave-backup-1", "t6.dg.zxsave-",      "t6.dg.zxsave-12-",
        "t6.dg.zxsave--3",        "t6.dg.zxsave-12-3.bak", "t6.dg.zxsave-12-3-4", "t6.dg.zxsave-1x-3",
        "t6.dg.zxsave-+1-3",      "t6.dg.zxsave-12-03",    hashPrefix + "notes",  hashPrefix + "12-3~",
    };
    for (const std::string& name : files)
        dir.write(name, "the user's");
    ASSERT_EQ(mkdir(dir.path("t6.dg.zxsave-5-5").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.path("t6.dg.zxsave-6-6").c_str(), 0600), 0);
    ASSERT_EQ(symlink("t6.dg", dir.path("t6.dg.zxsave-7-7").c_str()), 0);
    {
        zxtest::Watchdog watchdog("cleaning up beside a FIFO");
        ASSERT_TRUE(save(dir.path("t6.dg"), Links::replace, "new"));
        ASSERT_TRUE(save(dir.path(longName), Links::follow, "new"));
    }
    std::vector<std::string> expected = files;
    expected.insert(expected.end(), {"t6.dg", longName, "t6.dg.zxsave-5-5", "t6.dg.zxsave-6-6", "t6.dg.zxsave-7-7"});
    std::vector<std::string> left = dir.files();
    std::sort(expected.begin(), expected.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
    for (const std::string& name : files)
        EXPECT_EQ(readFile(dir.path(name)), "the user's") << name;
}

// Two processes save one target at the same time, many times, each waiting
// between creating its temporary file and locking it (where the other's
// clean-up after killed saves looks): neither takes the other's fresh file,
// every save succeeds and the target is always one save's content, whole.
TEST(ReplacingFile, SavesOfOneTargetAtTheSameTimeAllSucceed)
{
    TempDir dir;
    const std::string target = dir.write("shared.dg", "old");
    const int saves = 100;
    auto content = [](int writer, int save) { return someBytes(3000, static_cast<unsigned>(writer * saves + save)); };
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; w++) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            close(gate[1]);
            char go;
            (void)!read(gate[0], &go, 1);  // both start when the gate closes
            ReplacingFile::pauseBeforeLockingForTesting(2);
            int failed = 0;
            for (int i = 0; i < saves; i++)
                failed += save(target, w ? Links::follow : Links::replace, content(w, i)) ? 0 : 1;
            _exit(failed);
        }
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed of " << saves;
    }
    const std::string saved = readFile(target);
    bool whole = false;
    for (int w = 0; w < 2 && !whole; w++)
        for (int i = 0; i < saves && !whole; i++)
            whole = saved == content(w, i);
    EXPECT_TRUE(whole);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"shared.dg"});
}
