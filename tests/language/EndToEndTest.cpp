/*
 * Runs the built dorva_run program through a shell and checks its printed lines, exit status and
 * written graph files end to end. run and exampleArgs build the command line from the build and
 * example directories. labelCounts reads back a written .dg file, and expectFrame checks the
 * banner, RUNNING and READY lines that frame a normal run. The tests cover the example units'
 * results, failed and aborted runs, wrong arguments, deep recursion, unwritable results, the
 * README's commands and runs under an address space limit. Each test keeps its files in the
 * fixture's temporary folder, through dir and put.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "language/Statement.h"
#include "tests/language/support/ModuleFixture.h"
#include "tests/language/support/RunShell.h"

using namespace zxtest;

namespace {

using Lines = std::vector<std::string>;

// Runs dorva_run with these arguments; its output lines.
Lines run(const std::string& args, int* status = nullptr)
{
    // The arguments go to the shell unquoted, so a caller that passes an empty or special value
    // must quote it itself, as the --abort-after test does. When status is given, it receives the
    // shell's wait status, to be read with WIFEXITED and WEXITSTATUS.
    return runShell(std::string(ZX_BIN_DIR) + "/dorva_run " + args, status);
}

std::string examples()
{
    return std::string(ZX_SOURCE_DIR) + "/examples/modules";
}

std::string exampleArgs()
{
    // Modules and rules both come from the same example folder; the trailing space lets callers
    // append the next argument directly.
    return "--modules " + examples() + " --rules " + examples() + " ";
}

// How many vertices carry each label in a .dg file.
std::map<std::string, int> labelCounts(const std::string& path, int* edges = nullptr)
{
    // Only the first word of each line is looked at. "vertex" opens a vertex, and "edge" closes it
    // and counts one edge. "label" counts the word after it only while a vertex is open. So edge
    // labels are never counted, and neither is a label written on the vertex's own line.
    std::map<std::string, int> counts;
    std::istringstream in(readFile(path));
    std::string line;
    std::string pending;
    int e = 0;
    bool inVertex = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string w;
        // An empty line leaves w empty, which matches none of the keywords.
        words >> w;
        if (w == "vertex")
            inVertex = true;
        if (w == "edge") {
            inVertex = false;
            e++;
        }
        if (w == "label" && inVertex) {
            words >> w;
            counts[w]++;
        }
    }
    // edges is optional; callers that need only the label counts pass nothing.
    if (edges)
        *edges = e;
    return counts;
}

void expectFrame(const Lines& lines, const std::string& unit, const Lines& middle)
{
    // A normal run prints the banner, an empty line, RUNNING, the given middle lines and READY, so
    // four lines frame middle. On a size mismatch the last line, usually the error, is shown. The
    // assertion returns from this helper only, not from the calling test.
    ASSERT_EQ(lines.size(), 4 + middle.size()) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines[0], "== DORVA Interpreter v3 r2 ==");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "RUNNING '" + unit + "'...");
    for (std::size_t i = 0; i < middle.size(); i++)
        EXPECT_EQ(lines[3 + i], middle[i]);
    // The dots of the READY line are escaped, so only the elapsed time may vary, as digits and
    // dots.
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("READY '" + unit + "'\\.\\.\\.[0-9.]+ seconds\\.")))
        << lines.back();
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Adds nothing to ModuleFixture; it names the fixture of these tests and is the base of
// FailingRuns.
struct EndToEnd : ModuleFixture {};

}  // namespace

TEST_F(EndToEnd, SierpinskiGenerations)
{
    for (int g = 1; g <= 4; g++) {
        // The same output path serves every generation; each run writes it anew.
        std::string out = dir.path("s.dg");
        Lines lines = run(exampleArgs() + "sierpinski.g" + std::to_string(g) + " " + examples()
                          + "/sierpinski/start.dg " + out);
        // The frame shows the unit name without its module, here "g1" to "g4".
        expectFrame(lines, "g" + std::to_string(g), {});
        int edges = 0;
        auto counts = labelCounts(out, &edges);
        // triangles becomes 3 to the power g. For g = 1 that is 3 triangles, (9 + 3) / 2 = 6
        // vertices labelled P and 9 edges; for g = 2 it is 9 triangles, (27 + 3) / 2 = 15 P and 27
        // edges. No N vertex may remain.
        int triangles = 1;
        for (int k = 0; k < g; k++)
            triangles *= 3;
        EXPECT_EQ(counts["T"], triangles) << g;
        EXPECT_EQ(counts["P"], (3 * triangles + 3) / 2) << g;
        EXPECT_EQ(counts["N"], 0);
        EXPECT_EQ(edges, 3 * triangles);
    }
}

TEST_F(EndToEnd, BinaryTreeGrowsToItsDepth)
{
    std::string out = dir.path("t.dg");
    expectFrame(run(exampleArgs() + "tree.full " + examples() + "/tree/start.dg " + out), "full", {});
    int edges = 0;
    auto counts = labelCounts(out, &edges);
    // A full binary tree of depth 4 has 2^4 = 16 leaves, 15 inner nodes and 16 + 15 - 1 = 30
    // edges.
    EXPECT_EQ(counts["leaf"], 16);
    EXPECT_EQ(counts["node"], 15);
    EXPECT_EQ(edges, 30);
    std::string text = readFile(out);
    std::size_t deepest = 0;
    // Every occurrence of the text is counted, so the 16 leaves must each carry n = 4 and nothing
    // else in the file may contain this text.
    for (std::size_t p = text.find("integer n = 4"); p != std::string::npos; p = text.find("integer n = 4", p + 1))
        deepest++;
    EXPECT_EQ(deepest, 16u);
}

TEST_F(EndToEnd, GardenUsesEveryStatementKind)
{
    // Three rounds, because the unit draws among choices, as the comment below describes; each
    // round must stay within the same bounds.
    for (int round = 0; round < 3; round++) {
        std::string out = dir.path("g.dg");
        expectFrame(run(exampleArgs() + "garden.tend " + examples() + "/garden/start.dg " + out), "tend", {});
        auto counts = labelCounts(out);
        // Sums every label seen by labelCounts, so this counts labelled vertices only.
        int vertices = 0;
        for (auto& [label, n] : counts)
            vertices += n;
        EXPECT_GE(vertices, 12);
        EXPECT_EQ(counts["called"], 1);
        EXPECT_EQ(counts["flower"], 0);
        // The while makes at least one sprout; "apply 2 times sprout | wilt"
        // at least one more (a first attempt that draws wilt sets it aside, so
        // the second draws sprout), and at most two: an attempt that draws
        // wilt is used up.
        EXPECT_GE(counts["sprout"], 2);
    }
}

namespace {

// The kinds of failed runs, on g.dg: "one" an apply once without a match,
// "init" and "term" violated conditions, "forever" a unit that applies itself
// without end.
struct FailingRuns : EndToEnd {
    void SetUp() override
    {
        // The start graph below has a single vertex labelled z, so t.mark never finds a match, and
        // each unit of t.mod fails because of that. "one" applies it once, and "init" requires it
        // in its initial condition. "term" applies nothing and then needs zero vertices where one
        // remains. "forever" applies itself until the nesting limit.
        put("t/mark.drl", relabelRule("mark", "a", "b"));
        put("t.mod", "module t\ngraph class : DirectedGraph\nexports\n\ttransformation unit one;\n"
                     "\ttransformation unit init;\n\ttransformation unit term;\n\ttransformation unit forever\n"
                     "realized by\n"
                     "\ttransformation unit one\n\tinitial :\n\tbody :\n\t\tapply once t.mark\n\tterminal :\n\tend;\n"
                     "\ttransformation unit init\n\tinitial : (t.mark)\n\tbody :\n\t\tapply once t.mark\n"
                     "\tterminal :\n\tend;\n"
                     "\ttransformation unit term\n\tinitial :\n\tbody :\n\t\tapply as long as possible t.mark\n"
                     "\tterminal : (vertices == 0)\n\tend;\n"
                     "\ttransformation unit forever\n\tinitial :\n\tbody :\n\t\tapply once forever\n"
                     "\tterminal :\n\tend\nend.\n");
        put("g.dg", "directed graph G\n{\n\tvertex 1 { label z }\n}\n");
    }
    // --quiet drops the banner, so the expected output starts at RUNNING.
    std::string args() { return "--quiet --modules " + dir.path() + " --rules " + dir.path() + " "; }
};

}  // namespace

TEST_F(FailingRuns, ErrorsAndViolationsAreReportedByTheWorker)
{
    const std::string failed = "dorva_run: the run failed";
    // Without OUT.dg the last line has no "is not written" part. Only the failed apply also names
    // the class it came from.
    EXPECT_EQ(run(args() + "t.one " + dir.path("g.dg")),
              (Lines{"RUNNING 'one'...", "caugh't: Reduced rule set without having applied a rule",
                     "from class: dorvaEvalApply", "of transformation unit: one", failed}));
    EXPECT_EQ(run(args() + "t.init " + dir.path("g.dg")),
              (Lines{"RUNNING 'init'...", "caugh't: Initial condition violated!", "of transformation unit: init",
                     failed}));
    EXPECT_EQ(run(args() + "t.term " + dir.path("g.dg")),
              (Lines{"RUNNING 'term'...", "caugh't: Terminal condition violated!", "of transformation unit: term",
                     failed}));
    // The depth reported is one past dorvaMaxUnitDepth, the first level that is refused.
    EXPECT_EQ(run(args() + "t.forever " + dir.path("g.dg")),
              (Lines{"RUNNING 'forever'...",
                     "caugh't: Nesting too deep! transformation unit: forever at depth "
                         + std::to_string(dorvaMaxUnitDepth + 1),
                     failed}));
}

// A failed run writes nothing, neither over another file nor over its start
// graph, says so last and exits with 1.
TEST_F(FailingRuns, AFailedRunWritesNothingAndExitsWithOne)
{
    const std::string start = readFile(dir.path("g.dg"));
    for (const char* unit : {"t.one", "t.init", "t.term", "t.forever"}) {
        // Each unit is tried once with a separate output file and once with the start graph itself
        // as the output.
        for (const std::string& out : {dir.path("out.dg"), dir.path("g.dg")}) {
            SCOPED_TRACE(std::string(unit) + " -> " + out);
            // out.dg is reset before every run, so each check sees only that run's effect; when
            // out is g.dg, out.dg must still hold the reset text.
            put("out.dg", "what was there");
            int status = -1;
            Lines lines = run(args() + unit + " " + dir.path("g.dg") + " " + out, &status);
            // Exit status 1 marks a run that started and failed, unlike the status 2 of the
            // argument and loading errors tested below.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "dorva_run: the run failed; '" + out + "' is not written");
            EXPECT_EQ(readFile(dir.path("out.dg")), "what was there");
            EXPECT_EQ(readFile(dir.path("g.dg")), start);
        }
    }
}

// An aborted run is no result either: nothing is written and the status is
// 1. Without OUT.dg the summary shows where the abort left the graph.
TEST_F(EndToEnd, AbortDuringARunAndARefusedSecondStart)
{
    // 200 vertices labelled a give relabel.all far more than the 5 steps after which the run is
    // aborted.
    std::string graph = "directed graph Many\n{\n";
    for (int i = 1; i <= 200; i++)
        graph += "\tvertex " + std::to_string(i) + " { label a }\n";
    graph += "}\n";
    const std::string start = put("many.dg", graph);
    const std::regex ready("READY 'all'\\.\\.\\.[0-9.]+ seconds\\.");
    int status = -1;
    Lines lines = run(exampleArgs() + "--abort-after 5 relabel.all " + start, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // The seven lines are the banner, the empty line, RUNNING, the abort message, READY, the
    // summary and the final line. READY is still printed after an abort, and the summary counts
    // exactly the 5 steps done.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "RUNNING 'all'...");
    EXPECT_EQ(lines[3], "Program aborted by user");
    EXPECT_TRUE(std::regex_match(lines[4], ready)) << lines[4];
    EXPECT_EQ(lines[5].rfind("dorva_run: 200 vertices, 0 edges, 5 steps, ", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6], "dorva_run: the run was aborted");

    for (const std::string& out : {dir.path("out.dg"), start}) {
        put("out.dg", "what was there");
        // --second-start makes a second start during the run. It prints another banner, an empty
        // line and the refusal before the abort, which brings the output to 9 lines.
        lines = run(exampleArgs() + "--abort-after 3 --second-start relabel.all " + start + " " + out, &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 7),
                  (Lines{"RUNNING 'all'...", "== DORVA Interpreter v3 r2 ==", "",
                         "There is currently a program running!", "Program aborted by user"}));
        EXPECT_TRUE(std::regex_match(lines[7], ready)) << lines[7];
        EXPECT_EQ(lines[8], "dorva_run: the run was aborted; '" + out + "' is not written");
        EXPECT_EQ(readFile(dir.path("out.dg")), "what was there");
        // Even when it is named as the output, the start graph keeps the text it was created with.
        EXPECT_EQ(readFile(start), graph);
    }
}

TEST_F(EndToEnd, AbortAfterTakesOnlyAPositiveWholeNumber)
{
    const std::string rest = " relabel.all " + examples() + "/relabel/start.dg " + dir.path("out.dg");
    // n is quoted on the command line so that the empty value stays an argument. The values are
    // zero, a negative, non-digits, empty, a trailing letter, a leading plus, 2147483648 (one past
    // the largest int) and a number beyond 64 bits.
    for (const char* n : {"0", "-1", "abc", "", "5x", "+5", "2147483648", "99999999999999999999999"}) {
        int status = -1;
        EXPECT_EQ(run(exampleArgs() + "--abort-after '" + n + "'" + rest, &status),
                  Lines{"dorva_run: --abort-after needs a whole number of steps from 1 to 2147483647, not '"
                        + std::string(n) + "'"});
        // Status 2 and no output file show that the option is refused before any run.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << n << ": " << status;
        EXPECT_FALSE(fileExists(dir.path("out.dg"))) << n;
    }
    // The largest number: the run ends before it, so nothing is aborted.
    int status = -1;
    // 2147483647 is the largest int; relabel.all ends in far fewer steps, so the run completes
    // normally and writes its 4 b vertices.
    expectFrame(run(exampleArgs() + "--abort-after 2147483647" + rest, &status), "all", {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(labelCounts(dir.path("out.dg"))["b"], 4);
}

// A start graph that cannot be opened: the system's reason, not a syntax
// error at its first character.
TEST_F(EndToEnd, AStartGraphThatCannotBeOpenedSaysWhy)
{
    const std::string missing = dir.path("missing.dg");
    int status = -1;
    // The message carries the system's error text for the missing file; the status is 2, as for
    // other loading errors, and no output is created.
    EXPECT_EQ(run(exampleArgs() + "relabel.all " + missing + " " + dir.path("out.dg"), &status),
              (Lines{"File '" + missing + "' cannot be opened: No such file or directory",
                     "dorva_run: cannot load the graph '" + missing + "'"}));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_FALSE(fileExists(dir.path("out.dg")));
}

// Units that apply themselves nest as deep as they recurse. "sink" goes one
// level deeper for each vertex labelled a, relabelling it; "fall" does the
// same but fails below the last one. (The interpreter window's tests stop a
// run at that depth.)
TEST_F(EndToEnd, RecursionAHundredThousandLevelsDeep)
{
    // Each of the 100000 vertices labelled a adds one level of nesting.
    const int levels = 100000;
    put("d/mark.drl", relabelRule("mark", "a", "b"));
    // "sink" recurses only while d.mark matches, so it stops cleanly after the last a. "fall"
    // applies d.mark unconditionally, so the level after the last relabel fails.
    put("d.mod", "module d\ngraph class : DirectedGraph\nexports\n\ttransformation unit sink;\n"
                 "\ttransformation unit fall\nrealized by\n"
                 "\ttransformation unit sink\n\tinitial :\n\tbody :\n"
                 "\t\tif (d.mark) then\n\t\t\tapply once d.mark;\n\t\t\tapply once sink\n\t\tend\n\tterminal :\n\tend;\n"
                 "\ttransformation unit fall\n\tinitial :\n\tbody :\n"
                 "\t\tapply once d.mark;\n\t\tapply once fall\n\tterminal :\n\tend\nend.\n");
    std::string graph = "directed graph Deep\n{\n";
    for (int i = 1; i <= levels; i++)
        graph += "\tvertex " + std::to_string(i) + " { label a }\n";
    const std::string start = put("deep.dg", graph + "}\n");
    const std::string args = "--quiet --modules " + dir.path() + " --rules " + dir.path() + " ";
    const std::string out = dir.path("out.dg");

    int status = -1;
    Lines lines = run(args + "d.sink " + start + " " + out, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // With --quiet and no error only RUNNING and READY remain; on a mismatch the last line shows
    // what went wrong.
    ASSERT_EQ(lines.size(), 2u) << lines.back();
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("READY 'sink'\\.\\.\\.[0-9.]+ seconds\\."))) << lines[1];
    EXPECT_EQ(labelCounts(out)["b"], levels);

    put("out.dg", "what was there");
    // A failure at the deepest level unwinds every level to the worker. (An
    // AddressSanitizer build adds a warning of its own on the way.)
    lines = run(args + "d.fall " + start + " " + out, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const Lines report = {"caugh't: Reduced rule set without having applied a rule", "from class: dorvaEvalApply",
                          "of transformation unit: fall",
                          "dorva_run: the run failed; '" + out + "' is not written"};
    // Checked first so that taking the last four lines stays within the vector; the lines before
    // them may include the sanitizer's warning.
    ASSERT_GE(lines.size(), report.size());
    EXPECT_EQ(Lines(lines.end() - 4, lines.end()), report);
    EXPECT_EQ(readFile(out), "what was there");
}

TEST_F(EndToEnd, CompileErrorsAndBadUseEndTheRunner)
{
    put("bad.mod", "module bad\ngraph class : DirectedGraph\nexports\n");
    int status = 0;
    // Neither --rules nor an OUT.dg is given.
    Lines lines = run("--modules " + dir.path() + " bad.u " + examples() + "/tree/start.dg", &status);
    EXPECT_NE(status, 0);
    // The middle line is not checked, only the start of the first line and the whole last line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Module '" + dir.path("bad.mod") + "' contains errors near position 47 in line 4", 0),
              0u);
    EXPECT_EQ(lines[2], "dorva_run: module 'bad' does not compile");
}

TEST_F(EndToEnd, RelabelExampleTurnsEveryAIntoB)
{
    std::string out = dir.path("r.dg");
    expectFrame(run(exampleArgs() + "relabel.all " + examples() + "/relabel/start.dg " + out), "all", {});
    int edges = 0;
    auto counts = labelCounts(out, &edges);
    // The example's start graph has 6 vertices and 5 edges: its four a vertices become b, the two
    // c vertices stay, and every edge is kept.
    EXPECT_EQ(counts["b"], 4);
    EXPECT_EQ(counts["c"], 2);
    EXPECT_EQ(counts["a"], 0);
    EXPECT_EQ(edges, 5);
}

TEST_F(EndToEnd, WithoutAnOutputFileALineSumsTheRunUp)
{
    int status = -1;
    Lines lines = run(exampleArgs() + "relabel.all " + examples() + "/relabel/start.dg", &status);
    EXPECT_EQ(status, 0);
    // Banner, empty line, RUNNING, READY and the summary line. The summary counts 4 steps, one for
    // each a relabelled.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "RUNNING 'all'...");
    // The summary shows its seconds with exactly three decimals.
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("dorva_run: 6 vertices, 5 edges, 4 steps, [0-9]+\\.[0-9]{3} seconds; "
                                                      "the resulting graph is not written \\(no OUT\\.dg\\)")))
        << lines[4];
    // --quiet drops the summary with the banner.
    lines = run("--quiet " + exampleArgs() + "relabel.all " + examples() + "/relabel/start.dg");
    // With the banner and the summary gone, only RUNNING and READY remain.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "RUNNING 'all'...");
}

// A result that cannot be written: the line says where and why, the exit
// status is 1, and what was there stays.
TEST_F(EndToEnd, AResultThatCannotBeWrittenIsReported)
{
    std::string args = "--quiet " + exampleArgs() + "relabel.all " + examples() + "/relabel/start.dg ";
    int status = -1;
    std::string missing = dir.path("no/such/r.dg");
    // The path lies in a missing directory, so writing fails with the system's reason. The --quiet
    // output is then RUNNING, READY and this line.
    Lines lines = run(args + missing, &status);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "dorva_run: the resulting graph could not be written to '" + missing
                            + "': No such file or directory");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::string fifo = dir.path("r.dg");
    // A FIFO exists but is not a regular file. The interpreter refuses it with a line of its own,
    // and the runner's line then carries no system reason.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    lines = run(args + fifo, &status);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Graph not written to '" + fifo + "': it is not a regular file!!!");
    EXPECT_EQ(lines[3], "dorva_run: the resulting graph could not be written to '" + fifo + "'");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

TEST_F(EndToEnd, HelpAndAModuleThatIsNowhere)
{
    int status = -1;
    Lines lines = run("--help", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("usage: dorva_run ", 0), 0u) << lines[0];

    std::string graph = examples() + "/tree/start.dg";
    // The dots of a module name become directory separators and the part after the last dot is the
    // unit, so "lib.nowhere.u" looks for lib/nowhere.mod. A missing module ends with status 2.
    EXPECT_EQ(run("--modules " + dir.path() + " nowhere.g3 " + graph, &status),
              (Lines{"dorva_run: module 'nowhere' not found: no file 'nowhere.mod' in '" + dir.path()
                     + "' (dorvaModules)"}));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(run("--modules " + dir.path() + " lib.nowhere.u " + graph),
              (Lines{"dorva_run: module 'lib.nowhere' not found: no file 'lib/nowhere.mod' in '" + dir.path()
                     + "' (dorvaModules)"}));
    // A name without a dot has no unit part and is refused with a single line.
    EXPECT_EQ(run("--modules " + dir.path() + " nodot " + graph), (Lines{"dorva_run: 'nodot' is not MODULE.UNIT"}));
}

// Every wrong argument is named, then the usage follows; nothing runs and
// nothing is written.
TEST_F(EndToEnd, AWrongArgumentIsNamedBeforeTheUsage)
{
    const Lines help = run("--help");
    ASSERT_GE(help.size(), 2u);
    // The usage is the first two lines of the --help output; every wrong argument must print its
    // message followed by exactly these lines.
    const Lines usage(help.begin(), help.begin() + 2);
    EXPECT_EQ(usage[0].rfind("usage: dorva_run ", 0), 0u) << usage[0];
    const std::string unit = exampleArgs() + "tree.full " + examples() + "/tree/start.dg ";
    const std::string out = dir.path("out.dg");
    // Options are checked wherever they stand, also after the positional arguments. Of several
    // extra arguments only the first is named. Known options alone still leave both positionals
    // missing.
    const std::pair<std::string, std::string> cases[] = {
        {"--bogus", "dorva_run: unknown option '--bogus'"},
        {"--frob " + unit + out, "dorva_run: unknown option '--frob'"},
        {unit + out + " --quiet=1", "dorva_run: unknown option '--quiet=1'"},
        {unit + out + " --modules", "dorva_run: '--modules' needs a value"},
        {unit + out + " --rules", "dorva_run: '--rules' needs a value"},
        {unit + out + " --abort-after", "dorva_run: '--abort-after' needs a value"},
        {unit + out + " extra.dg", "dorva_run: one argument too many: 'extra.dg'"},
        {unit + out + " extra.dg more.dg", "dorva_run: one argument too many: 'extra.dg'"},
        {exampleArgs() + "tree.full", "dorva_run: START.dg is missing"},
        {"", "dorva_run: MODULE.UNIT and START.dg are missing"},
        {"--quiet --deterministic", "dorva_run: MODULE.UNIT and START.dg are missing"},
    };
    for (const auto& [args, message] : cases) {
        int status = -1;
        Lines expected = usage;
        expected.insert(expected.begin(), message);
        EXPECT_EQ(run(args, &status), expected) << args;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args << ": " << status;
        // Every case, even one with a complete unit and OUT.dg, ends before anything is written.
        EXPECT_FALSE(fileExists(out)) << args;
    }
}

namespace {

// The arguments of the README's dorva_run examples, as written for the top
// of the repository, with graphs written to folder instead of /tmp/.
std::vector<std::string> readmeExamples(const std::string& folder)
{
    std::istringstream readme(readFile(std::string(ZX_SOURCE_DIR) + "/README.md"));
    std::vector<std::string> commands;
    std::string line;
    while (std::getline(readme, line)) {
        // Only lines that begin with four spaces and the build path count, that is, indented code
        // lines that run dorva_run.
        if (line.rfind("    build/bin/dorva_run ", 0) != 0)
            continue;
        std::string command = line.substr(4);
        // A trailing backslash continues the command on the next line, which is joined without its
        // leading spaces.
        while (!command.empty() && command.back() == '\\' && std::getline(readme, line))
            command = command.substr(0, command.size() - 1) + line.substr(line.find_first_not_of(' '));
        // Removing the program path leaves the arguments with their leading space, which
        // runFromTheTop relies on.
        command.replace(0, std::string("build/bin/dorva_run").size(), "");
        // The search resumes past the inserted folder, so a folder that itself contains "/tmp/" is
        // not replaced again. For example, "/tmp/r.dg" with folder "/x/" becomes "/x/r.dg".
        for (std::size_t p = command.find("/tmp/"); p != std::string::npos; p = command.find("/tmp/", p + folder.size()))
            command.replace(p, 5, folder);
        commands.push_back(command);
    }
    return commands;
}

// Runs the command at the top of the repository with the build's dorva_run
// after shellSetUp (limits); its output in one text, status in *status.
std::string runFromTheTop(const std::string& shellSetUp, const std::string& args, int* status)
{
    // Changing to the top of the repository lets the README's relative paths resolve. shellSetUp
    // must be empty or end with "&& ", and args must begin with a space.
    Lines lines = runShell("cd " + std::string(ZX_SOURCE_DIR) + " && " + shellSetUp + ZX_BIN_DIR + "/dorva_run" + args,
                           status);
    std::string output;
    // Joined with newlines so that callers can search across line boundaries, as the address space
    // test does.
    for (const std::string& l : lines)
        output += l + "\n";
    return output;
}

}  // namespace

// The README's dorva_run examples, run as written from the top of the
// repository (with the build's bin directory and graphs written to the test's
// own folder instead of /tmp).
TEST_F(EndToEnd, ReadmeExamplesRunAsWritten)
{
    const std::vector<std::string> commands = readmeExamples(dir.path() + "/");
    // Exactly four commands are expected, so adding or dropping a README example makes this fail.
    ASSERT_EQ(commands.size(), 4u);
    for (const std::string& command : commands) {
        int status = -1;
        const std::string output = runFromTheTop("", command, &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << output;
        EXPECT_NE(output.find("READY '"), std::string::npos) << command << "\n" << output;
        EXPECT_EQ(output.find("caugh't"), std::string::npos) << command << "\n" << output;
    }
}

// Under a limit on its address space (ulimit -v, in KiB) dorva_run runs as
// it does without one: the heap's steps fit the limit, and where the limit
// leaves no room for the worker's 1 GiB stack, one line after the banner says
// what bounds the nesting instead (here the default stack of 8 MiB). A larger
// graph takes a few hundred MB of the limit, most of it in steps the heap
// grows by after the first.
TEST_F(EndToEnd, RunsUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    // Two checks are needed because GCC defines __SANITIZE_ADDRESS__ while Clang reports the
    // sanitizer through __has_feature.
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space at the start of dorva_run";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space at the start of dorva_run";
#endif
#endif
    const std::string refused =
        "The system refused the DORVA CPU a 1 GiB stack: units nest only while 4 MiB of its 8 MiB stack stay free\n";
    const std::vector<std::string> commands = readmeExamples(dir.path() + "/");
    ASSERT_EQ(commands.size(), 4u);
    for (const char* limit : {"200000", "500000", "1000000"}) {
        // ulimit -s 8192 fixes the stack at the 8 MiB named in refused. The address limits are in
        // KiB, from about 195 MiB to about 977 MiB.
        const std::string setUp = "ulimit -s 8192 && ulimit -v " + std::string(limit) + " && ";
        for (const std::string& command : commands) {
            int status = -1;
            const std::string output = runFromTheTop(setUp, command, &status);
            const std::string context = std::string(limit) + " KiB:" + command + "\n" + output;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << context;
            // The refusal must come right after the banner and its empty line and right before
            // RUNNING, at the very start of the output.
            EXPECT_EQ(output.find("== DORVA Interpreter v3 r2 ==\n\n" + refused + "RUNNING '"), 0u) << context;
            // Searching again past the first occurrence checks that the refusal is printed only
            // once per run.
            EXPECT_EQ(output.find(refused, output.find(refused) + 1), std::string::npos) << context;
            EXPECT_NE(output.find("READY '"), std::string::npos) << context;
            EXPECT_EQ(output.find("caugh't"), std::string::npos) << context;
        }
    }

    // A path of 200000 vertices labelled a joined by 199999 edges. relabel.all takes one step per
    // vertex, 200000 steps, under the 500000 KiB limit.
    const int vertices = 200000;
    std::string graph = "directed graph Path\n{\n";
    for (int i = 1; i <= vertices; i++)
        graph += "\tvertex " + std::to_string(i) + " { label a }\n";
    for (int i = 1; i < vertices; i++)
        graph += "\tedge " + std::to_string(i) + " -> " + std::to_string(i + 1) + " { label next }\n";
    const std::string start = put("path.dg", graph + "}\n");
    int status = -1;
    const std::string output =
        runFromTheTop("ulimit -s 8192 && ulimit -v 500000 && ", " " + exampleArgs() + "relabel.all " + start, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // Apart from the refusal line, the run prints RUNNING and READY as it would without a limit.
    EXPECT_NE(output.find(refused + "RUNNING 'all'...\nREADY 'all'..."), std::string::npos) << output;
    EXPECT_NE(output.find("\ndorva_run: 200000 vertices, 199999 edges, 200000 steps, "), std::string::npos) << output;
}
