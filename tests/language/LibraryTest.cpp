/*
 * Tests finding files along a search path read from an environment variable, splitting paths into
 * base and directory names, loading shared libraries and copying exceptions. Each test sets the
 * variable through EnvVar. Where the current directory matters, the check runs inside inDirectory.
 * thrownWhat turns a dorvaException into its message, so each failure is compared as a plain
 * string.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "language/DorvaException.h"
#include "language/Library.h"
#include "tests/language/support/LanguageTestSupport.h"

using zxtest::EnvVar;
using zxtest::TempDir;

namespace {

// Runs body with the current directory set to dir.
template <class F>
void inDirectory(const std::string& dir, F body)
{
    // The old directory is saved so the next test starts where this one did. A fatal assertion
    // inside body only leaves that lambda, so the chdir back still runs.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    body();
    ASSERT_EQ(chdir(old), 0);
}

// Returns getWhat of a thrown dorvaException and, when asked, stores getWhere too. Any other
// exception type propagates. If nothing is thrown, it returns "<nothing thrown>", which matches no
// expected message, so the EXPECT fails visibly.
std::string thrownWhat(const std::function<void()>& f, std::string* where = nullptr)
{
    try {
        f();
    } catch (const dorvaException& e) {
        if (where)
            *where = e.getWhere().cstr();
        return e.getWhat().cstr();
    }
    return "<nothing thrown>";
}

}  // namespace

TEST(SearchPath, EmptyOrUnsetVariableTriesOnlyTheCurrentDirectory)
{
    TempDir dir;
    dir.write("m.mod", "x");
    // Both an unset variable (nullptr) and an empty value are tried. In either case only the
    // current directory is searched, and a hit comes back as the bare name "m.mod", not a full
    // path.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        EnvVar v("zxSearchTest", value);
        inDirectory(dir.path(), [] {
            EXPECT_STREQ(dorvaSearchFile("m.mod", "zxSearchTest").cstr(), "m.mod");
            EXPECT_TRUE(dorvaSearchFile("missing.mod", "zxSearchTest").isEmpty());
        });
    }
}

TEST(SearchPath, PiecesAreTriedInOrderWithTheirOwnSeparators)
{
    TempDir dir;
    mkdir(dir.path("a").c_str(), 0700);
    mkdir(dir.path("b").c_str(), 0700);
    dir.write("b/m.mod", "x");
    dir.write("a/both.mod", "x");
    dir.write("b/both.mod", "x");
    const std::string a = dir.path("a"), b = dir.path("b");
    struct Case {
        std::string value, file, expected;
    } cases[] = {
        {a + ";" + b + "/", "m.mod", b + "/m.mod"},   // trailing "/": no second separator
        {a + ";" + b, "m.mod", b + "/m.mod"},         // joined with "/"
        {b + ";", "m.mod", b + "/m.mod"},             // a trailing ";" adds nothing
        {";;" + b, "m.mod", b + "/m.mod"},            // empty pieces are skipped
        {a + ";" + b, "both.mod", a + "/both.mod"},   // the earlier piece wins
        {b + ";" + a, "both.mod", b + "/both.mod"},
        {a, "m.mod", ""},                             // never the current directory
        {" " + b, "m.mod", ""},                       // blanks are kept
    };
    // Every case runs with b as the current directory, so a hit from the current directory would
    // show up as "m.mod". The case with only a set expects "", which shows that a set variable
    // leaves the current directory out.
    for (const Case& c : cases) {
        EnvVar v("zxSearchTest", c.value.c_str());
        inDirectory(b, [&] { EXPECT_STREQ(dorvaSearchFile(c.file.c_str(), "zxSearchTest").cstr(), c.expected.c_str()) << c.value; });
    }
}

TEST(SearchPath, DirectoriesAreNoFiles)
{
    TempDir dir;
    mkdir(dir.path("sub.mod").c_str(), 0700);
    dir.write("f", "x");
    // dorvaFileExists gives 1 only for an existing entry that is not a directory. A missing path
    // and the empty string both give 0.
    EXPECT_EQ(dorvaFileExists(dir.path("sub.mod").c_str()), 0);
    EXPECT_EQ(dorvaFileExists(dir.path("f").c_str()), 1);
    EXPECT_EQ(dorvaFileExists(dir.path("none").c_str()), 0);
    EXPECT_EQ(dorvaFileExists(""), 0);
    EnvVar v("zxSearchTest", dir.path().c_str());
    EXPECT_TRUE(dorvaSearchFile("sub.mod", "zxSearchTest").isEmpty());
}

TEST(SearchPath, BaseAndDirectoryNamesCutAtEitherSeparator)
{
    struct Case {
        const char* path;
        const char* base;
        const char* dir;
    } cases[] = {
        {"a\\b/c.mod", "c.mod", "a\\b"}, {"a/b\\c", "c", "a/b"}, {"name", "name", ""},
        {"dir\\", "", "dir"},            {"dir/", "", "dir"},    {"/x", "x", ""},
        {"", "", ""},
    };
    // Either slash or backslash ends the directory part. For example, "dir/" gives base "" and
    // directory "dir", and "name" gives directory "".
    for (const auto& c : cases) {
        EXPECT_STREQ(dorvaBaseName(c.path).cstr(), c.base) << c.path;
        EXPECT_STREQ(dorvaDirName(c.path).cstr(), c.dir) << c.path;
    }
}

TEST(Library, LoadFailuresNameTheLibraryAsPassedIn)
{
    std::string where;
    EXPECT_EQ(thrownWhat([] { dorvaLibrary l("zxNoSuchLibrary"); }, &where),
              "Could not load the library 'zxNoSuchLibrary' !!!");
    EXPECT_EQ(where, "dorvaLibrary");
    // Neither directory exists. The message still names "Thing.gc" as it was passed in, not a path
    // that was searched.
    EnvVar v("zxSearchTest", "/nonexistent;/also/not");
    EXPECT_EQ(thrownWhat([] { dorvaLibrary l("Thing.gc", "zxSearchTest"); }),
              "Could not load the library 'Thing.gc' !!!");
    // A file that exists but is no library.
    TempDir dir;
    dir.write("Bad.gc", "not a shared object");
    EnvVar w("zxSearchTest", dir.path().c_str());
    EXPECT_EQ(thrownWhat([] { dorvaLibrary l("Bad.gc", "zxSearchTest"); }), "Could not load the library 'Bad.gc' !!!");
}

TEST(Library, BareNameIsTheSharedObjectOfThatName)
{
    dorvaLibrary lib("zxcalltest");
    EXPECT_TRUE(lib.isLoaded());
    EXPECT_NE(lib.getFunction("addVertex"), nullptr);
    EXPECT_EQ(thrownWhat([&] { lib.getFunction("noSuchFunction"); }), "Could find the function 'noSuchFunction' !!!");
    lib.unload();
    EXPECT_FALSE(lib.isLoaded());
    // A second unload with nothing held must do nothing. Afterwards getFunction reports that no
    // library is loaded.
    lib.unload();  // nothing held: nothing freed twice
    EXPECT_EQ(thrownWhat([&] { lib.getFunction("addVertex"); }), "No library loaded!!!");
}

TEST(Library, BareNameIsNotSearchedInTheCurrentDirectory)
{
    TempDir dir;
    // The file carries the .so suffix that a bare name maps to, but it exists only in the current
    // directory. The load must still fail.
    dir.write("zxOnlyHere.so", "x");
    inDirectory(dir.path(), [] {
        EXPECT_EQ(thrownWhat([] { dorvaLibrary l("zxOnlyHere"); }), "Could not load the library 'zxOnlyHere' !!!");
    });
}

TEST(Library, DefaultObjectHoldsNothing)
{
    dorvaLibrary lib;
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(thrownWhat([&] { lib.getFunction("x"); }), "No library loaded!!!");
}

TEST(Library, ProgramPluginDirectoryHoldsTheShippedHandler)
{
    String dir = dorvaPluginDirectory();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_EQ(dir.charAt(0), '/');
    // The plugin directory is an absolute path that holds the DirectedGraph.gc handler.
    EXPECT_EQ(dorvaFileExists(dir + "/DirectedGraph.gc"), 1);
}

TEST(Exceptions, CopiesKeepWhereWhatAndUnit)
{
    dorvaTransformationUnit u("u");
    dorvaRuntimeException e("dorvaEvalApply", "text", &u);
    dorvaRuntimeException copy(e);
    EXPECT_STREQ(copy.getWhere().cstr(), "dorvaEvalApply");
    EXPECT_STREQ(copy.getWhat().cstr(), "text");
    EXPECT_EQ(copy.getUnit(), &u);
    // Condition-violation exceptions carry only a unit, so their where and what are empty. A
    // terminal violation built from another exception's unit points to the same unit.
    dorvaInitialConditionViolated i(&u);
    dorvaTerminalConditionViolated t(i.getUnit());
    dorvaInitialConditionViolated ci(i);
    EXPECT_TRUE(ci.getWhere().isEmpty());
    EXPECT_TRUE(ci.getWhat().isEmpty());
    EXPECT_EQ(ci.getUnit(), &u);
    EXPECT_EQ(t.getUnit(), &u);
    dorvaException base("dorvaLibrary", "m");
    dorvaException baseCopy = base;
    EXPECT_STREQ(baseCopy.getWhat().cstr(), "m");
}
