// The replacing writer as the windows use it (links at the target replaced)
// and what both of its modes promise: a target that is no regular file is
// refused without being opened, a save that fails or is killed leaves the old
// file byte for byte, the new content is for the owner's eyes until it takes
// the old file's place, and the clean-up after killed saves removes nothing
// else. Of the engine's mode (links followed) the links other users planted
// are tested here; the rest of it with the graph and rule files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
// is the saver's or the folder owner's, as the system does for its own opens:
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

// The rule is the sticky folder's that others may write: elsewhere, also in
// a folder open to all or a sticky one of a group, anybody's links are
// followed.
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
