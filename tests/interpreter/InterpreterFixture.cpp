/*
 * Drives the application's interpreter window for interpreter tests. SetUp points module and
 * graph-rule lookup at the example modules through environment variables, starts the application
 * through AppTest, opens an interpreter window from the main frame's menu, and waits until it is
 * on screen. TearDown stops the application before restoring the variables and removing the
 * scratch directory. The helpers act through menu commands and file dialogs as a user would, and
 * poll with pumpUntil rather than assuming an action finishes at once. Scene queries take a
 * RenderLock on the view's context before walking the world.
 */
#include "tests/interpreter/InterpreterFixture.h"

#include <algorithm>

#include "app/MainFrame.h"
#include "graph/DirectedGraphVertex.h"
#include "language/ModuleManager.h"
#include "scene/OVXobject.h"
#include "scene/OVXscene.h"
#include "views/GraphView.h"
#include "views/RenderLock.h"

namespace {

const std::string examples = std::string(ZX_SOURCE_DIR) + "/examples/modules";

}  // namespace

void InterpreterTest::SetUp()
{
    m_dir = std::make_unique<zxtest::TempDir>();
    for (const char* name : {"dorvaModules", "dorvaGraphRules"})
        m_env.push_back(std::make_unique<zxtest::EnvVar>(name, examples.c_str()));
    m_env.push_back(std::make_unique<zxtest::EnvVar>("dorvaGraphClasses", nullptr));
    m_env.push_back(std::make_unique<zxtest::EnvVar>("DirectedGraphEXTRULE", "drl"));
    m_env.push_back(std::make_unique<zxtest::EnvVar>("DirectedGraphEXTGRAPH", "dg"));
    m_env.push_back(std::make_unique<zxtest::EnvVar>("ZentabrixLayout", ZX_PLUGIN_DIR));
    m_env.push_back(std::make_unique<zxtest::EnvVar>("ZentabrixFont", nullptr));
    // The variables above are all set before AppTest::SetUp starts the application.
    AppTest::SetUp();
    ASSERT_TRUE(zxtest::clickMenu(m_main, MainFrame::newInterpreterCommand));
    // Scans the main frame's children for the InterpreterFrame opened by the menu command; if
    // there are several, the last one found is kept.
    for (wxWindow* w : m_main->GetChildren())
        if (auto* frame = dynamic_cast<InterpreterFrame*>(w))
            m_window = frame;
    ASSERT_NE(m_window, nullptr);
    ASSERT_TRUE(zxtest::pumpUntil([&] { return m_window->IsShownOnScreen(); }));
    clearConsole();
}

void InterpreterTest::TearDown()
{
    // The application shuts down before the variables are restored and the directory is removed,
    // the reverse of SetUp.
    AppTest::TearDown();
    m_env.clear();
    m_dir.reset();
}

bool InterpreterTest::consoleContains(const wxString& part) const
{
    return zxtest::pumpUntil([&] { return consoleText().Contains(part); });
}

void InterpreterTest::emptyConsole()
{
    ASSERT_TRUE(zxtest::clickMenu(m_console, ConsoleFrame::clearCommand));
    ASSERT_EQ(consoleText(), "");
}

bool InterpreterTest::loadGraph(const std::string& path)
{
    const int before = graph()->vertexCount();
    const wxString file = wxString::FromUTF8(path);
    // A modified graph makes the load command ask first; that message box is answered OK before
    // the file dialog receives the path.
    if (m_window->getView()->isModified()) {
        wxTEST_DIALOG(zxtest::clickMenu(m_window, InterpreterFrame::loadCommand),
                      zxtest::ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK), zxtest::ExpectFileDialog(file));
    } else {
        wxTEST_DIALOG(zxtest::clickMenu(m_window, InterpreterFrame::loadCommand), zxtest::ExpectFileDialog(file));
    }
    // Loading counts as done when the vertex count changed or is above zero. Otherwise the console
    // gets up to 500 ms to show an error, which goes into the failure message.
    if (graph()->vertexCount() != before || graph()->vertexCount() > 0)
        return true;
    zxtest::pumpUntil([&] { return !consoleText().empty(); }, std::chrono::milliseconds(500));
    ADD_FAILURE() << "not loaded: " << path << "\n" << consoleText();
    return false;
}

std::string InterpreterTest::exampleGraph(const std::string& name)
{
    return examples + "/" + name + "/start.dg";
}

std::string InterpreterTest::isolatedVertices(int n)
{
    // Builds a graph of n unconnected vertices, all labelled a, and writes it as isolated<n>.dg in
    // the scratch directory.
    std::string text = "directed graph Isolated\n{\n";
    for (int i = 1; i <= n; i++)
        text += "\tvertex " + std::to_string(i) + " { label a }\n";
    return m_dir->write("isolated" + std::to_string(n) + ".dg", text + "}\n");
}

std::string InterpreterTest::scratchFile(const std::string& name, const std::string& text)
{
    return m_dir->write(name, text);
}

dorvaTransformationUnit* InterpreterTest::unit(const char* qualifiedName)
{
    return theModuleManager.findExportedUnit(qualifiedName, String());
}

bool InterpreterTest::waitUntilIdle() const
{
    // Idle means the CPU has stopped and the status line shows idleText.
    return zxtest::pumpUntil([&] { return !m_window->getCPU().isRunning() && status() == InterpreterFrame::idleText; });
}

bool InterpreterTest::runToEnd(const char* qualifiedName)
{
    dorvaTransformationUnit* u = unit(qualifiedName);
    // Returns false if no unit has that name, start refuses it, or the window never turns idle.
    return u && m_window->start(u) && waitUntilIdle();
}

DirectedGraph* InterpreterTest::graph() const
{
    return m_window->getView()->getGraph();
}

std::vector<std::string> InterpreterTest::vertexLabels() const
{
    std::vector<std::string> labels;
    for (auto* n = graph()->getVertices()->headNode(); n; n = n->next)
        labels.push_back((*n->item)->label().cstr());
    // Sorted, so tests can compare labels without depending on vertex order.
    std::sort(labels.begin(), labels.end());
    return labels;
}

int InterpreterTest::sceneObjects() const
{
    RenderLock lock(m_window->getView()->getContext());
    int count = 0;
    for (auto* n = m_window->getView()->getWorld()->getRoot()->getSiblings().headNode(); n; n = n->next)
        count += (*n->item)->getSubtype() == -1 ? 1 : 0;
    return count;
}

int InterpreterTest::markedObjects() const
{
    RenderLock lock(m_window->getView()->getContext());
    int count = 0;
    for (auto* n = m_window->getView()->getWorld()->getRoot()->getSiblings().headNode(); n; n = n->next)
        count += (*n->item)->getSubtype() == -1 && (*n->item)->isSelected() ? 1 : 0;
    return count;
}
