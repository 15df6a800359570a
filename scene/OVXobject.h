#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation/include/List.h"
#include "scene/OVXmatrixStack.h"
#include "scene/OVXnamed.h"
#include "scene/OVXp3.h"
#include "scene/OVXquaternion.h"

class OVXobject;
class OVXtransparentList;

// Type codes of scene nodes (getType()).
enum {
    OVX_ROOT = 1,
    OVX_LIGHT = 2,
    OVX_SHAPE = 4,
    OVX_BOUNDINGBOX = 6,
    OVX_WIDGET = 7,
    OVX_LINK = 8,
    OVX_CAMERA = 9,
    OVX_TEXTLABEL = 11,
};

// Selection names that never name a node: 0 and the name the pick pass pushes
// before any node loads its own.
inline constexpr std::uint32_t OVX_NO_SERIAL = 0;
inline constexpr std::uint32_t OVX_NO_NAME = 0xFFFFFFFFu;

// The per-frame hook of a node. The node that holds a behaviour runs update()
// at the start of each of its drawing passes (never in transform-only passes)
// and deletes the behaviour. The target is not owned.
class OVXbehaviour {
public:
    explicit OVXbehaviour(OVXobject* target) : m_target(target) {}
    virtual ~OVXbehaviour() = default;
    OVXbehaviour(const OVXbehaviour&) = delete;
    OVXbehaviour& operator=(const OVXbehaviour&) = delete;

    virtual void update() {}
    OVXobject* getTarget() const { return m_target; }

    // Behaviours live in the node pool (OVXnodePool.h), as their nodes do.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

private:
    OVXobject* m_target;
};

// A typed node of the scene tree with a local transform.
//
// Tree: a node owns the nodes of its two lists, both newest first.
//  - children are drawn inside this node's transform;
//  - siblings are drawn in the same frame as this node, just before it.
// A root node (type 1) draws nothing itself: its content is its siblings list,
// and everything attached to it goes there.
//
// World values (world matrix, position, orientation) are caches written by the
// last render pass that reached the node, or by a world refresh, which the
// setters of position, orientation and pivot run on the part of the tree the
// node draws (except while the node's own behaviour runs in a drawing pass,
// which computes them right afterwards); until then they are the identity
// frame (and stay so for nodes passes do not write, a root's or a link's),
// computed when first read. A shape or text label (types 4 and
// 11) that hangs nowhere and holds no nodes takes the values of its refresh
// when they are first read, as they were then; a pass that reaches it first
// overwrites them anyway.
//
// Identity: every node gets a serial when it is made, unique among the nodes of
// the process (never 0, never 0xFFFFFFFF). It is the node's GL selection name,
// and findBySerial() turns it back into the node while the node exists.
//
// Depth: no walk over a tree recurses as deep as the tree. The traversal, the
// searches, deleteAllOfType and OVXwalkBelow keep their own stack of where
// they stand, and deleting a node deletes its subtree with a bounded depth of
// calls, so a tree as deep as a geometry file's CHILD chain of a million
// objects is drawn, searched and deleted like a flat one.
//
// Lists and cursors: the traversal and the name searches walk the lists
// without their cursors. attach, detach, detachByName, deleteAllOfType,
// deleteChildren and the destructor (which unlinks a node still attached)
// move the cursors of the lists they walk or change, so a caller walking a node's
// list with first()/next() while changing the tree saves the cursor or walks
// with headNode(). A behaviour's update() may move nodes but must not attach,
// detach or delete nodes of the tree being drawn.
//
// Changes: every operation that changes what a tree draws (attaching,
// detaching and deleting nodes; a setter that stores a value other than the
// one held; a selected node's moving outline) counts one change at the top
// of the tree (changed()): the root of a scene counts them, so that a window
// draws its scene again only after it changed (OVXscene::version). Code that
// changes what a node draws without a setter (a material through its
// reference, say) calls changed() itself.
//
// Thread safety: nodes are not locked. Every change to a tree that a view
// shows, and every render or pick, runs under the library's render lock; so
// do reads of a shown node's world values, which may compute pending ones.
// Only the serial table has its own lock, so nodes may be made and destroyed
// on any thread. The change counts are atomic, and may be read without the
// render lock.
class OVXobject : public OVXnamed {
public:
    explicit OVXobject(int type, int subtype = 0);
    // Deletes the behaviour and every node of both lists with its subtree. A
    // node still attached is first unlinked from its parent.
    ~OVXobject() override;
    OVXobject(const OVXobject&) = delete;
    OVXobject& operator=(const OVXobject&) = delete;

    // Nodes of every type live in the node pool (OVXnodePool.h): a scene that
    // grows by thousands of nodes reuses the memory of the nodes it deleted.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // The traversal: behaviour (drawing passes only), siblings, then for a
    // non-root node its transform, world values, selection name and draw()
    // (drawing passes only), children. drawing is 1 for a drawing pass, 0 for a
    // transform-only pass. transparent collects the translucent polygons of the
    // pass and may be 0 in transform-only passes. The subtree is walked in this
    // one call; only nodes of a class that replaces render() (see
    // useOwnRender) get a call of their own.
    virtual void render(OVXmatrixStack& stack, OVXtransparentList* transparent, int drawing);
    // The node's own GL content, drawn with the node's frame on top of stack.
    virtual void draw(OVXmatrixStack& stack, OVXtransparentList* transparent);
    virtual void setSelected(int selected)
    {
        if (selected != m_selected) {
            m_selected = selected;
            changed();
        }
    }

    // Links obj at the front of this node's children (asSibling 0) or siblings
    // list and makes this node its owner; a root always takes it as a sibling.
    // With keepWorldTransform 1 a movable obj gets the local position and
    // orientation that keep its last world transform in its new frame. Returns
    // 1, or 0 (obj's parent 0) when the list cannot grow. obj must be detached
    // and must not be this node or one of its ancestors.
    int attach(OVXobject* obj, int asSibling, int keepWorldTransform);
    // Unlinks obj from wherever it hangs below this node and hands it back to
    // the caller (parent 0); 0 when it is not below this node or is this node.
    OVXobject* detach(OVXobject* obj);
    // The same for the first node below this one (depth first: children, then
    // siblings) whose name equals name; never this node itself.
    OVXobject* detachByName(const String& name);
    // This node when its name equals name, else the first match below it, else 0.
    OVXobject* findByName(const String& name);
    // Deletes every node of that type (and subtype) below this one with its
    // subtree; non-matching nodes are searched in turn.
    void deleteAllOfType(int type);
    void deleteAllOfType(int type, int subtype);
    // Deletes every node of both lists.
    void deleteChildren();

    // The lists, newest first. Read them only: changing them directly
    // bypasses parent links (and the place detach takes a node out of).
    List<OVXobject*>& getChildren() { return m_children; }
    List<OVXobject*>& getSiblings() { return m_siblings; }
    OVXobject* getParent() const { return m_parent; }
    int getType() const { return m_type; }
    int getSubtype() const { return m_subtype; }
    void setSubtype(int subtype) { m_subtype = subtype; }
    // Ignored on a root node, which never moves.
    void setMovable(int movable);
    int isMovable() const { return m_movable; }
    int isSelected() const { return m_selected; }

    // local 0: the world value of the last pass; otherwise the local value.
    OVXp3 getPosition(int local) const
    {
        if (local)
            return m_position.get();
        settleWorld();
        return OVXp3(m_world[9], m_world[10], m_world[11]);
    }
    OVXquaternion getOrientation(int local) const;
    OVXp3 getPivot() const { return m_pivot.get(); }
    // A copy of the world matrix of the last pass (with nothing saved).
    OVXmatrixStack getWorld() const
    {
        settleWorld();
        return worldStack();
    }

    // Movable nodes only (others ignore them, without a refresh); each ends in a
    // world refresh. rotate puts q on the left: orientation := q * orientation.
    void setPosition(const OVXp3& position);
    void translate(const OVXp3& delta);
    void setOrientation(const OVXquaternion& orientation);
    void setOrientation(const OVXp3& eulerDegrees);
    void rotate(const OVXquaternion& q);
    void rotate(const OVXp3& eulerDegrees);
    // setPosition and setOrientation together (a null one is left as it is),
    // with one world refresh for both; nothing when both are null.
    void setPlacement(const OVXp3* position, const OVXquaternion* orientation);
    // setPlacement with both, the orientation taken bit for bit instead of
    // assigned (which normalises): stored must be a value that assignment
    // gave, such as a node's own orientation or a copy of one assigned once.
    void setPlacementAsStored(const OVXp3& position, const OVXquaternion& stored);
    // The same and setPivot(pivot), with one world refresh for all.
    void setPlacement(const OVXp3* position, const OVXquaternion* orientation, const OVXp3& pivot);
    // Every node, movable or not; then a world refresh.
    void setPivot(const OVXp3& pivot);

    // Takes ownership of b (may be 0); a previous behaviour is deleted.
    void setBehaviour(OVXbehaviour* b);
    OVXbehaviour* getBehaviour() const { return m_behaviour; }

    // ---- changes ----
    // Counts one change of what the node draws at the top of its tree: the
    // node found by going up the parents, which counts it (treeChanged; a
    // scene's root does). A node more than changeReach levels below its top
    // counts it among the changes of no known tree (changesSomewhere) rather
    // than walk further.
    void changed() const;
    static constexpr int changeReach = 16;
    // Changes of what some tree draws that no tree counted: of nodes deep
    // below their top, and of what trees share (geometries, materials).
    // Every window that shows a scene draws again after one of them.
    static void changedSomewhere();
    static std::uint64_t changesSomewhere();

    std::uint32_t getSerial() const { return m_serial; }
    // Asks for the memory of what updating the node from its element reads
    // (name, type, local placement, parent, the heads of both lists) ahead of
    // that, for walks over many nodes; nothing is read or changed.
    void prefetchForUpdate() const
    {
        const char* end = reinterpret_cast<const char*>(&m_siblings) + sizeof(void*);
        for (const char* p = reinterpret_cast<const char*>(this); p < end; p += 64)
            __builtin_prefetch(p);
        __builtin_prefetch(end - 1);
    }
    // The live node with that serial, or 0. Valid while the caller holds the
    // render lock (nodes are deleted under it).
    static OVXobject* findBySerial(std::uint32_t serial);

protected:
    // A change reached this node as the top of its tree (see changed()).
    // Nothing here; a scene's root and a camera count them.
    virtual void treeChanged() const {}

    // Three doubles, without the scratch array an OVXp3 carries, for the
    // fields of nodes: nodes are made by the thousand, and every byte of a
    // new node is written.
    struct Triple {
        double x, y, z;
        OVXp3 get() const { return OVXp3(x, y, z); }
        bool operator==(const Triple& t) const { return x == t.x && y == t.y && z == t.z; }
        bool operator!=(const Triple& t) const { return !(*this == t); }
        void set(const OVXp3& p)
        {
            x = p.x;
            y = p.y;
            z = p.z;
        }
    };

    // Loads the node's selection name into GL and into the pass's transparent
    // list, so that translucent polygons queued by draw() carry it too.
    // Subclasses that replace render() call it before they draw.
    void loadSelectionName(OVXtransparentList* transparent) const;
    // A subclass that replaces render() calls this in its constructor: the
    // traversal then calls the node's render() instead of walking the node
    // itself.
    void useOwnRender() { m_ownRender = true; }
    // Stores the world values from the matrix on top of stack.
    void updateWorld(const OVXmatrixStack& stack);

private:
    void refreshWorld();
    // Whether a refresh may leave the world values pending (see the class
    // comment): a node of a type drawn by this class's render() alone, with
    // nothing above or below it.
    bool defersRefresh() const;
    // The world values of a new node (the identity), or the pending ones,
    // computed as the refresh that left them would have: the node's own
    // transform in the identity frame.
    void settleWorld() const
    {
        if (m_worldState != WorldKnown)
            computePendingWorld();
    }
    void computePendingWorld() const;
    // The world values from a matrix, known from then on (the orientation
    // is derived from it when asked for).
    void storeWorld(const double m[16]) const;
    // The stored world matrix in GL order (settled by the caller).
    void worldMatrix(double out[16]) const;
    OVXmatrixStack worldStack() const;
    // The matrix of the frame this node is drawn in, from its parent's cached
    // world values.
    OVXmatrixStack drawingFrame() const;
    bool isAncestorOf(const OVXobject* obj) const;
    void unlink(OVXobject* obj);
    OVXobject* searchBelow(const String& name);
    void deleteMatching(int type, int subtype, bool bySubtype);
    void adopt(OVXobject* obj, int asSibling);
    // The steps of the traversal for this node: its behaviour (drawing passes);
    // its transform applied to stack (the handed matrix saved first in drawing
    // passes), its world values and (drawing passes) its content.
    void runBehaviour(int drawing);
    static void fetchAhead(const ListNode<OVXobject*>* at);
    void enterFrame(OVXmatrixStack& stack, OVXtransparentList* transparent, int drawing);

    // Where the world values stand (m_worldState).
    enum : std::uint8_t {
        WorldKnown,     // written by the last pass or refresh
        WorldPending,   // left by a refresh, see settleWorld
        WorldIdentity,  // a new node's: the identity, not written yet
    };

    // Layout: what a view reads to update a node that stands in its scene
    // (name, type, local placement, parent, the heads of both lists) lies at
    // the front of the node, in three cache lines (four when the node starts
    // mid-line), ahead of the rest (see prefetchForUpdate). The world values
    // come last: a render pass writes them, and a new node leaves them
    // unwritten until they are first read (WorldIdentity), so that making a
    // node writes only the lines before them. A subclass's own fields follow
    // the world values.
    //
    // First, so that the serial table's lock is taken before the rest of the
    // node is written (a locked instruction waits for the writes before it).
    std::uint32_t m_serial;
    int m_type;
    int m_subtype;
    Triple m_position{0, 0, 0};
    OVXquaternion m_orientation;
    OVXobject* m_parent = nullptr;
    List<OVXobject*> m_children;
    List<OVXobject*> m_siblings;
    int m_movable;
    int m_selected = 0;
    int m_inSiblings = 0;  // 1 while the node hangs in its parent's siblings list
    // True while its behaviour's update() runs in a drawing pass: moving the
    // node then needs no world refresh.
    bool m_ownBehaviourRuns = false;
    bool m_ownRender = false;  // see useOwnRender
    mutable std::uint8_t m_worldState = WorldIdentity;
    OVXbehaviour* m_behaviour = nullptr;
    // The node of the parent's list that holds this node, while m_parent is set.
    List<OVXobject*>::Cursor m_node = nullptr;
    Triple m_pivot{0, 0, 0};
    // The world matrix, valid while m_worldState is WorldKnown (mutable for
    // settleWorld): its first three rows, column by column in GL order (a
    // node's frame is a rigid motion with scaling, whose last row is always
    // 0 0 0 1). The world position is its translation, and the world
    // orientation is derived from it when asked for (the value a pass would
    // store, without its cost and room for the many nodes nobody asks about).
    mutable double m_world[12];
};

// The orientation whose Euler angles OVXmatrixToEuler finds in the GL-order
// matrix m (how world orientations are derived from world matrices).
OVXquaternion OVXorientationOfMatrix(const double m[16]);

// A stack that holds its first N entries in itself and the rest on the heap,
// for walks that are shallow nearly always and deep now and then.
template <class T, int N>
class OVXsmallStack {
public:
    OVXsmallStack() = default;
    OVXsmallStack(const OVXsmallStack&) = delete;
    OVXsmallStack& operator=(const OVXsmallStack&) = delete;

    // false (nothing pushed) when memory runs out.
    bool push(const T& v)
    {
        if (m_size < N) {
            m_inline[m_size++] = v;
            return true;
        }
        try {
            m_more.push_back(v);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_size++;
        return true;
    }
    T& back() { return m_size <= N ? m_inline[m_size - 1] : m_more.back(); }
    void pop()
    {
        if (m_size > N)
            m_more.pop_back();
        m_size--;
    }
    bool empty() const { return m_size == 0; }

private:
    T m_inline[N];
    std::vector<T> m_more;
    int m_size = 0;
};

// What a walk does after visiting a node (OVXwalkBelow).
enum class OVXwalk {
    Enter,  // go on below the node
    Skip,   // pass over what hangs below the node
    Stop,   // end the walk
};

// Visits the nodes below node depth first, without recursion, in the order of
// the searches: each entry of node's children list (newest first), then what
// hangs below that entry, then the same through node's siblings list.
// visit(OVXobject* obj, bool asSibling) says how to go on; asSibling tells
// whether obj hangs in its parent's siblings list. visit may delete obj (and
// then returns Skip), nothing else of the tree. Returns the node at which visit
// said Stop, or 0. Moves no list cursor. Throws std::bad_alloc when its stack
// of pending lists cannot grow (only below some thousand levels).
template <class Visit>
OVXobject* OVXwalkBelow(OVXobject* node, Visit visit)
{
    struct Pending {
        const ListNode<OVXobject*>* at;
        bool siblings;
    };
    OVXsmallStack<Pending, 32> pending;
    auto pushLists = [&pending](OVXobject* o) {
        // The children are walked first, so they go on top.
        if (auto* s = o->getSiblings().headNode())
            if (!pending.push({s, true}))
                throw std::bad_alloc();
        if (auto* c = o->getChildren().headNode())
            if (!pending.push({c, false}))
                throw std::bad_alloc();
    };
    pushLists(node);
    while (!pending.empty()) {
        Pending& top = pending.back();
        const ListNode<OVXobject*>* at = top.at;
        bool siblings = top.siblings;
        if (at->next)
            top.at = at->next;  // read before visit, which may delete the entry
        else
            pending.pop();
        OVXobject* e = *at->item;
        OVXwalk next = visit(e, siblings);
        if (next == OVXwalk::Stop)
            return e;
        if (next == OVXwalk::Enter)
            pushLists(e);
    }
    return nullptr;
}
