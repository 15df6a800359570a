// Layout plug-ins: listing and locating them through ZentabrixLayout, loading
// them and calling their exports (test plug-ins in bin/testlayouts).

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/LayoutPlugin.h"
#include "graph/DirectedGraph.h"
#include "graph/GraphObserver.h"
#include "language/DorvaException.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/imaging/LayoutTestSupport.h"
#include "tests/language/support/LanguageTestSupport.h"

namespace {

using zxtest::EnvVar;
using zxtest::TempDir;

std::vector<std::string> texts(const std::vector<String>& names)
{
    std::vector<std::string> result;
    for (const String& n : names)
        result.emplace_back(n.cstr());
    return result;
}

// Runs a test step with the current directory changed, restoring it after.
class InDirectory {
public:
    // The old directory is captured before the body changes it, and the destructor restores it.
    // Copying is deleted so the restore runs once.
    explicit InDirectory(const std::string& dir) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(m_old); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path m_old;
};

TEST(LayoutList, EntriesOfOneDirectory)
{
    TempDir dir;
    // Of these, only "B", "my.tree" and "tree" are expected. ".layout" has an empty stem,
    // "x.layout.bak" and "a.gc" do not end in ".layout", and "folder.layout" is a directory.
    // "my.tree" keeps its inner dot, and uppercase "B" sorts first.
    for (const char* name : {"tree.layout", "my.tree.layout", "a.gc", ".layout", "x.layout.bak", "B.layout"})
        dir.write(name, "");
    ASSERT_EQ(mkdir(dir.path("folder.layout").c_str(), 0700), 0);
    const std::vector<std::string> expected = {"B", "my.tree", "tree"};
    EXPECT_EQ(texts(listLayoutsIn(dir.path().c_str())), expected);
    // A trailing "/" or "\\" on the directory gives the same list.
    EXPECT_EQ(texts(listLayoutsIn((dir.path() + "/").c_str())), expected);
    EXPECT_EQ(texts(listLayoutsIn((dir.path() + "\\").c_str())), expected);
    {
        EnvVar var("ZentabrixLayout", dir.path().c_str());
        EXPECT_EQ(texts(listLayouts()), expected);
    }
    {
        // The variable names one directory here, not a search path.
        EnvVar var("ZentabrixLayout", (dir.path() + ";" + dir.path()).c_str());
        EXPECT_TRUE(listLayouts().empty());
    }
    // A missing directory or an empty String yields an empty list, not an exception.
    EXPECT_TRUE(listLayoutsIn(dir.path("none").c_str()).empty());
    EXPECT_TRUE(listLayoutsIn(String()).empty());
}

TEST(LayoutList, NothingFromTheCurrentDirectory)
{
    TempDir dir;
    dir.write("here.layout", "");
    std::filesystem::copy_file(ZX_TEST_LAYOUTS "/Full.layout", dir.path("Full.layout"));
    InDirectory inside(dir.path());
    // The cast gives both initializers the type const char*, so an unset and an empty variable are
    // each tried.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        EnvVar var("ZentabrixLayout", value);
        EXPECT_TRUE(listLayouts().empty());
        EXPECT_EQ(findLayout("here"), String());
        EXPECT_EQ(findLayout("Full"), String());
        EXPECT_EQ(LayoutPlugin::open(findLayout("Full")), nullptr);
    }
    // A bare file name is never handed to the loader, which would look for it
    // along the system's library path.
    EXPECT_EQ(LayoutPlugin::open("Full.layout"), nullptr);
    // Unlike open, which returns nullptr, the constructor throws dorvaException when loading
    // fails.
    try {
        LayoutPlugin plugin("Full.layout");
        ADD_FAILURE() << "loaded a bare name";
    } catch (const dorvaException& e) {
        EXPECT_EQ(e.getWhere(), "dorvaLibrary");
        EXPECT_EQ(e.getWhat(), "Could not load the library 'Full.layout' !!!");
    }
}

TEST(LayoutList, LocatedAlongTheSearchPath)
{
    TempDir first, second;
    second.write("only.layout", "");
    second.write("both.layout", "");
    first.write("both.layout", "");
    EnvVar var("ZentabrixLayout", (first.path() + ";" + second.path() + "/").c_str());
    // The first directory on the path wins for "both". The second directory's trailing "/" still
    // gives a single separator in the result.
    EXPECT_EQ(findLayout("only"), String((second.path() + "/only.layout").c_str()));
    EXPECT_EQ(findLayout("both"), String((first.path() + "/both.layout").c_str()));
    EXPECT_EQ(findLayout("none"), String());
    EXPECT_EQ(findLayout(String()), String());
}

TEST(LayoutPlugin, ExportsAreCalledWhenPresent)
{
    auto full = LayoutPlugin::open(ZX_TEST_LAYOUTS "/Full.layout");
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->hasDescription() && full->hasConfigure() && full->hasCompleteLayout());
    String text;
    EXPECT_TRUE(full->describe(text));
    EXPECT_EQ(text, "Test layout: full");
    EXPECT_TRUE(full->configure());
    EXPECT_TRUE(full->configure());
    // The count is read through dlsym from the still-loaded plug-in. Two configure calls give 2,
    // so the library stayed loaded between them.
    EXPECT_EQ(zxtest::configureCount(ZX_TEST_LAYOUTS "/Full.layout"), 2);

    DirectedGraph g;
    for (int i = 0; i < 3; i++)
        g.addVertex();
    zxtest::ProgressRecorder observer;
    EXPECT_TRUE(full->completeLayout(&g, &observer));
    // Full places vertex i at (i, 0, 0), and three vertices produce three progress events.
    EXPECT_EQ(zxtest::positions(g), (std::vector<Point3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(observer.events, 3);

    auto noDescription = LayoutPlugin::open(ZX_TEST_LAYOUTS "/NoDescription.layout");
    ASSERT_NE(noDescription, nullptr);
    EXPECT_FALSE(noDescription->describe(text));
    // A plug-in without a description returns false and leaves `text` as it was.
    EXPECT_EQ(text, "Test layout: full") << "the text stays as it was";
    // A null observer is accepted.
    EXPECT_TRUE(noDescription->completeLayout(&g, nullptr));

    auto noComplete = LayoutPlugin::open(ZX_TEST_LAYOUTS "/NoComplete.layout");
    ASSERT_NE(noComplete, nullptr);
    // Without the completeLayout export the call returns false.
    EXPECT_FALSE(noComplete->completeLayout(&g, &observer));
    EXPECT_TRUE(noComplete->configure());
}

TEST(LayoutPlugin, FilesThatDoNotLoadAreRefused)
{
    TempDir dir;
    // write returns the path of the file it wrote. Bytes that are not a shared object make open
    // return nullptr.
    EXPECT_EQ(LayoutPlugin::open(dir.write("broken.layout", "not a shared object").c_str()), nullptr);
    EXPECT_EQ(LayoutPlugin::open(dir.path("missing.layout").c_str()), nullptr);
    EXPECT_EQ(LayoutPlugin::open(String()), nullptr);
}

TEST(LayoutPlugin, UnloadedWhenDestroyed)
{
    const char* path = ZX_TEST_LAYOUTS "/NoComplete.layout";
    // reset destroys the plug-in at once, so the RTLD_NOLOAD probe below shows whether destruction
    // unloaded it.
    LayoutPlugin::open(path).reset();
    EXPECT_EQ(dlopen(path, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
