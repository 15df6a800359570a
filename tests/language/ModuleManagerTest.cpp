#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "graph/DirectedGraph.h"
#include "language/ApplyStatement.h"
#include "language/Compiler.h"
#include "tests/graph/support/RuleTestSupport.h"
#include "tests/language/support/ModuleFixture.h"
#include "tests/support/Watchdog.h"

using namespace zxtest;

namespace {

struct ModuleManagerTest : ModuleFixture {
    ModuleManagerTest() { put("r.drl", relabelRule("r", "a", "b")); }

    // A module that uses others and exports u applying `entry`.
    static std::string usingModule(const std::string& name, const std::string& uses, const std::string& entry)
    {
        std::string text = moduleWith(name, "apply once " + entry);
        if (!uses.empty())
            text.replace(text.find("exports"), 0, "uses " + uses + ";\n");
        return text;
    }
};

}  // namespace

TEST_F(ModuleManagerTest, DottedModuleIsCompiledOnceAndFoundByItsKey)
{
    dorvaCompiler* m = compile("lib.graphs.m", moduleWith("m", "apply once r"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(manager.takeChanged(), 1);
    EXPECT_EQ(manager.findModule("m"), m);
    EXPECT_EQ(manager.findModule("other.m"), m);
    EXPECT_EQ(manager.takeChanged(), 0);
    EXPECT_EQ(manager.getModules()->count(), 1);
    EXPECT_STREQ(m->getSourceFile().cstr(), dir.path("lib/graphs/m.mod").c_str());
    EXPECT_EQ(manager.findModule("absent"), nullptr);
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(ModuleManagerTest, ModuleWhoseNameDiffersFromItsFileIsCompiledAtEveryLookup)
{
    dorvaCompiler* first = compile("file", moduleWith("declared", "apply once r"));
    ASSERT_NE(first, nullptr);
    dorvaCompiler* second = manager.findModule("file");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(manager.findModule("declared"), second);  // the newest first
}

TEST_F(ModuleManagerTest, ModulesThatUseEachOtherBothCompile)
{
    // pong compiles while ping is at its uses clause; ping's units reach
    // pong's by qualified names.
    put("pong.mod", usingModule("pong", "ping", "r"));
    dorvaCompiler* ping = compile("ping", usingModule("ping", "pong", "pong.u"));
    ASSERT_NE(ping, nullptr);
    dorvaCompiler* pong = manager.findModule("pong");
    ASSERT_NE(pong, nullptr);
    auto* apply = static_cast<dorvaApply*>(ping->getUnit("u")->getNext());
    EXPECT_EQ(apply->getEntries().first()->unit, pong->getUnit("u"));
    EXPECT_EQ(manager.getModules()->count(), 2);
}

TEST_F(ModuleManagerTest, SelfReferenceUnderAnotherNameDoesNotRecurse)
{
    // x.mod declares y and applies x.u: its own unit, reached through its file.
    dorvaCompiler* x = compile("x", usingModule("y", "", "x.u"));
    ASSERT_NE(x, nullptr);
    auto* apply = static_cast<dorvaApply*>(x->getUnit("u")->getNext());
    EXPECT_EQ(apply->getEntries().first()->unit, x->getUnit("u"));
    // A uses cycle between two files with other declared names.
    put("p.mod", usingModule("pp", "q", "r"));
    put("q.mod", usingModule("qq", "p", "r"));
    EXPECT_NE(manager.findModule("p"), nullptr);
}

TEST_F(ModuleManagerTest, FailedModuleLeavesTheModulesItLoadedAndStaysValidForThem)
{
    // a declares a1, then u applies b.u; b applies a.a1; then a fails.
    put("b.mod", usingModule("b", "", "a.a1"));
    std::string a = "module a\ngraph class : DirectedGraph\nexports\n\ttransformation unit u\nrealized by\n"
                    "\ttransformation unit a1\n\tinitial :\n\tbody :\n\t\tapply once r\n\tterminal :\n\tend;\n"
                    "\ttransformation unit u\n\tinitial :\n\tbody :\n\t\tapply once b.u; apply 1 times r\n\tterminal :\n\tend\nend.\n";
    EXPECT_EQ(compile("a", a), nullptr);
    ASSERT_EQ(manager.getModules()->count(), 1);
    dorvaCompiler* b = *manager.getModules()->first();
    EXPECT_STREQ(b->getName().cstr(), "b");
    // b's unit still runs a1 of the failed module.
    DirectedGraph g;
    g.addVertex()->setLabel("a");
    dorvaTransformationUnit* u = b->getUnit("u");
    int abort = 0;
    u->evaluate(&g, u, nullptr, &abort);
    EXPECT_STREQ(g.vertexAt(0)->getLabel().cstr(), "b");
}

// A module file that is a FIFO, a device or a directory is not read (a FIFO
// would keep the reader waiting for a writer): compiling it by its path says
// so; a lookup along the search path passes it by as it does a missing file.
TEST_F(ModuleManagerTest, ModuleFilesThatAreNoRegularFilesAreRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo(modulePath("piped").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(modulePath("folder").c_str(), 0700), 0);
    for (const std::string& path : {modulePath("piped"), modulePath("folder"), std::string("/dev/null")}) {
        console.lines.clear();
        Watchdog watchdog("compiling " + path);
        EXPECT_EQ(manager.compileModule(String(path.c_str())), nullptr) << path;
        EXPECT_EQ(console.lines, Lines{"Module '" + path + "' is not a regular file!!!"});
    }
    console.lines.clear();
    {
        Watchdog watchdog("looking up a module whose file is a FIFO");
        EXPECT_EQ(manager.findModule("piped"), nullptr);
    }
    EXPECT_TRUE(console.lines.empty());
    EXPECT_TRUE(manager.getModules()->isEmpty());
}

TEST_F(ModuleManagerTest, UnitLookupsByQualifiedName)
{
    std::string text = "module m\ngraph class : DirectedGraph\nexports\n\ttransformation unit pub\nrealized by\n"
                       "\ttransformation unit hidden\n\tinitial :\n\tbody :\n\t\tapply once r\n\tterminal :\n\tend;\n"
                       "\ttransformation unit pub\n\tinitial :\n\tbody :\n\t\tapply once hidden\n\tterminal :\n\tend\nend.\n";
    put("lib/m.mod", text);
    EXPECT_NE(manager.findExportedUnit("lib.m.pub", ""), nullptr);  // loads the module
    EXPECT_EQ(manager.findExportedUnit("lib.m.hidden", ""), nullptr);
    EXPECT_NE(manager.findUnit("lib.m.hidden", "DirectedGraph"), nullptr);
    EXPECT_EQ(manager.findUnit("lib.m.hidden", "OtherClass"), nullptr);
    EXPECT_EQ(manager.findUnit("pub", ""), nullptr);
    EXPECT_EQ(manager.findUnit(".pub", ""), nullptr);
    EXPECT_EQ(manager.findUnit("lib.m.none", ""), nullptr);
    EXPECT_EQ(manager.getModules()->count(), 1);
}

TEST_F(ModuleManagerTest, TheProgramHasOneManager)
{
    EXPECT_NE(&theModuleManager, &manager);
    EXPECT_EQ(theModuleManager.getHandler("DirectedGraph"), theModuleManager.getHandler("DirectedGraph"));
}

namespace {

// How many times the file at path is opened and read while body runs
// (inotify; opening it to see whether it exists reads nothing). The system
// merges repeated access events of one opening into one; those of two
// openings stay apart.
template <class Body>
int readsOf(const std::string& path, Body body)
{
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int watch = fd >= 0 ? inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE) : -1;
    body();
    int reads = 0;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; watch >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            reads += (reinterpret_cast<inotify_event*>(p)->mask & IN_ACCESS) ? 1 : 0;
    if (fd >= 0)
        close(fd);
    return watch >= 0 ? reads : -1;
}

}  // namespace

// Every reference to an external rule gets a rule object of its own, but a
// compilation reads each rule file once: the references get copies of that
// reading. The next compilation reads the file again.
TEST_F(ModuleManagerTest, EachReferenceGetsItsOwnCopyOfOneReadingPerCompilation)
{
    const std::string rule = dir.path("r.drl");
    int once = readsOf(rule, [&] { ASSERT_NE(compile("one", moduleWith("one", "apply once r")), nullptr); });
    ASSERT_GT(once, 0);
    dorvaCompiler* m = nullptr;
    int four = readsOf(rule, [&] {
        m = compile("four", moduleWith("four", "apply once r | r | r; while (r) do apply once r end"));
    });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(four, once);
    List<dorvaApplyEntry> entries = static_cast<dorvaApply*>(m->getUnit("u")->getNext())->getEntries();
    ASSERT_EQ(entries.count(), 3);
    std::set<GraphRule*> rules;
    for (const dorvaApplyEntry& e : entries) {
        ASSERT_NE(e.rule, nullptr);
        EXPECT_STREQ(e.rule->getName().cstr(), "r");
        rules.insert(e.rule);
    }
    EXPECT_EQ(rules.size(), 3u);
    // Each copy applies as the file says, on its own.
    for (GraphRule* r : rules) {
        DirectedGraph g;
        g.addVertex()->setLabel("a");
        EXPECT_EQ(g.apply(r, Graph::FirstMatch, nullptr), Graph::Applied);
        EXPECT_STREQ(vertexAtPosition(g, 0)->label().cstr(), "b");
    }
    put("r.drl", relabelRule("r", "a", "c"));
    dorvaCompiler* later = compile("later", moduleWith("later", "apply once r | r"));
    ASSERT_NE(later, nullptr);
    GraphRule* fresh = static_cast<dorvaApply*>(later->getUnit("u")->getNext())->getEntries().first()->rule;
    DirectedGraph g;
    g.addVertex()->setLabel("a");
    EXPECT_EQ(g.apply(fresh, Graph::FirstMatch, nullptr), Graph::Applied);
    EXPECT_STREQ(vertexAtPosition(g, 0)->label().cstr(), "c");
}
