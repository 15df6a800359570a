// The rule editor window: how it is built, which side its commands act on,
// the middle button and the pop-up menu, the attribute and rule properties
// dialogs, loading and saving through its menus, closing, and the commands
// it shares with the other 3D windows.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "RuleEditorFixture.h"
#include "app/RulePropertiesDialog.h"
#include "scene/OVXshape.h"
#include "tests/support/gui/ExpectColourDialog.h"
#include "views/AttributeDialog.h"
#include "views/ElementAttributes.h"
#include "views/SceneCommands.h"
#include "views/ViewCommands.h"

namespace {

using namespace zxtest;
using C = RuleEditorFrame;

// The question the editor asks before New, Load or Exit throws away unsaved changes.
const char* const modifiedQuestion = "Document was modified!\nAll changes will be lost.\nContinue?";

// A menu entry as label and id. Separators are recorded with an empty label and id 0, so a whole
// menu layout can be compared as one list.
struct MenuEntry {
    wxString text;
    int id;
    bool operator==(const MenuEntry& o) const { return text == o.text && id == o.id; }
};

std::vector<MenuEntry> entriesOf(wxMenu* menu)
{
    std::vector<MenuEntry> out;
    // A separator's id is replaced by 0 whatever the menu gave it.
    for (wxMenuItem* item : menu->GetMenuItems())
        out.push_back({item->GetItemLabel(), item->IsSeparator() ? 0 : item->GetId()});
    return out;
}

// The rule properties dialog as the user fills it in and presses Ok.
std::function<void(wxDialog*)> fillProperties(const char* name, const char* condition)
{
    // Unlike ExpectRuleProperties, this handler clicks the real Ok button, so the dialog's button
    // handling runs as it does for a user.
    return [=](wxDialog* d) {
        auto* dialog = static_cast<RulePropertiesDialog*>(d);
        dialog->item<wxTextCtrl>("IDC_NAME")->SetValue(name);
        dialog->item<wxTextCtrl>("IDC_APPCOND")->SetValue(condition);
        clickWindow(dialog->item<wxButton>("IDC_OK"));
    };
}

class RuleEditorWindow : public RuleEditorTest {
protected:
    // A mouse event from a canvas, delivered as the canvas delivers it.
    void send(int side, wxEventType type, bool control = false)
    {
        // The event goes directly to the editor's OnEvent with the canvas as source, at 20,20,
        // optionally with Ctrl held. It does not depend on what the canvas shows there.
        wxMouseEvent e(type);
        e.SetEventObject(canvas(side));
        e.m_x = 20;
        e.m_y = 20;
        e.m_controlDown = control;
        editor->OnEvent(e);
    }
    // The camera the side's world shows.
    wxString cameraName(int side) const
    {
        // The scene's camera name is converted through UTF-8 so it can be compared as a wxString.
        return wxString::FromUTF8(canvas(side)->getWorld()->getCamera()->getName().cstr());
    }
    std::string saveThroughMenu(const std::string& name)
    {
        const std::string path = dir.path(name);
        // Only the file dialog is answered, so callers name the rule first. An unnamed rule brings
        // up an extra question before the selector.
        wxTEST_DIALOG(clickMenu(editor, C::saveCommand), ExpectFileDialog(path));
        return path;
    }
};

TEST_F(RuleEditorWindow, IsBuiltWithTwoCanvasesMenusAndTools)
{
    EXPECT_EQ(editor->GetTitle(), "3D Rule Editor - untitled");
    EXPECT_EQ(editor->getLeftCanvas()->GetName(), "left-hand side");
    EXPECT_EQ(editor->getRightCanvas()->GetName(), "right-hand side");
    EXPECT_EQ(editor->getSplitter()->GetName(), "splitter");
    EXPECT_EQ(editor->getSplitter()->GetWindow1(), editor->getLeftCanvas());
    EXPECT_EQ(editor->getSplitter()->GetWindow2(), editor->getRightCanvas());
    // The splitter starts with its sash at 280 and panes no narrower than 20.
    EXPECT_EQ(editor->getSplitter()->GetSashPosition(), 280);
    EXPECT_EQ(editor->getSplitter()->GetMinimumPaneSize(), 20);
    EXPECT_EQ(editor->GetStatusBar()->GetFieldsCount(), 2);
    EXPECT_EQ(status(1), "");

    wxMenuBar* bar = editor->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    // Labels and ids are compared in order, with separators shown as {"", 0}.
    EXPECT_EQ(entriesOf(bar->GetMenu(0)),
              (std::vector<MenuEntry>{{"&New rule...", 2}, {"", 0}, {"&Load rule...", 3}, {"&Save rule...", 4}, {"", 0},
                                      {"Rule &properties...", 26}, {"", 0}, {"E&xit", 1}}));
    EXPECT_EQ(entriesOf(bar->GetMenu(1)),
              (std::vector<MenuEntry>{{"&Undo...", 20}, {"&Redo...", 37}, {"", 0}, {"&Delete...", 24}}));
    std::vector<MenuEntry> options = entriesOf(bar->GetMenu(2));
    ASSERT_EQ(options.size(), 8u);
    EXPECT_EQ(options[3].text, "&Ground...");
    EXPECT_EQ(options[5], (MenuEntry{"&Background color...", 54}));
    EXPECT_EQ(options[7], (MenuEntry{"Disable &VR Interface...", 58}));
    EXPECT_TRUE(bar->IsChecked(SolidGround));
    EXPECT_EQ(entriesOf(editor->getPopupMenu()),
              (std::vector<MenuEntry>{{"Change representation", 39}, {"Edit attributes", 44}, {"", 0},
                                      {"Copy object", 22}, {"", 0}, {"Delete", 24}}));

    GroupToolBar* tools = editor->getToolBar();
    // The count includes separators as tools: 29 real tools and 9 separators make 38.
    EXPECT_EQ(tools->GetToolsCount(), 29u + 9u) << "29 tools, 9 separators";
    EXPECT_EQ(tools->GetToolPos(C::zoomTool), static_cast<int>(tools->GetToolsCount()) - 1) << "zoom comes last";
    // The unary plus turns each enum constant into an int, so the braced list is an
    // initializer_list<int> that can also hold the plain ids 30 and 35.
    for (int id : {+C::perspectiveView, +C::flyTool, +C::leftSideTool})
        EXPECT_TRUE(toolDown(id)) << id;
    for (int id : {+C::topView, +C::walkTool, +C::selectTool, +C::interfaceTool, +C::rightSideTool, 30, 35})
        EXPECT_FALSE(toolDown(id)) << id;
    EXPECT_EQ(tools->GetToolShortHelp(C::interfaceTool), "Edit the interface of the rule");
    ASSERT_EQ(tools->getGroups().count(), 3);
    for (int side : {L, R}) {
        EXPECT_EQ(navigator(side)->getMode(), SceneNavigator::Fly);
        EXPECT_EQ(cameraName(side), "perspective");
        // Each side's world has its own ground object, named "__GRID__", drawn solid at the start.
        OVXobject* ground = canvas(side)->getWorld()->findByName("__GRID__");
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(static_cast<OVXshape*>(ground)->getDrawMode(), OVX_SOLID);
    }
}

// In a narrow window the tools that do not fit are entries of the tool bar's
// overflow menu, named by their help texts.
TEST_F(RuleEditorWindow, ANarrowWindowNamesItsOverflowingToolsByTheirHelp)
{
    editor->SetClientSize(300, 300);
    GroupToolBar* tools = editor->getToolBar();
    // The check waits until the tool bar has taken the new client width, because the layout
    // follows the resize only after events are processed.
    ASSERT_TRUE(pumpUntil([&] { return tools->GetSize().x == 300; }));
    int overflowing = 0;
    for (std::size_t i = 0; i < tools->GetToolsCount(); i++) {
        const wxToolBarToolBase* t = tools->GetToolByPos(static_cast<int>(i));
        // A tool with an empty rect is not shown in the bar itself. Each such tool must appear in
        // the overflow menu under its short help.
        if (t->IsSeparator() || !toolRect(tools, t->GetId()).IsEmpty())
            continue;
        overflowing++;
        EXPECT_EQ(overflowMenuLabel(tools, t->GetId()), t->GetShortHelp()) << t->GetId();
    }
    // At 300 pixels, more than ten tools are expected not to fit.
    EXPECT_GT(overflowing, 10);
}

TEST_F(RuleEditorWindow, EditingCommandsActOnTheActiveSideAndNotOnTheInterface)
{
    // Each step names a tool and the vertex counts expected after it. The sphere goes left (1,0)
    // and the cube right (1,1). Cone and cylinder in interface mode are refused (1,1), and the
    // cone after leftSideTool goes left (2,1).
    struct Step {
        int tool;
        int leftVertices, rightVertices;
    } steps[] = {
        {C::sphereVertex, 1, 0}, {C::rightSideTool, 1, 0}, {C::cubeVertex, 1, 1},
        {C::interfaceTool, 1, 1}, {C::coneVertex, 1, 1},   {C::cylinderVertex, 1, 1},
        {C::leftSideTool, 1, 1},  {C::coneVertex, 2, 1},
    };
    const wxString noSide = "Choose the left-hand or right-hand side to add vertices";
    for (const Step& s : steps) {
        // Clearing field 0 first keeps a message from an earlier step from satisfying the check.
        editor->SetStatusText("", 0);
        tool(s.tool);
        EXPECT_EQ(view(L)->getGraph()->vertexCount(), s.leftVertices) << s.tool;
        EXPECT_EQ(view(R)->getGraph()->vertexCount(), s.rightVertices) << s.tool;
        // Only a vertex tool used while interface mode is active should be refused. The interface
        // tool itself, and leftSideTool, which leaves the mode, are not.
        const bool refused = s.tool != C::interfaceTool && doc()->getMode() == RuleDocument::Interface;
        EXPECT_EQ(status(0) == noSide, refused) << s.tool << ": " << status(0);
    }
    EXPECT_TRUE(doc()->isModified());
    // A vertex of a geometry file the user chooses; cancelling adds nothing.
    const std::string shape = std::string(ZX_SOURCE_DIR) + "/examples/shapes/house.3rd";
    // With Cancel no vertex is added. With the file chosen, the third left vertex gets the file's
    // path as its representation attribute.
    wxTEST_DIALOG(editor->OnMenuCommand(C::userVertex), ExpectFileDialog(shape, wxID_CANCEL));
    wxTEST_DIALOG(editor->OnMenuCommand(C::userVertex), ExpectFileDialog(shape));
    ASSERT_EQ(view(L)->getGraph()->vertexCount(), 3);
    String representation;
    ASSERT_TRUE(ElementAttributes::readString(vertex(L, 2), ElementAttributes::representation, representation));
    EXPECT_EQ(representation, shape.c_str());
    // In interface mode no file selector opens: the status line says why.
    tool(C::interfaceTool);
    editor->SetStatusText("", 0);
    // The command is refused before any dialog, so no wxTEST_DIALOG is needed.
    editor->OnMenuCommand(C::userVertex);
    EXPECT_EQ(status(0), noSide);

    // Viewpoints: nothing moves while the interface is edited.
    tool(C::interfaceTool);
    // In interface mode the top-view tool goes down but neither camera changes. Once the left side
    // is active, only the left camera switches to top.
    tool(C::topView);
    EXPECT_TRUE(toolDown(C::topView));
    EXPECT_EQ(cameraName(L), "perspective");
    EXPECT_EQ(cameraName(R), "perspective");
    tool(C::leftSideTool);
    tool(C::topView);
    EXPECT_EQ(cameraName(L), "top");
    EXPECT_EQ(cameraName(R), "perspective");
    EXPECT_TRUE(toolDown(C::flyTool));
    EXPECT_EQ(navigator(L)->getMode(), SceneNavigator::Ortho);
    // Under the top camera the left navigator stays in Ortho even when walk is chosen. Walk takes
    // effect on the right, whose camera is still perspective.
    tool(C::walkTool);
    EXPECT_EQ(navigator(L)->getMode(), SceneNavigator::Ortho) << "only the perspective camera walks";
    tool(C::rightSideTool);
    tool(C::walkTool);
    EXPECT_EQ(navigator(R)->getMode(), SceneNavigator::Walk);
    EXPECT_EQ(navigator(L)->getMode(), SceneNavigator::Ortho);

    // The editing modes go to both navigators.
    for (auto [id, mode] : {std::pair{C::selectTool, SceneNavigator::Select}, {C::translateTool, SceneNavigator::Translate},
                            {C::rotateTool, SceneNavigator::Rotate}, {C::scaleTool, SceneNavigator::Scale},
                            {C::connectTool, SceneNavigator::Connect}}) {
        tool(id);
        EXPECT_EQ(navigator(L)->getMode(), mode) << id;
        EXPECT_EQ(navigator(R)->getMode(), mode) << id;
    }

    // Each side keeps its own constraints; the tools show the active side's.
    tool(C::leftSideTool);
    // Tools 30 and 35 are checked only through the constraint values they leave: 1 on the left, 32
    // on the right. Switching sides re-shows the tools' toggle states from that side's own value.
    tool(30);
    EXPECT_EQ(navigator(L)->getConstraints(), 1);
    tool(C::rightSideTool);
    EXPECT_FALSE(toolDown(30));
    tool(35);
    EXPECT_EQ(navigator(R)->getConstraints(), 32);
    tool(C::leftSideTool);
    EXPECT_TRUE(toolDown(30));
    EXPECT_FALSE(toolDown(35));
    // Toggling 30 again on the left clears its constraints back to 0.
    tool(30);
    EXPECT_EQ(navigator(L)->getConstraints(), 0);
    tool(C::interfaceTool);
    // In interface mode tool 31 changes neither side's constraints.
    tool(31);
    EXPECT_EQ(navigator(L)->getConstraints(), 0);
    EXPECT_EQ(navigator(R)->getConstraints(), 32);
    EXPECT_EQ(navigator(L)->getMode(), SceneNavigator::Select) << "the interface is edited by selecting";
}

TEST_F(RuleEditorWindow, CopyAndRepresentationNeedASelectedVertex)
{
    // With nothing selected the representation command only warns.
    wxTEST_DIALOG(clickMenu(editor, C::representationCommand), ExpectMessageBox("No vertex selected", "Warning"));
    tool(C::undoCommand);
    tool(C::redoCommand);
    ASSERT_TRUE(load(twoSides));
    ASSERT_TRUE(waitFrames());
    tool(C::selectTool);
    ASSERT_TRUE(click(L, objectOf(L, edge(L, 0))));
    ASSERT_EQ(navigator(L)->getSelected(), objectOf(L, edge(L, 0)));
    // A selected edge is refused for copying. After a vertex is selected, the copy adds a third
    // left vertex, and the right side is untouched.
    wxTEST_DIALOG(editor->OnMenuCommand(C::copyCommand), ExpectMessageBox("No vertex selected", "Warning"));
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 0))));
    editor->OnMenuCommand(C::copyCommand);
    EXPECT_EQ(view(L)->getGraph()->vertexCount(), 3);
    EXPECT_EQ(view(R)->getGraph()->vertexCount(), 2);
}

TEST_F(RuleEditorWindow, TheMiddleButtonMakesItsSideActiveAndOpensThePopupMenu)
{
    ASSERT_TRUE(load(twoSides));
    ASSERT_TRUE(waitFrames());
    tool(C::selectTool);
    ASSERT_TRUE(click(R, objectOf(R, edge(R, 0))));
    // Selecting on the right with the select tool does not change the active side.
    ASSERT_EQ(doc()->getMode(), L);
    {
        // Down goes to the first entry that is enabled: "Edit attributes"; then "Delete".
        PopupAnswer answer(editor, canvas(R), {{XK_Down}, {XK_Down}, {XK_Return}});
        spaceClicks();
        // A real middle click on the right canvas opens the pop-up menu, and the scripted keys
        // answer it.
        ASSERT_TRUE(clickWindow(canvas(R), wxMOUSE_BTN_MIDDLE, wxPoint(10, 10)));
        ASSERT_TRUE(pumpUntil([&] { return answer.answered; }));
        // The four non-separator entries in menu order: with an edge selected, Change
        // representation and Copy object are disabled.
        EXPECT_EQ(answer.enabled, (std::vector<bool>{false, true, false, true}));
        EXPECT_TRUE(pumpUntil([&] { return view(R)->getGraph()->edgeCount() == 0; })) << "\"Delete\" ran";
    }
    // The middle click also made the right side active, and the side tools follow.
    EXPECT_EQ(doc()->getMode(), R);
    EXPECT_TRUE(toolDown(C::rightSideTool));
    EXPECT_FALSE(toolDown(C::leftSideTool));

    // With a vertex selected every entry is enabled; Escape chooses nothing.
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 0))));
    {
        PopupAnswer answer(editor, canvas(L), {{XK_Escape}});
        // The synthetic middle-up answers the menu before send returns, so answered is checked
        // without pumping.
        send(L, wxEVT_MIDDLE_UP);
        EXPECT_TRUE(answer.answered);
        EXPECT_EQ(answer.enabled, (std::vector<bool>{true, true, true, true}));
    }
    EXPECT_EQ(doc()->getMode(), L);
    // Escape chose nothing, so the left side still has its two vertices.
    EXPECT_EQ(view(L)->getGraph()->vertexCount(), 2);

    // Nothing selected on the side: only the side changes, Ctrl or not.
    navigator(L)->deselectAll();
    PopupAnswer none(editor, canvas(R), {{XK_Escape}});
    // With nothing selected on either side, middle-up, with or without Ctrl, switches sides only.
    // The menu never opens, and the left canvas keeps no mouse capture.
    for (bool control : {false, true}) {
        send(R, wxEVT_MIDDLE_UP, control);
        EXPECT_EQ(doc()->getMode(), R);
        send(L, wxEVT_MIDDLE_UP, control);
        EXPECT_EQ(doc()->getMode(), L);
    }
    // Pending events are processed first, so a pop-up queued by the sends would have shown by now.
    pumpPending();
    EXPECT_FALSE(none.answered);
    EXPECT_FALSE(canvas(L)->HasCapture());
}

TEST_F(RuleEditorWindow, CtrlMiddleEditsAttributesAndBindsVariables)
{
    ASSERT_TRUE(load(twoSides));
    ASSERT_TRUE(waitFrames());
    tool(C::selectTool);
    auto setVariable = [&](const char* name) {
        // The RealModal is held in a unique_ptr so its handler stays in force exactly for the
        // enclosing block. Any matching dialog opened there gets its variable field filled and Ok
        // clicked.
        return std::make_unique<RealModal>(RealModal::ofType<RuleAttributeDialog>(), [=](wxDialog* d) {
            auto* dialog = static_cast<RuleAttributeDialog*>(d);
            dialog->item<wxTextCtrl>("IDC_VARIABLE")->SetValue(name);
            clickWindow(dialog->item<wxButton>("IDC_OK"));
        });
    };
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 0))));
    {
        auto dialog = setVariable("v");
        // Ctrl with the middle button on a selected vertex opens the attribute dialog.
        send(L, wxEVT_MIDDLE_UP, true);
    }
    EXPECT_EQ(label(L, vertex(L, 0)), "a(v)");
    // A new name replaces the old binding.
    {
        auto dialog = setVariable("u");
        send(L, wxEVT_MIDDLE_UP, true);
    }
    // Rebinding the same vertex replaces its binding: there is still one variable, now u.
    ASSERT_EQ(rule()->getVariables().count(), 1);
    EXPECT_EQ(rule()->getVariables().headNode()->item->name, "u");
    EXPECT_EQ(label(L, vertex(L, 0)), "a(u)");

    // An edge keeps its variable marker too.
    ASSERT_TRUE(click(L, objectOf(L, edge(L, 0))));
    {
        auto dialog = setVariable("w");
        // The menu command opens the same dialog, here for the selected edge.
        editor->OnMenuCommand(C::attributesCommand);
    }
    EXPECT_EQ(label(L, edge(L, 0)), "e(w)");
    EXPECT_EQ(rule()->getVariables().count(), 2);

    // Through a file and back.
    const std::string path = dir.path("vars.drl");
    ASSERT_TRUE(doc()->save(path.c_str()));
    // Both variables survive a save and reload through the file.
    ASSERT_TRUE(doc()->load(path.c_str()));
    EXPECT_EQ(label(L, vertex(L, 0)), "a(u)");
    EXPECT_EQ(label(L, edge(L, 0)), "e(w)");
}

// Each side keeps its own history: Undo and Redo act on the active side and
// show that side's state; in interface mode there is nothing to undo. A
// handle drag and an attribute dialog are steps; a rule variable bound anew
// ends its side's history.
TEST_F(RuleEditorWindow, EachSideUndoesItsOwnChanges)
{
    // Tool bar and menu must agree on whether Undo and Redo are enabled.
    auto undoTools = [&](bool undo, bool redo, const char* when) {
        EXPECT_EQ(editor->getToolBar()->GetToolEnabled(C::undoCommand), undo) << when;
        EXPECT_EQ(editor->GetMenuBar()->IsEnabled(C::undoCommand), undo) << when;
        EXPECT_EQ(editor->getToolBar()->GetToolEnabled(C::redoCommand), redo) << when;
        EXPECT_EQ(editor->GetMenuBar()->IsEnabled(C::redoCommand), redo) << when;
    };
    auto editAttributes = [&](const char* label, const char* variable) {
        RealModal real(RealModal::ofType<RuleAttributeDialog>(), [=](wxDialog* d) {
            auto* dialog = static_cast<RuleAttributeDialog*>(d);
            dialog->item<wxTextCtrl>("IDC_LABEL")->SetValue(label);
            dialog->item<wxTextCtrl>("IDC_VARIABLE")->SetValue(variable);
            clickWindow(dialog->item<wxButton>("IDC_OK"));
        });
        ASSERT_TRUE(clickMenu(editor, C::attributesCommand));
        // shown() confirms the dialog actually opened, so the label check after it is meaningful.
        EXPECT_TRUE(real.shown());
    };
    ASSERT_TRUE(load(twoSides));
    ASSERT_TRUE(waitFrames());
    undoTools(false, false, "a new rule");
    tool(C::selectTool);
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 0))));
    editAttributes("left", "");
    EXPECT_EQ(label(L, vertex(L, 0)), "left");
    // The attribute change is one step in the left side's history.
    undoTools(true, false, "left after its change");

    // A real drag of the right-hand side's vertex c, while the left side is active.
    tool(C::translateTool);
    OVXobject* c = objectOf(R, vertex(R, 1));
    const OVXp3 start = c->getPosition(1);
    ASSERT_TRUE(click(R, c));
    // The drag starts 12 pixels below the vertex's projected centre and moves 40 pixels right,
    // with frames rendered between motion steps.
    const wxPoint from = pixelOf(R, c->getPosition(0)) + wxPoint(0, 12);
    ASSERT_TRUE(dragInWindow(canvas(R), wxMOUSE_BTN_LEFT, from, from + wxPoint(40, 0), [&] { waitFrames(); }));
    ASSERT_TRUE(waitFrames());
    const OVXp3 moved = c->getPosition(1);
    ASSERT_FALSE(moved.nearlyEquals(start, 1e-3));
    // The right side's change does not affect the left side's buttons while left is active.
    undoTools(true, false, "the left side is still active");
    tool(C::rightSideTool);
    undoTools(true, false, "right after its drag");

    ASSERT_TRUE(clickMenu(editor, C::undoCommand));
    // Undo on the right restores the start position to within 1e-9, and the left label stays
    // "left".
    EXPECT_TRUE(c->getPosition(1).nearlyEquals(start, 1e-9));
    EXPECT_EQ(label(L, vertex(L, 0)), "left") << "the other side keeps its change";
    undoTools(false, true, "right after Undo");
    tool(C::leftSideTool);
    undoTools(true, false, "left, untouched by the right's Undo");
    // The left side's own Undo restores label a and leaves the right vertex where the right side's
    // Undo put it.
    ASSERT_TRUE(clickMenu(editor, C::undoCommand));
    EXPECT_EQ(label(L, vertex(L, 0)), "a");
    EXPECT_TRUE(c->getPosition(1).nearlyEquals(start, 1e-9));
    tool(C::interfaceTool);
    // In interface mode both commands are disabled, although the right side has a step to redo.
    undoTools(false, false, "interface mode");
    tool(C::rightSideTool);
    ASSERT_TRUE(clickMenu(editor, C::redoCommand));
    EXPECT_TRUE(c->getPosition(1).nearlyEquals(moved, 1e-9));

    tool(C::leftSideTool);
    tool(C::selectTool);
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 0))));
    editAttributes("a", "x");
    EXPECT_EQ(label(L, vertex(L, 0)), "a(x)");
    // Binding x anew clears the left side's history, so neither command stays enabled.
    undoTools(false, false, "a variable bound anew");
}

TEST_F(RuleEditorWindow, RulePropertiesShowTheConditionInTheStatusLine)
{
    {
        RealModal dialog(RealModal::ofType<RulePropertiesDialog>(), fillProperties("grow", "x.n < 3"));
        ASSERT_TRUE(clickMenu(editor, C::propertiesCommand));
    }
    EXPECT_EQ(rule()->getName(), "grow");
    EXPECT_EQ(status(1), "Application condition: x.n < 3");
    // Setting the name and condition through the dialog alone does not mark the document modified.
    EXPECT_FALSE(doc()->isModified());
}

// Cancel takes back whatever was typed, also after an Ok that was refused:
// the rule keeps its name and condition, and the editor its modified state.
TEST_F(RuleEditorWindow, CancelInRulePropertiesChangesNothing)
{
    const std::string original = dir.write("linked.drl", linkedSides);
    wxTEST_DIALOG(clickMenu(editor, C::loadCommand), ExpectFileDialog(original));
    // The save makes the document unmodified, so the first pass starts from a saved state.
    saveThroughMenu("saved.drl");
    ASSERT_FALSE(doc()->isModified());
    ASSERT_TRUE(waitFrames());
    tool(C::translateTool);
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 0))));
    // In the first pass the document is unsaved-free. In the second, a new sphere makes it
    // modified. Cancel must leave either state as it was.
    for (bool modified : {false, true}) {
        if (modified)
            tool(C::sphereVertex);
        ASSERT_EQ(doc()->isModified(), modified);
        {
            RealModal dialog(RealModal::ofType<RulePropertiesDialog>(), [](wxDialog* d) {
                auto* properties = static_cast<RulePropertiesDialog*>(d);
                auto* name = properties->item<wxTextCtrl>("IDC_NAME");
                auto* condition = properties->item<wxTextCtrl>("IDC_APPCOND");
                name->SetFocus();
                name->SelectAll();
                typeText("renamed");
                condition->SetFocus();
                condition->SelectAll();
                // "x.n >" is an incomplete expression, so Ok brings up the warning and the dialog
                // stays modal until Cancel.
                typeText("x.n >");
                wxTEST_DIALOG(clickWindow(properties->item<wxButton>("IDC_OK")),
                              ExpectMessageBox::containing("is not an expression", "Warning"));
                EXPECT_TRUE(properties->IsModal());
                clickWindow(properties->item<wxButton>("IDC_CANCEL"));
            });
            // Opened as a user opens it: the File menu from the keyboard.
            ASSERT_TRUE(pressKeys(canvas(L), {Key{'f', wxMOD_ALT}, Key{'p'}}));
            ASSERT_TRUE(pumpUntil([&] { return dialog.shown(); }));
        }
        ASSERT_TRUE(waitFrames());
        EXPECT_EQ(rule()->getName(), "linked");
        EXPECT_EQ(rule()->getCondition(), "x.n > 1");
        EXPECT_EQ(status(1), "Application condition: x.n > 1");
        EXPECT_EQ(doc()->isModified(), modified);
        // The vertex keeps its mark and its variable through the cancelled dialog.
        EXPECT_EQ(label(L, vertex(L, 0)), "1: a(x)");
    }
}

// "&New rule..." starts over as a new window does, title included.
TEST_F(RuleEditorWindow, NewRuleRetitlesTheWindowAsAtTheStart)
{
    const std::string original = dir.write("linked.drl", linkedSides);
    wxTEST_DIALOG(clickMenu(editor, C::loadCommand), ExpectFileDialog(original));
    // A loaded file puts its full path into the title.
    ASSERT_EQ(editor->GetTitle(), wxString("3D Rule Editor - ") + original);
    wxTEST_DIALOG(clickMenu(editor, C::newCommand), ExpectMessageBox(modifiedQuestion, "Alert", wxID_CANCEL));
    EXPECT_EQ(editor->GetTitle(), wxString("3D Rule Editor - ") + original);
    EXPECT_EQ(rule()->getName(), "linked");
    wxTEST_DIALOG(clickMenu(editor, C::newCommand), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK));
    EXPECT_EQ(editor->GetTitle(), "3D Rule Editor - untitled");
    EXPECT_EQ(rule()->getName(), "unnamed");
    EXPECT_EQ(status(1), "Application condition: ");

    // A saved rule is not asked about.
    rule()->setName("fresh");
    saveThroughMenu("saved.drl");
    ASSERT_NE(editor->GetTitle(), "3D Rule Editor - untitled");
    ASSERT_TRUE(clickMenu(editor, C::newCommand));
    EXPECT_EQ(editor->GetTitle(), "3D Rule Editor - untitled");
}

TEST_F(RuleEditorWindow, SavingAnUnnamedRuleOffersToNameItFirst)
{
    const char* const unnamed = "Graphrule is still unnamed!!!\nDo you want to give it a name?";
    tool(C::sphereVertex);
    // No: straight to the file selector; the file names the rule "unnamed".
    std::string path = dir.path("first.drl");
    // With No, the file is written under the default name, so it starts with "directed graphrule
    // unnamed". rfind with position 0 is a starts-with test.
    wxTEST_DIALOG(clickMenu(editor, C::saveCommand), ExpectMessageBox(unnamed, "Warning", wxID_NO),
                  ExpectFileDialog(path));
    EXPECT_EQ(editor->GetTitle(), wxString("3D Rule Editor - ") + path);
    EXPECT_EQ(readFile(path).rfind("directed graphrule unnamed", 0), 0u) << readFile(path);
    EXPECT_FALSE(doc()->isModified());

    // Yes: the properties dialog, then the selector; cancelling it writes nothing.
    wxTEST_DIALOG(clickMenu(editor, C::saveCommand), ExpectMessageBox(unnamed, "Warning", wxID_YES),
                  ExpectRuleProperties("named", ""), ExpectFileDialog(dir.path("never.drl"), wxID_CANCEL));
    EXPECT_EQ(rule()->getName(), "named");
    EXPECT_EQ(readFile(dir.path("never.drl")), "");
    path = saveThroughMenu("second.drl");
    EXPECT_EQ(readFile(path).rfind("directed graphrule named", 0), 0u);
}

TEST_F(RuleEditorWindow, SavingAsksBeforeReplacingAndWarnsNamingAFileItCouldNotWrite)
{
    // A name a rule file could not read back: the writer refuses the rule.
    rule()->setName("two words");
    tool(C::sphereVertex);
    const std::string path = dir.write("rule.drl", "kept");
    // The user agrees to replace the file, but the writer refuses the two-word name. The warning
    // follows, the old content stays, and the title and modified state are unchanged.
    wxTEST_DIALOG(clickMenu(editor, C::saveCommand), ExpectFileDialog(path),
                  ExpectMessageBox::containing("already exists", "Warning", wxID_YES),
                  ExpectMessageBox(wxString("Could not write the file '") + path
                                       + "'!!!\nSee console output for more information!",
                                   "Warning"));
    EXPECT_EQ(editor->GetTitle(), "3D Rule Editor - untitled");
    EXPECT_TRUE(doc()->isModified());
    EXPECT_EQ(readFile(path), "kept");

    // A valid rule replaces an existing file only when the user agrees.
    rule()->setName("replacing");
    // With No, the file keeps its content. With Yes, it is replaced, and the title and saved state
    // follow.
    wxTEST_DIALOG(clickMenu(editor, C::saveCommand), ExpectFileDialog(path),
                  ExpectMessageBox(wxString("The file '") + path + "' already exists.\nDo you want to replace it?",
                                   "Warning", wxID_NO));
    EXPECT_EQ(readFile(path), "kept");
    EXPECT_EQ(editor->GetTitle(), "3D Rule Editor - untitled");
    wxTEST_DIALOG(clickMenu(editor, C::saveCommand), ExpectFileDialog(path),
                  ExpectMessageBox::containing("already exists", "Warning", wxID_YES));
    EXPECT_EQ(readFile(path).rfind("directed graphrule replacing", 0), 0u);
    EXPECT_EQ(editor->GetTitle(), wxString("3D Rule Editor - ") + path);
    EXPECT_FALSE(doc()->isModified());
}

TEST_F(RuleEditorWindow, LoadAndSaveThroughTheMenusGiveTheSameFile)
{
    const std::string original = dir.write("linked.drl", linkedSides);
    wxTEST_DIALOG(clickMenu(editor, C::loadCommand), ExpectFileDialog(original));
    EXPECT_EQ(editor->GetTitle(), wxString("3D Rule Editor - ") + original);
    EXPECT_EQ(status(1), "Application condition: x.n > 1");
    const std::string first = saveThroughMenu("first.drl");
    EXPECT_FALSE(doc()->isModified());
    wxTEST_DIALOG(clickMenu(editor, C::loadCommand), ExpectFileDialog(first));
    const std::string second = saveThroughMenu("second.drl");
    // Saving what was loaded from the first save gives the same text, and the title tracks the
    // last file saved.
    EXPECT_EQ(readFile(second), readFile(first));
    EXPECT_EQ(editor->GetTitle(), wxString("3D Rule Editor - ") + second);

    // A broken file: the box, and title and status line stay.
    const std::string broken = dir.write("broken.drl", "directed graphrule x {");
    ConsoleCapture console;
    // The reader reports to the console, which the capture collects. The box appears, and the
    // title, status line and rule stay as they were.
    wxTEST_DIALOG(clickMenu(editor, C::loadCommand), ExpectFileDialog(broken),
                  ExpectMessageBox("Graphrule contains errors!!!\nSee console for more information.", "Alert"));
    EXPECT_EQ(editor->GetTitle(), wxString("3D Rule Editor - ") + second);
    EXPECT_EQ(status(1), "Application condition: x.n > 1");
    EXPECT_EQ(rule()->getName(), "linked");
}

TEST_F(RuleEditorWindow, LoadingOverUnsavedChangesAsksFirst)
{
    tool(C::sphereVertex);
    const std::string file = dir.write("linked.drl", linkedSides);
    // Cancel keeps the unsaved vertex. OK leads to the file selector.
    wxTEST_DIALOG(clickMenu(editor, C::loadCommand), ExpectMessageBox(modifiedQuestion, "Alert", wxID_CANCEL));
    EXPECT_EQ(view(L)->getGraph()->vertexCount(), 1);
    wxTEST_DIALOG(clickMenu(editor, C::loadCommand), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                  ExpectFileDialog(file));
    EXPECT_EQ(rule()->getName(), "linked");
}

TEST_F(RuleEditorWindow, ClosingAsksWhileThereAreUnsavedChanges)
{
    tool(C::sphereVertex);
    wxTEST_DIALOG(clickMenu(editor, C::exitCommand), ExpectMessageBox(modifiedQuestion, "Alert", wxID_CANCEL));
    ASSERT_TRUE(editor->IsShown());
    // The window's close box asks the same question as the Exit command.
    wxTEST_DIALOG(EXPECT_TRUE(clickCloseBox(editor)), ExpectMessageBox(modifiedQuestion, "Alert", wxID_CANCEL));
    ASSERT_TRUE(editor->IsShown());
    rule()->setName("saved");
    saveThroughMenu("saved.drl");
    // After the save, closing needs no question, and Exit closes every top-level window.
    EXPECT_TRUE(editor->mayClose()) << "nothing to lose after a save";
    ASSERT_TRUE(clickMenu(editor, C::exitCommand));
    EXPECT_TRUE(pumpUntil([] { return topLevelWindows().empty(); }));
}

TEST_F(RuleEditorWindow, GroundBackgroundAndVRInterfaceActOnBothCanvases)
{
    ASSERT_TRUE(clickMenu(editor, HideGround));
    for (int side : {L, R})
        EXPECT_EQ(static_cast<OVXshape*>(canvas(side)->getWorld()->findByName("__GRID__"))->getDrawMode(), OVX_HIDDEN);
    EXPECT_TRUE(editor->GetMenuBar()->IsChecked(HideGround));
    EXPECT_FALSE(editor->GetMenuBar()->IsChecked(SolidGround));

    wxTEST_DIALOG(clickMenu(editor, C::backgroundCommand), ExpectColourDialog(wxColour(255, 0, 0)).childOf(editor));
    for (int side : {L, R}) {
        wxImage shown = viewstest::renderToImage(canvas(side));
        ASSERT_TRUE(shown.IsOk());
        // Both canvases render red at pixel (2,2), the background from the colour chosen once.
        EXPECT_TRUE(viewstest::pixelIs(shown, 2, 2, 255, 0, 0)) << saveScreenshot(shown, "rule-background");
    }

    ASSERT_TRUE(clickMenu(editor, C::vrCommand));
    // Each toggle sets both canvases' repaint interval, to 0 or to repaintInterval, and swaps the
    // menu label.
    EXPECT_EQ(canvas(L)->GetInterval(), 0);
    EXPECT_EQ(canvas(R)->GetInterval(), 0);
    EXPECT_EQ(editor->GetMenuBar()->GetLabel(C::vrCommand), ViewCommands::enableVRInterface);
    ASSERT_TRUE(clickMenu(editor, C::vrCommand));
    EXPECT_EQ(canvas(L)->GetInterval(), OVXCanvas::repaintInterval);
    EXPECT_EQ(canvas(R)->GetInterval(), OVXCanvas::repaintInterval);
    EXPECT_EQ(editor->GetMenuBar()->GetLabel(C::vrCommand), ViewCommands::disableVRInterface);
}

TEST_F(RuleEditorWindow, ZoomToFitFitsEachSideWithItsOwnCamera)
{
    ASSERT_TRUE(load(linkedSides));
    tool(C::rightSideTool);
    tool(C::topView);
    const OVXp3 before = canvas(L)->getWorld()->getCamera()->getPosition(1);
    tool(C::zoomTool);
    // The zoom fits the left side's perspective camera as well, while the right keeps its top
    // camera.
    EXPECT_FALSE(canvas(L)->getWorld()->getCamera()->getPosition(1).nearlyEquals(before, 1e-9));
    EXPECT_EQ(cameraName(R), "top");
    const OVXp3 top = canvas(R)->getWorld()->getCamera()->getPosition(1);
    EXPECT_LT(top.y, 0.0) << "the top camera looks down from above";
}

// The picture of the README: an example rule, both sides, its interface
// numbered.
TEST_F(RuleEditorWindow, ShowsBothSidesOfARule)
{
    editor->SetSize(820, 460);
    ASSERT_TRUE(doc()->load(ZX_SOURCE_DIR "/examples/modules/sierpinski/split.drl"));
    // The sash is moved to the middle, and the test waits until the left canvas has become wide
    // enough.
    editor->getSplitter()->SetSashPosition(410, true);
    ASSERT_TRUE(pumpUntil([&] { return canvas(L)->GetClientSize().x > 380; }));
    editor->SetStatusText("");  // no help text of a tool that an earlier test left the pointer on
    ASSERT_TRUE(waitFrames());
    wxImage shown = captureWindow(editor);
    ASSERT_TRUE(shown.IsOk());
    saveScreenshot(shown, "rule-editor");
    // Both canvases show their vertices, not only the ground and background.
    for (int side : {L, R}) {
        wxImage picture = viewstest::renderToImage(canvas(side));
        ASSERT_TRUE(picture.IsOk());
        // Bluish pixels count as drawn vertices. Each side must show more than 50 of them.
        const int blue = viewstest::countPixels(picture, [](int r, int g, int b) { return b > 150 && r < 80 && g > 60; });
        EXPECT_GT(blue, 50) << side << " " << saveScreenshot(picture, side == L ? "rule-left" : "rule-right");
    }
}

}  // namespace
