// The rule document behind a real rule editor: modes, linking selections
// made by real clicks into numbered interface pairs, numbering on load,
// all-or-nothing loads, save and reload, and deleting linked elements.

#include <gtest/gtest.h>

#include "RuleEditorFixture.h"
#include "views/ElementAttributes.h"
#include "views/UndoHistory.h"

namespace {

using namespace zxtest;
using Pair = std::pair<AttributedObject*, AttributedObject*>;

// Helpers for linking: moveOver hands a hand-built motion event straight to the editor's OnEvent,
// link drives real clicks and a real pointer move, giveHistory seeds undo steps, and markOf reads
// an element's mark attribute.
class RuleDocumentTest : public RuleEditorTest {
protected:
    // A motion event from the canvas, as the first event after a selection.
    void moveOver(int side)
    {
        // SetEventObject is what tells the editor which canvas, and so which side, the motion came
        // from, since the event never passes through the toolkit.
        wxMouseEvent e(wxEVT_MOTION);
        e.SetEventObject(canvas(side));
        e.m_x = 5;
        e.m_y = 5;
        editor->OnEvent(e);
    }
    // In interface mode: clicks the two objects, then the mouse moves.
    void link(OVXobject* left, OVXobject* right)
    {
        // Both selections are checked before the pointer moves, because the motion after a
        // selection on each side is what makes the editor link them. A failed ASSERT here returns
        // only from this helper, not from the calling test.
        ASSERT_TRUE(click(L, left));
        ASSERT_TRUE(click(R, right));
        ASSERT_EQ(navigator(L)->getSelected(), left);
        ASSERT_EQ(navigator(R)->getSelected(), right);
        ASSERT_TRUE(movePointer(canvas(R), wxPoint(6, 6)));
        // Both selections being cleared is the sign that the link step has run, whether the editor
        // made a pair or refused one.
        ASSERT_TRUE(pumpUntil([&] { return !navigator(L)->getSelected() && !navigator(R)->getSelected(); }));
    }
    // Gives the side's history two steps (the first can be undone).
    void giveHistory(int side)
    {
        // Tests then expect count() to drop to 0, which shows that linking or deleting cleared the
        // side's history.
        view(side)->getHistory()->add(new UndoState(0));
        view(side)->getHistory()->add(new UndoState(1));
    }
    // An empty result means the element carries no mark attribute, so "" stands for "unmarked".
    std::string markOf(int, AttributedObject* element)
    {
        String mark;
        return ElementAttributes::readString(element, ElementAttributes::mark, mark) ? mark.cstr() : "";
    }
};

TEST_F(RuleDocumentTest, ANewDocumentIsAnEmptyUnnamedRuleWithTheLeftSideActive)
{
    EXPECT_EQ(doc()->getMode(), L);
    EXPECT_EQ(doc()->getActiveView(), view(L));
    EXPECT_EQ(rule()->getName(), "unnamed");
    EXPECT_TRUE(rule()->getCondition().isEmpty());
    EXPECT_TRUE(pairs().empty());
    EXPECT_FALSE(doc()->isModified());
    EXPECT_EQ(view(L)->getGraph(), rule()->leftSide());
    EXPECT_EQ(view(R)->getGraph(), rule()->rightSide());
    EXPECT_EQ(view(L)->getWorld(), canvas(L)->getWorld());

    // Each mode is set in turn. The two sides report their own view as active, while interface
    // mode and the out-of-range 7 report none, yet getMode still returns whatever value was set.
    struct Case {
        int mode;
        GraphView* active;
    } cases[] = {{L, view(L)}, {RuleDocument::Interface, nullptr}, {R, view(R)}, {7, nullptr}};
    for (const Case& c : cases) {
        doc()->setMode(c.mode);
        EXPECT_EQ(doc()->getMode(), c.mode);
        EXPECT_EQ(doc()->getActiveView(), c.active) << c.mode;
    }
    // Only the two sides have a view: interface and -1 give null.
    EXPECT_NE(doc()->getView(L), nullptr);
    EXPECT_NE(doc()->getView(R), nullptr);
    EXPECT_EQ(doc()->getView(RuleDocument::Interface), nullptr);
    EXPECT_EQ(doc()->getView(-1), nullptr);
}

TEST_F(RuleDocumentTest, InterfaceModeLinksTheTwoSelectionsAndNumbersEachLink)
{
    ASSERT_TRUE(load(twoSides));
    ASSERT_FALSE(doc()->isModified());
    tool(RuleEditorFrame::interfaceTool);
    ASSERT_EQ(doc()->getMode(), RuleDocument::Interface);
    ASSERT_TRUE(waitFrames());

    // Both histories get steps so that the check below can show that linking cleared both of them.
    giveHistory(L);
    giveHistory(R);
    link(objectOf(L, vertex(L, 0)), objectOf(R, vertex(R, 0)));
    // The mark is put in front of the label, as in "1: a", on both linked elements.
    EXPECT_EQ(label(L, vertex(L, 0)), "1: a");
    EXPECT_EQ(label(R, vertex(R, 0)), "1: a");
    EXPECT_EQ(view(L)->getHistory()->count() + view(R)->getHistory()->count(), 0)
        << "undoing either side would drop its mark";
    ASSERT_EQ(pairs().size(), 1u);
    EXPECT_EQ(pairs()[0], (Pair{vertex(L, 0), vertex(R, 0)}));
    EXPECT_TRUE(doc()->isModified());

    // The left vertex is linked already: the number is used up, no pair.
    link(objectOf(L, vertex(L, 0)), objectOf(R, vertex(R, 1)));
    // Trace: the first link used 1. This refused link still marked right vertex c with 2 ("2: c")
    // and made no pair, so the next number is 3.
    EXPECT_EQ(label(L, vertex(L, 0)), "1: a");
    EXPECT_EQ(label(R, vertex(R, 1)), "2: c");
    EXPECT_EQ(pairs().size(), 1u);
    EXPECT_EQ(doc()->getNextMark(), 3);

    // Edges pair like vertices and share number 3, even though their labels e and f differ.
    link(objectOf(L, edge(L, 0)), objectOf(R, edge(R, 0)));
    ASSERT_EQ(pairs().size(), 2u);
    EXPECT_EQ(pairs()[1], (Pair{edge(L, 0), edge(R, 0)}));
    EXPECT_EQ(label(L, edge(L, 0)), "3: e");
    EXPECT_EQ(label(R, edge(R, 0)), "3: f");
}

TEST_F(RuleDocumentTest, AVertexAndAnEdgeAreNotLinked)
{
    ASSERT_TRUE(load(twoSides));
    tool(RuleEditorFrame::interfaceTool);
    ASSERT_TRUE(waitFrames());
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 1))));
    ASSERT_TRUE(click(R, objectOf(R, edge(R, 0))));
    ASSERT_EQ(navigator(R)->getSelected(), objectOf(R, edge(R, 0)));
    // moveOver(L) is the first event after both selections, so it triggers the type check and the
    // alert. Unlike a link refused because its vertex is already linked, this one uses up no
    // number: the next mark stays 1.
    wxTEST_DIALOG(moveOver(L), ExpectMessageBox("Two different types of entities connected!!!", "Alert"));
    EXPECT_EQ(navigator(L)->getSelected(), nullptr);
    EXPECT_EQ(navigator(R)->getSelected(), nullptr);
    EXPECT_TRUE(pairs().empty());
    EXPECT_EQ(markOf(L, vertex(L, 1)), "");
    EXPECT_EQ(doc()->getNextMark(), 1);
}

TEST_F(RuleDocumentTest, LoadingNumbersThePairsAfreshVertexPairsFirst)
{
    ASSERT_TRUE(load(twoSides));
    tool(RuleEditorFrame::interfaceTool);
    ASSERT_TRUE(waitFrames());
    // Two links, the second refused, leave the counter at 3, so the load below has to reset it
    // rather than continue from it.
    link(objectOf(L, vertex(L, 1)), objectOf(R, vertex(R, 1)));
    link(objectOf(L, vertex(L, 1)), objectOf(R, vertex(R, 0)));
    ASSERT_EQ(doc()->getNextMark(), 3);

    ASSERT_TRUE(load(linkedSides));
    const auto p = pairs();
    ASSERT_EQ(p.size(), 3u);
    // Each pair's two ends must carry the same mark.
    for (const auto& [left, right] : p)
        EXPECT_EQ(markOf(L, left), markOf(R, right));
    // In the order of the file's interface lines, vertex pairs first.
    EXPECT_EQ(markOf(L, vertex(L, 0)), "1:");
    // The stored mark is "2:". The label adds a space and the name, giving "2: c".
    EXPECT_EQ(markOf(L, vertex(L, 1)), "2:");
    EXPECT_EQ(label(R, vertex(R, 1)), "2: c");
    EXPECT_EQ(label(L, edge(L, 0)), "3: e");
    // Three pairs were numbered 1 to 3, so 4 is next, whatever the counter held before the load.
    EXPECT_EQ(doc()->getNextMark(), 4);
    EXPECT_EQ(rule()->getName(), "linked");
    EXPECT_EQ(rule()->getCondition(), "x.n > 1");
    EXPECT_EQ(markOf(R, vertex(R, 2)), "") << "a new vertex has no partner";
}

// The interface of twoSides as the writer writes it, with a before b.
const char* const writtenPairs = R"(directed graphrule pair
{
	left-hand side
	{

		vertex 1
 		{
			label a
			vector position = (-1.2 0.6 0)
			string representation = "sphere"
			vector orientation = (0 0 0)
			vector scale = (1 1 1)
		}

		vertex 2
 		{
			label b
			vector position = (1.2 0.6 0)
			string representation = "sphere"
			vector orientation = (0 0 0)
			vector scale = (1 1 1)
		}
		edge 3 : 1 -> 2

		{
			label e
		}
	}
	interface
	{
		vertex 1 <-> 4
		vertex 2 <-> 5
	}

	right-hand side
	{

		vertex 4
 		{
			label a
			vector position = (-1.2 0.6 0)
			string representation = "sphere"
			vector orientation = (0 0 0)
			vector scale = (1 1 1)
		}

		vertex 5
 		{
			label c
			vector position = (1.2 0.6 0)
			string representation = "sphere"
			vector orientation = (0 0 0)
			vector scale = (1 1 1)
		}
		edge 6 : 4 -> 5

		{
			label f
		}
	}
}
)";

// Pairs keep the numbers they were linked with through save and reload, the
// file keeps their order, and a file in the writer's form is written back
// unchanged.
TEST_F(RuleDocumentTest, PairsKeepTheirNumbersThroughSaveAndReload)
{
    ASSERT_TRUE(load(twoSides));
    tool(RuleEditorFrame::interfaceTool);
    ASSERT_TRUE(waitFrames());
    // a pairs with a and takes 1, then b pairs with c and takes 2.
    link(objectOf(L, vertex(L, 0)), objectOf(R, vertex(R, 0)));
    link(objectOf(L, vertex(L, 1)), objectOf(R, vertex(R, 1)));
    auto expectNumbers = [&](const char* when) {
        EXPECT_EQ(label(L, vertex(L, 0)), "1: a") << when;
        EXPECT_EQ(label(R, vertex(R, 0)), "1: a") << when;
        EXPECT_EQ(label(L, vertex(L, 1)), "2: b") << when;
        EXPECT_EQ(label(R, vertex(R, 1)), "2: c") << when;
    };
    expectNumbers("linked");

    const std::string first = dir.path("first.drl");
    // The writer's text matches writtenPairs exactly: the elements are renumbered 1 to 6 instead
    // of twoSides' 11 to 13, and only the two vertex pairs are in the interface, because the edges
    // were never linked.
    ASSERT_TRUE(doc()->save(first.c_str()));
    EXPECT_EQ(readFile(first), writtenPairs);
    // Two load-and-save rounds show that the written file reproduces itself and keeps the numbers.
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(doc()->load(first.c_str()));
        expectNumbers("reloaded");
        ASSERT_TRUE(doc()->save(first.c_str()));
        EXPECT_EQ(readFile(first), writtenPairs);
    }
    ASSERT_TRUE(load(writtenPairs, "written.drl"));
    expectNumbers("the written file");
    ASSERT_TRUE(waitFrames());
    const std::string again = dir.path("again.drl");
    ASSERT_TRUE(doc()->save(again.c_str()));
    EXPECT_EQ(readFile(again), writtenPairs);
}

TEST_F(RuleDocumentTest, AFailedLoadLeavesRuleScenesAndNumbersAsTheyWere)
{
    ASSERT_TRUE(load(linkedSides));
    OVXobject* shown = objectOf(L, vertex(L, 0));
    const std::string before = label(L, vertex(L, 0));
    // The root's sibling count shows whether a failed load rebuilt the scene.
    const std::size_t objects = canvas(L)->getWorld()->getRoot()->getSiblings().count();
    ConsoleCapture console;
    // This text lacks the right partner of its interface line and its closing braces, so the
    // reader fails and reports on the console.
    EXPECT_FALSE(load("directed graphrule broken { left-hand side { vertex 1 { label a } } interface { vertex 1 <-> }",
                      "broken.drl"));
    EXPECT_FALSE(console.lines.empty()) << "the reader reports on the console";
    // An attribute without its value: a syntax error where the value should be.
    console.lines.clear();
    const MarkedError half = markedError("directed graphrule half { left-hand side { vertex 1 { label a real x = ^} } "
                                         "interface { } right-hand side { } }");
    EXPECT_FALSE(load(half.text, "half.drl"));
    // The console must hold exactly this single report for half.drl, built from the error position
    // and the quoted excerpt.
    EXPECT_EQ(console.lines, report(dir.path("half.drl"), half.pos, 1, "l x = } } interface { "));
    // Everything loaded from linkedSides survives both failures: the name, three pairs, the same
    // scene object and label, next mark 4, and variable x.
    EXPECT_EQ(rule()->getName(), "linked");
    EXPECT_EQ(pairs().size(), 3u);
    EXPECT_EQ(objectOf(L, vertex(L, 0)), shown);
    EXPECT_EQ(label(L, vertex(L, 0)), before);
    EXPECT_EQ(canvas(L)->getWorld()->getRoot()->getSiblings().count(), objects);
    EXPECT_EQ(doc()->getNextMark(), 4);
    EXPECT_EQ(rule()->getVariables().count(), 1);
}

TEST_F(RuleDocumentTest, SavingAndReloadingGivesTheSameFileAndRenumbers)
{
    ASSERT_TRUE(load(linkedSides));
    // A refused link uses up number 4.
    tool(RuleEditorFrame::interfaceTool);
    ASSERT_TRUE(waitFrames());
    // Left vertex a is linked already, so this link is refused but still takes number 4, leaving 5
    // as next.
    link(objectOf(L, vertex(L, 0)), objectOf(R, vertex(R, 1)));
    ASSERT_EQ(doc()->getNextMark(), 5);
    ASSERT_TRUE(doc()->isModified());

    const std::string first = dir.path("first.drl");
    ASSERT_TRUE(doc()->save(first.c_str()));
    EXPECT_FALSE(doc()->isModified()) << "a saved rule counts as saved";
    ASSERT_TRUE(doc()->load(first.c_str()));
    // Reloading numbers the file's three pairs afresh, so the number used up by the refusal is
    // gone and 4 is next again.
    EXPECT_EQ(doc()->getNextMark(), 4);
    const std::string second = dir.path("second.drl");
    ASSERT_TRUE(doc()->save(second.c_str()));
    EXPECT_EQ(readFile(second), readFile(first));
    EXPECT_NE(readFile(first).find("application condition = [x.n > 1]"), std::string::npos) << readFile(first);
    // "__" in the file would mean marks had been written.
    EXPECT_EQ(readFile(first).find("__"), std::string::npos) << "marks are not stored";
}

TEST_F(RuleDocumentTest, AFailedSaveKeepsTheFileAndTheModifiedState)
{
    ASSERT_TRUE(load(linkedSides));
    // Loading linkedSides already counts as a change here, so the failed save has a modified state
    // to keep.
    ASSERT_TRUE(doc()->isModified());
    // The directory does not exist, so the save cannot write.
    EXPECT_FALSE(doc()->save(dir.path("missing/dir/rule.drl").c_str()));
    EXPECT_TRUE(doc()->isModified());
}

TEST_F(RuleDocumentTest, DeletingALinkedVertexDropsItsPairsVariableAndThePartnersMarks)
{
    ASSERT_TRUE(load(linkedSides));
    ASSERT_TRUE(waitFrames());
    tool(RuleEditorFrame::selectTool);
    DirectedGraphVertex* x = vertex(L, 0);
    const std::string xMark = markOf(L, x);
    const std::string cMark = markOf(R, vertex(R, 1));
    // The label is built as mark, space, name and the variable in parentheses: for x this gives
    // "1: a(x)".
    ASSERT_EQ(label(L, x), xMark + " a(x)");
    ASSERT_EQ(label(R, vertex(R, 0)), xMark + " a");
    ASSERT_TRUE(click(L, objectOf(L, x)));
    ASSERT_EQ(navigator(L)->getSelected(), objectOf(L, x));
    // Only the right side gets history, to show that deleting on the left clears the partner
    // side's history.
    giveHistory(R);
    tool(RuleEditorFrame::deleteCommand);
    EXPECT_EQ(view(R)->getHistory()->count(), 0) << "undoing the right side would bring the partner's mark back";

    EXPECT_EQ(view(L)->getGraph()->vertexCount(), 1);
    EXPECT_EQ(view(L)->getGraph()->edgeCount(), 0) << "the vertex took its edge along";
    // Of the three pairs, only b with c is left: a's vertex pair and the pair of a's edge e are
    // gone with the vertex.
    ASSERT_EQ(pairs().size(), 1u) << "its vertex pair and its edge's pair are gone";
    EXPECT_EQ(pairs()[0].first, vertex(L, 0));
    EXPECT_EQ(label(R, vertex(R, 0)), "a") << "the partner's mark is gone";
    EXPECT_EQ(label(R, edge(R, 0)), "f");
    EXPECT_EQ(label(R, vertex(R, 1)), cMark + " c");
    EXPECT_TRUE(rule()->getVariables().isEmpty());
    // isConsistent is compared with 1, as the rule reports it after the deletion.
    EXPECT_EQ(rule()->isConsistent(), 1);

    // The referenced vertex b goes too: its reference record with it.
    ASSERT_TRUE(click(L, objectOf(L, vertex(L, 0))));
    tool(RuleEditorFrame::deleteCommand);
    EXPECT_TRUE(pairs().empty());
    // linkedSides gives right vertex 14 a reference to left vertex 2, and that record goes away
    // with b.
    EXPECT_EQ(rule()->getReferences()->count(), 0);
    EXPECT_EQ(label(R, vertex(R, 1)), "c");

    const std::string saved = dir.path("after.drl");
    ASSERT_TRUE(doc()->save(saved.c_str()));
    ASSERT_TRUE(doc()->load(saved.c_str()));
    // After the round trip the left side is empty, the right keeps its three vertices, and with no
    // pairs left numbering starts at 1.
    EXPECT_EQ(view(L)->getGraph()->vertexCount(), 0);
    EXPECT_EQ(view(R)->getGraph()->vertexCount(), 3);
    EXPECT_EQ(doc()->getNextMark(), 1);
}

TEST_F(RuleDocumentTest, DeletingALinkedEdgeOnTheRightDropsItsPairOnly)
{
    ASSERT_TRUE(load(linkedSides));
    ASSERT_TRUE(waitFrames());
    // The right side must be active before the select tool can pick on its canvas.
    tool(RuleEditorFrame::rightSideTool);
    tool(RuleEditorFrame::selectTool);
    ASSERT_TRUE(click(R, objectOf(R, edge(R, 0))));
    ASSERT_EQ(navigator(R)->getSelected(), objectOf(R, edge(R, 0)));
    tool(RuleEditorFrame::deleteCommand);
    EXPECT_EQ(view(R)->getGraph()->edgeCount(), 0);
    // Only the edge pair goes. Both vertex pairs stay, and the left edge loses its "3: " mark.
    EXPECT_EQ(rule()->getInterface()->getEdgePairs()->count(), 0);
    EXPECT_EQ(rule()->getInterface()->getVertexPairs()->count(), 2);
    EXPECT_EQ(label(L, edge(L, 0)), "e");
    EXPECT_EQ(rule()->isConsistent(), 1);
}

TEST_F(RuleDocumentTest, ReloadingDropsTheVariablesOfTheRuleBefore)
{
    ASSERT_TRUE(load(linkedSides));
    ASSERT_TRUE(load(R"(directed graphrule again
{
	left-hand side
	{
		vertex 1 = x { label z }
	}
	interface
	{
	}
	right-hand side
	{
	}
}
)",
                     "again.drl"));
    ASSERT_EQ(rule()->getVariables().count(), 1);
    // The single variable points at the newly loaded vertex, not at the x of the earlier rule.
    EXPECT_EQ(rule()->getVariables().headNode()->item->element, vertex(L, 0));
    EXPECT_EQ(label(L, vertex(L, 0)), "z(x)");
    // The reference and condition of linkedSides are dropped as well.
    EXPECT_EQ(rule()->getReferences()->count(), 0);
    EXPECT_TRUE(rule()->getCondition().isEmpty());
}

TEST_F(RuleDocumentTest, NewRuleAsksThenEmptiesEverything)
{
    ASSERT_TRUE(load(linkedSides));
    const char* const question = "Document was modified!\nAll changes will be lost.\nContinue?";
    // Cancel leaves the loaded rule in place, and OK resets everything, down to the numbering and
    // the condition shown in status field 1.
    wxTEST_DIALOG(clickMenu(editor, RuleEditorFrame::newCommand), ExpectMessageBox(question, "Alert", wxID_CANCEL));
    EXPECT_EQ(rule()->getName(), "linked");
    wxTEST_DIALOG(clickMenu(editor, RuleEditorFrame::newCommand), ExpectMessageBox(question, "Alert", wxID_OK));
    EXPECT_EQ(rule()->getName(), "unnamed");
    EXPECT_TRUE(rule()->getCondition().isEmpty());
    EXPECT_TRUE(rule()->getVariables().isEmpty());
    EXPECT_EQ(rule()->getReferences()->count(), 0);
    EXPECT_TRUE(pairs().empty());
    EXPECT_EQ(view(L)->getGraph()->vertexCount(), 0);
    EXPECT_EQ(view(R)->getGraph()->vertexCount(), 0);
    EXPECT_EQ(doc()->getNextMark(), 1);
    EXPECT_FALSE(doc()->isModified());
    EXPECT_EQ(status(1), "Application condition: ");
}

}  // namespace
