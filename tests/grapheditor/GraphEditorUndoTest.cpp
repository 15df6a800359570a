// Undo and Redo in the graph editor after the dialogs that change a vertex
// (attributes, representation), and the edits that end the history.

#include <functional>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "EditorFixture.h"
#include "scene/OVXlink.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXtext.h"
#include "views/AttributeDialog.h"
#include "views/ElementAttributes.h"
#include "views/RepresentationDialog.h"
#include "views/UndoHistory.h"

namespace {

using namespace grapheditortest;
using namespace zxtest;
using C = GraphEditorFrame;
namespace EA = ElementAttributes;

// Fixture helpers that drive the real attribute and representation dialogs on the current
// selection, and that read back what the graph and scene show of a vertex. Each helper asserts
// that its dialog actually appeared.
class EditorUndoTest : public EditorTest {
protected:
    // "Vertex/Edge &attributes..." on the selection, answered with Ok after
    // `edit` has changed the dialog's label and working copy.
    void editAttributes(const std::function<void(GraphAttributeDialog*)>& edit)
    {
        RealModal real(RealModal::ofType<GraphAttributeDialog>(), [&](wxDialog* d) {
            auto* dialog = static_cast<GraphAttributeDialog*>(d);
            // An ASSERT inside `edit` or inside this lambda only leaves the lambda. The click on
            // Ok is then skipped, and the real.shown() check still runs.
            edit(dialog);
            ASSERT_TRUE(clickWindow(dialog->item<wxButton>("IDC_OK")));
        });
        ASSERT_TRUE(clickMenu(editor, C::Attributes));
        EXPECT_TRUE(real.shown());
    }
    void relabel(const char* label)
    {
        editAttributes([&](GraphAttributeDialog* d) { d->item<wxTextCtrl>("IDC_LABEL")->SetValue(label); });
    }
    // "Vertex &representation..." on the selection: the choice `kind`, Ok.
    void chooseRepresentation(int kind)
    {
        RealModal real(RealModal::ofType<RepresentationDialog>(), [&](wxDialog* d) {
            auto* dialog = static_cast<RepresentationDialog*>(d);
            auto* choice = dialog->item<wxChoice>("IDC_CHOICE");
            // The choice event is sent by hand, because SetSelection does not send one.
            choice->SetSelection(kind);
            wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
            event.SetEventObject(choice);
            event.SetInt(kind);
            choice->GetEventHandler()->ProcessEvent(event);
            ASSERT_TRUE(clickWindow(dialog->item<wxButton>("ID_OK")));
        });
        ASSERT_TRUE(clickMenu(editor, C::Representation));
        EXPECT_TRUE(real.shown());
    }
    std::string labelShown(int vertex)
    {
        OVXtextLabel* l = labelOf(objectOf(vertex));
        // A vertex object without a text label gives an empty string.
        return l ? l->getText().cstr() : "";
    }
    // What the graph holds of vertex 0 beside its identities: label and attributes.
    std::string vertexText()
    {
        DirectedGraphVertex* v = vertices(graph())[0];
        std::string text = v->label().cstr();
        // Attributes named between double underscores are left out. Only the label, the other
        // attribute names in list order, and the x of the position go into the text; a position of
        // (3,0,0), for example, ends the text with " @3.000000".
        for (auto* n = v->getAttributes()->headNode(); n; n = n->next)
            if (!(*n->item)->getName().matches("__*__"))
                text += std::string(" ") + (*n->item)->getName().cstr();
        OVXp3 p;
        EA::readPoint(v, EA::position, p);
        return text + " @" + std::to_string(p.x);
    }
};

TEST_F(EditorUndoTest, UndoPutsBackWhatTheAttributeDialogChanged)
{
    show(smallGraph);
    selectVertex(0);
    const std::string before = vertexText();
    const OVXp3 start = objectOf(0)->getPosition(1);
    editAttributes([](GraphAttributeDialog* d) {
        d->item<wxTextCtrl>("IDC_LABEL")->SetValue("renamed");
        // The dialog's working copy gains an integer attribute, and its position attribute is set
        // to (3,0,0). Together with the new label this makes three changes for one Undo step to
        // cover.
        d->getAttributes()->append(new IntegerAttribute("n", 3));
        for (auto* n = d->getAttributes()->headNode(); n; n = n->next)
            if ((*n->item)->getName() == EA::position)
                static_cast<VectorAttribute*>(*n->item)->getValue() = SceneDocument::pointToVector(OVXp3(3, 0, 0));
    });
    const std::string after = vertexText();
    ASSERT_NE(after, before);
    EXPECT_EQ(labelShown(0), "renamed");
    expectUndoTools(true, false, "after the dialog");

    clickTool(C::Undo);
    EXPECT_EQ(vertexText(), before);
    EXPECT_EQ(labelShown(0), "a");
    // Undo also moves the scene object back to its start position, and Redo moves it to (3,0,0).
    EXPECT_TRUE(near(objectOf(0)->getPosition(1), start, 1e-9)) << "the object follows the attributes";
    expectUndoTools(false, true, "after Undo");
    clickTool(C::Redo);
    EXPECT_EQ(vertexText(), after);
    EXPECT_EQ(labelShown(0), "renamed");
    EXPECT_TRUE(near(objectOf(0)->getPosition(1), OVXp3(3, 0, 0), 1e-9));

    // Ok without a change is no step; an edge's attributes are not undone.
    editAttributes([](GraphAttributeDialog*) {});
    // An Ok with no change leaves the history count at 2.
    EXPECT_EQ(view()->getHistory()->count(), 2);
    // The edge is selected at its link midpoint. Relabelling it adds nothing to the history, and
    // Undo stays enabled while Redo stays off.
    select(objectOfEdge(0), static_cast<OVXlink*>(objectOfEdge(0))->getMidpoint());
    relabel("road");
    EXPECT_EQ(view()->getHistory()->count(), 2);
    expectUndoTools(true, false, "after an edge's dialog");
}

TEST_F(EditorUndoTest, UndoPutsBackARepresentationAndItsColour)
{
    show(smallGraph);
    selectVertex(0);
    auto* shape = static_cast<OVXshape*>(objectOf(0));
    DirectedGraphVertex* v = vertices(graph())[0];
    // The vertex starts without a colour attribute, so after Undo it must be drawn in the default
    // vertex colour again.
    ASSERT_EQ(v->findAttribute(EA::color), nullptr) << "drawn in the default colour";
    chooseRepresentation(RepresentationDialog::cubeKind);
    EXPECT_EQ(shape->getGeometry()->getName(), "OVXgeometry_cube");
    // The flag is cleared so the check below shows that Undo itself sets modified.
    view()->clearModified();

    clickTool(C::Undo);
    String r;
    ASSERT_TRUE(EA::readString(v, EA::representation, r));
    EXPECT_EQ(r, "sphere");
    EXPECT_EQ(shape->getGeometry()->getName(), "OVXgeometry_sphere");
    EXPECT_EQ(colour(materialOf(shape)->getDiffuse()), colour(GraphView::vertexColor));
    EXPECT_EQ(view()->isModified(), 1);
    clickTool(C::Redo);
    ASSERT_TRUE(EA::readString(v, EA::representation, r));
    EXPECT_EQ(r, "cube");
    EXPECT_EQ(shape->getGeometry()->getName(), "OVXgeometry_cube");
}

// After each of these edits there is nothing to undo or redo, even where two
// changes, one of them undone, were there before.
TEST_F(EditorUndoTest, EditsOfTheGraphsStructureEndTheHistory)
{
    const std::string other = dir.write("other.dg", smallGraph);
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"delete", [&] {
             selectEdge();
             clickTool(C::Delete);
         }},
        {"connect", [&] {
             clickTool(C::ConnectMode);
             ASSERT_TRUE(clickWindow(canvas(), wxMOUSE_BTN_LEFT, pixelOf(objectOf(1)->getPosition(0))));
             // The pause of 600 ms, with a condition that is never true, keeps the two clicks from
             // being taken as a double click.
             pumpUntil([] { return false; }, std::chrono::milliseconds(600));  // no double click
             ASSERT_TRUE(clickWindow(canvas(), wxMOUSE_BTN_LEFT, pixelOf(objectOf(2)->getPosition(0))));
             ASSERT_EQ(graph().edgeCount(), 2);
         }},
        {"new vertex", [&] { clickTool(C::NewCube); }},
        {"copy", [&] { ASSERT_TRUE(clickMenu(editor, C::Copy)); }},
        {"load", [&] {
             wxTEST_DIALOG(clickMenu(editor, C::LoadGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK),
                           ExpectFileDialog(other));
         }},
        {"new graph", [&] {
             wxTEST_DIALOG(clickMenu(editor, C::NewGraph), ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK));
         }},
    };
    // Each edit starts from a fresh graph. Two relabels and one Undo leave one step to undo and
    // one to redo, and after the edit the history must be empty.
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        show(smallGraph);
        selectVertex(0);
        relabel("one");
        relabel("two");
        ASSERT_TRUE(clickMenu(editor, C::Undo));
        expectUndoTools(true, true, "before the edit");
        edit();
        expectUndoTools(false, false, "after the edit");
        EXPECT_EQ(view()->getHistory()->count(), 0);
    }
}

}  // namespace
