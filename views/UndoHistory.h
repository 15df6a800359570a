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

// A snapshot of any of six parts of one vertex, the one whose integer
// attribute "__NR__" is the id; each part counts only when its bit is set in
// m_present. apply (the target is the GraphView whose navigator made it)
// writes the recorded parts into the vertex's attributes and its scene
// object, in bit order, and stops silently at the first part whose attribute
// the vertex lacks; with bit 32 an edge of that number takes the attribute
// list too. The result is always 0.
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
    int getPresent() const { return m_present; }

    int apply(SceneDocument* target) override;

private:
    Vector<double> m_position;
    Vector<double> m_orientation;
    Vector<double> m_scale;
    Vector<double> m_color;
    String m_representation;
    List<Attribute*> m_attributes;
    int m_present;
};

// A bounded list of snapshots that undo and redo re-apply to one document,
// newest first. m_current says how far undo has gone back: 0 and 1 mean
// nothing is undone, k >= 1 that the snapshot at index k - 1 was applied last
// (the newest stands for what is already shown, so the first undo applies the
// second-newest). An add drops the undone snapshots, and the oldest once the
// count reaches the capacity (so at most capacity - 1 remain).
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
    // The applied snapshot's result; 0 (nothing changes) when there is none.
    int undo();
    int redo();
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
