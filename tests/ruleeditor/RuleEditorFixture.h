#pragma once

// A rule editor on screen, and what its tests do with it: load a rule text
// into its document, find elements and their objects on each side, click
// objects where the canvas shows them, use tools and read labels.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "app/EditorSupport.h"
#include "app/RuleDocument.h"
#include "app/RuleEditorFrame.h"
#include "app/RulePropertiesDialog.h"
#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXlink.h"
#include "scene/OVXscene.h"
#include "support/ViewsTestSupport.h"
#include "tests/graph/support/RuleTestSupport.h"
#include "tests/support/gui/EditorPopupAnswer.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/Keys.h"
#include "tests/support/gui/ToolBarInput.h"
#include "views/GraphView.h"
#include "views/GroupToolBar.h"
#include "views/OVXCanvas.h"
#include "views/RenderLock.h"
#include "views/SceneNavigator.h"

namespace zxtest {

constexpr int L = RuleDocument::LeftHandSide;
constexpr int R = RuleDocument::RightHandSide;

// Two vertices a and b joined by an edge e on the left, a and c joined by f
// on the right, at the same places on both sides; no interface.
inline const char* const twoSides = R"(directed graphrule pair
{
	left-hand side
	{
		vertex 1 { label a vector position = (-1.2 0.6 0) }
		vertex 2 { label b vector position = (1.2 0.6 0) }
		edge 3 : 1 -> 2 { label e }
	}
	interface
	{
	}
	right-hand side
	{
		vertex 11 { label a vector position = (-1.2 0.6 0) }
		vertex 12 { label c vector position = (1.2 0.6 0) }
		edge 13 : 11 -> 12 { label f }
	}
}
)";

// The same sides with two vertex pairs and the edge pair, a variable on the
// left vertex 1, a reference from the new right vertex 14 to left vertex 2,
// and a condition.
inline const char* const linkedSides = R"(directed graphrule linked
{
	left-hand side
	{
		vertex 1 = x { label a vector position = (-1.2 0.6 0) }
		vertex @ 2 { label b vector position = (1.2 0.6 0) }
		edge 3 : 1 -> 2 { label e }
	}
	interface
	{
		vertex 1 <-> 11
		vertex 2 <-> 12
		edge 3 <-> 13
	}
	right-hand side
	{
		vertex 11 { label a vector position = (-1.2 0.6 0) }
		vertex 12 { label c vector position = (1.2 0.6 0) }
		vertex 14 @ 2 { label d vector position = (0 1.6 0) }
		edge 13 : 11 -> 12 { label f }
	}
	application condition = [x.n > 1]
}
)";

// Inside wxTEST_DIALOG: answers the rule properties dialog as a user who
// types the name and the condition and presses Ok (the dialog's own Ok
// handling runs; the dialog is not shown).
class ExpectRuleProperties : public wxExpectModalBase<RulePropertiesDialog, ExpectRuleProperties> {
public:
    ExpectRuleProperties(const char* name, const char* condition) : m_name(name), m_condition(condition) {}

protected:
    int OnInvoked(RulePropertiesDialog* dialog) const override
    {
        dialog->item<wxTextCtrl>("IDC_NAME")->SetValue(m_name);
        dialog->item<wxTextCtrl>("IDC_APPCOND")->SetValue(m_condition);
        dialog->onOk();
        return wxID_OK;
    }

private:
    const char* m_name;
    const char* m_condition;
};

class RuleEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = new RuleEditorFrame(nullptr);
        ASSERT_TRUE(viewstest::showAndWait(editor, editor->getRightCanvas()));
        ASSERT_TRUE(pumpUntil([&] { return editor->getLeftCanvas()->IsShownOnScreen(); }));
    }
    void TearDown() override { destroyAllWindows(); }

    RuleDocument* doc() const { return editor->getDocument(); }
    DirectedGraphRule* rule() const { return doc()->getRule(); }
    GraphView* view(int side) const { return doc()->getView(side); }
    OVXCanvas* canvas(int side) const { return side == L ? editor->getLeftCanvas() : editor->getRightCanvas(); }
    SceneNavigator* navigator(int side) const { return view(side)->getNavigator(); }

    bool load(const std::string& text, const std::string& name = "rule.drl")
    {
        return doc()->load(dir.write(name, text).c_str());
    }
    DirectedGraphVertex* vertex(int side, int i) const { return vertices(*view(side)->getGraph())[i]; }
    DirectedGraphEdge* edge(int side, int i) const { return edges(*view(side)->getGraph())[i]; }
    OVXobject* objectOf(int side, AttributedObject* element) const { return view(side)->objectOf(element); }
    std::string label(int side, AttributedObject* element) const
    {
        return view(side)->labelText(element).cstr();
    }

    // Where the canvas shows a world point, by the camera of its last frame.
    wxPoint pixelOf(int side, const OVXp3& p) const
    {
        RenderLock lock(canvas(side)->getContext());
        OVXcamera* camera = canvas(side)->getWorld()->getCamera();
        OVXp3 w = camera->project(p);
        return wxPoint(static_cast<int>(w.x), camera->getHeight() - 1 - static_cast<int>(w.y));
    }
    // A real click on the object where the canvas's pick finds it (rather
    // than a label, another object or the ground): a vertex near its centre,
    // a link along its way from a fifth on.
    bool click(int side, OVXobject* object, int button = wxMOUSE_BTN_LEFT)
    {
        std::vector<wxPoint> tries;
        if (object->getType() == OVX_LINK) {
            const OVXp3 a = static_cast<OVXlink*>(object)->getFrom()->getPosition(0);
            const OVXp3 b = static_cast<OVXlink*>(object)->getTo()->getPosition(0);
            for (double t = 0.2; t < 0.81; t += 0.05)
                tries.push_back(pixelOf(side, a + (b - a) * t));
        } else {
            const wxPoint centre = pixelOf(side, object->getPosition(0));
            for (int r = 0; r <= 12; r += 3)
                for (wxPoint d : {wxPoint(0, 0), wxPoint(r, 0), wxPoint(-r, 0), wxPoint(0, r), wxPoint(0, -r)})
                    tries.push_back(centre + d);
        }
        wxPoint at = tries.front();
        for (const wxPoint& p : tries)
            if (OVXpick(canvas(side)->getContext(), p.x, p.y, 4, 4) == object) {
                at = p;
                break;
            }
        spaceClicks();
        return clickWindow(canvas(side), button, at);
    }
    // Two presses in quick succession would make a double click: the next
    // click waits until the last one is long enough ago.
    void spaceClicks()
    {
        pumpUntil([&] { return std::chrono::steady_clock::now() - lastClick > std::chrono::milliseconds(600); },
                  std::chrono::milliseconds(700));
        lastClick = std::chrono::steady_clock::now();
    }
    // A tool as the user clicks it: a real click where GTK shows it, else
    // (in the tool bar's overflow) the tool bar's own click handling.
    void tool(int id)
    {
        GroupToolBar* bar = editor->getToolBar();
        if (!toolRect(bar, id).IsEmpty()) {
            spaceClicks();
            ASSERT_TRUE(clickTool(bar, id)) << id;
            return;
        }
        wxToolBarToolBase* t = bar->FindById(id);
        ASSERT_NE(t, nullptr) << id;
        const bool toggled = t->CanBeToggled() ? !t->IsToggled() : false;
        if (t->CanBeToggled())
            bar->ToggleTool(id, toggled);
        bar->OnLeftClick(id, toggled);
    }
    bool toolDown(int id) const { return editor->getToolBar()->GetToolState(id); }
    wxString status(int field) const { return editor->GetStatusBar()->GetStatusText(field); }
    // Waits until each canvas has drawn two frames since the call, or shows
    // its scene as it is (an untouched view draws no more).
    bool waitFrames()
    {
        OVXCanvas* canvases[2] = {editor->getLeftCanvas(), editor->getRightCanvas()};
        viewstest::FrameCounter* counters[2] = {viewstest::countFrames(canvases[0]),
                                                viewstest::countFrames(canvases[1])};
        return pumpUntil([&] {
            for (int i = 0; i < 2; i++)
                if (counters[i]->frames < 2 && !canvases[i]->isUpToDate())
                    return false;
            return true;
        });
    }
    // The element of each pair of the interface, vertex pairs then edge pairs.
    std::vector<std::pair<AttributedObject*, AttributedObject*>> pairs() const
    {
        std::vector<std::pair<AttributedObject*, AttributedObject*>> out;
        for (auto* n = rule()->getInterface()->getVertexPairs()->headNode(); n; n = n->next)
            out.push_back({n->item->from, n->item->to});
        for (auto* n = rule()->getInterface()->getEdgePairs()->headNode(); n; n = n->next)
            out.push_back({n->item->from, n->item->to});
        return out;
    }

    TempDir dir;
    RuleEditorFrame* editor = nullptr;
    std::chrono::steady_clock::time_point lastClick;
};

}  // namespace zxtest
