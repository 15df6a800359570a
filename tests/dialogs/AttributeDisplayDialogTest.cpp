/*
 * Tests the modeless dialog that lists a graph element's label and attributes as text rows in one
 * list box. Each test builds the dialog on a vertex, an edge or null, then reads the rows back
 * through listLines. The fixture shows a parent frame first, so placement, modality and lifetime
 * can be checked against a window that is on screen. Dialogs are created with new and never
 * deleted by a test; they are left for TearDown to destroy along with every other window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/weakref.h>

#include "app/AttributeDisplayDialog.h"
#include "graph/DirectedGraph.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using Lines = std::vector<std::string>;

// Builds an attribute of type A and attaches an expression. The display then shows the expression
// in brackets in place of the value for integer, boolean, real and string attributes, but a vector
// still shows its stored components.
template <class A, class V>
A* withExpression(const char* name, V value, const char* expression)
{
    auto* a = new A(name, value);
    a->setExpression(expression);
    return a;
}

// Turns the dialog's list box rows into plain strings so a whole listing can be compared in one
// assertion.
Lines linesOf(const AttributeDisplayDialog& d)
{
    return listLines(d.getList());
}

// The graph holds two vertices joined by one edge from vertex to other, so a vertex or an edge can
// be displayed. The parent frame is shown at once because later checks need its on-screen
// position.
struct AttributeDisplayDialogTest : ::testing::Test {
    AttributeDisplayDialogTest()
    {
        vertex = graph.addVertex();
        other = graph.addVertex();
        edge = graph.addEdge(vertex, other);
        parent = new wxFrame(nullptr, wxID_ANY, "interpreter", wxPoint(120, 90), wxSize(560, 450));
        parent->Show();
    }
    // Destroys every window the tests opened, including dialogs allocated with new and never
    // deleted.
    void TearDown() override { zxtest::destroyAllWindows(); }

    DirectedGraph graph;
    DirectedGraphVertex* vertex;
    DirectedGraphVertex* other;
    DirectedGraphEdge* edge;
    wxFrame* parent;
};

TEST_F(AttributeDisplayDialogTest, ListsLabelAndVisibleAttributesInTheirOrder)
{
    vertex->setLabel("start ä");
    vertex->addAttribute(new VectorAttribute("position", vector3(0, 1, -2.5)));
    vertex->addAttribute(new IntegerAttribute("__link__", 5));
    vertex->addAttribute(new VectorAttribute("color", vector3(0, 0.5, 1)));
    vertex->addAttribute(new StringAttribute("representation", "sphere"));
    vertex->addAttribute(new BooleanAttribute("t", 1));
    vertex->addAttribute(new BooleanAttribute("f", 0));
    // A boolean holding 2 is expected to be listed as false, not true.
    vertex->addAttribute(new BooleanAttribute("odd", 2));
    vertex->addAttribute(new IntegerAttribute("n", -42));
    vertex->addAttribute(new RealAttribute("w", 1.5));
    vertex->addAttribute(new StringAttribute("s", "abc"));
    vertex->addAttribute(new StringAttribute("empty", ""));
    vertex->addAttribute(new StringAttribute("__mark__", "1:"));
    vertex->addAttribute(withExpression<IntegerAttribute>("k", 7, "v.n + 1"));
    vertex->addAttribute(withExpression<BooleanAttribute>("b", 1, "v.n < 3"));
    vertex->addAttribute(withExpression<RealAttribute>("r", 2.0, "v.w * 2"));
    vertex->addAttribute(withExpression<StringAttribute>("q", String("x"), "v.s"));
    vertex->addAttribute(withExpression<VectorAttribute>("scale", vector3(1, 2, 3), "v.position"));
    vertex->addAttribute(new StringAttribute("__var__", "x"));
    vertex->addAttribute(new IntegerAttribute("_one_", 1));
    vertex->addAttribute(new IntegerAttribute("__", 2));
    vertex->addAttribute(new IntegerAttribute("__tail", 3));

    // Rows follow insertion order, and the label comes first. Names wrapped in double underscores,
    // such as "__link__", "__mark__" and "__var__", are left out, while "_one_", "__" and "__tail"
    // are still listed.
    const Lines expected = {
        "label start ä",
        "vector position = (0.000000 1.000000 -2.500000)",
        "vector color = (0.000000 0.500000 1.000000)",
        "string representation = \"sphere\"",
        "boolean t = true",
        "boolean f = false",
        "boolean odd = false",
        "integer n = -42",
        "real w = 1.500000",
        "string s = \"abc\"",
        "string empty = \"\"",
        "integer k = [v.n + 1]",
        "boolean b = [v.n < 3]",
        "real r = [v.w * 2]",
        "string q = [v.s]",
        "vector scale = (1.000000 2.000000 3.000000)",
        "integer _one_ = 1",
        "integer __ = 2",
        "integer __tail = 3",
    };
    auto* shown = new AttributeDisplayDialog(parent, vertex, 10, 20);
    EXPECT_EQ(linesOf(*shown), expected);
    // The selection is checked only after the dialog is on screen and pending events have run, so
    // no row is selected once it is displayed.
    ASSERT_TRUE(zxtest::pumpUntil([&] { return shown->IsShownOnScreen(); }));
    zxtest::pumpPending();
    EXPECT_EQ(shown->getList()->GetSelection(), wxNOT_FOUND);
}

// The label row appears only once a label is set. An element whose only attribute has a hidden
// name gives no rows at all, and so does a null element.
TEST_F(AttributeDisplayDialogTest, LabelLineOnlyForALabelAndNothingForABareElement)
{
    edge->addAttribute(new IntegerAttribute("__link__", 9));
    edge->addAttribute(new RealAttribute("length", 0.25));
    EXPECT_EQ(linesOf(*new AttributeDisplayDialog(parent, edge, 0, 0)), Lines{"real length = 0.250000"});

    edge->setLabel("e");
    EXPECT_EQ(linesOf(*new AttributeDisplayDialog(parent, edge, 0, 0)), (Lines{"label e", "real length = 0.250000"}));

    other->addAttribute(new StringAttribute("__mark__", "1:"));
    EXPECT_TRUE(linesOf(*new AttributeDisplayDialog(parent, other, 0, 0)).empty());
    EXPECT_TRUE(linesOf(*new AttributeDisplayDialog(parent, nullptr, 0, 0)).empty());
}

TEST_F(AttributeDisplayDialogTest, OpensModelessAtTheParentsPlacePlusTheOffset)
{
    // Waits for the parent to be on screen so that its position is final before the expected
    // dialog position is derived from it.
    ASSERT_TRUE(zxtest::pumpUntil([&] { return parent->IsShownOnScreen(); }));
    vertex->setLabel("A");
    vertex->addAttribute(new VectorAttribute("color", vector3(0, 0.5, 1)));
    vertex->addAttribute(new StringAttribute("kind", "red box"));
    const wxPoint origin = parent->GetPosition();
    auto* dialog = new AttributeDisplayDialog(parent, vertex, 37, 54);
    ASSERT_TRUE(zxtest::pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(dialog->GetTitle(), "Attributes...");
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->GetParent(), parent);
    // The offset is added to the parent's position. For example, a parent at (120, 90) with offset
    // (37, 54) places the dialog at (157, 144).
    EXPECT_EQ(dialog->GetPosition(), origin + wxPoint(37, 54));
    EXPECT_EQ(dialog->GetSize(), wxSize(345, 270));
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dialog->HasFlag(wxSYSTEM_MENU));
    EXPECT_TRUE(dialog->HasFlag(wxCAPTION));

    // The list box is the dialog's only child window, at a fixed place and size inside the dialog.
    ASSERT_EQ(dialog->GetChildren().size(), 1u);
    EXPECT_EQ(dialog->GetChildren().front(), dialog->getList());
    EXPECT_EQ(dialog->getList()->GetPosition(), wxPoint(5, 5));
    EXPECT_EQ(dialog->getList()->GetSize(), wxSize(320, 230));
    EXPECT_TRUE(dialog->getList()->HasFlag(wxLB_SINGLE));
    zxtest::saveScreenshot(zxtest::captureWindow(dialog), "attribute_display_dialog");

    // The parent keeps working meanwhile: the dialog is not modal.
    bool called = false;
    // The queued call runs only if the parent's events are still being processed, which shows that
    // the dialog does not block the parent.
    parent->CallAfter([&] { called = true; });
    EXPECT_TRUE(zxtest::pumpUntil([&] { return called; }));
}

TEST_F(AttributeDisplayDialogTest, CloseBoxIsRefusedAndTheDialogGoesWithItsParent)
{
    vertex->setLabel("v");
    // A weak reference turns null when the dialog is destroyed, so the test can tell whether the
    // window still exists.
    wxWeakRef<AttributeDisplayDialog> dialog = new AttributeDisplayDialog(parent, vertex, 5, 5);
    ASSERT_TRUE(zxtest::pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    // Clicking the close box is refused: the dialog stays shown and is not scheduled for deletion.
    EXPECT_TRUE(zxtest::clickCloseBox(dialog.get()));
    zxtest::pumpPending();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsBeingDeleted());

    // Destroying the parent also destroys the dialog, which the weak reference shows by turning
    // null.
    parent->Destroy();
    EXPECT_TRUE(zxtest::pumpUntil([&] { return !dialog; }));
}

}  // namespace
