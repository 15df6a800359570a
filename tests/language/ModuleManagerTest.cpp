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

// A picked file is compiled as it is, its folder first for the modules it
// uses (and that those use), also where the path has a module of the name.
TEST_F(ModuleManagerTest, PickedFileCompilesWithItsFolderFirst)
{
    compile("ping", usingModule("ping", "", "r"));
    TempDir picked;
    picked.write("ping.mod", usingModule("ping", "pong", "r"));
    const std::string pong = picked.write("pong.mod", usingModule("pong", "ping", "ping.u"));
    dorvaCompiler* m = manager.compileModule(String(pong.c_str()));
    ASSERT_NE(m, nullptr) << (console.lines.empty() ? "" : console.lines[0]);
    dorvaCompiler* ping = manager.findModule("ping");
    EXPECT_EQ(ping->getSourceFile(), String(picked.path("ping.mod").c_str()));
    auto* apply = static_cast<dorvaApply*>(m->getUnit("u")->getNext());
    EXPECT_EQ(apply->getEntries().first()->unit, ping->getUnit("u"));
    EXPECT_EQ(console.lines, std::vector<std::string>{"Using module 'ping' of '" + picked.path("ping.mod") +
                                                      "' in place of the one of '" + modulePath("ping") + "'"});
    // Outside a picked file's compilation the path rules again; the module
    // kept under the name is the picked folder's.
    EXPECT_EQ(manager.findModule("ping"), ping);
    EXPECT_EQ(manager.getModules()->count(), 2);

    // A text compiles as the content of its file: its folder first, once the
    // file exists.
    picked.write("extra.mod", usingModule("extra", "", "r"));
    const std::string other = picked.path("other.mod");
    const std::string text = usingModule("other", "extra", "extra.u");
    console.lines.clear();
    EXPECT_EQ(manager.compileModuleText(String(other.c_str()), text), nullptr);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines[0], "Module 'extra' not found: no file 'extra.mod' in '" + dir.path() + "'!!!");
    picked.write("other.mod", "");
    dorvaCompiler* shown = manager.compileModuleText(String(other.c_str()), text);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getSourceFile(), String(other.c_str()));
    EXPECT_EQ(manager.findModule("extra")->getSourceFile(), String(picked.path("extra.mod").c_str()));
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

// A compilation reads each rule file once; the references of one unit (the
// alternatives of an apply, other statements, conditions) share one copy of
// that reading, and another unit has a copy of its own (two runs may go
// through two units at once). The next compilation reads the file again.
TEST_F(ModuleManagerTest, ReferencesOfAUnitShareOneCopyOfOneReadingPerCompilation)
{
    const std::string rule = dir.path("r.drl");
    int once = readsOf(rule, [&] { ASSERT_NE(compile("one", moduleWith("one", "apply once r")), nullptr); });
    ASSERT_GT(once, 0);
    std::string text = moduleWith("two", "apply once r | r | r; while (r) do apply once r end");
    text.replace(text.find("realized by"), 0, ";\n\ttransformation unit v\n");
    text.replace(text.find("\nend."), 0, ";\n\ttransformation unit v\n\tinitial :\n\tbody :\n\t\tapply once r\n"
                                         "\tterminal :\n\tend");
    dorvaCompiler* m = nullptr;
    int two = readsOf(rule, [&] { m = compile("two", text); });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(two, once);
    auto* first = static_cast<dorvaApply*>(m->getUnit("u")->getNext());
    std::set<GraphRule*> rules;
    for (const dorvaApplyEntry& e : first->getEntries())
        rules.insert(e.rule);
    auto* loop = static_cast<dorvaWhile*>(first->getNext());
    rules.insert(static_cast<dorvaApply*>(loop->getBody())->getEntries().first()->rule);
    ASSERT_EQ(rules.size(), 1u);
    GraphRule* shared = *rules.begin();
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(shared->getName().cstr(), "r");
    GraphRule* ofV = static_cast<dorvaApply*>(m->getUnit("v")->getNext())->getEntries().first()->rule;
    ASSERT_NE(ofV, nullptr);
    EXPECT_NE(ofV, shared);
    // The manager holds each once: one of module one, two of module two.
    EXPECT_EQ(manager.getExternalRules()->count(), 3);
    // The shared rule applies as the file says, again and again.
    for (int i = 0; i < 3; i++) {
        DirectedGraph g;
        g.addVertex()->setLabel("a");
        EXPECT_EQ(g.apply(shared, Graph::FirstMatch, nullptr), Graph::Applied);
        EXPECT_STREQ(vertexAtPosition(g, 0)->label().cstr(), "b");
    }
    put("r.drl", relabelRule("r", "a", "c"));
    dorvaCompiler* later = compile("later", moduleWith("later", "apply once r | r"));
    ASSERT_NE(later, nullptr);
    GraphRule* fresh = static_cast<dorvaApply*>(later->getUnit("u")->getNext())->getEntries().first()->rule;
    EXPECT_NE(fresh, shared);
    DirectedGraph g;
    g.addVertex()->setLabel("a");
    EXPECT_EQ(g.apply(fresh, Graph::FirstMatch, nullptr), Graph::Applied);
    EXPECT_STREQ(vertexAtPosition(g, 0)->label().cstr(), "c");
}
