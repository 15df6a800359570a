#pragma once

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/include/Vector.h"

class Attribute;
class SceneDocument;

// One snapshot of an undo history: the number of the element it belongs to,
// and how to put that element back. The history owns its snapshots.
class UndoState {
public:
    explicit UndoState(int id) : m_id(id) {}
    virtual ~UndoState() = default;
    UndoState(const UndoState&) = delete;
    UndoState& operator=(const UndoState&) = delete;

    // Re-applies the snapshot to target; the base changes nothing and gives 0.
    virtual int apply(SceneDocument* target);
    int getId() const { return m_id; }

protected:
    int m_id;
};

// Several snapshots that together stand for one state of the document (the
// vertices a change touches, as they were or are then). apply applies each in
// the order they were appended and gives 0. The group owns its members.
class UndoGroup : public UndoState {
public:
    UndoGroup() : UndoState(-1) {}
    ~UndoGroup() override;

    // Takes the state over.
    void append(UndoState* state);
    int count() const { return m_members.count(); }

    int apply(SceneDocument* target) override;

private:
    List<UndoState*> m_members;
};

// A snapshot of any of seven parts of one vertex, the one whose integer
// attribute "__NR__" is the id; each part counts only when its bit is set in
// m_present. apply (the target is the GraphView whose navigator made it)
// writes the recorded parts into the vertex's attributes and its scene
// object, in bit order, and stops silently at the first part whose attribute
// the vertex lacks; with bit 32 an edge of that number takes the attribute
// list too. When every part went in, the element's scene object is brought
// up to date from its attributes (placement and label; GraphView::update),
// which marks the view modified. The result is always 0.
class VertexState : public UndoState {
public:
    // Part bits of m_present.
    enum Part : int {
        PositionPart = 1,
        OrientationPart = 2,
        ScalePart = 4,
        ColorPart = 8,
        RepresentationPart = 16,
        AttributesPart = 32,
        LabelPart = 64,
    };

    explicit VertexState(int id);
    // Deletes the attribute copies.
    ~VertexState() override;

    void setPosition(const Vector<double>& position);
    void setOrientation(const Vector<double>& eulerDegrees);
    void setScale(const Vector<double>& scale);
    void setColor(const Vector<double>& rgb);
    void setRepresentation(const String& representation);
    // Appends a copy of every attribute of the list.
    void setAttributes(const List<Attribute*>& attributes);
    // The element's label (AttributedObject::setLabel), after the attributes.
    void setLabel(const String& label);
    int getPresent() const { return m_present; }
    // Whether other records the same parts of the same element with the same
    // content (points within 1e-9; attributes by name, kind, value and
    // expression, in order).
    bool sameAs(const VertexState& other) const;

    int apply(SceneDocument* target) override;

private:
    Vector<double> m_position;
    Vector<double> m_orientation;
    Vector<double> m_scale;
    Vector<double> m_color;
    String m_representation;
    List<Attribute*> m_attributes;
    String m_label;
    int m_present;
};

// A bounded list of snapshots that undo and redo re-apply to one document,
// newest first. m_current says how far undo has gone back: 0 and 1 mean
// nothing is undone, k >= 1 that the snapshot at index k - 1 was applied last
// (the newest stands for what is already shown, so the first undo applies the
// second-newest). An add drops the undone snapshots, and the oldest once the
// count reaches the capacity (so at most capacity - 1 remain). The editors
// record through addChange, which keeps every undo and redo one whole change.
//
// Thread safety: GUI thread only (the editors' Undo and Redo commands).
class UndoHistory {
public:
    UndoHistory(SceneDocument* target, int capacity);
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Takes the state over.
    void add(UndoState* state);
    // Records one change of the document (takes both states over): before
    // holds what the change alters as it was, after the same as it is now.
    // The snapshot that stands for what was shown keeps its place (or, after
    // an undo, goes to the front again) joined with before in one UndoGroup,
    // and after goes to the front; so undo puts back exactly this change and
    // the one before it in turn, and redo makes them again.
    void addChange(UndoState* before, UndoState* after);
    // The applied snapshot's result; 0 (nothing changes) when there is none.
    int undo();
    int redo();
    // Whether undo, or redo, would apply a snapshot.
    bool canUndo() const { return (m_current ? m_current : 1) < m_states.count(); }
    bool canRedo() const { return m_current >= 2; }
    // Destroys every snapshot; nothing is undone.
    void clear();
    void setCapacity(int capacity) { m_capacity = capacity; }
    int getCapacity() const { return m_capacity; }

    int count() const { return m_states.count(); }
    int getCurrent() const { return m_current; }

private:
    List<UndoState*> m_states;
    int m_current;
    SceneDocument* m_document;
    int m_capacity;
};
