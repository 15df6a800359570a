// The rule editor in the program: "&New graphrule..." of the main window
// opens one, and a rule drawn in it and saved is found and applied by a
// compiled module through the language system (its worker thread).

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "RuleEditorFixture.h"
#include "app/MainFrame.h"
#include "app/RulePropertiesDialog.h"
#include "language/Compiler.h"
#include "language/InterpreterCPU.h"
#include "language/ModuleManager.h"
#include "tests/app/AppFixture.h"
#include "tests/language/support/LanguageTestSupport.h"

namespace {

using namespace zxtest;
using C = RuleEditorFrame;

TEST_F(AppTest, NewGraphruleOpensARuleEditor)
{
    auto editors = [&] {
        int n = 0;
        for (wxWindow* w : m_main->GetChildren())
            n += dynamic_cast<RuleEditorFrame*>(w) != nullptr;
        return n;
    };
    ASSERT_TRUE(clickMenu(m_main, MainFrame::newRuleCommand));
    ASSERT_TRUE(clickMenu(m_main, MainFrame::newRuleCommand));
    ASSERT_EQ(editors(), 2);
    for (wxWindow* w : m_main->GetChildren())
        if (auto* editor = dynamic_cast<RuleEditorFrame*>(w)) {
            EXPECT_EQ(editor->GetTitle(), "3D Rule Editor - untitled");
            EXPECT_TRUE(pumpUntil([&] { return editor->IsShownOnScreen(); }));
        }
}

// The editor on its own, and the places a module finds its rules.
class DrawnRuleTest : public RuleEditorTest {
protected:
    DrawnRuleTest()
        : modules("dorvaModules", dir.path().c_str()),
          rules("dorvaGraphRules", dir.path().c_str()),
          ruleExt("DirectedGraphEXTRULE", "drl"),
          graphExt("DirectedGraphEXTGRAPH", "dg"),
          classes("dorvaGraphClasses", nullptr)
    {
    }

    EnvVar modules, rules, ruleExt, graphExt, classes;
};

TEST_F(DrawnRuleTest, ARuleDrawnAndSavedInTheEditorRunsInAModule)
{
    // Left: one sphere. Right: the same sphere and a copy beside it; the two
    // spheres linked: the rule keeps the vertex and adds one.
    tool(C::sphereVertex);
    tool(C::rightSideTool);
    tool(C::sphereVertex);
    ASSERT_TRUE(waitFrames());
    tool(C::selectTool);
    ASSERT_TRUE(click(R, objectOf(R, vertex(R, 0))));
    ASSERT_EQ(navigator(R)->getSelected(), objectOf(R, vertex(R, 0)));
    editor->OnMenuCommand(C::copyCommand);
    ASSERT_EQ(view(R)->getGraph()->vertexCount(), 2);

    tool(C::interfaceTool);
    ASSERT_TRUE(waitFrames());
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 0))));
    ASSERT_TRUE(click(R, objectOf(R, vertex(R, 0))));
    ASSERT_TRUE(movePointer(canvas(L), wxPoint(4, 4)));
    ASSERT_TRUE(pumpUntil([&] { return rule()->getInterface()->getVertexPairs()->count() == 1; }));
    EXPECT_EQ(label(L, vertex(L, 0)), "1: ");

    const std::string path = dir.path("grow.drl");
    wxTEST_DIALOG(clickMenu(editor, C::saveCommand),
                  ExpectMessageBox("Graphrule is still unnamed!!!\nDo you want to give it a name?", "Warning",
                                   wxID_YES),
                  ExpectRuleProperties("grow", ""), ExpectFileDialog(path));
    ASSERT_EQ(readFile(path).rfind("directed graphrule grow", 0), 0u) << readFile(path);

    dir.write("garden.mod", "module garden\ngraph class : DirectedGraph\nexports\n\ttransformation unit u\n"
                            "realized by\n\ttransformation unit u\n\tinitial :\n\tbody :\n\t\tapply 3 times grow\n"
                            "\tterminal :\n\tend\nend.\n");
    dir.write("seed.dg", "directed graph seed {\n\tvertex 1\n}\n");
    ConsoleCapture console;
    dorvaModuleManager manager;
    Graph* graph = manager.loadGraph(String(dir.path("seed").c_str()), "DirectedGraph");
    ASSERT_NE(graph, nullptr);
    dorvaCPU cpu;
    ASSERT_EQ(cpu.start("garden.u", graph, nullptr, 1, &manager), 1);
    ASSERT_EQ(cpu.waitUntilIdle(20000), 1);
    auto* grown = toDirectedGraph(graph);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->vertexCount(), 4) << "three applications, one new vertex each";
    std::string lines;
    for (const std::string& l : console.lines)
        lines += l + "\n";
    EXPECT_EQ(lines.find("rror"), std::string::npos) << lines;
    delete graph;
}

}  // namespace
