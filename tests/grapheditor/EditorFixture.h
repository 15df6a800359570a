#pragma once

// A graph editor on screen, and what its tests do with it: real clicks on its
// tools and on the scene objects it shows.

#include <gtest/gtest.h>

#include <string>

#include "app/GraphEditorFrame.h"
#include "graph/DirectedGraph.h"
#include "scene/OVXcamera.h"
#include "scene/OVXscene.h"
#include "support/ViewFixture.h"
#include "support/ViewsTestSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/ToolBarInput.h"
#include "views/GraphView.h"
#include "views/GroupToolBar.h"
#include <wx/menu.h>
#include "views/OVXCanvas.h"
#include "views/RenderLock.h"
#include "views/SceneNavigator.h"

namespace grapheditortest {

inline const char* const modifiedQuestion = "Document was modified!\nAll changes will be lost.\nContinue?";

// Two vertices a and b with an edge a -> b between them, and a third vertex.
inline const char* const smallGraph = zxtest::clickScene;

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override { open(new GraphEditorFrame(nullptr, "3D Graph Editor - untitled")); }
    void TearDown() override { zxtest::destroyAllWindows(); }

    void open(GraphEditorFrame* e)
    {
        editor = e;
        ASSERT_TRUE(viewstest::showAndWait(editor, editor->getCanvas()));
        frames = viewstest::countFrames(editor->getCanvas());
    }

    GraphView* view() const { return editor->getView(); }
    SceneNavigator* navigator() const { return view()->getNavigator(); }
    DirectedGraph& graph() const { return *view()->getGraph(); }
    OVXCanvas* canvas() const { return editor->getCanvas(); }

    // The graph shown as from a file (not through the menu).
    void show(const char* text)
    {
        ASSERT_TRUE(view()->load(dir.write("shown.dg", text).c_str()));
        ASSERT_TRUE(waitFrames(2));
    }
    // Waits for n frames, or until the picture shows the scene as it is: an
    // untouched view draws no more.
    bool waitFrames(int n)
    {
        const int until = frames->frames + n;
        return zxtest::pumpUntil([&] { return frames->frames >= until || canvas()->isUpToDate(); });
    }
    OVXobject* objectOf(int vertex) { return view()->objectOf(zxtest::vertices(graph())[vertex]); }
    OVXobject* objectOfEdge(int edge) { return view()->objectOf(zxtest::edges(graph())[edge]); }

    // Where the last frame showed a world point, in canvas coordinates.
    wxPoint pixelOf(const OVXp3& p)
    {
        RenderLock lock(canvas()->getContext());
        OVXcamera* camera = canvas()->getWorld()->getCamera();
        const OVXp3 w = camera->project(p);
        return wxPoint(static_cast<int>(w.x), camera->getHeight() - 1 - static_cast<int>(w.y));
    }

    void clickTool(int id) { ASSERT_TRUE(zxtest::clickTool(editor->getToolBar(), id)) << "tool " << id; }
    bool toolDown(int id) const { return editor->getToolBar()->GetToolState(id); }
    // Undo and Redo, tool and menu item alike, enabled as given.
    void expectUndoTools(bool undo, bool redo, const char* when) const
    {
        EXPECT_EQ(editor->getToolBar()->GetToolEnabled(GraphEditorFrame::Undo), undo) << when;
        EXPECT_EQ(editor->GetMenuBar()->IsEnabled(GraphEditorFrame::Undo), undo) << when;
        EXPECT_EQ(editor->getToolBar()->GetToolEnabled(GraphEditorFrame::Redo), redo) << when;
        EXPECT_EQ(editor->GetMenuBar()->IsEnabled(GraphEditorFrame::Redo), redo) << when;
    }

    // Selects the object by a real click in select mode.
    void select(OVXobject* object, const OVXp3& at)
    {
        if (navigator()->getMode() != SceneNavigator::Select)
            clickTool(GraphEditorFrame::SelectMode);
        ASSERT_TRUE(waitFrames(1));
        ASSERT_TRUE(zxtest::clickWindow(canvas(), wxMOUSE_BTN_LEFT, pixelOf(at)));
        ASSERT_EQ(navigator()->getSelected(), object);
    }
    void selectVertex(int vertex) { select(objectOf(vertex), objectOf(vertex)->getPosition(0)); }
    // The edge a -> b of smallGraph, picked at its middle.
    void selectEdge() { select(objectOfEdge(0), OVXp3(0, 0, 0)); }

    zxtest::TempDir dir;
    GraphEditorFrame* editor = nullptr;
    viewstest::FrameCounter* frames = nullptr;
};

}  // namespace grapheditortest
