#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/language/support/ModuleFixture.h"

using namespace zxtest;

namespace {

using Lines = std::vector<std::string>;

// Runs a shell command; its output lines (standard output and error).
Lines runShell(const std::string& command, int* status = nullptr)
{
    std::string cmd = command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    Lines lines;
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) {
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        lines.push_back(s);
    }
    int rc = p ? pclose(p) : -1;
    if (status)
        *status = rc;
    return lines;
}

// Runs dorva_run with these arguments; its output lines.
Lines run(const std::string& args, int* status = nullptr)
{
    return runShell(std::string(ZX_BIN_DIR) + "/dorva_run " + args, status);
}

std::string examples()
{
    return std::string(ZX_SOURCE_DIR) + "/examples/modules";
}

std::string exampleArgs()
{
    return "--modules " + examples() + " --rules " + examples() + " ";
}

// How many vertices carry each label in a .dg file.
std::map<std::string, int> labelCounts(const std::string& path, int* edges = nullptr)
{
    std::map<std::string, int> counts;
    std::istringstream in(readFile(path));
    std::string line;
    std::string pending;
    int e = 0;
    bool inVertex = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string w;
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
    if (edges)
        *edges = e;
    return counts;
}

void expectFrame(const Lines& lines, const std::string& unit, const Lines& middle)
{
    ASSERT_EQ(lines.size(), 4 + middle.size()) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines[0], "== DORVA Interpreter v3 r2 ==");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "RUNNING '" + unit + "'...");
    for (std::size_t i = 0; i < middle.size(); i++)
        EXPECT_EQ(lines[3 + i], middle[i]);
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("READY '" + unit + "'\\.\\.\\.[0-9.]+ seconds\\.")))
        << lines.back();
}

struct EndToEnd : ModuleFixture {};

}  // namespace

TEST_F(EndToEnd, SierpinskiGenerations)
{
    for (int g = 1; g <= 4; g++) {
        std::string out = dir.path("s.dg");
        Lines lines = run(exampleArgs() + "sierpinski.g" + std::to_string(g) + " " + examples()
                          + "/sierpinski/start.dg " + out);
        expectFrame(lines, "g" + std::to_string(g), {});
        int edges = 0;
        auto counts = labelCounts(out, &edges);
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
    EXPECT_EQ(counts["leaf"], 16);
    EXPECT_EQ(counts["node"], 15);
    EXPECT_EQ(edges, 30);
    std::string text = readFile(out);
    std::size_t deepest = 0;
    for (std::size_t p = text.find("integer n = 4"); p != std::string::npos; p = text.find("integer n = 4", p + 1))
        deepest++;
    EXPECT_EQ(deepest, 16u);
}

TEST_F(EndToEnd, GardenUsesEveryStatementKind)
{
    for (int round = 0; round < 3; round++) {
        std::string out = dir.path("g.dg");
        expectFrame(run(exampleArgs() + "garden.tend " + examples() + "/garden/start.dg " + out), "tend", {});
        auto counts = labelCounts(out);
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

TEST_F(EndToEnd, ErrorsAndViolationsAreReportedByTheWorker)
{
    put("t/mark.drl", relabelRule("mark", "a", "b"));
    put("t.mod", "module t\ngraph class : DirectedGraph\nexports\n"
                 "\ttransformation unit one;\n\ttransformation unit init;\n\ttransformation unit term\nrealized by\n"
                 "\ttransformation unit one\n\tinitial :\n\tbody :\n\t\tapply once t.mark\n\tterminal :\n\tend;\n"
                 "\ttransformation unit init\n\tinitial : (t.mark)\n\tbody :\n\t\tapply once t.mark\n\tterminal :\n\tend;\n"
                 "\ttransformation unit term\n\tinitial :\n\tbody :\n\t\tapply as long as possible t.mark\n"
                 "\tterminal : (vertices == 0)\n\tend\nend.\n");
    put("g.dg", "directed graph G\n{\n\tvertex 1 { label z }\n}\n");
    std::string args = "--quiet --modules " + dir.path() + " --rules " + dir.path() + " ";
    EXPECT_EQ(run(args + "t.one " + dir.path("g.dg")),
              (Lines{"RUNNING 'one'...", "caugh't: Reduced rule set without having applied a rule",
                     "from class: dorvaEvalApply", "of transformation unit: one"}));
    EXPECT_EQ(run(args + "t.init " + dir.path("g.dg")),
              (Lines{"RUNNING 'init'...", "caugh't: Initial condition violated!", "of transformation unit: init"}));
    EXPECT_EQ(run(args + "t.term " + dir.path("g.dg")),
              (Lines{"RUNNING 'term'...", "caugh't: Terminal condition violated!", "of transformation unit: term"}));
}

TEST_F(EndToEnd, AbortDuringARunAndARefusedSecondStart)
{
    std::string graph = "directed graph Many\n{\n";
    for (int i = 1; i <= 200; i++)
        graph += "\tvertex " + std::to_string(i) + " { label a }\n";
    put("many.dg", graph + "}\n");
    std::string out = dir.path("out.dg");
    Lines lines = run(exampleArgs() + "--abort-after 5 relabel.all " + dir.path("many.dg") + " " + out);
    expectFrame(lines, "all", {"Program aborted by user"});
    auto counts = labelCounts(out);
    EXPECT_EQ(counts["b"], 5);
    EXPECT_EQ(counts["a"], 195);
    lines = run(exampleArgs() + "--abort-after 3 --second-start relabel.all " + dir.path("many.dg") + " " + out);
    expectFrame(lines, "all",
                {"== DORVA Interpreter v3 r2 ==", "", "There is currently a program running!",
                 "Program aborted by user"});
    EXPECT_EQ(labelCounts(out)["b"], 3);
}

TEST_F(EndToEnd, CompileErrorsAndBadUseEndTheRunner)
{
    put("bad.mod", "module bad\ngraph class : DirectedGraph\nexports\n");
    int status = 0;
    Lines lines = run("--modules " + dir.path() + " bad.u " + examples() + "/tree/start.dg", &status);
    EXPECT_NE(status, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Module '" + dir.path("bad.mod") + "' contains errors near position 47 in line 4", 0),
              0u);
    EXPECT_EQ(lines[2], "dorva_run: no exported unit 'bad.u'");
}

TEST_F(EndToEnd, RelabelExampleTurnsEveryAIntoB)
{
    std::string out = dir.path("r.dg");
    expectFrame(run(exampleArgs() + "relabel.all " + examples() + "/relabel/start.dg " + out), "all", {});
    int edges = 0;
    auto counts = labelCounts(out, &edges);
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
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "RUNNING 'all'...");
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("dorva_run: 6 vertices, 5 edges, 4 steps, [0-9]+\\.[0-9]{3} seconds; "
                                                      "the resulting graph is not written \\(no OUT\\.dg\\)")))
        << lines[4];
    // --quiet drops the summary with the banner.
    lines = run("--quiet " + exampleArgs() + "relabel.all " + examples() + "/relabel/start.dg");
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
    Lines lines = run(args + missing, &status);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "dorva_run: the resulting graph could not be written to '" + missing
                            + "': No such file or directory");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::string fifo = dir.path("r.dg");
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

    Lines bad = run("--bogus", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(bad.at(0).rfind("usage: dorva_run ", 0), 0u);

    std::string graph = examples() + "/tree/start.dg";
    EXPECT_EQ(run("--modules " + dir.path() + " nowhere.g3 " + graph, &status),
              (Lines{"dorva_run: module 'nowhere' not found: no file 'nowhere.mod' in '" + dir.path()
                     + "' (dorvaModules)"}));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(run("--modules " + dir.path() + " lib.nowhere.u " + graph),
              (Lines{"dorva_run: module 'lib.nowhere' not found: no file 'lib/nowhere.mod' in '" + dir.path()
                     + "' (dorvaModules)"}));
    EXPECT_EQ(run("--modules " + dir.path() + " nodot " + graph), (Lines{"dorva_run: 'nodot' is not MODULE.UNIT"}));
}

// The README's dorva_run examples, run as written from the top of the
// repository (with the build's bin directory and graphs written to the test's
// own folder instead of /tmp).
TEST_F(EndToEnd, ReadmeExamplesRunAsWritten)
{
    std::istringstream readme(readFile(std::string(ZX_SOURCE_DIR) + "/README.md"));
    std::vector<std::string> commands;
    std::string line;
    while (std::getline(readme, line)) {
        if (line.rfind("    build/bin/dorva_run ", 0) != 0)
            continue;
        std::string command = line.substr(4);
        while (!command.empty() && command.back() == '\\' && std::getline(readme, line))
            command = command.substr(0, command.size() - 1) + line.substr(line.find_first_not_of(' '));
        commands.push_back(command);
    }
    ASSERT_EQ(commands.size(), 4u);
    for (std::string command : commands) {
        command.replace(0, std::string("build/bin/dorva_run").size(), "");
        std::string folder = dir.path() + "/";
        for (std::size_t p = command.find("/tmp/"); p != std::string::npos; p = command.find("/tmp/", p + folder.size()))
            command.replace(p, 5, folder);
        int status = -1;
        Lines lines =
            runShell("cd " + std::string(ZX_SOURCE_DIR) + " && " + ZX_BIN_DIR + "/dorva_run" + command, &status);
        std::string output;
        for (const std::string& l : lines)
            output += l + "\n";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << output;
        EXPECT_NE(output.find("READY '"), std::string::npos) << command << "\n" << output;
        EXPECT_EQ(output.find("caugh't"), std::string::npos) << command << "\n" << output;
    }
}
