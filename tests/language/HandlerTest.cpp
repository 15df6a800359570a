/*
 * Tests how dorvaModuleManager finds graph class handlers and uses their exported functions to
 * load and save graphs, look up external rules and compile conditions. HandlerFixture sets the
 * environment variables for the class path, rule path and file extensions. It also writes a rule
 * and a graph into a temporary folder and captures console lines, so each test checks both the
 * returned objects and the messages printed. Handlers come from the plugin directory unless
 * dorvaGraphClasses names other folders; the current directory is not searched.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "graph/DirectedGraph.h"
#include "graph/GraphRule.h"
#include "language/Condition.h"
#include "language/Library.h"
#include "language/ModuleManager.h"
#include "tests/language/support/LanguageTestSupport.h"

using namespace zxtest;

namespace {

// The left side matches one vertex labelled A, which the interface keeps as vertex 2. The right
// side adds a B vertex and an edge to it, so the rule matches any graph that has an A vertex.
const char* const growRule = R"(directed graphrule grow
{
	left-hand side
	{
		vertex 1 { label A }
	}
	interface
	{
		vertex 1 <-> 2
	}
	right-hand side
	{
		vertex 2 { label A }
		vertex 3 { label B }
		edge 4 : 2 -> 3
	}
}
)";

// One A vertex, so grow matches; the two edges make "edges > 1" hold.
const char* const pathGraph = R"(directed graph Path
{
	vertex 1 { label A }
	vertex 2 { label B }
	vertex 3 { label B }
	edge 1 -> 2
	edge 2 -> 3
}
)";

// The handler directory of the test build (Bare.gc has no handler exports).
std::string testHandlerDir()
{
    // This folder lies beside the plugin directory and holds the Bare handler but no DirectedGraph
    // handler, as ExplicitClassPathReplacesThePluginDirectory shows.
    return std::string(dorvaPluginDirectory().cstr()) + "/../testhandlers";
}

struct HandlerFixture : ::testing::Test {
    // dorvaGraphClasses is left unset, so the plugin directory is used. Rules are searched in the
    // temporary folder with the extension drl, and graphs are loaded with dg.
    HandlerFixture()
        : classes("dorvaGraphClasses", nullptr),
          rulesPath("dorvaGraphRules", dir.path().c_str()),
          ruleExt("DirectedGraphEXTRULE", "drl"),
          graphExt("DirectedGraphEXTGRAPH", "dg")
    {
        mkdir(dir.path("lib").c_str(), 0700);
        dir.write("lib/grow.drl", growRule);
        dir.write("path.dg", pathGraph);
    }

    // Builds a condition through the handler's exported gcGraphClassExpression, with the manager
    // passed along for rule names such as lib.grow. Returns null when there is no handler or the
    // text is refused; the caller owns the result.
    dorvaCondition* condition(const char* text)
    {
        dorvaLibrary* h = manager.getHandler("DirectedGraph");
        if (!h)
            return nullptr;
        auto make = reinterpret_cast<gcGraphClassExpressionFunction>(h->getFunction("gcGraphClassExpression"));
        String t(text);
        return make(nullptr, &t, &manager);
    }

    // Members are initialized in this order, so dir exists before rulesPath reads its path and the
    // variables are set before manager is built; manager is destroyed first.
    TempDir dir;
    EnvVar classes, rulesPath, ruleExt, graphExt;
    ConsoleCapture console;
    dorvaModuleManager manager;
};

}  // namespace

TEST_F(HandlerFixture, ShippedHandlerComesFromThePluginDirectoryOnce)
{
    dorvaLibrary* h = manager.getHandler("DirectedGraph");
    ASSERT_NE(h, nullptr);
    // A second request returns the same handler, so it is loaded once and kept.
    EXPECT_EQ(manager.getHandler("DirectedGraph"), h);
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(HandlerFixture, HandlersAreNeverTakenFromTheCurrentDirectory)
{
    std::string copy = "cp '" + std::string(dorvaPluginDirectory().cstr()) + "/DirectedGraph.gc' '"
        + dir.path("Local.gc") + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The working directory is the folder holding Local.gc only for the two requests, and is
    // restored right after them.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(manager.getHandler("Local"), nullptr);
    EXPECT_EQ(manager.getHandler("Local"), nullptr);  // reported at each request
    ASSERT_EQ(chdir(old), 0);
    // There is one message for each request, so a failed lookup is not remembered.
    EXPECT_EQ(console.lines, (std::vector<std::string>(2, "Could not open the graph class handler for 'Local' !!!")));
    // Named in the variable, the same file loads.
    EnvVar named("dorvaGraphClasses", ("/nonexistent;" + dir.path()).c_str());
    EXPECT_NE(manager.getHandler("Local"), nullptr);
}

TEST_F(HandlerFixture, ExplicitClassPathReplacesThePluginDirectory)
{
    EnvVar named("dorvaGraphClasses", testHandlerDir().c_str());
    // The variable replaces the plugin directory instead of adding to it, so DirectedGraph is no
    // longer found.
    EXPECT_EQ(manager.getHandler("DirectedGraph"), nullptr);
    EXPECT_NE(manager.getHandler("Bare"), nullptr);
}

TEST_F(HandlerFixture, MissingExportsAreReportedPerOperation)
{
    EnvVar named("dorvaGraphClasses", testHandlerDir().c_str());
    // With the extension set, lib/bare.drl is the file looked up, so each failure comes from a
    // missing export and names its function.
    EnvVar rules("BareEXTRULE", "drl");
    dir.write("lib/bare.drl", growRule);
    EXPECT_EQ(manager.loadGraph(dir.path("path").c_str(), "Bare"), nullptr);
    EXPECT_EQ(manager.findExternalRule("lib.bare", "Bare"), nullptr);
    EXPECT_EQ(console.lines,
              (std::vector<std::string>{"Could not find the function 'gcLoadGraph' of graph class handler for 'Bare' !!!",
                                        "Could not find the function 'gcLoadGraphRule' of graph class handler for 'Bare' !!!"}));
}

TEST_F(HandlerFixture, GraphsLoadWithTheClassExtensionAndSaveThroughTheHandler)
{
    // The path has no extension; dg is appended from DirectedGraphEXTGRAPH.
    std::unique_ptr<Graph> g(manager.loadGraph(dir.path("path").c_str(), "DirectedGraph"));
    ASSERT_NE(g, nullptr);
    DirectedGraph* dg = toDirectedGraph(g.get());
    ASSERT_NE(dg, nullptr);
    EXPECT_EQ(dg->vertexCount(), 3);
    EXPECT_EQ(dg->edgeCount(), 2);
    EXPECT_EQ(manager.takeChanged(), 0);  // graphs are not kept
    EXPECT_EQ(manager.loadGraph(dir.path("missing").c_str(), "DirectedGraph"), nullptr);
    // saveGraph returns nonzero on success and 0 for a null graph; the saved copy loads back with
    // the same edges.
    ASSERT_NE(manager.saveGraph(g.get(), dir.path("copy.dg").c_str()), 0);
    std::unique_ptr<Graph> back(manager.loadGraph(dir.path("copy").c_str(), "DirectedGraph"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(toDirectedGraph(back.get())->edgeCount(), 2);
    EXPECT_EQ(manager.saveGraph(nullptr, dir.path("x.dg").c_str()), 0);
}

TEST_F(HandlerFixture, ExternalRulesAreFoundByDottedNameAlongTheRulePath)
{
    GraphRule* r = manager.findExternalRule("lib.grow", "DirectedGraph");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->getName().cstr(), "grow");
    // takeChanged reports 1 once after a new rule is stored, then reads 0.
    EXPECT_EQ(manager.takeChanged(), 1);
    EXPECT_EQ(manager.takeChanged(), 0);
    EXPECT_EQ(manager.getExternalRules()->count(), 1);
    EXPECT_EQ(manager.findExternalRule("lib.none", "DirectedGraph"), nullptr);
    // Dots map to folders below the rule path, so a plain "grow" is looked for at the top of the
    // path, where there is no such file.
    EXPECT_EQ(manager.findExternalRule("grow", "DirectedGraph"), nullptr);  // not at the top of the path
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(HandlerFixture, ExternalRuleWithoutExtensionVariableEndsInADot)
{
    // With the extension variable unset, the file looked up is the rule name followed by a dot and
    // nothing else.
    EnvVar noExt("DirectedGraphEXTRULE", nullptr);
    dir.write("bare.", growRule);
    GraphRule* r = manager.findExternalRule("bare", "DirectedGraph");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->getName().cstr(), "grow");
}

TEST_F(HandlerFixture, BrokenRuleFileGivesNoRule)
{
    dir.write("lib/broken.drl", "directed graphrule broken { left-hand side {");
    EXPECT_EQ(manager.findExternalRule("lib.broken", "DirectedGraph"), nullptr);
    // A rule file that does not parse stores nothing and marks no change.
    EXPECT_EQ(manager.getExternalRules()->count(), 0);
    EXPECT_EQ(manager.takeChanged(), 0);
}

TEST_F(HandlerFixture, ConditionsSeeCountsAndRuleMatches)
{
    std::unique_ptr<Graph> g(manager.loadGraph(dir.path("path").c_str(), "DirectedGraph"));
    ASSERT_NE(g, nullptr);
    // lib.grow holds because vertex 1 is labelled A. A bare integer, or an integer branch of ?:,
    // never holds. "(edges > 1) == lib.grow" compares 1 with 1.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"vertices == 3 && edges == 2", 1},
        {"vertices < 3", 0},
        {"lib.grow", 1},
        {"!lib.grow || vertices > 10", 0},
        {"lib.grow ? edges : 0", 0},  // an integer value does not hold
        {"vertices", 0},
        {"(edges > 1) == lib.grow", 1},
    };
    int abort = 0;
    for (const Case& c : cases) {
        std::unique_ptr<dorvaCondition> cond(condition(c.text));
        ASSERT_NE(cond, nullptr) << c.text;
        EXPECT_EQ(cond->test(g.get(), &abort), c.expected) << c.text;
    }
    EXPECT_EQ(toDirectedGraph(g.get())->vertexCount(), 3);  // tests do not rewrite
    std::unique_ptr<dorvaCondition> grow(condition("lib.grow"));
    DirectedGraph empty;
    // The empty graph has no A vertex, so the same condition fails there.
    EXPECT_EQ(grow->test(&empty, &abort), 0);
}

TEST_F(HandlerFixture, ConditionTextsWithErrorsOrUnknownNamesAreRefused)
{
    // Syntax errors, an unknown name, an unknown rule inside an otherwise valid text, empty text
    // and a $( ) call naming zxNoSuchLib.f all give no condition.
    for (const char* text : {"vertices <", "unknownName", "vertices > 1 && lib.nothing", "", "1 +* 2",
                             "$(zxNoSuchLib.f)()"})
        EXPECT_EQ(condition(text), nullptr) << text;
}

TEST_F(HandlerFixture, ConditionOnAnotherGraphClassDoesNotHold)
{
    std::unique_ptr<dorvaCondition> c(condition("vertices == 0"));
    ASSERT_NE(c, nullptr);
    ScriptedGraph other;
    int abort = 0;
    // A condition built by the DirectedGraph handler gives 0 on a ScriptedGraph, another graph
    // class.
    EXPECT_EQ(c->test(&other, &abort), 0);
}
