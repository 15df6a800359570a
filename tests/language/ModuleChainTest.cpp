// Chains of modules, each naming the next: every module is compiled inside
// the compilation of the one before, so the chain's length is the depth.

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <regex>

#include "language/ApplyStatement.h"
#include "language/Compiler.h"
#include "tests/language/support/ModuleFixture.h"

using namespace zxtest;

namespace {

using Lines = std::vector<std::string>;

// How a module names the next one of the chain.
enum class Link { qualifiedApply, usesClause };

struct ModuleChainTest : ModuleFixture {
    ModuleChainTest() { put("r.drl", relabelRule("r", "a", "b")); }

    // Modules m<first> to m<last>: each exports u, which applies the next
    // one's u (the last one applies the rule r).
    void chain(int first, int last, Link link)
    {
        for (int i = first; i <= last; i++) {
            std::string text = link == Link::qualifiedApply ? chainModule("m", i, last)
                                                            : moduleWith("m" + std::to_string(i), "apply once r");
            if (i < last && link == Link::usesClause)
                text.replace(text.find("exports"), 0, "uses m" + std::to_string(i + 1) + ";\n");
            put("m" + std::to_string(i) + ".mod", text);
        }
    }

    std::string refusedAt(int depth)
    {
        return "Nesting too deep! module to compile: '" + modulePath("m" + std::to_string(depth - 1)) + "' at depth "
            + std::to_string(depth);
    }

    std::string notCompiled(const std::string& name)
    {
        return "Module '" + modulePath(name) + "' contains errors!!!";
    }

    int listed() { return manager.getModules()->count(); }
};

// Runs work on a thread of its own with a stack of that many bytes.
void onSmallStack(std::size_t bytes, std::function<void()> work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto run = [](void* w) -> void* {
        (*static_cast<std::function<void()>*>(w))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

}  // namespace

// One module past the bound: one line says where, the outermost module says
// it does not compile, and nothing else changes: the module loaded before
// stays, no module of the chain is listed, and the chain one shorter
// compiles afterwards, level for level.
TEST_F(ModuleChainTest, AChainPastTheBoundFailsOnceAndChangesNothingElse)
{
    for (Link link : {Link::qualifiedApply, Link::usesClause}) {
        SCOPED_TRACE(link == Link::qualifiedApply ? "apply" : "uses");
        dorvaModuleManager fresh;
        put("keep.mod", moduleWith("keep", "apply once r"));
        dorvaCompiler* keep = fresh.findModule("keep");
        ASSERT_NE(keep, nullptr);
        chain(0, dorvaMaxModuleDepth, link);
        console.lines.clear();

        EXPECT_EQ(fresh.findModule("m0"), nullptr);
        EXPECT_EQ(console.lines, (Lines{refusedAt(dorvaMaxModuleDepth + 1), notCompiled("m0")}));
        EXPECT_FALSE(fresh.givingUp());
        EXPECT_EQ(fresh.getModules()->count(), 1);
        EXPECT_EQ(fresh.findModule("keep"), keep);

        console.lines.clear();
        dorvaCompiler* m1 = fresh.findModule("m1");
        ASSERT_NE(m1, nullptr);
        EXPECT_EQ(fresh.getModules()->count(), 1 + dorvaMaxModuleDepth);
        // m0 finds the rest of its chain compiled.
        dorvaCompiler* m0 = fresh.findModule("m0");
        ASSERT_NE(m0, nullptr);
        EXPECT_TRUE(console.lines.empty()) << console.lines.front();
        if (link == Link::qualifiedApply) {
            auto* apply = static_cast<dorvaApply*>(m0->getUnit("u")->getNext());
            EXPECT_EQ(apply->getEntries().first()->unit, m1->getUnit("u"));
        }
    }
}

// A thread with a small stack (the windows' own, or a small ulimit -s)
// reaches the stack's reserve long before the bound: the same one line, at
// the depth where it stopped; the same chain compiles on a thread with room.
TEST_F(ModuleChainTest, AChainOnASmallStackFailsCleanlyWhereTheStackEnds)
{
    const int length = 300;
    chain(0, length - 1, Link::qualifiedApply);
    dorvaCompiler* module = nullptr;
    onSmallStack(256 * 1024, [&] { module = manager.findModule("m0"); });
    EXPECT_EQ(module, nullptr);
    ASSERT_EQ(console.lines.size(), 2u);
    std::smatch refusal;
    ASSERT_TRUE(std::regex_match(console.lines[0], refusal,
                                 std::regex("Nesting too deep! module to compile: '.*/m([0-9]+)\\.mod' at depth ([0-9]+)")))
        << console.lines[0];
    const int depth = std::stoi(refusal[2]);
    EXPECT_EQ(std::stoi(refusal[1]), depth - 1);
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, length);
    EXPECT_EQ(console.lines[1], notCompiled("m0"));
    EXPECT_EQ(listed(), 0);

    console.lines.clear();
    EXPECT_NE(manager.findModule("m0"), nullptr);
    EXPECT_EQ(listed(), length);
    EXPECT_TRUE(console.lines.empty());
}

// A refusal in the middle of a compilation picked by file (the module
// editor's, the unit chooser's) ends it the same way; the older module of the
// name stays the one found.
TEST_F(ModuleChainTest, APickedFileWhoseChainIsTooLongLeavesTheOlderModule)
{
    chain(0, dorvaMaxModuleDepth, Link::qualifiedApply);
    put("m0.mod", moduleWith("m0", "apply once r"));
    dorvaCompiler* older = manager.findModule("m0");
    ASSERT_NE(older, nullptr);
    chain(0, dorvaMaxModuleDepth, Link::qualifiedApply);
    console.lines.clear();
    EXPECT_EQ(manager.compileModule(String(modulePath("m0").c_str())), nullptr);
    EXPECT_EQ(console.lines, (Lines{refusedAt(dorvaMaxModuleDepth + 1), notCompiled("m0")}));
    EXPECT_EQ(manager.findModule("m0"), older);
    EXPECT_EQ(listed(), 1);
}
