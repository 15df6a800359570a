// The undo history's sequences and the vertex snapshots it re-applies.

#include <gtest/gtest.h>

#include "support/ViewFixture.h"
#include "views/UndoHistory.h"

namespace {

using namespace zxtest;
namespace EA = ElementAttributes;

// A snapshot that records its applications and its destruction by id.
struct Log {
    // Ids in the order the snapshots were applied; the last undo test clears it before each step,
    // so then it holds that one step's applications.
    std::vector<int> applied;
    // Ids in the order the history destroyed its snapshots, which shows which ones it dropped and
    // that freeing them is its job.
    std::vector<int> destroyed;
};

// Returning 100 + id lets a test tell from undo or redo alone which snapshot was applied: 101
// means S1, while 0 came back only where nothing was applied.
class Recording : public UndoState {
public:
    Recording(int id, Log& log) : UndoState(id), m_log(log) {}
    ~Recording() override { m_log.destroyed.push_back(getId()); }
    int apply(SceneDocument*) override
    {
        m_log.applied.push_back(getId());
        return 100 + getId();
    }

private:
    // A reference: in every test the history is declared after the Log or deleted before its end,
    // so its snapshots' destructors still find the Log alive.
    Log& m_log;
};

TEST(UndoHistory, UndoAndRedoWalkThroughTheSnapshots)
{
    Log log;
    // Recording::apply ignores the document, so none is needed; 25 is the capacity.
    UndoHistory h(nullptr, 25);
    EXPECT_EQ(h.undo(), 0);
    EXPECT_EQ(h.redo(), 0);
    h.add(new Recording(0, log));
    EXPECT_EQ(h.undo(), 0) << "the newest stands for what is shown";
    h.add(new Recording(1, log));
    h.add(new Recording(2, log));
    // S2 newest, S1, S0.
    EXPECT_EQ(h.undo(), 101);
    EXPECT_EQ(h.undo(), 100);
    EXPECT_EQ(h.undo(), 0);
    EXPECT_EQ(h.redo(), 101);
    EXPECT_EQ(h.redo(), 102);
    // Redo past the newest returns 0 and applies nothing, so the log holds just four applications,
    // and nothing was destroyed because nothing was dropped.
    EXPECT_EQ(h.redo(), 0);
    EXPECT_EQ(log.applied, (std::vector<int>{1, 0, 1, 2}));
    EXPECT_TRUE(log.destroyed.empty());
}

TEST(UndoHistory, AddingAfterUndoDropsTheUndoneSnapshots)
{
    Log log;
    UndoHistory h(nullptr, 25);
    for (int i = 0; i < 4; i++)
        h.add(new Recording(i, log));
    h.undo();
    h.undo();
    EXPECT_EQ(h.getCurrent(), 3);
    h.add(new Recording(9, log));
    // After two undos S1 is shown; adding S9 drops S3 and S2, which were undone, and also S1, so
    // only S0 and S9 remain.
    EXPECT_EQ(log.destroyed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(h.count(), 2);
    EXPECT_EQ(h.getCurrent(), 0);
    // Undo from S9 applies S0, the only older snapshot left.
    EXPECT_EQ(h.undo(), 100);
}

TEST(UndoHistory, CapacityKeepsOneLessThanItsCount)
{
    Log log;
    auto* h = new UndoHistory(nullptr, 25);
    EXPECT_EQ(h->getCapacity(), 25);
    for (int i = 0; i < 25; i++)
        h->add(new Recording(i, log));
    // The 25th add pushes out the oldest, S0, leaving 24.
    EXPECT_EQ(h->count(), 24);
    EXPECT_EQ(log.destroyed, (std::vector<int>{0}));
    delete h;
    // Deleting the history destroys the 24 it still holds, 25 in all.
    EXPECT_EQ(log.destroyed.size(), 25u);
}

// One change after another, each recorded as (before, after): every undo
// applies what puts back exactly one change, every redo what makes it again,
// also after an undo or a redo was followed by a new change.
TEST(UndoHistory, ChangesAreUndoneAndRedoneOneByOne)
{
    Log log;
    UndoHistory h(nullptr, 25);
    // Change n records its before as 10n and its after as 10n + 1, so 21 is the after of change 2
    // and 30 the before of change 3.
    auto change = [&](int n) { h.addChange(new Recording(10 * n, log), new Recording(10 * n + 1, log)); };
    auto undo = [&] {
        log.applied.clear();
        h.undo();
        return log.applied;
    };
    auto redo = [&] {
        log.applied.clear();
        h.redo();
        return log.applied;
    };
    using Ids = std::vector<int>;
    EXPECT_FALSE(h.canUndo());
    change(1);
    EXPECT_TRUE(h.canUndo());
    EXPECT_FALSE(h.canRedo());
    change(2);
    change(3);
    // Undoing change 3 applies the after of change 2 and then the before of change 3; undoing
    // change 1 applies only its before, as no change comes earlier.
    EXPECT_EQ(undo(), (Ids{21, 30}));
    EXPECT_EQ(undo(), (Ids{11, 20}));
    EXPECT_EQ(undo(), (Ids{10}));
    EXPECT_FALSE(h.canUndo());
    // An undo with nothing left applies nothing but leaves the redo available.
    EXPECT_EQ(undo(), Ids{});
    EXPECT_TRUE(h.canRedo());
    // Redo applies the after of the previous change and then the before of the next; the last redo
    // applies only the after of change 3.
    EXPECT_EQ(redo(), (Ids{11, 20}));
    EXPECT_EQ(redo(), (Ids{21, 30}));
    EXPECT_EQ(redo(), (Ids{31}));
    EXPECT_FALSE(h.canRedo());

    // After an undo: the undone change goes, the state shown stays reachable.
    EXPECT_EQ(undo(), (Ids{21, 30}));
    change(4);
    EXPECT_FALSE(h.canRedo());
    // Change 4 after an undo destroys only 31, the after of the undone change 3; its before, 30,
    // stays and is applied on the next undo together with 40.
    EXPECT_EQ(log.destroyed, (Ids{31}));
    EXPECT_EQ(undo(), (Ids{21, 30, 40}));
    EXPECT_EQ(undo(), (Ids{11, 20}));
    EXPECT_EQ(redo(), (Ids{21, 30, 40}));
    EXPECT_EQ(redo(), (Ids{41}));

    // After an undo and a redo: nothing undone, the newest is the state shown.
    EXPECT_EQ(undo(), (Ids{21, 30, 40}));
    EXPECT_EQ(redo(), (Ids{41}));
    // The redo left nothing undone, so change 5 stacks on change 4 as if no undo had come before.
    change(5);
    EXPECT_EQ(undo(), (Ids{41, 50}));
    EXPECT_EQ(undo(), (Ids{21, 30, 40}));
    EXPECT_EQ(redo(), (Ids{41, 50}));
    EXPECT_EQ(redo(), (Ids{51}));
    h.clear();
    EXPECT_FALSE(h.canUndo());
    EXPECT_FALSE(h.canRedo());
    // Five changes made ten snapshots; 31 went at change 4 and clear destroyed the other nine.
    EXPECT_EQ(log.destroyed.size(), 10u);
}

class VertexSnapshots : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Vertex 1 starts red, the colour the colour test checks the object still has.
        load(R"(directed graph G { vertex 1 { label a vector color = (1 0 0) } vertex 2 edge 1 -> 2 })");
        v = vertices()[0];
        // The snapshots below reach their element through this number: 7 is vertex v, 8 the edge,
        // and no element has 99.
        v->addAttribute(new IntegerAttribute("__NR__", 7));
        edges()[0]->addAttribute(new IntegerAttribute("__NR__", 8));
    }
    DirectedGraphVertex* v = nullptr;
};

TEST_F(VertexSnapshots, PartsGoIntoAttributesAndTheObject)
{
    VertexState s(7);
    s.setPosition(SceneDocument::pointToVector(OVXp3(1, 2, 3)));
    s.setOrientation(SceneDocument::pointToVector(OVXp3(0, 0, 90)));
    s.setScale(SceneDocument::pointToVector(OVXp3(3, 3, 3)));
    s.setRepresentation("cone");
    // The four parts set above make up the present mask; no colour part is among them.
    EXPECT_EQ(s.getPresent(), 1 | 2 | 4 | 16);
    std::size_t before = world->getRoot()->getSiblings().count();
    // This apply returns 0, unlike Recording's 100 + id.
    EXPECT_EQ(s.apply(view.get()), 0);
    OVXshape* object = shapeOf(v);
    EXPECT_TRUE(near(object->getPosition(1), OVXp3(1, 2, 3)));
    EXPECT_TRUE(near(object->getOrientation(1).getEuler(), OVXp3(0, 0, 90), 1e-6));
    EXPECT_TRUE(near(object->getScale(), OVXp3(3, 3, 3)));
    EXPECT_EQ(object->getGeometry()->getName(), "OVXgeometry_cone");
    EXPECT_EQ(colour(materialOf(object)->getDiffuse()), colour(OVXcolor(0, 0, 0))) << "black without the colour part";
    EXPECT_EQ(world->getRoot()->getSiblings().count(), before) << "the temporary shape is gone";
    OVXp3 p;
    ASSERT_TRUE(EA::readPoint(v, "position", p));
    EXPECT_TRUE(near(p, OVXp3(1, 2, 3)));
    String r;
    ASSERT_TRUE(EA::readString(v, "representation", r));
    EXPECT_EQ(r, "cone");
}

TEST_F(VertexSnapshots, TheColourPartChangesOnlyTheAttribute)
{
    VertexState s(7);
    s.setColor(SceneDocument::pointToVector(OVXp3(0, 1, 0)));
    s.apply(view.get());
    OVXcolor c;
    ASSERT_TRUE(EA::readColor(v, "color", c));
    EXPECT_EQ(colour(c), colour(OVXcolor(0, 1, 0)));
    // The object's diffuse keeps the red it was loaded with.
    EXPECT_EQ(colour(materialOf(shapeOf(v))->getDiffuse()), colour(OVXcolor(1, 0, 0)));
}

TEST_F(VertexSnapshots, AMissingPartStopsTheSnapshot)
{
    VertexState s(7);
    s.setPosition(SceneDocument::pointToVector(OVXp3(5, 5, 5)));
    s.setColor(SceneDocument::pointToVector(OVXp3(0, 0, 1)));
    s.setRepresentation("cube");
    // Without the colour attribute the colour part fails and apply stops there: the position set
    // before it stays, and the representation after it never reaches the shape.
    v->removeAttribute("color");
    s.apply(view.get());
    EXPECT_TRUE(near(shapeOf(v)->getPosition(1), OVXp3(5, 5, 5))) << "the parts before stay applied";
    EXPECT_EQ(shapeOf(v)->getGeometry()->getName(), "OVXgeometry_sphere");
}

TEST_F(VertexSnapshots, TheAttributeListReachesAnEdgeOfThatNumber)
{
    List<Attribute*> attributes;
    StringAttribute name("name", "restored");
    attributes.append(&name);
    VertexState s(8);
    s.setAttributes(attributes);
    s.apply(view.get());
    DirectedGraphEdge* e = edges()[0];
    ASSERT_NE(e->findAttribute("name"), nullptr);
    // The list replaces the edge's attributes, so only name is left and even its __NR__ is gone;
    // vertex v, numbered 7, gets nothing.
    EXPECT_EQ(e->getAttributes()->count(), 1);
    EXPECT_EQ(v->findAttribute("name"), nullptr);
    VertexState nobody(99);
    nobody.setAttributes(attributes);
    // With no element numbered 99 apply still returns 0.
    EXPECT_EQ(nobody.apply(view.get()), 0);
}

// The attribute list and the label come back, and the object shows them.
TEST_F(VertexSnapshots, AttributesAndLabelComeBackWithTheirPicture)
{
    const OVXp3 start = shapeOf(v)->getPosition(1);
    VertexState before(7);
    before.setAttributes(*v->getAttributes());
    before.setLabel(v->label());
    EA::writePoint(v, "position", OVXp3(4, 0, 0));
    v->addAttribute(new IntegerAttribute("n", 3));
    v->setLabel("z");
    view->update(v);
    VertexState after(7);
    after.setAttributes(*v->getAttributes());
    after.setLabel(v->label());
    EXPECT_FALSE(after.sameAs(before));
    // Cleared so the check below shows that applying the snapshot marks the view modified.
    view->clearModified();
    before.apply(view.get());
    EXPECT_EQ(v->label(), String("a"));
    EXPECT_EQ(v->findAttribute("n"), nullptr);
    // The shape's label follows the restored label.
    EXPECT_EQ(labelOf(shapeOf(v))->getText(), String("a"));
    EXPECT_TRUE(near(shapeOf(v)->getPosition(1), start)) << "the object follows its attributes";
    EXPECT_EQ(view->isModified(), 1);
    after.apply(view.get());
    EXPECT_EQ(labelOf(shapeOf(v))->getText(), String("z"));
    EXPECT_TRUE(near(shapeOf(v)->getPosition(1), OVXp3(4, 0, 0)));
    VertexState again(7);
    again.setAttributes(*v->getAttributes());
    again.setLabel(v->label());
    // A snapshot taken from the restored state compares equal to after, so sameAs covers the
    // attributes and label that apply brings back.
    EXPECT_TRUE(again.sameAs(after));
}

}  // namespace
