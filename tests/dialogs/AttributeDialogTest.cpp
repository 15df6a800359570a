/*
 * Tests the attribute editor for graph elements and for elements of a rule. The graph fixture
 * builds two vertices joined by an edge and gives the first vertex and the edge the same sample
 * attributes, hidden ones included. Most tests reach the button handlers through press(), answer
 * the entry dialog through AnswerEntry, and compare the list with linesOf() or the element's
 * attributes with everything(). Other tests run the dialog for real under zxtest::RealModal, whose
 * callback drives the controls and clicks Ok or Cancel. Either way, the element changes only when
 * applyTo() is called.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "graph/GraphMorphism.h"
#include "tests/dialogs/DialogLayout.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "views/AttributeDialog.h"
#include "views/AttributeEntryDialog.h"
#include "views/AttributeValueText.h"

namespace {

using Lines = std::vector<std::string>;

// Gives the element the attributes of the list tests, system ones included.
void addSampleAttributes(AttributedObject* x)
{
    // The order here fixes the list order the tests expect. Names starting and ending with "__"
    // ("__link__", "__mark__") never show, while "__x" does.
    x->addAttribute(new VectorAttribute("position", vector3(0, 1, -2.5)));
    x->addAttribute(new IntegerAttribute("__link__", 5));
    x->addAttribute(new IntegerAttribute("n", 3));
    // A vertex's list leaves out "color" and "representation". An edge's list shows "color" but
    // not "representation" (see LinesAsSpecifiedWithoutTheHiddenAttributes).
    x->addAttribute(new VectorAttribute("color", vector3(1, 0, 0)));
    x->addAttribute(new StringAttribute("representation", "sphere"));
    x->addAttribute(new RealAttribute("weight", 0.5));
    x->addAttribute(new BooleanAttribute("done", 0));
    x->addAttribute(new BooleanAttribute("t", 1));
    // A value of 2 is expected to be listed as "boolean odd = false".
    x->addAttribute(new BooleanAttribute("odd", 2));
    x->addAttribute(new StringAttribute("kind", "red box"));
    x->addAttribute(new IntegerAttribute("__x", 1));
    // k has both a value and an expression. The graph form lists its working-copy value 0, and the
    // rule form lists "[n+1]".
    auto* k = new IntegerAttribute("k", 7);
    k->setExpression("n+1");
    x->addAttribute(k);
    x->addAttribute(new StringAttribute("__mark__", "1:"));
}

Lines linesOf(AttributeDialog& d)
{
    // One string per row of the attribute list, top to bottom.
    return listLines(d.item<wxListBox>("IDC_ATTRIBUTES"));
}

// Every attribute of the object, hidden ones included, expressions shown.
Lines everything(const AttributedObject* x)
{
    Lines lines;
    // Walks the element's attribute list from head to null, so the lines keep the stored order,
    // hidden attributes included.
    for (auto* n = x->getAttributes()->headNode(); n; n = n->next)
        lines.push_back(zx::attributeLine(*n->item, true).cstr());
    return lines;
}

// The command of a button as a click on it sends it.
void press(AttributeDialog& d, const char* name)
{
    // Calls the dialog's command handler directly with a default button event, so the handler runs
    // at once, without a click or an event loop.
    wxCommandEvent event(wxEVT_BUTTON);
    d.OnCommand(*d.findItem(name), event);
}

void select(AttributeDialog& d, int line)
{
    // Changes only the list's selection, which is what Edit and Delete act on.
    d.item<wxListBox>("IDC_ATTRIBUTES")->SetSelection(line);
}

// Answers an entry dialog as a user does who sets its items and presses Ok
// (or Cancel), without running its modal loop. Type and name only where they
// can be changed (a new entry).
class AnswerEntry : public wxExpectModalBase<AttributeEntryDialog, AnswerEntry> {
public:
    // An entry below 0 leaves the type choice and the name as the dialog set them, as when editing
    // an existing attribute.
    AnswerEntry(int entry, const char* name, const char* value, int id = wxID_OK)
        : m_entry(entry), m_name(name), m_value(value), m_id(id)
    {
    }
    // Answers an Edit: only the value is typed, then Ok.
    static AnswerEntry value(const char* value) { return AnswerEntry(-1, "", value); }
    // Cancels before anything is typed.
    static AnswerEntry cancel() { return AnswerEntry(-1, "", "", wxID_CANCEL); }

protected:
    // Called in place of the entry dialog's modal loop. It returns the code the dialog's ShowModal
    // would have returned.
    int OnInvoked(AttributeEntryDialog* d) const override
    {
        if (m_entry >= 0) {
            d->item<wxChoice>("IDC_TYPE")->SetSelection(m_entry);
            d->item<wxTextCtrl>("IDC_NAME")->ChangeValue(m_name);
        }
        // Cancel returns before the value is set, so the dialog's fields stay as they were.
        if (m_id != wxID_OK)
            return m_id;
        d->item<wxTextCtrl>("IDC_VALUE")->ChangeValue(m_value);
        // A value that applyValue() refuses ends as Cancel, so the caller adds or changes nothing.
        // Any warning it raises must be expected by the same wxTEST_DIALOG.
        return d->applyValue() ? wxID_OK : wxID_CANCEL;
    }

private:
    int m_entry;
    const char* m_name;
    const char* m_value;
    int m_id;
};

struct AttributeDialogTest : ::testing::Test {
    AttributeDialogTest()
    {
        // vertex and edge get the sample attributes. other keeps none and serves as the edge's
        // head and later as a second edge's tail.
        vertex = graph.addVertex();
        other = graph.addVertex();
        edge = graph.addEdge(vertex, other);
        // The graph form is expected to show this label in IDC_LABEL.
        vertex->setLabel("A");
        addSampleAttributes(vertex);
        addSampleAttributes(edge);
    }
    // Windows left open by a test are destroyed before the next one.
    void TearDown() override { zxtest::destroyAllWindows(); }

    DirectedGraph graph;
    DirectedGraphVertex* vertex;
    DirectedGraphVertex* other;
    DirectedGraphEdge* edge;
};

// ---- the list ---------------------------------------------------------------------

TEST_F(AttributeDialogTest, ItemsAsTheResourceGivesThem)
{
    GraphAttributeDialog dialog(nullptr, vertex);
    EXPECT_EQ(dialog.GetTitle(), "Attribute editor...");
    // The dialog's size as the resource gives it, 400 by 300.
    expectResourceSize(dialog, 400, 300);
    const std::pair<const char*, wxPoint> labels[] = {
        {"IDC_LABEL", {17, 23}}, {"IDC_VARIABLE", {233, 23}}, {"IDC_ATTRIBUTES", {17, 84}}};
    for (const auto& [name, place] : labels) {
        ASSERT_NE(dialog.findLabel(name), nullptr) << name;
        EXPECT_EQ(dialog.findLabel(name)->GetPosition(), place) << name;
    }
    EXPECT_EQ(dynamic_cast<wxStaticText*>(dialog.findLabel("IDC_ATTRIBUTES"))->GetLabel(), "Attributes");
    // Only each button's position is compared. The width and height in these rectangles go
    // unchecked.
    const std::pair<const char*, wxRect> buttons[] = {
        {"IDC_NEW_ATTRIBUTE", {292, 99, 90, 23}},   {"IDC_EDIT_ATTRIBUTE", {292, 128, 90, 23}},
        {"IDC_DELETE_ATTRIBUTE", {292, 157, 90, 23}}, {"IDC_OK", {130, 245, 64, 23}},
        {"IDC_CANCEL", {204, 245, 64, 23}},
    };
    for (const auto& [name, box] : buttons) {
        ASSERT_NE(dialog.item<wxButton>(name), nullptr) << name;
        EXPECT_EQ(dialog.item<wxButton>(name)->GetPosition(), box.GetPosition()) << name;
    }
    EXPECT_EQ(dialog.item<wxButton>("IDC_NEW_ATTRIBUTE")->GetLabel(), "New attribute");
    EXPECT_EQ(dialog.item<wxTextCtrl>("IDC_LABEL")->GetValue(), "A");
    // The graph form has no variable: the field is disabled and empty.
    EXPECT_FALSE(dialog.item<wxTextCtrl>("IDC_VARIABLE")->IsEnabled());
    EXPECT_EQ(dialog.item<wxTextCtrl>("IDC_VARIABLE")->GetValue(), "");
}

TEST_F(AttributeDialogTest, LinesAsSpecifiedWithoutTheHiddenAttributes)
{
    // The working copy holds clones: k's value is 0 beside its expression.
    const Lines graphVertex = {
        "vector position = (0.000000 1.000000 -2.500000)",
        "integer n = 3",
        "real weight = 0.500000",
        "boolean done = false",
        "boolean t = true",
        "boolean odd = false",
        "string kind = red box",
        "integer __x = 1",
        "integer k = 0",
    };
    // Of the thirteen sample attributes, four are left out for a vertex: __link__, __mark__, color
    // and representation.
    GraphAttributeDialog onVertex(nullptr, vertex);
    EXPECT_EQ(linesOf(onVertex), graphVertex);

    // An edge's colour is listed; its representation is not.
    Lines graphEdge = graphVertex;
    // color follows position and n among the shown attributes of an edge, so it goes in at index
    // 2.
    graphEdge.insert(graphEdge.begin() + 2, "vector color = (1.000000 0.000000 0.000000)");
    GraphAttributeDialog onEdge(nullptr, edge);
    EXPECT_EQ(linesOf(onEdge), graphEdge);

    // The rule form shows expressions.
    auto* lhs = new DirectedGraph;
    DirectedGraphVertex* ruleVertex = lhs->addVertex();
    addSampleAttributes(ruleVertex);
    DirectedGraphRule rule("r", lhs, new GraphMorphism, new DirectedGraph);
    RuleAttributeDialog inRule(nullptr, ruleVertex, &rule);
    Lines ruleVertexLines = graphVertex;
    // Only k has an expression, and it is last, so only the last line differs.
    ruleVertexLines.back() = "integer k = [n+1]";
    EXPECT_EQ(linesOf(inRule), ruleVertexLines);

    // Every line carries its attribute of the working copy.
    auto* list = onVertex.item<wxListBox>("IDC_ATTRIBUTES");
    // Row 1 ("integer n") sits third in the working copy, because the hidden __link__ comes before
    // it. Each row's client data points into the working copy, not into the element.
    EXPECT_EQ(static_cast<Attribute*>(list->GetClientData(1)), onVertex.getAttributes()->at(2)[0]);
    // The working copy holds hidden attributes too, so its count equals the element's.
    EXPECT_EQ(onVertex.getAttributes()->count(), vertex->getAttributes()->count());
}

// ---- new, edit, delete ----------------------------------------------------------

TEST_F(AttributeDialogTest, NewEditAndDeleteWorkOnTheWorkingCopy)
{
    GraphAttributeDialog dialog(nullptr, vertex);
    const Lines before = everything(vertex);
    Lines lines = linesOf(dialog);

    // Without a selection Edit and Delete do nothing (no entry dialog opens).
    press(dialog, "IDC_EDIT_ATTRIBUTE");
    press(dialog, "IDC_DELETE_ATTRIBUTE");
    EXPECT_EQ(linesOf(dialog), lines);

    // "position" cannot be deleted, but it can be edited in its place.
    select(dialog, 0);
    // Row 0 is position, so this delete leaves the list as it was.
    press(dialog, "IDC_DELETE_ATTRIBUTE");
    EXPECT_EQ(linesOf(dialog), lines);
    // wxTEST_DIALOG runs the press and expects exactly one entry dialog, answered with the new
    // value.
    wxTEST_DIALOG(press(dialog, "IDC_EDIT_ATTRIBUTE"), AnswerEntry::value("(4 5 6)"));
    lines[0] = "vector position = (4.000000 5.000000 6.000000)";
    EXPECT_EQ(linesOf(dialog), lines);

    // An edit that the entry dialog refuses, or that is cancelled, changes nothing.
    select(dialog, 0);
    // The refused value raises a warning box, and both dialogs are expected in this order.
    wxTEST_DIALOG(press(dialog, "IDC_EDIT_ATTRIBUTE"), AnswerEntry::value("(1 2)"),
                  zxtest::ExpectMessageBox("The value '(1 2)' does not have 3 components.", "Warning"));
    wxTEST_DIALOG(press(dialog, "IDC_EDIT_ATTRIBUTE"), AnswerEntry::cancel());
    EXPECT_EQ(linesOf(dialog), lines);

    // Deleting n, then adding n again: the new one comes last.
    select(dialog, 1);
    // Row 1 is n. After the delete, no row is selected.
    press(dialog, "IDC_DELETE_ATTRIBUTE");
    lines.erase(lines.begin() + 1);
    EXPECT_EQ(linesOf(dialog), lines);
    EXPECT_EQ(dialog.item<wxListBox>("IDC_ATTRIBUTES")->GetSelection(), wxNOT_FOUND);
    // A new attribute is appended at the end, even under a name that was just deleted.
    wxTEST_DIALOG(press(dialog, "IDC_NEW_ATTRIBUTE"),
                  AnswerEntry(AttributeEntryDialog::integerEntry, "n", "8"));
    lines.push_back("integer n = 8");
    EXPECT_EQ(linesOf(dialog), lines);

    // A name the working copy has, shown or hidden, adds nothing.
    const int count = dialog.getAttributes()->count();
    // weight is shown and color is hidden in a vertex's list, but both are in the working copy, so
    // neither is added and no warning is expected.
    wxTEST_DIALOG(press(dialog, "IDC_NEW_ATTRIBUTE"), AnswerEntry(AttributeEntryDialog::realEntry, "weight", "1"));
    wxTEST_DIALOG(press(dialog, "IDC_NEW_ATTRIBUTE"),
                  AnswerEntry(AttributeEntryDialog::vectorEntry, "color", "(0 0 1)"));
    wxTEST_DIALOG(press(dialog, "IDC_NEW_ATTRIBUTE"), AnswerEntry::cancel());
    EXPECT_EQ(linesOf(dialog), lines);
    EXPECT_EQ(dialog.getAttributes()->count(), count);

    // In the graph form an expression is taken, and its plain value listed.
    wxTEST_DIALOG(press(dialog, "IDC_NEW_ATTRIBUTE"),
                  AnswerEntry(AttributeEntryDialog::integerEntry, "m", "[x+1]"));
    // The graph form stores the expression but lists the plain value 0.
    lines.push_back("integer m = 0");
    EXPECT_EQ(linesOf(dialog), lines);

    // The element saw none of it.
    EXPECT_EQ(everything(vertex), before);

    // The results: the working copy with its hidden attributes as they were.
    dialog.applyTo(vertex);
    const Lines after = everything(vertex);
    // n was deleted and added again, a net change of 0, and m was added, so there is one more
    // attribute.
    EXPECT_EQ(after.size(), before.size() + 1);
    // The hidden __link__ and color keep their places. With n gone from index 2, color moves up
    // from 3 to 2.
    EXPECT_EQ(after[1], "integer __link__ = 5");
    EXPECT_EQ(after[2], "vector color = (1.000000 0.000000 0.000000)");
    EXPECT_EQ(after.back(), "integer m = [x+1]");
}

TEST_F(AttributeDialogTest, OkWithoutChangesGivesTheElementItsOwnAttributesAndLabel)
{
    GraphAttributeDialog dialog(nullptr, edge);
    // The callback runs once the dialog is up modally. Clicking its close box must leave it open,
    // so only Ok ends it.
    zxtest::RealModal real(zxtest::RealModal::ofType<GraphAttributeDialog>(), [&](wxDialog*) {
        EXPECT_TRUE(zxtest::clickCloseBox(&dialog));
        EXPECT_TRUE(dialog.IsModal());
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    // The label is changed after the dialog was built. The dialog keeps the empty label it read
    // then, which applyTo gives the copy.
    edge->setLabel("e");
    // Show(true) is expected to return true after Ok (and false after Cancel, below).
    ASSERT_TRUE(dialog.Show(true));
    // Everything, hidden attributes included, in its order; the label as shown.
    DirectedGraphEdge* copy = graph.addEdge(other, vertex);
    // Applying to a fresh edge shows exactly what the dialog holds, without the original edge's
    // own attributes getting in the way.
    dialog.applyTo(copy);
    EXPECT_EQ(everything(copy), everything(edge));
    EXPECT_STREQ(copy->getLabel().cstr(), "");
    // The two lists are walked side by side and the loop stops at the shorter one. Each pair at
    // the same place must compare unequal.
    for (auto *a = copy->getAttributes()->headNode(), *b = edge->getAttributes()->headNode(); a && b;
         a = a->next, b = b->next)
        EXPECT_NE(*a->item, *b->item);
}

TEST_F(AttributeDialogTest, CancelAfterAddingEditingAndDeletingLeavesTheElementAsItWas)
{
    const Lines before = everything(vertex);
    GraphAttributeDialog dialog(nullptr, vertex);
    auto answer = [](const char* value) {
        return [value](wxDialog* d) {
            auto* entry = static_cast<AttributeEntryDialog*>(d);
            // The name typed on an Edit is expected to be ignored: the edited row stays "n".
            entry->item<wxTextCtrl>("IDC_NAME")->ChangeValue("added");
            entry->item<wxTextCtrl>("IDC_VALUE")->SetValue(value);
            zxtest::clickWindow(entry->item<wxButton>("IDC_OK"));
        };
    };
    // Two entry dialogs are expected: the Edit gets "9" and the New gets "new one", as the checks
    // inside the callback show.
    zxtest::RealModal editing(zxtest::RealModal::ofType<AttributeEntryDialog>(), answer("9"));
    zxtest::RealModal adding(zxtest::RealModal::ofType<AttributeEntryDialog>(), answer("new one"));
    zxtest::RealModal real(zxtest::RealModal::ofType<GraphAttributeDialog>(), [&](wxDialog*) {
        auto* list = dialog.item<wxListBox>("IDC_ATTRIBUTES");
        list->SetSelection(1);
        ASSERT_TRUE(zxtest::clickWindow(dialog.item<wxButton>("IDC_EDIT_ATTRIBUTE")));
        EXPECT_EQ(list->GetString(1), "integer n = 9");
        ASSERT_TRUE(zxtest::clickWindow(dialog.item<wxButton>("IDC_NEW_ATTRIBUTE")));
        EXPECT_EQ(list->GetString(list->GetCount() - 1), "string added = new one");
        list->SetSelection(2);
        ASSERT_TRUE(zxtest::clickWindow(dialog.item<wxButton>("IDC_DELETE_ATTRIBUTE")));
        // Row 2 held weight. After its deletion, done moves up to row 2.
        EXPECT_EQ(list->GetString(2), "boolean done = false");
        dialog.item<wxTextCtrl>("IDC_LABEL")->SetFocus();
        // The label typed here must not reach the vertex, because the dialog ends with Cancel.
        zxtest::typeText("BC");
        // Saves an image of the dialog in its changed state, before Cancel.
        zxtest::saveScreenshot(zxtest::captureWindow(&dialog), "attribute_dialog");
        zxtest::clickWindow(dialog.item<wxButton>("IDC_CANCEL"));
    });
    EXPECT_FALSE(dialog.Show(true));
    EXPECT_EQ(everything(vertex), before);
    EXPECT_STREQ(vertex->getLabel().cstr(), "A");
    // One attribute was added and one deleted, so the counts match.
    EXPECT_EQ(dialog.getAttributes()->count(), vertex->getAttributes()->count());
}

// ---- the rule form -----------------------------------------------------------------

struct RuleAttributeDialogTest : ::testing::Test {
    RuleAttributeDialogTest()
    {
        // Left side: x and y joined by edge e1. Right side: one vertex with a loop. Every element
        // gets n = 1.
        auto* lhs = new DirectedGraph;
        auto* rhs = new DirectedGraph;
        left = lhs->addVertex();
        leftOther = lhs->addVertex();
        leftEdge = lhs->addEdge(left, leftOther);
        right = rhs->addVertex();
        rightEdge = rhs->addEdge(right, right);
        for (AttributedObject* x : std::initializer_list<AttributedObject*>{left, leftEdge, right, rightEdge})
            x->addAttribute(new IntegerAttribute("n", 1));
        rule = std::make_unique<DirectedGraphRule>("r", lhs, new GraphMorphism, rhs);
        // Binds the rule's variables x, y and e1, three in all, for the renaming tests.
        rule->addVariable("x", left);
        rule->addVariable("y", leftOther);
        rule->addVariable("e1", leftEdge);
    }
    void TearDown() override { zxtest::destroyAllWindows(); }

    static String variableOf(AttributedObject* x)
    {
        // "(none)" when there is no "__var__" attribute or it is not a string attribute.
        auto* var = dynamic_cast<StringAttribute*>(x->findAttribute("__var__"));
        return var ? var->value() : String("(none)");
    }

    // Runs the dialog for real: sets the variable and label, presses Ok.
    bool accept(RuleAttributeDialog& dialog, const char* variable, const char* label = nullptr)
    {
        // Types the variable, and the label if given, then clicks Ok. The result is what
        // Show(true) returns.
        zxtest::RealModal real(zxtest::RealModal::ofType<RuleAttributeDialog>(), [&](wxDialog*) {
            dialog.item<wxTextCtrl>("IDC_VARIABLE")->SetValue(variable);
            if (label)
                dialog.item<wxTextCtrl>("IDC_LABEL")->SetValue(label);
            zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
        });
        return dialog.Show(true);
    }

    DirectedGraphVertex *left, *leftOther, *right;
    DirectedGraphEdge *leftEdge, *rightEdge;
    std::unique_ptr<DirectedGraphRule> rule;
};

TEST_F(RuleAttributeDialogTest, LeftHandSideShowsTheVariableAndRefusesExpressions)
{
    RuleAttributeDialog dialog(nullptr, left, rule.get());
    EXPECT_EQ(dialog.isOnRightHandSide(), 0);
    EXPECT_TRUE(dialog.item<wxTextCtrl>("IDC_VARIABLE")->IsEnabled());
    EXPECT_EQ(dialog.item<wxTextCtrl>("IDC_VARIABLE")->GetValue(), "x");
    EXPECT_STREQ(dialog.getVariable().cstr(), "x");

    // The left-hand side refuses expressions: m is not added and no warning is expected.
    wxTEST_DIALOG(press(dialog, "IDC_NEW_ATTRIBUTE"),
                  AnswerEntry(AttributeEntryDialog::integerEntry, "m", "[x+1]"));
    EXPECT_EQ(linesOf(dialog), Lines{"integer n = 1"});
    // The count includes the hidden "__var__" that holds the variable name.
    EXPECT_EQ(dialog.getAttributes()->count(), 2);  // n and __var__

    select(dialog, 0);
    // The expression is refused, and n keeps its plain value of 1 without an expression.
    wxTEST_DIALOG(press(dialog, "IDC_EDIT_ATTRIBUTE"), AnswerEntry::value("[x]"));
    EXPECT_EQ(linesOf(dialog), Lines{"integer n = 1"});
    auto* n = static_cast<IntegerAttribute*>(dialog.getAttributes()->first()[0]);
    EXPECT_EQ(n->value(), 1);
    EXPECT_FALSE(n->hasExpression());

    // A plain value is still accepted.
    wxTEST_DIALOG(press(dialog, "IDC_EDIT_ATTRIBUTE"), AnswerEntry::value("4"));
    EXPECT_EQ(linesOf(dialog), Lines{"integer n = 4"});
}

TEST_F(RuleAttributeDialogTest, RightHandSideHasNoVariableAndTakesExpressions)
{
    for (AttributedObject* element : std::initializer_list<AttributedObject*>{right, rightEdge}) {
        RuleAttributeDialog dialog(nullptr, element, rule.get());
        EXPECT_EQ(dialog.isOnRightHandSide(), 1);
        EXPECT_FALSE(dialog.item<wxTextCtrl>("IDC_VARIABLE")->IsEnabled());
        EXPECT_TRUE(dialog.getVariable().isEmpty());
        wxTEST_DIALOG(press(dialog, "IDC_NEW_ATTRIBUTE"),
                      AnswerEntry(AttributeEntryDialog::integerEntry, "m", "[x+1]"));
        select(dialog, 0);
        wxTEST_DIALOG(press(dialog, "IDC_EDIT_ATTRIBUTE"), AnswerEntry::value("[x.n*2]"));
        // On the right-hand side, expressions are kept and listed in brackets: n is edited in
        // place and m is appended.
        EXPECT_EQ(linesOf(dialog), (Lines{"integer n = [x.n*2]", "integer m = [x+1]"}));
    }
}

TEST_F(RuleAttributeDialogTest, RenamingAVariableUnbindsTheOldName)
{
    {
        // Each block closes its dialog before the rule and element are checked.
        RuleAttributeDialog dialog(nullptr, left, rule.get());
        ASSERT_TRUE(accept(dialog, "z"));
        // applyTo updates both the rule's binding and the element's "__var__".
        dialog.applyTo(left);
    }
    String name;
    ASSERT_TRUE(rule->getVariable(left, &name));
    EXPECT_STREQ(name.cstr(), "z");
    EXPECT_STREQ(variableOf(left).cstr(), "z");
    // No binding may still be called x after the rename.
    for (auto* n = rule->getVariables().headNode(); n; n = n->next)
        EXPECT_FALSE(n->item->name == "x");

    // An empty name unbinds; an unchanged one keeps the binding.
    {
        RuleAttributeDialog dialog(nullptr, left, rule.get());
        // An empty variable name removes both the binding and "__var__".
        ASSERT_TRUE(accept(dialog, ""));
        dialog.applyTo(left);
    }
    EXPECT_FALSE(rule->getVariable(left, nullptr));
    EXPECT_STREQ(variableOf(left).cstr(), "(none)");
    {
        RuleAttributeDialog dialog(nullptr, leftOther, rule.get());
        ASSERT_TRUE(accept(dialog, "y"));
        dialog.applyTo(leftOther);
    }
    EXPECT_TRUE(rule->getVariable(leftOther, &name));
    EXPECT_STREQ(name.cstr(), "y");
    EXPECT_STREQ(variableOf(leftOther).cstr(), "y");
    // x, y and e1 made three bindings. Renaming x to z kept three, clearing z left two, and an
    // unchanged y keeps two.
    EXPECT_EQ(rule->getVariables().count(), 2);
}

TEST_F(RuleAttributeDialogTest, AnEdgeKeepsItsVariableMark)
{
    {
        RuleAttributeDialog dialog(nullptr, leftEdge, rule.get());
        // An edge takes a new variable name and a label together.
        ASSERT_TRUE(accept(dialog, "e2", "road"));
        dialog.applyTo(leftEdge);
    }
    String name;
    ASSERT_TRUE(rule->getVariable(leftEdge, &name));
    EXPECT_STREQ(name.cstr(), "e2");
    EXPECT_STREQ(variableOf(leftEdge).cstr(), "e2");
    EXPECT_STREQ(leftEdge->getLabel().cstr(), "road");
    // Unchanged, the edge keeps it too.
    {
        RuleAttributeDialog dialog(nullptr, leftEdge, rule.get());
        // Accepting an unchanged name must not drop the edge's "__var__" or its binding.
        ASSERT_TRUE(accept(dialog, "e2"));
        dialog.applyTo(leftEdge);
    }
    EXPECT_STREQ(variableOf(leftEdge).cstr(), "e2");
    EXPECT_TRUE(rule->getVariable(leftEdge, nullptr));
}

TEST_F(RuleAttributeDialogTest, LabelsAndVariablesTheRuleFileCannotReadBackAreRefusedWithAReason)
{
    RuleAttributeDialog dialog(nullptr, left, rule.get());
    auto* label = dialog.item<wxTextCtrl>("IDC_LABEL");
    auto* variable = dialog.item<wxTextCtrl>("IDC_VARIABLE");
    auto* ok = dialog.item<wxButton>("IDC_OK");
    zxtest::RealModal real(zxtest::RealModal::ofType<RuleAttributeDialog>(), [&](wxDialog*) {
        struct Refusal {
            const char* label;
            const char* variable;
            const char* reason;
        };
        // "interfaces" is refused because it begins with a keyword, even though it is longer than
        // the keyword. y is already bound to leftOther.
        const Refusal refusals[] = {
            {"two words", "x", "The label 'two words' cannot be stored in a rule file"},
            {"interfaces", "x", "it begins with the keyword 'interface'"},
            {"*", "input2", "The variable name 'input2' cannot be stored in a rule file:\nit begins with the "
                            "keyword 'input'."},
            {"*", "a b", "a name is a letter followed by letters, digits and underscores"},
            {"*", "y", "The variable 'y' is already bound to another element of the rule."},
        };
        // Each refused Ok must raise a warning containing the reason and leave the dialog open.
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.reason);
            label->SetValue(r.label);
            variable->SetValue(r.variable);
            wxTEST_DIALOG(zxtest::clickWindow(ok), zxtest::ExpectMessageBox::containing(r.reason, "Warning"));
            EXPECT_TRUE(dialog.IsModal()) << r.reason;
        }
        // A rule-side label may be "*".
        label->SetValue("*");
        variable->SetValue("w");
        zxtest::clickWindow(ok);
    });
    ASSERT_TRUE(dialog.Show(true));
    // The dialog keeps what was accepted, for its caller to read.
    EXPECT_STREQ(dialog.getLabel().cstr(), "*");
    EXPECT_STREQ(dialog.getVariable().cstr(), "w");
}

TEST_F(AttributeDialogTest, AGraphLabelTheGraphFileCannotReadBackIsRefused)
{
    GraphAttributeDialog dialog(nullptr, vertex);
    auto* label = dialog.item<wxTextCtrl>("IDC_LABEL");
    zxtest::RealModal real(zxtest::RealModal::ofType<GraphAttributeDialog>(), [&](wxDialog*) {
        // A graph label that begins with a keyword is refused with a warning, and the dialog stays
        // open.
        label->SetValue("vertex1");
        wxTEST_DIALOG(zxtest::clickWindow(dialog.item<wxButton>("IDC_OK")),
                      zxtest::ExpectMessageBox("The label 'vertex1' cannot be stored in a graph file:\nit begins "
                                               "with the keyword 'vertex'.",
                                               "Warning"));
        EXPECT_TRUE(dialog.IsModal());
        // An empty label counts as no label and is accepted.
        label->SetValue("");  // no label at all
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    ASSERT_TRUE(dialog.Show(true));
    EXPECT_TRUE(dialog.getLabel().isEmpty());
}

}  // namespace
