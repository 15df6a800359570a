// The module editor in the application: opened from the main window,
// compiling into the module manager with its errors on the console, and the
// editor's side of running a unit.

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>

#include "app/InterpreterFrame.h"
#include "language/Compiler.h"
#include "language/ModuleManager.h"
#include "language/Statement.h"
#include "tests/app/AppFixture.h"
#include "tests/language/support/ModuleFixture.h"
#include "tests/moduleeditor/EditorFixture.h"
#include "tests/support/gui/Keys.h"

#include <X11/keysym.h>

using namespace zxtest;

namespace {

const char* const errorBox = "The module contains errors!\nSee console output for more information!";

// A module of the class DirectedGraph exporting the units given, each
// applying the rule r of the module's own rule directory once.
std::string moduleText(const std::string& name, const std::vector<std::string>& units)
{
    std::string text = "% " + name + "\nmodule " + name + "\ngraph class : DirectedGraph\nexports\n";
    for (std::size_t i = 0; i < units.size(); i++)
        text += std::string(i ? ";\n" : "") + "\ttransformation unit " + units[i];
    text += "\nrealized by\n";
    for (std::size_t i = 0; i < units.size(); i++)
        text += std::string(i ? ";\n" : "") + "\ttransformation unit " + units[i] +
                "\n\tinitial :\n\tbody :\n\t\tapply once " + name + ".r\n\tterminal :\n\tend";
    return text + "\nend.\n";
}

std::vector<std::string> exportedUnits(dorvaCompiler* module)
{
    std::vector<std::string> names;
    List<dorvaTransformationUnit*> units = module->getExports();
    for (auto* n = units.headNode(); n; n = n->next)
        names.insert(names.begin(), (*n->item)->getName().cstr());
    return names;
}

bool listed(dorvaCompiler* module)
{
    for (auto* n = theModuleManager.getModules()->headNode(); n; n = n->next)
        if (*n->item == module)
            return true;
    return false;
}

// The application with a module directory that holds the rules modules
// apply, and a module editor.
class ModuleEditorAppTest : public AppTest {
protected:
    ModuleEditorAppTest()
        : rules("dorvaGraphRules", dir.path().c_str()),
          ruleExt("DirectedGraphEXTRULE", "drl"),
          classes("dorvaGraphClasses", nullptr)
    {
    }

    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(consoleShows("Zentabrix v2 r5\nREADY.\n"));
        m_editor = new ModuleEditorFrame(m_main);
    }

    void TearDown() override
    {
        AppTest::TearDown();
        clearPrimarySelection();
    }

    // Writes the module and its rule; the module's path.
    std::string putModule(const std::string& name, const std::string& text)
    {
        mkdir(dir.path(name).c_str(), 0700);
        dir.write(name + "/r.drl", relabelRule("r", "a", "b"));
        return dir.write(name + ".mod", text);
    }

    void load(const std::string& path)
    {
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::loadCommand)), ExpectFileDialog(path));
        ASSERT_EQ(m_editor->getCanvas()->getFilename(), path);
    }

    // Replaces the first `from` in the text with `to`, as an edit.
    void replace(const std::string& from, const std::string& to)
    {
        TextEditor* canvas = m_editor->getCanvas();
        const std::size_t at = canvas->getText().find(from);
        ASSERT_NE(at, std::string::npos) << from;
        canvas->SetTargetStart(static_cast<int>(at));
        canvas->SetTargetEnd(static_cast<int>(at + from.size()));
        canvas->ReplaceTarget(to);
    }

    // "&Compiler" > "&Compile module..." from the keyboard, as a user opens
    // it, with the box it ends with answered as `box` expects. True once the
    // console shows exactly `console` (the command has ended by then).
    bool compileWithKeys(const ExpectMessageBox& box, const wxString& console)
    {
        wxMenuBar* bar = m_editor->GetMenuBar();
        wxMenu* compiler = bar->GetMenu(bar->FindMenu("Compiler"));
        bool open = false;
        auto onOpen = [&](wxMenuEvent& event) {
            open = open || event.GetMenu() == compiler;
            event.Skip();
        };
        m_editor->Bind(wxEVT_MENU_OPEN, onOpen);
        // F10 opens the first menu, the arrow the next one; Down picks its
        // first entry. (Alt+C is the editor's copy.)
        const bool opened =
            pressKeys(m_editor->getCanvas(), {Key{XK_F10}, Key{XK_Right}}) && pumpUntil([&] { return open; });
        m_editor->Unbind(wxEVT_MENU_OPEN, onOpen);
        bool shown = false;
        wxTEST_DIALOG(shown = opened && pressKeys(m_editor->getCanvas(), {Key{XK_Down}, Key{XK_Return}}) &&
                              consoleShows(console),
                      box);
        return shown;
    }

    TempDir dir;
    EnvVar rules, ruleExt, classes;
    ModuleEditorFrame* m_editor = nullptr;
};

// The units handed to the interpreter window, and from which editor.
struct RunRecord {
    wxFrame* editor;
    dorvaTransformationUnit* unit;
};
std::vector<RunRecord> runs;

void recordRun(wxFrame* editor, dorvaTransformationUnit* unit)
{
    runs.push_back({editor, unit});
}

class ExpectUnitChoice : public wxExpectModalBase<wxSingleChoiceDialog, ExpectUnitChoice> {
public:
    ExpectUnitChoice(std::vector<wxString> entries, int pick) : m_entries(std::move(entries)), m_pick(pick) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "Choose transformation unit...");
        wxListBox* list = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (!list)
                list = dynamic_cast<wxListBox*>(child);
        EXPECT_NE(list, nullptr);
        if (list) {
            std::vector<wxString> shown;
            for (const wxString& s : list->GetStrings())
                shown.push_back(s);
            EXPECT_EQ(shown, m_entries);
        }
        dialog->SetSelection(m_pick);
        return wxID_OK;
    }

private:
    std::vector<wxString> m_entries;
    int m_pick;
};

}  // namespace

TEST_F(AppTest, NewDorvaModuleOpensAModuleEditor)
{
    for (int n = 1; n <= 2; n++) {
        ASSERT_TRUE(clickMenu(m_main, MainFrame::newModuleCommand));
        int editors = 0;
        for (wxTopLevelWindow* w : topLevelWindows())
            if (auto* editor = dynamic_cast<ModuleEditorFrame*>(w)) {
                editors++;
                EXPECT_EQ(editor->GetParent(), m_main);
                EXPECT_EQ(editor->GetTitle(), "DORVA Editor v2");
                EXPECT_TRUE(pumpUntil([&] { return editor->IsShownOnScreen(); }));
            }
        EXPECT_EQ(editors, n);
    }
}

TEST_F(ModuleEditorAppTest, CompileErrorsGoToTheConsole)
{
    clearConsole();
    const std::string path = putModule("broken", "module broken\ngraph klass : DirectedGraph\nexports\nend.\n");
    load(path);
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::compileCommand)),
                  ExpectMessageBox(errorBox, "Alert"));
    EXPECT_TRUE(pumpUntil([&] {
        return consoleText().StartsWith("Module '" + path + "' contains errors near position ") &&
               consoleText().Contains(" in line 2\nDump '");
    })) << consoleText();

    // An untitled text is compiled as it stands, under that name.
    ASSERT_TRUE(clickMenu(m_console, ConsoleFrame::clearCommand));
    auto* untitled = new ModuleEditorFrame(m_main);
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(untitled, ModuleEditorFrame::compileCommand)),
                  ExpectMessageBox(errorBox, "Alert"));
    EXPECT_TRUE(consoleShows("Module 'untitled' contains errors near position 0 in line 1\nDump '' !!!\n"));
}

// A chain of modules one longer than the bound, each applying the next one's
// unit, compiled from its first module: the console says once where it
// stopped, the box says the module has errors, and the program goes on: the
// chain one shorter compiles.
TEST_F(ModuleEditorAppTest, ATooLongChainOfModulesFailsAndTheEditorGoesOn)
{
    const int last = dorvaMaxModuleDepth;
    dir.write("r.drl", relabelRule("r", "a", "b"));
    for (int i = 0; i <= last; i++)
        dir.write("c" + std::to_string(i) + ".mod", chainModule("c", i, last));
    load(dir.path("c0.mod"));
    ASSERT_TRUE(pumpUntil([&] { return m_editor->IsShownOnScreen(); }));
    clearConsole();
    EXPECT_TRUE(compileWithKeys(ExpectMessageBox(errorBox, "Alert"),
                                wxString::Format("Nesting too deep! module to compile: '%s' at depth %d\n"
                                                 "Module '%s' contains errors!!!\n",
                                                 dir.path("c" + std::to_string(last) + ".mod"), last + 1,
                                                 dir.path("c0.mod"))))
        << consoleText();
    for (dorvaCompiler* m : *theModuleManager.getModules())
        EXPECT_FALSE(m->getName() == "c0");

    load(dir.path("c1.mod"));
    ASSERT_TRUE(clickMenu(m_console, ConsoleFrame::clearCommand));
    EXPECT_TRUE(compileWithKeys(ExpectMessageBox("Ok!", "Alert"), "")) << consoleText();
    dorvaCompiler* c1 = theModuleManager.findModule("c1");
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->getSourceFile(), String(dir.path("c1.mod").c_str()));
    EXPECT_TRUE(m_editor->IsShown());
}

// A module in a folder of its own whose rule file is along no rule folder:
// the box is the usual one, the console names the rule, the file looked for
// and the folders searched.
TEST_F(ModuleEditorAppTest, ARuleFileThatIsNowhereIsNamedOnTheConsole)
{
    mkdir(dir.path("mine").c_str(), 0700);
    const std::string path = dir.write("mine/chain.mod", growingChainModule("chain.extend"));
    load(path);
    ASSERT_TRUE(pumpUntil([&] { return m_editor->IsShownOnScreen(); }));
    clearConsole();
    EXPECT_TRUE(compileWithKeys(
        ExpectMessageBox(errorBox, "Alert"),
        wxString::Format("Rule 'chain.extend' in line 9 not found: no file 'chain/extend.drl' in '%s'!!!\n"
                         "Expression 'chain.extend' contains errors!!!\n"
                         "Module '%s' contains errors!!!\n",
                         dir.path(), path)))
        << consoleText();
}

// Answering No to the save question compiles the text the editor shows, not
// the file it was loaded from.
TEST_F(ModuleEditorAppTest, CompileWithoutSavingCompilesTheShownText)
{
    const std::string saved = moduleText("shown", {"first"});
    const std::string path = putModule("shown", saved);
    load(path);
    replace("end.", "end");
    clearConsole();
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::compileCommand)),
                  ExpectMessageBox("This file has been modified.\n\nDo you want to save?", "Warning", wxID_NO)
                      .withButtons(wxYES_NO),
                  ExpectMessageBox(errorBox, "Alert"));
    // The error lies at the end of the shown text, behind the last "end".
    EXPECT_TRUE(consoleShows(wxString::Format("Module '%s' contains errors near position %zu in line 14\n"
                                              "Dump 'd\\nend\\n' !!!\n",
                                              path, saved.size() - 1)))
        << consoleText();
    for (dorvaCompiler* m : *theModuleManager.getModules())
        EXPECT_FALSE(m->getName() == "shown");

    // Mended, still unsaved: "Ok!", and the module is the one shown.
    m_editor->getCanvas()->SetTextRaw(moduleText("shown", {"second"}).c_str());
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::compileCommand)),
                  ExpectMessageBox("This file has been modified.\n\nDo you want to save?", "Warning", wxID_NO),
                  ExpectMessageBox("Ok!", "Alert"));
    dorvaCompiler* module = theModuleManager.findModule("shown");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(exportedUnits(module), (std::vector<std::string>{"second"}));
    EXPECT_EQ(module->getSourceFile(), String(path.c_str()));
    EXPECT_EQ(fileBytes(path), saved);
    EXPECT_TRUE(m_editor->getCanvas()->isModified());
}

TEST_F(ModuleEditorAppTest, CompilingAChangedTextGivesTheNewModule)
{
    const std::string path = putModule("edited", moduleText("edited", {"first"}));
    load(path);
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::compileCommand)), ExpectMessageBox("Ok!", "Alert"));
    dorvaCompiler* older = theModuleManager.findModule("edited");
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(exportedUnits(older), (std::vector<std::string>{"first"}));

    // The changed text is saved when the user says so, then compiled afresh.
    replace("unit first", "unit second");
    replace("unit first", "unit second");
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::compileCommand)),
                  ExpectMessageBox("This file has been modified.\n\nDo you want to save?", "Warning", wxID_YES),
                  ExpectFileDialog(path), ExpectMessageBox("Ok!", "Alert"));
    EXPECT_EQ(fileBytes(path), moduleText("edited", {"second"}));
    dorvaCompiler* newer = theModuleManager.findModule("edited");
    ASSERT_NE(newer, nullptr);
    EXPECT_NE(newer, older);
    EXPECT_EQ(exportedUnits(newer), (std::vector<std::string>{"second"}));
    EXPECT_TRUE(listed(newer));
    EXPECT_FALSE(listed(older));
    // The older module is still there for whoever runs it.
    EXPECT_EQ(exportedUnits(older), (std::vector<std::string>{"first"}));

    // A text that no longer compiles reports its errors; the last good
    // module stays the one found.
    replace("end.", "end");
    clearConsole();
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::compileCommand)),
                  ExpectMessageBox("This file has been modified.\n\nDo you want to save?", "Warning", wxID_YES),
                  ExpectFileDialog(path), ExpectMessageBox(errorBox, "Alert"));
    EXPECT_TRUE(pumpUntil([&] { return consoleText().StartsWith("Module '" + path + "' contains errors"); }));
    EXPECT_EQ(theModuleManager.findModule("edited"), newer);
}

// "&Run unit..." opens an interpreter window of the program, not of the
// editor: it stays when the editor closes, and the program's Exit asks it
// about its result graph.
TEST_F(ModuleEditorAppTest, TheInterpreterWindowOfRunUnitOutlivesTheEditor)
{
    EnvVar graphExt("DirectedGraphEXTGRAPH", "dg");
    const std::string graph = dir.write("start.dg", "directed graph g\n{\n\tvertex 1 { label a }\n}\n");
    load(putModule("live", moduleText("live", {"only"})));
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::runCommand)), ExpectFileDialog(graph));
    InterpreterFrame* window = nullptr;
    for (wxTopLevelWindow* w : topLevelWindows())
        if (auto* interpreter = dynamic_cast<InterpreterFrame*>(w))
            window = interpreter;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), m_main);
    ASSERT_TRUE(pumpUntil([&] { return !window->runShown(); }));
    EXPECT_TRUE(pumpUntil([&] { return consoleText().Contains("READY 'only'"); })) << consoleText();

    wxWeakRef<wxFrame> interpreter(window);
    wxWeakRef<wxFrame> editor(m_editor);
    ASSERT_TRUE(clickMenu(m_editor, ModuleEditorFrame::exitCommand));
    ASSERT_TRUE(pumpUntil([&] { return !editor; }));
    pumpPending();
    ASSERT_TRUE(interpreter);
    EXPECT_TRUE(window->IsShown());

    const char* const question = "Document was modified!\nAll changes will be lost.\nContinue?";
    wxTheApp->CallAfter([&] {
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand)),
                      ExpectMessageBox(question, "Alert", wxID_CANCEL).withButtons(wxOK | wxCANCEL));
        EXPECT_TRUE(m_main->IsShown());
        EXPECT_TRUE(interpreter);
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_main, MainFrame::exitCommand)), ExpectMessageBox(question, "Alert"));
    });
    EXPECT_TRUE(runMainLoop());
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

// With an interpreter window to run units in.
class RunUnitTest : public ModuleEditorAppTest {
protected:
    void SetUp() override
    {
        runs.clear();
        ModuleEditorFrame::setUnitRunner(recordRun);
        ModuleEditorAppTest::SetUp();
    }
    void TearDown() override
    {
        ModuleEditorFrame::setUnitRunner(InterpreterFrame::runInNewWindow);
        ModuleEditorAppTest::TearDown();
    }
};

TEST_F(RunUnitTest, RunUnitHandsAFreshlyCompiledUnitToTheInterpreterWindow)
{
    ASSERT_TRUE(m_editor->GetMenuBar()->IsEnabled(ModuleEditorFrame::runCommand));
    const std::string path = putModule("runs", moduleText("runs", {"grow", "shrink"}));
    load(path);
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::runCommand)),
                  ExpectUnitChoice({"runs.grow", "runs.shrink"}, 1));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].editor, m_editor);
    dorvaCompiler* module = theModuleManager.findModule("runs");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(runs[0].unit, module->getExportedUnit("shrink"));

    // A single unit needs no choice; the changed text is compiled first.
    m_editor->getCanvas()->SetTextRaw(moduleText("runs", {"only"}).c_str());
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::runCommand)),
                  ExpectMessageBox("This file has been modified.\n\nDo you want to save?", "Warning", wxID_YES),
                  ExpectFileDialog(path));
    ASSERT_EQ(runs.size(), 2u);
    dorvaCompiler* newer = theModuleManager.findModule("runs");
    ASSERT_NE(newer, module);
    EXPECT_EQ(exportedUnits(newer), (std::vector<std::string>{"only"}));
    EXPECT_EQ(runs[1].unit, newer->getExportedUnit("only"));

    // A module with errors opens nothing.
    replace("end.", "end");
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::runCommand)),
                  ExpectMessageBox("This file has been modified.\n\nDo you want to save?", "Warning", wxID_YES),
                  ExpectFileDialog(path), ExpectMessageBox(errorBox, "Alert"));
    EXPECT_EQ(runs.size(), 2u);
}
