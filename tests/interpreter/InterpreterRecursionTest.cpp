// Units that apply themselves in the interpreter window: an endless one ends
// its run as failed at the nesting bound, one a hundred thousand levels deep
// runs and stops there, and the window answers all along.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "language/Statement.h"
#include "tests/interpreter/InterpreterFixture.h"

namespace {

using namespace zxtest;
using namespace std::chrono_literals;

// "forever" applies itself without end; "plunge" goes one level deeper for
// each vertex labelled a, relabelling it, and below the last one waits in a
// call until the run is aborted (zxcalltest.so counts it in callsHeld()).
const char* const deepModule =
    "module deep\ngraph class : DirectedGraph\nexports\n\ttransformation unit forever;\n"
    "\ttransformation unit plunge\nrealized by\n"
    "\ttransformation unit forever\n\tinitial :\n\tbody :\n\t\tapply once forever\n\tterminal :\n\tend;\n"
    "\ttransformation unit plunge\n\tinitial :\n\tbody :\n"
    "\t\tif (relabel.mark) then\n\t\t\tapply once relabel.mark;\n\t\t\tapply once plunge\n"
    "\t\telse\n\t\t\tcall zxcalltest.holdUntilAborted\n\t\tend\n\tterminal :\n\tend\nend.\n";

// Measured: 20,000 levels take a minute there, twice as many four times that.
[[maybe_unused]] const char* const skipReason =
    "under ThreadSanitizer a run takes time in the square of its depth";

class InterpreterRecursionTest : public InterpreterTest {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << skipReason;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
        GTEST_SKIP() << skipReason;
#endif
#endif
        InterpreterTest::SetUp();
        const std::string file = scratchFile("deep.mod", deepModule);
        const std::string examples = std::string(ZX_SOURCE_DIR) + "/examples/modules";
        m_modules.emplace("dorvaModules", (examples + ";" + file.substr(0, file.rfind('/'))).c_str());
    }
    void TearDown() override
    {
        m_modules.reset();
        InterpreterTest::TearDown();
    }

    // How often zxcalltest.holdUntilAborted was entered (the library is loaded
    // by the module's call statement).
    static int callsHeld()
    {
        void* library = dlopen("zxcalltest.so", RTLD_NOW | RTLD_NOLOAD);
        auto* count = library ? reinterpret_cast<int (*)()>(dlsym(library, "callsHeld")) : nullptr;
        const int n = count ? count() : -1;
        if (library)
            dlclose(library);
        return n;
    }

    int labelled(const char* label) const
    {
        const std::vector<std::string> labels = vertexLabels();
        return static_cast<int>(std::count(labels.begin(), labels.end(), label));
    }

    // Deep runs take their time in sanitizer builds.
    bool idleWithin(std::chrono::milliseconds timeout) const
    {
        return pumpUntil(
            [&] { return !m_window->getCPU().isRunning() && status() == InterpreterFrame::idleText; }, timeout);
    }

private:
    std::optional<EnvVar> m_modules;
};

TEST_F(InterpreterRecursionTest, EndlessRecursionEndsAsAFailedRunAndTheWindowGoesOn)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(3)));
    ASSERT_TRUE(m_window->start(unit("deep.forever")));
    ASSERT_TRUE(idleWithin(120s));
    const wxString failure = wxString::Format("RUNNING 'forever'...\ncaugh't: Nesting too deep! transformation "
                                              "unit: forever at depth %d\n",
                                              dorvaMaxUnitDepth + 1);
    EXPECT_TRUE(consoleContains(failure)) << consoleText();
    EXPECT_FALSE(consoleText().Contains("READY")) << consoleText();
    EXPECT_EQ(m_window->getCPU().getOutcome(), dorvaCPU::failed);
    EXPECT_EQ(labelled("a"), 3);
    // The window and its worker go on.
    ASSERT_TRUE(runToEnd("relabel.all"));
    EXPECT_EQ(labelled("b"), 3);
    EXPECT_EQ(m_window->getCPU().getOutcome(), dorvaCPU::completed);
}

TEST_F(InterpreterRecursionTest, AHundredThousandLevelsDeepRunAndStop)
{
    const int levels = 100000;
    ASSERT_TRUE(loadGraph(isolatedVertices(levels)));
    const int heldBefore = std::max(callsHeld(), 0);
    ASSERT_TRUE(m_window->start(unit("deep.plunge")));
    // The worker waits in the call below the deepest level: the graph is the
    // GUI thread's meanwhile.
    ASSERT_TRUE(pumpUntil([&] { return callsHeld() > heldBefore || !m_window->getCPU().isRunning(); }, 300s))
        << consoleText();
    ASSERT_TRUE(m_window->getCPU().isRunning()) << consoleText();
    EXPECT_EQ(labelled("b"), levels);
    EXPECT_EQ(status(), "Running plunge...");
    ASSERT_TRUE(clickMenu(m_window, InterpreterFrame::stopCommand));
    ASSERT_TRUE(idleWithin(120s));
    EXPECT_TRUE(consoleContains("RUNNING 'plunge'...\nProgram aborted by user\nREADY 'plunge'...")) << consoleText();
    EXPECT_EQ(m_window->getCPU().getOutcome(), dorvaCPU::aborted);
    EXPECT_EQ(labelled("b"), levels);
    EXPECT_EQ(sceneObjects(), levels);
}

}  // namespace
