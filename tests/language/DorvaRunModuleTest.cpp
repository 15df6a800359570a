// dorva_run with modules that do not compile: what the user reads, and the
// exit status.

#include <gtest/gtest.h>

#include <regex>

#include <sys/stat.h>
#include <sys/wait.h>

#include "language/ModuleManager.h"
#include "tests/language/support/ModuleFixture.h"
#include "tests/language/support/RunShell.h"

using namespace zxtest;

namespace {

using Lines = std::vector<std::string>;

struct Outcome {
    Lines lines;  // standard output and error
    int status = -1;
};

// Runs dorva_run under sh, after `setup` (a shell command, e.g. a ulimit).
Outcome dorvaRun(const std::string& args, const std::string& setup = "")
{
    Outcome outcome;
    outcome.lines =
        runShell((setup.empty() ? "" : setup + "; ") + "'" ZX_BIN_DIR "/dorva_run' " + args, &outcome.status);
    return outcome;
}

bool exitedWith(const Outcome& o, int code)
{
    return WIFEXITED(o.status) && WEXITSTATUS(o.status) == code;
}

struct DorvaRunModules : ModuleFixture {
    DorvaRunModules() { put("g.dg", "directed graph G\n{\n\tvertex 1 { label a }\n}\n"); }

    std::string args(const std::string& modules, const std::string& rules)
    {
        return "--quiet --modules '" + modules + "' --rules '" + rules + "' ";
    }
};

}  // namespace

// A chain of modules, each applying the next one's unit: one module past the
// bound is refused with one line and the run does not start (2); the chain
// one shorter runs; a small stack stops the chain early, as cleanly.
TEST_F(DorvaRunModules, AChainPastTheBoundIsRefusedAndOneShorterRuns)
{
    put("r.drl", relabelRule("r", "a", "b"));
    const int last = dorvaMaxModuleDepth;
    for (int i = 0; i <= last; i++)
        put("m" + std::to_string(i) + ".mod", chainModule("m", i, last));
    const std::string graph = dir.path("g.dg");

    Outcome refused = dorvaRun(args(dir.path(), dir.path()) + "m0.u " + graph);
    EXPECT_TRUE(exitedWith(refused, 2)) << refused.status;
    EXPECT_EQ(refused.lines, (Lines{"Nesting too deep! module to compile: '" + dir.path("m" + std::to_string(last))
                                        + ".mod' at depth " + std::to_string(last + 1),
                                    "Module '" + dir.path("m0.mod") + "' contains errors!!!",
                                    "dorva_run: module 'm0' does not compile"}));

    Outcome ran = dorvaRun(args(dir.path(), dir.path()) + "m1.u " + graph);
    EXPECT_TRUE(exitedWith(ran, 0)) << ran.status;
    ASSERT_EQ(ran.lines.size(), 2u);
    EXPECT_EQ(ran.lines[0], "RUNNING 'u'...");

    Outcome small = dorvaRun(args(dir.path(), dir.path()) + "m1.u " + graph, "ulimit -s 256");
    EXPECT_TRUE(exitedWith(small, 2)) << small.status;
    ASSERT_EQ(small.lines.size(), 3u);
    std::smatch refusal;
    ASSERT_TRUE(std::regex_match(small.lines[0], refusal,
                                 std::regex("Nesting too deep! module to compile: '.*/m([0-9]+)\\.mod' at depth ([0-9]+)")))
        << small.lines[0];
    EXPECT_EQ(std::stoi(refusal[1]), std::stoi(refusal[2]));
    EXPECT_LT(std::stoi(refusal[2]), last);
    EXPECT_EQ(small.lines[2], "dorva_run: module 'm1' does not compile");
}

// A module in a folder of its own names a rule that the rule folders lack:
// the line names the rule, the file looked for and the folders, and the
// runner says that the module does not compile.
TEST_F(DorvaRunModules, ARuleFileThatIsNowhereIsNamed)
{
    const std::string mine = dir.path("mine"), rules = dir.path("rules");
    mkdir(rules.c_str(), 0700);
    put("mine/chain.mod", growingChainModule("chain.extend"));
    const std::string missing = "Rule 'chain.extend' in line 9 not found: no file 'chain/extend.drl' in '" + rules
        + "', '" + dir.path() + "'!!!";
    Outcome o = dorvaRun(args(mine, rules + ";" + dir.path()) + "chain.grow " + dir.path("g.dg"));
    EXPECT_TRUE(exitedWith(o, 2)) << o.status;
    EXPECT_EQ(o.lines, (Lines{missing, "Expression 'chain.extend' contains errors!!!",
                              "Module '" + mine + "/chain.mod' contains errors!!!",
                              "dorva_run: module 'chain' does not compile"}));

    // As an apply entry: the rule's line first, then the entry's own.
    put("mine/chain.mod", growingChainModule("vertices < 3"));
    o = dorvaRun(args(mine, rules) + "chain.grow " + dir.path("g.dg"));
    EXPECT_TRUE(exitedWith(o, 2)) << o.status;
    EXPECT_EQ(o.lines, (Lines{"Rule 'chain.extend' in line 10 not found: no file 'chain/extend.drl' in '" + rules
                                  + "'!!!",
                              "Unit or rule 'chain.extend' not found!!!",
                              "Module '" + mine + "/chain.mod' contains errors!!!",
                              "dorva_run: module 'chain' does not compile"}));
}
