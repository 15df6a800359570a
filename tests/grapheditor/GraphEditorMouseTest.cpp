// The graph editor's mouse: the pop-up menu of the middle button (real clicks,
// its entries chosen with the keyboard as a user may), Ctrl with the middle
// button, and the mouse capture while the left or right button is held.

#include <X11/keysym.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "EditorFixture.h"
#include "app/EditorSupport.h"
#include "support/Mouse.h"
#include "tests/support/gui/EditorPopupAnswer.h"
#include "tests/support/gui/Keys.h"
#include "views/AttributeDialog.h"

namespace {

using namespace grapheditortest;
using namespace zxtest;
using C = GraphEditorFrame;

class EditorMouseTest : public EditorTest {
protected:
    void middleClick(OVXobject* over) { ASSERT_TRUE(clickWindow(canvas(), wxMOUSE_BTN_MIDDLE, pixelOf(over->getPosition(0)))); }
    // A middle release with Ctrl, as the canvas hands it to the editor.
    void controlMiddleRelease(int x, int y)
    {
        wxMouseEvent e = mouseEvent(wxEVT_MIDDLE_UP, x, y, NoButton);
        e.m_controlDown = true;
        e.SetEventObject(canvas());
        editor->OnEvent(e);
    }
};

TEST_F(EditorMouseTest, MiddleButtonOverAVertexOffersEveryEntry)
{
    show(smallGraph);
    selectVertex(1);
    PopupAnswer answer(editor, editor->getCanvas(), {{XK_Down}, {XK_Down}, {XK_Down}, {XK_Return}});
    middleClick(objectOf(1));
    ASSERT_TRUE(pumpUntil([&] { return answer.answered; }));
    EXPECT_EQ(answer.enabled, (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(pumpUntil([&] { return graph().vertexCount() == 4; })) << "\"Copy object\" ran";
}

TEST_F(EditorMouseTest, MiddleButtonOverAnEdgeGreysTheVertexEntriesAndEditsTheEdge)
{
    show(smallGraph);
    selectEdge();
    RealModal real(RealModal::ofType<GraphAttributeDialog>(), [&](wxDialog* d) {
        auto* dialog = static_cast<GraphAttributeDialog*>(d);
        EXPECT_EQ(dialog->GetParent(), editor);
        dialog->item<wxTextCtrl>("IDC_LABEL")->SetValue("bridge");
        ASSERT_TRUE(clickWindow(dialog->item<wxButton>("IDC_OK")));
    });
    // Down goes to the first entry that is enabled: "Edit attributes".
    PopupAnswer answer(editor, editor->getCanvas(), {{XK_Down}, {XK_Return}});
    ASSERT_TRUE(clickWindow(canvas(), wxMOUSE_BTN_MIDDLE, pixelOf(OVXp3(0, 0, 0))));
    ASSERT_TRUE(pumpUntil([&] { return real.shown(); }));
    EXPECT_EQ(answer.enabled, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(edges(graph())[0]->getLabel(), String("bridge"));
    EXPECT_EQ(view()->objectOf(edges(graph())[0]), objectOfEdge(0));
}

TEST_F(EditorMouseTest, DismissedPopupAndMiddleButtonWithoutSelectionDoNothing)
{
    show(smallGraph);
    {
        PopupAnswer answer(editor, editor->getCanvas(), {{XK_Escape}});
        middleClick(objectOf(0));  // nothing selected: no menu
        pumpUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_FALSE(answer.answered);
        controlMiddleRelease(5, 5);  // with Ctrl neither
        pumpUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_FALSE(answer.answered);
    }
    selectVertex(0);
    PopupAnswer answer(editor, editor->getCanvas(), {{XK_Escape}});
    middleClick(objectOf(0));
    ASSERT_TRUE(pumpUntil([&] { return answer.answered; }));
    pumpPending();
    EXPECT_EQ(graph().vertexCount(), 3);
    EXPECT_EQ(navigator()->getSelected(), objectOf(0));
}

TEST_F(EditorMouseTest, ControlWithTheMiddleButtonOpensTheAttributeDialogAndNoMenu)
{
    show(smallGraph);
    selectVertex(0);
    PopupAnswer noMenu(editor, editor->getCanvas(), {{XK_Escape}});
    RealModal real(RealModal::ofType<GraphAttributeDialog>(), [&](wxDialog* d) {
        auto* dialog = static_cast<GraphAttributeDialog*>(d);
        dialog->item<wxTextCtrl>("IDC_LABEL")->SetValue("A");
        ASSERT_TRUE(clickWindow(dialog->item<wxButton>("IDC_OK")));
    });
    const wxPoint at = pixelOf(objectOf(0)->getPosition(0));
    controlMiddleRelease(at.x, at.y);
    EXPECT_TRUE(real.shown());
    EXPECT_FALSE(noMenu.answered);
    EXPECT_EQ(vertices(graph())[0]->getLabel(), String("A"));
}

// A selected vertex shows as a dashed outline; a real click inside it still
// hits the vertex: in Select it stays selected, in Connect the second click
// on the pending vertex makes the loop.
TEST_F(EditorMouseTest, AClickInsideASelectedVertexHitsIt)
{
    show(smallGraph);
    OVXobject* a = objectOf(2);
    const wxPoint inside = pixelOf(a->getPosition(0));
    selectVertex(2);
    ASSERT_TRUE(waitFrames(1));
    ASSERT_TRUE(clickWindow(canvas(), wxMOUSE_BTN_LEFT, inside));
    EXPECT_EQ(navigator()->getSelected(), a);
    EXPECT_EQ(a->isSelected(), 1);

    clickTool(C::ConnectMode);
    ASSERT_TRUE(clickWindow(canvas(), wxMOUSE_BTN_LEFT, inside));
    ASSERT_EQ(a->isSelected(), 1) << "the first click makes the vertex pending";
    ASSERT_TRUE(waitFrames(1));
    ASSERT_TRUE(clickWindow(canvas(), wxMOUSE_BTN_LEFT, inside));
    ASSERT_EQ(graph().edgeCount(), 2);
    DirectedGraphEdge* loop = edges(graph())[1];
    EXPECT_EQ(loop->getSource(), vertices(graph())[2]);
    EXPECT_EQ(loop->getTarget(), vertices(graph())[2]);
    EXPECT_EQ(a->isSelected(), 0);
    EXPECT_EQ(navigator()->getSelected(), nullptr);
}

TEST_F(EditorMouseTest, TheCanvasHoldsTheMouseWhileAButtonIsHeld)
{
    auto send = [&](wxEventType type, int held) {
        wxMouseEvent e = mouseEvent(type, 50, 50, held);
        e.SetEventObject(canvas());
        editor->OnEvent(e);
    };
    send(wxEVT_LEFT_DOWN, LeftButton);
    EXPECT_TRUE(canvas()->HasCapture());
    send(wxEVT_RIGHT_DOWN, LeftButton | RightButton);
    EXPECT_EQ(navigator()->getButtons(), 3);
    send(wxEVT_LEFT_UP, RightButton);
    EXPECT_TRUE(canvas()->HasCapture()) << "the right button is still held";
    send(wxEVT_RIGHT_UP, NoButton);
    EXPECT_FALSE(canvas()->HasCapture());
    EXPECT_EQ(navigator()->getButtons(), 0);

    // Losing the capture lets the navigator's buttons go.
    send(wxEVT_LEFT_DOWN, LeftButton);
    ASSERT_TRUE(canvas()->HasCapture());
    editor->OnMouseCaptureLost();
    EXPECT_EQ(navigator()->getButtons(), 0);
    canvas()->ReleaseMouse();
}

}  // namespace
