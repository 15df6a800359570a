#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "language/DorvaException.h"
#include "language/InterpreterCPU.h"
#include "language/Statement.h"
#include "tests/language/support/ModuleFixture.h"
#include "tests/support/AddressSpaceLimit.h"

using namespace zxtest;

namespace {

using Lines = std::vector<std::string>;

// A statement that runs a function on the worker.
class Action : public dorvaStatement {
public:
    explicit Action(std::function<void(int*)> f) : dorvaStatement(kindCall), m_f(std::move(f)) {}
    void evaluate(Graph*, dorvaTransformationUnit*, GraphObserver*, int* abort) override { m_f(abort); }

private:
    std::function<void(int*)> m_f;
};

// A unit whose body is one action.
std::unique_ptr<dorvaTransformationUnit> unitDoing(const char* name, std::function<void(int*)> f)
{
    auto u = std::make_unique<dorvaTransformationUnit>(name);
    u->setNext(new Action(std::move(f)));
    return u;
}

// A unit that loops (while true) until aborted, pausing 1 ms per round.
std::unique_ptr<dorvaTransformationUnit> endlessUnit(dorvaCPU* cpu, std::atomic<int>* rounds)
{
    auto u = std::make_unique<dorvaTransformationUnit>("endless");
    auto* w = new dorvaWhile;
    w->setCondition(new ScriptedCondition({1}));
    w->setBody(new Action([cpu, rounds](int*) {
        rounds->fetch_add(1);
        cpu->pause(1);
    }));
    u->setNext(w);
    return u;
}

bool isReadyLine(const std::string& line, const std::string& unit)
{
    return std::regex_match(line, std::regex("READY '" + unit + "'\\.\\.\\.[0-9]+\\.[0-9]{6} seconds\\."));
}

struct CpuTest : ::testing::Test {
    void runToEnd(dorvaCPU& cpu)
    {
        ASSERT_EQ(cpu.waitUntilIdle(20000), 1);
    }
    ConsoleCapture console;
};

}  // namespace

TEST_F(CpuTest, RunPrintsBannerRunningAndReady)
{
    std::atomic<int> ran{0};
    auto unit = unitDoing("work", [&](int*) { ran = 1; });
    dorvaCPU cpu;
    EXPECT_EQ(cpu.isRunning(), 0);
    ASSERT_EQ(cpu.start(unit.get(), nullptr, nullptr, 0), 1);
    runToEnd(cpu);
    EXPECT_EQ(ran.load(), 1);
    ASSERT_EQ(console.lines.size(), 4u);
    EXPECT_EQ(console.lines[0], "== DORVA Interpreter v3 r2 ==");
    EXPECT_EQ(console.lines[1], "");
    EXPECT_EQ(console.lines[2], "RUNNING 'work'...");
    EXPECT_TRUE(isReadyLine(console.lines[3], "work")) << console.lines[3];
    // Quiet: no banner; the same object runs again.
    console.lines.clear();
    ASSERT_EQ(cpu.start(unit.get(), nullptr, nullptr, 1), 1);
    runToEnd(cpu);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], "RUNNING 'work'...");
}

TEST_F(CpuTest, NullUnitIsRefusedSilentlyAfterTheBanner)
{
    dorvaCPU cpu;
    EXPECT_EQ(cpu.start(static_cast<dorvaTransformationUnit*>(nullptr), nullptr, nullptr, 0), 0);
    EXPECT_EQ(console.lines, (Lines{"== DORVA Interpreter v3 r2 ==", ""}));
    EXPECT_EQ(cpu.abort(), 1);  // idle: at once
}

TEST_F(CpuTest, SecondStartIsRefusedAndLeavesTheRunAlone)
{
    std::atomic<int> release{0}, entered{0};
    dorvaCPU cpu;
    auto unit = unitDoing("slow", [&](int*) {
        entered = 1;
        while (!release.load() && cpu.pause(1))
            ;
    });
    ASSERT_EQ(cpu.start(unit.get(), nullptr, nullptr, 1), 1);
    while (!entered.load())
        std::this_thread::yield();
    EXPECT_EQ(cpu.start(unit.get(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(cpu.isRunning(), 1);
    release = 1;
    runToEnd(cpu);
    ASSERT_EQ(console.lines.size(), 5u);
    EXPECT_EQ(console.lines[0], "RUNNING 'slow'...");
    EXPECT_EQ(console.lines[1], "== DORVA Interpreter v3 r2 ==");
    EXPECT_EQ(console.lines[2], "");
    EXPECT_EQ(console.lines[3], "There is currently a program running!");
    EXPECT_TRUE(isReadyLine(console.lines[4], "slow"));
}

TEST_F(CpuTest, AbortStopsTheRunAndWakesAPausingObserver)
{
    std::atomic<int> paused{0}, listened{0};
    dorvaCPU cpu;
    cpu.setAbortListener([&] { listened++; });
    auto unit = unitDoing("sleeper", [&](int*) {
        paused = 1;
        EXPECT_EQ(cpu.pause(600000), 0);  // an abort ends the pause
    });
    ASSERT_EQ(cpu.start(unit.get(), nullptr, nullptr, 1), 1);
    while (!paused.load())
        std::this_thread::yield();
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(cpu.abort(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(cpu.isRunning(), 0);
    EXPECT_EQ(cpu.isAborted(), 1);
    EXPECT_EQ(listened.load(), 1);
    ASSERT_EQ(console.lines.size(), 3u);
    EXPECT_EQ(console.lines[1], "Program aborted by user");
    EXPECT_TRUE(isReadyLine(console.lines[2], "sleeper"));
}

TEST_F(CpuTest, AbortWaitIsBounded)
{
    dorvaCPU cpu;
    std::atomic<int> release{0}, entered{0};
    auto unit = unitDoing("stubborn", [&](int*) {
        entered = 1;
        while (!release.load())  // ignores the abort flag for a while
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_EQ(cpu.start(unit.get(), nullptr, nullptr, 1), 1);
    while (!entered.load())
        std::this_thread::yield();
    EXPECT_EQ(cpu.abort(20), 0);
    EXPECT_EQ(cpu.isRunning(), 1);
    release = 1;
    EXPECT_EQ(cpu.waitUntilIdle(20000), 1);
}

TEST_F(CpuTest, RunTimeErrorsAndViolationsAreReportedWithoutReady)
{
    dorvaCPU cpu;
    dorvaTransformationUnit inner("inner");
    auto failing = unitDoing("outer", [&](int*) { throw dorvaRuntimeException("dorvaEvalApply", "broken", &inner); });
    auto initial = std::make_unique<dorvaTransformationUnit>("init");
    initial->setInitial(new ScriptedCondition({0}));
    auto terminal = std::make_unique<dorvaTransformationUnit>("term");
    terminal->setTerminal(new ScriptedCondition({0}));
    auto foreign = unitDoing("foreign", [](int*) { throw std::runtime_error("plug-in trouble"); });
    auto plain = unitDoing("plain", [](int*) { throw dorvaException("dorvaLibrary", "No library loaded!!!"); });
    struct Case {
        dorvaTransformationUnit* unit;
        Lines lines;
    } cases[] = {
        {failing.get(), {"caugh't: broken", "from class: dorvaEvalApply", "of transformation unit: inner"}},
        {initial.get(), {"caugh't: Initial condition violated!", "of transformation unit: init"}},
        {terminal.get(), {"caugh't: Terminal condition violated!", "of transformation unit: term"}},
        {foreign.get(), {"caugh't: plug-in trouble"}},
        {plain.get(), {"caugh't: No library loaded!!!", "from class: dorvaLibrary"}},
    };
    for (const Case& c : cases) {
        console.lines.clear();
        ASSERT_EQ(cpu.start(c.unit, nullptr, nullptr, 1), 1);
        runToEnd(cpu);
        Lines expected{"RUNNING '" + std::string(c.unit->getName().cstr()) + "'..."};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(console.lines, expected);
        EXPECT_EQ(cpu.isRunning(), 0);
    }
}

TEST_F(CpuTest, StartByNameFindsExportedUnits)
{
    TempDir dir;
    dir.write("m.mod", moduleWith("m", "call zxcalltest.notify"));
    EnvVar modules("dorvaModules", dir.path().c_str());
    dorvaModuleManager manager;
    dorvaCPU cpu;
    EXPECT_EQ(cpu.start("m.nothing", nullptr, nullptr, 1, &manager), 0);
    ASSERT_EQ(cpu.start("m.u", nullptr, nullptr, 1, &manager), 1);
    runToEnd(cpu);
    EXPECT_EQ(console.lines.front(), "RUNNING 'u'...");
}

TEST_F(CpuTest, HundredStartAbortCyclesRunClean)
{
    dorvaCPU cpu;
    std::atomic<int> rounds{0};
    auto unit = endlessUnit(&cpu, &rounds);
    for (int k = 0; k < 100; k++) {
        ASSERT_EQ(cpu.start(unit.get(), nullptr, nullptr, 1), 1) << k;
        if (k % 2)
            while (rounds.load() == 0)
                std::this_thread::yield();
        ASSERT_EQ(cpu.abort(), 1) << k;
        ASSERT_EQ(cpu.isRunning(), 0);
    }
    // Each run printed RUNNING, the abort line and READY.
    EXPECT_EQ(console.lines.size(), 300u);
}

TEST_F(CpuTest, DestroyingARunningWorkerAbortsAndJoinsIt)
{
    std::atomic<int> rounds{0};
    std::unique_ptr<dorvaTransformationUnit> unit;  // outlives the worker
    {
        dorvaCPU cpu;
        unit = endlessUnit(&cpu, &rounds);
        ASSERT_EQ(cpu.start(unit.get(), nullptr, nullptr, 1), 1);
        while (rounds.load() == 0)
            std::this_thread::yield();
    }
    EXPECT_GT(rounds.load(), 0);
    EXPECT_EQ(console.lines.back().rfind("READY 'endless'", 0), 0u);
}

namespace {

// Three runs of a unit, the first two on one worker, the last on another,
// with the address space limited so that the workers' stacks are refused:
// what went wrong, or "".
std::string runThreeTimesUnderALimit(const std::vector<std::string>& lines)
{
    std::string problems;
    if (!zxtest::limitAddressSpace(256u << 20))
        problems += "no limit; ";
    auto unit = unitDoing("work", [](int*) {});
    dorvaCPU first;
    dorvaCPU second;
    for (dorvaCPU* cpu : {&first, &first, &second})
        if (cpu->start(unit.get(), nullptr, nullptr, 1) != 1 || cpu->waitUntilIdle(20000) != 1
            || cpu->getOutcome() != dorvaCPU::completed)
            problems += "a run did not complete; ";
    const std::regex refused("The system refused the DORVA CPU a 1 GiB stack: units nest only while "
                             "[0-9]+ [KM]iB of its [0-9]+ [KM]iB stack stay free");
    if (lines.size() != 7 || !std::regex_match(lines.at(0), refused))
        problems += std::to_string(lines.size()) + " lines, the first: " + (lines.empty() ? "" : lines[0]) + "; ";
    for (std::size_t i = 1; i < lines.size(); i++)
        if (i % 2 ? lines[i] != "RUNNING 'work'..." : !isReadyLine(lines[i], "work"))
            problems += "line " + std::to_string(i) + ": " + lines[i] + "; ";
    return problems;
}

}  // namespace

// Where the system refuses the worker its stack (here: an address-space limit
// that leaves no room for it, in a child process of its own), the runs go on
// on the default stack, and the first of the process says so before it
// begins; later runs, on this worker or another, do not repeat it.
TEST_F(CpuTest, ARefusedStackIsSaidOnceAndTheRunsGoOn)
{
    EXPECT_EXIT(
        {
            const std::string problems = runThreeTimesUnderALimit(console.lines);
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// ---- abort during a match search --------------------------------------------------------

namespace {

// Ten vertices labelled a, kept as they are, and a condition that never
// holds: on forty vertices labelled a its match search would run for hours.
std::string endlessSearchRule()
{
    std::string left, interface, right;
    for (int i = 1; i <= 10; i++) {
        left += "\t\tvertex " + std::to_string(i) + " { label a }\n";
        interface += "\t\tvertex " + std::to_string(i) + " <-> " + std::to_string(10 + i) + "\n";
        right += "\t\tvertex " + std::to_string(10 + i) + " { label a }\n";
    }
    return "directed graphrule ten\n{\n\tleft-hand side\n\t{\n" + left + "\t}\n\tinterface\n\t{\n" + interface
        + "\t}\n\tright-hand side\n\t{\n" + right + "\t}\n\tapplication condition = [false]\n}\n";
}

struct SearchAbortTest : ModuleFixture {
    void SetUp() override
    {
        put("ten.drl", endlessSearchRule());
        for (int i = 0; i < 40; i++)
            host.addVertex()->setLabel("a");
    }
    DirectedGraph host;
};

}  // namespace

// An aborted search is no "no match": the run ends with the abort line only,
// never with the apply statement's "Reduced rule set ..." or a condition
// taken as false going on.
TEST_F(SearchAbortTest, AbortReachesTheSearchOfAnApplyAndOfAConditionAlike)
{
    const char* bodies[] = {"apply once ten", "apply 3 times ten", "while (ten) do apply once ten end",
                            "if (ten) then apply once ten else apply once ten end"};
    int k = 0;
    for (const char* body : bodies) {
        std::string name = "m" + std::to_string(k++);
        dorvaCompiler* m = compile(name, moduleWith(name, body));
        ASSERT_NE(m, nullptr) << body;
        console.lines.clear();
        dorvaCPU cpu;
        ASSERT_EQ(cpu.start(m->getExportedUnit("u"), &host, nullptr, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(cpu.abort(5000), 1) << body;
        ASSERT_EQ(console.lines.size(), 3u) << body;
        EXPECT_EQ(console.lines[0], "RUNNING 'u'...");
        EXPECT_EQ(console.lines[1], "Program aborted by user") << body;
        EXPECT_TRUE(isReadyLine(console.lines[2], "u")) << console.lines[2];
        EXPECT_EQ(host.vertexCount(), 40);
    }
}

TEST_F(SearchAbortTest, DestroyingTheWorkerDuringASearchEndsIt)
{
    dorvaCompiler* m = compile("m", moduleWith("m", "apply once ten"));
    ASSERT_NE(m, nullptr);
    {
        dorvaCPU cpu;
        ASSERT_EQ(cpu.start(m->getExportedUnit("u"), &host, nullptr, 1), 1);
        // A worker destroyed before its thread got going never runs: wait
        // for the run's first line, then give it time to enter the search.
        while (console.flushed.load(std::memory_order_acquire) == 0)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines.front(), "RUNNING 'u'...");
    EXPECT_EQ(console.lines.back().rfind("READY 'u'", 0), 0u);
}
