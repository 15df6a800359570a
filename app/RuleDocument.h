#pragma once

#include "foundation/String.h"
#include "views/SceneDocument.h"

class AttributedObject;
class DirectedGraphRule;
class GraphView;
class OVXobject;

// The model behind one rule editor window: a graph rule (DirectedGraphRule)
// shown as two graph views, the left-hand side in the window's left canvas
// and the right-hand side in its right canvas. It knows which side the user
// edits (the edit mode), turns a selection on each side into a pair of the
// rule's interface, numbers the pairs so that both partners show the same
// number before their labels ("__mark__" "1:", "2:", ...), and loads and
// saves the rule as a .drl file. No window and no GUI calls of its own.
//
// Invariants:
//  - The two views show the rule's own left and right graphs at all times;
//    loading refills these same graph objects.
//  - Every interface pair joins two elements that exist: deleting an element
//    through deleteObject drops its pairs (and the partner's mark), its
//    variable and its references first.
//
// Ownership: the rule is the one owner of its two graphs and its interface;
// the views only show them (they give them up before they are destroyed).
// The document owns the rule and both views; the worlds and contexts belong
// to the window's canvases, and the document must go before they do. The
// undo history of the SceneDocument base is not used: undo and redo act on
// the history of the view of the active side.
//
// GUI thread only.
class RuleDocument : public SceneDocument {
public:
    // The edit modes.
    enum Mode : int {
        LeftHandSide = 0,
        Interface = 1,
        RightHandSide = 2,
    };

    // An empty rule named "unnamed" (no condition, no variables, an empty
    // interface), a view of each side on its world and context, mode 0, the
    // next pair numbered 1. The scenes get no objects yet.
    RuleDocument(OVXscene* leftWorld, OVXcontext* leftContext, OVXscene* rightWorld, OVXcontext* rightContext);
    // Deletes the two views, then the rule with its graphs and interface.
    ~RuleDocument() override;

    // The view of the side being edited: left in mode 0, right in mode 2,
    // null otherwise (in interface mode no side is active).
    GraphView* getActiveView() const;
    // The left view for 0, the right one for 2, null for any other side.
    GraphView* getView(int side) const;
    int getMode() const { return m_mode; }
    // Stores the mode as it is given.
    void setMode(int mode) { m_mode = mode; }

    // Reads a .drl file into the rule, all or nothing. On success both scenes
    // are rebuilt and the interface pairs are numbered afresh from 1, vertex
    // pairs first, then edge pairs, each in the order they were added (the
    // order of the file's lines; the interface lists the newest first); true. On
    // failure (the reader's report is on the console) rule, scenes and
    // numbering stay exactly as they were; false.
    bool load(const String& fileName);
    // Writes the rule as a .drl file. True when the file was written
    // completely: both views then count as saved. On failure the file and the
    // modified state are as they were.
    bool save(const String& fileName);
    // Back to a new rule: "unnamed", no condition, variables or references,
    // empty sides and interface, both scenes empty, numbering from 1, not
    // modified. The mode stays.
    void clear();

    // Links the selected object of the left view's navigator with that of
    // the right view's: both elements get the mark of the next number (an
    // element that has a mark keeps it; the number is used up in any case),
    // then the pair goes into the interface (a vertex pair for vertex
    // objects, else an edge pair), unless the interface refuses it. The
    // window calls it only when both sides have a selection of one type.
    void linkSelected();

    // Deletes the element of a vertex object (with its edges) or a link object
    // of side 0 or 2: the navigator forgets its targets, every interface pair
    // of a deleted element goes (and the mark of its partner), so do the
    // variables and references naming a deleted element; then the view
    // deletes the element and its objects. False (nothing happens) when the
    // object belongs to no element of that side.
    bool deleteObject(int side, OVXobject* object);

    DirectedGraphRule* getRule() const { return m_rule; }
    // The number the next interface pair receives.
    int getNextMark() const { return m_nextMark; }
    // Whether either view holds unsaved changes.
    bool isModified() const;

private:
    void numberPairs();
    void markPair(AttributedObject* left, AttributedObject* right);
    void forgetElement(AttributedObject* element, bool onLeftSide);
    void dropMark(AttributedObject* partner, GraphView* view);
    void rebuild();

    GraphView* m_leftView;
    GraphView* m_rightView;
    int m_mode;
    DirectedGraphRule* m_rule;
    int m_nextMark;
};
