#include "scene/OVXobject.h"

#include <GL/gl.h>

#include <atomic>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/include/Owned.h"
#include "scene/OVXeuler.h"
#include "scene/OVXnodePool.h"
#include "scene/OVXserials.h"
#include "scene/OVXtransparentList.h"

OVXquaternion OVXorientationOfMatrix(const double m[16])
{
    double ax, ay, az;
    OVXmatrixToEuler(m, ax, ay, az);
    return OVXquaternion(ax * OVX_RAD_TO_DEG, ay * OVX_RAD_TO_DEG, az * OVX_RAD_TO_DEG);
}

namespace {

// The inverse of a transform made of turns and translations only (node
// frames never hold a scale): the turn transposed, the translation turned
// back and negated.
OVXmatrixStack rigidInverse(const double m[16])
{
    double r[16];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r[4 * i + j] = m[4 * j + i];
    r[3] = r[7] = r[11] = 0;
    for (int j = 0; j < 3; j++)
        r[12 + j] = -(r[j] * m[12] + r[4 + j] * m[13] + r[8 + j] * m[14]);
    r[15] = 1;
    return OVXmatrixStack(r);
}

bool sameTurn(const OVXquaternion& a, const OVXquaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

std::atomic<std::uint64_t> somewhere{0};

}  // namespace

// ---- changes ---------------------------------------------------------------

void OVXobject::changed() const
{
    const OVXobject* top = this;
    for (int up = 0; top->m_parent; up++) {
        if (up == changeReach) {
            changedSomewhere();
            return;
        }
        top = top->m_parent;
    }
    top->treeChanged();
}

void OVXobject::changedSomewhere() { somewhere.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t OVXobject::changesSomewhere() { return somewhere.load(std::memory_order_relaxed); }

// ---- construction and ownership ----------------------------------------

static_assert(alignof(OVXobject) <= 16, "the node pool aligns blocks to 16 bytes");

void* OVXobject::operator new(std::size_t size) { return OVXnodePool::allocate(size); }
void OVXobject::operator delete(void* block, std::size_t size) noexcept { OVXnodePool::release(block, size); }
void* OVXbehaviour::operator new(std::size_t size) { return OVXnodePool::allocate(size); }
void OVXbehaviour::operator delete(void* block, std::size_t size) noexcept { OVXnodePool::release(block, size); }

OVXobject::OVXobject(int type, int subtype)
    : m_serial(OVXserials::acquire(this)), m_type(type), m_subtype(subtype), m_movable(type == OVX_ROOT ? 0 : 1)
{
}

OVXobject::~OVXobject()
{
    if (m_parent)
        m_parent->unlink(this);
    delete m_behaviour;
    deleteChildren();
    OVXserials::release(m_serial);
}

// Deleting a node deletes its subtree through the destructors of its nodes.
// Down to kDeleteDepth levels that is plain recursion, in the order of the
// lists; nodes further down wait for the outermost deleteChildren of this
// thread, which deletes them one after the other (each again down to
// kDeleteDepth levels), so a chain of any length needs a bounded call stack.
void OVXobject::deleteChildren()
{
    constexpr int kDeleteDepth = 64;
    thread_local int depth = 0;
    thread_local std::vector<OVXobject*> waiting;
    // The nodes below go without telling their tree one by one.
    if (m_children.headNode() || m_siblings.headNode())
        changed();
    depth++;
    for (List<OVXobject*>* list : {&m_children, &m_siblings}) {
        for (OVXobject** n = list->first(); n; n = list->next()) {
            OVXobject* e = *n;
            e->m_parent = nullptr;  // so that it does not unlink itself
            if (depth < kDeleteDepth) {
                delete e;
                continue;
            }
            try {
                waiting.push_back(e);
            } catch (const std::bad_alloc&) {
                delete e;  // deeper calls then, rather than a node lost
            }
        }
        list->clear();
    }
    if (depth == 1) {
        while (!waiting.empty()) {
            OVXobject* e = waiting.back();
            waiting.pop_back();
            delete e;
        }
    }
    depth--;
}

void OVXobject::setBehaviour(OVXbehaviour* b)
{
    zx::replaceOwned(m_behaviour, b);
    changed();
}

OVXobject* OVXobject::findBySerial(std::uint32_t serial) { return OVXserials::find(serial); }

// ---- attaching and detaching ----------------------------------------------

bool OVXobject::isAncestorOf(const OVXobject* obj) const
{
    // A node that holds none is nobody's ancestor: attaching a new node to a
    // deep one then costs no walk up the tree.
    if (!m_children.headNode() && !m_siblings.headNode())
        return false;
    for (const OVXobject* p = obj ? obj->m_parent : nullptr; p; p = p->m_parent)
        if (p == this)
            return true;
    return false;
}

void OVXobject::adopt(OVXobject* obj, int asSibling)
{
    List<OVXobject*>& list = asSibling ? m_siblings : m_children;
    if (list.prepend(obj)) {
        obj->m_parent = this;
        obj->m_inSiblings = asSibling;
        // The new head: unlink takes it out without a search.
        list.first();
        obj->m_node = list.getCursor();
        changed();
    } else {
        obj->m_parent = nullptr;
    }
}

int OVXobject::attach(OVXobject* obj, int asSibling, int keepWorldTransform)
{
    ZX_ASSERT(obj != this && !obj->isAncestorOf(this));
    if (m_type == OVX_ROOT)
        asSibling = 1;
    if (!keepWorldTransform) {
        adopt(obj, asSibling);
        return obj->m_parent ? 1 : 0;
    }
    // The local transform L with F * L = W, F the new frame and W obj's last
    // world matrix; L = T(position + pivot) R T(-pivot), so position is L's
    // translation plus R*pivot minus pivot.
    settleWorld();
    obj->settleWorld();
    OVXmatrixStack frame = asSibling ? drawingFrame() : worldStack();
    if (m_type == OVX_ROOT)
        frame.setIdentity();
    OVXmatrixStack local = rigidInverse(frame.matrix());
    local.multiply(obj->worldStack());
    OVXquaternion q = OVXorientationOfMatrix(local.matrix());
    OVXp3 t(local.element(3, 0), local.element(3, 1), local.element(3, 2));
    const OVXp3 pivot = obj->m_pivot.get();
    OVXp3 position = t + pivot.rotate(q) - pivot;
    adopt(obj, asSibling);
    if (!obj->m_parent)
        return 0;
    obj->setPosition(position);
    obj->setOrientation(q);
    return 1;
}

void OVXobject::unlink(OVXobject* obj)
{
    List<OVXobject*>& list = obj->m_inSiblings ? m_siblings : m_children;
    list.setCursor(obj->m_node);
    list.removeCurrent();
    obj->m_node = nullptr;
    obj->m_parent = nullptr;
    obj->m_inSiblings = 0;
    changed();
}

OVXobject* OVXobject::detach(OVXobject* obj)
{
    if (!obj || obj == this || !isAncestorOf(obj))
        return nullptr;
    obj->m_parent->unlink(obj);
    return obj;
}

// ---- searches ----------------------------------------------------------------

// The first match strictly below this node, in the order of OVXwalkBelow.
OVXobject* OVXobject::searchBelow(const String& name)
{
    return OVXwalkBelow(this, [&name](OVXobject* e, bool) {
        return e->name() == name ? OVXwalk::Stop : OVXwalk::Enter;
    });
}

OVXobject* OVXobject::detachByName(const String& name)
{
    OVXobject* hit = searchBelow(name);
    if (hit)
        hit->m_parent->unlink(hit);
    return hit;
}

OVXobject* OVXobject::findByName(const String& name)
{
    if (this->name() == name)
        return this;
    return searchBelow(name);
}

// Each matching node goes with its subtree; a non-matching one is searched in
// turn.
void OVXobject::deleteMatching(int type, int subtype, bool bySubtype)
{
    OVXwalkBelow(this, [&](OVXobject* e, bool) {
        if (e->m_type != type || (bySubtype && e->m_subtype != subtype))
            return OVXwalk::Enter;
        e->m_parent->unlink(e);
        delete e;
        return OVXwalk::Skip;
    });
}

void OVXobject::deleteAllOfType(int type) { deleteMatching(type, 0, false); }

void OVXobject::deleteAllOfType(int type, int subtype) { deleteMatching(type, subtype, true); }

// ---- transform -----------------------------------------------------------------

void OVXobject::setMovable(int movable)
{
    if (m_type != OVX_ROOT)
        m_movable = movable;
}

// The setters count a change only when the node stores other values than
// it held: the graph views' label followers place their labels anew every
// frame, mostly where they stand.
void OVXobject::setPosition(const OVXp3& position)
{
    if (!m_movable)
        return;
    const Triple before = m_position;
    m_position.set(position);
    refreshWorld();
    if (m_position != before)
        changed();
}

void OVXobject::translate(const OVXp3& delta)
{
    if (!m_movable)
        return;
    const Triple before = m_position;
    m_position.set(m_position.get() + delta);
    refreshWorld();
    if (m_position != before)
        changed();
}

void OVXobject::setOrientation(const OVXquaternion& orientation)
{
    if (!m_movable)
        return;
    const OVXquaternion before = m_orientation;
    m_orientation = orientation;
    refreshWorld();
    if (!sameTurn(m_orientation, before))
        changed();
}

void OVXobject::setOrientation(const OVXp3& eulerDegrees) { setOrientation(OVXquaternion(eulerDegrees)); }

void OVXobject::rotate(const OVXquaternion& q)
{
    if (!m_movable)
        return;
    const OVXquaternion before = m_orientation;
    m_orientation = q * m_orientation;
    refreshWorld();
    if (!sameTurn(m_orientation, before))
        changed();
}

void OVXobject::rotate(const OVXp3& eulerDegrees) { rotate(OVXquaternion(eulerDegrees)); }

void OVXobject::setPlacement(const OVXp3* position, const OVXquaternion* orientation)
{
    if (!m_movable || (!position && !orientation))
        return;
    const Triple before = m_position;
    const OVXquaternion turnBefore = m_orientation;
    if (position)
        m_position.set(*position);
    if (orientation)
        m_orientation = *orientation;
    refreshWorld();
    if (m_position != before || !sameTurn(m_orientation, turnBefore))
        changed();
}

void OVXobject::setPlacementAsStored(const OVXp3& position, const OVXquaternion& stored)
{
    if (!m_movable)
        return;
    const Triple before = m_position;
    const OVXquaternion turnBefore = m_orientation;
    m_position.set(position);
    m_orientation.x = stored.x;
    m_orientation.y = stored.y;
    m_orientation.z = stored.z;
    m_orientation.w = stored.w;
    refreshWorld();
    if (m_position != before || !sameTurn(m_orientation, turnBefore))
        changed();
}

void OVXobject::setPlacement(const OVXp3* position, const OVXquaternion* orientation, const OVXp3& pivot)
{
    const Triple before = m_position;
    const OVXquaternion turnBefore = m_orientation;
    if (m_movable) {
        if (position)
            m_position.set(*position);
        if (orientation)
            m_orientation = *orientation;
    }
    if (m_position != before || !sameTurn(m_orientation, turnBefore))
        changed();
    setPivot(pivot);
}

void OVXobject::setPivot(const OVXp3& pivot)
{
    const Triple before = m_pivot;
    m_pivot.set(pivot);
    refreshWorld();
    if (m_pivot != before)
        changed();
}

// A child is drawn in its parent's world frame. A sibling is drawn in the
// frame its parent was handed, which is the parent's world matrix with the
// parent's own local transform taken off again; a root's frame is the identity.
OVXmatrixStack OVXobject::drawingFrame() const
{
    const OVXobject* p = m_parent;
    if (!p || p->m_type == OVX_ROOT)
        return OVXmatrixStack();
    p->settleWorld();
    OVXmatrixStack frame = p->worldStack();
    if (m_inSiblings) {
        const OVXp3 pivot = p->m_pivot.get();
        frame.translate(pivot);
        frame.rotate(p->m_orientation.conjugate());
        frame.translate(-(p->m_position.get() + pivot));
    }
    return frame;
}

void OVXobject::refreshWorld()
{
    // The drawing pass under way computes this node's world values (and those
    // of the nodes it draws) right after its behaviour moved it.
    if (m_ownBehaviourRuns)
        return;
    // Most nodes are placed once while they hang nowhere, before they are
    // attached, and then first drawn: their refresh is left until its values
    // are read, if ever.
    if (defersRefresh()) {
        m_worldState = WorldPending;
        return;
    }
    // Each thread refreshes on a stack of its own that keeps what its pushes
    // took, so that placing a node allocates nothing once warmed up; a
    // refresh inside another one (a render override that moves nodes) takes a
    // fresh stack.
    thread_local OVXmatrixStack scratch;
    thread_local bool scratchInUse = false;
    if (scratchInUse) {
        OVXmatrixStack stack = drawingFrame();
        render(stack, nullptr, 0);
        return;
    }
    scratchInUse = true;
    scratch.reset();
    scratch.assign(drawingFrame());
    render(scratch, nullptr, 0);
    scratchInUse = false;
}

// Only render() would be run on such a node, which draws nothing else in a
// transform pass (a link, whose render() differs, is never left pending).
bool OVXobject::defersRefresh() const
{
    return !m_parent && (m_type == OVX_SHAPE || m_type == OVX_TEXTLABEL) && !m_children.headNode()
           && !m_siblings.headNode();
}

// A new node's world values are the identity, as the transform of a node
// that was never moved. Pending ones are the steps of render() in a transform
// pass from the identity frame, which is drawingFrame() of a node that hangs
// nowhere.
void OVXobject::computePendingWorld() const
{
    if (m_worldState == WorldIdentity) {
        storeWorld(OVXmatrixStack().matrix());
        return;
    }
    OVXmatrixStack stack;
    const OVXp3 pivot = m_pivot.get();
    stack.translate(m_position.get() + pivot);
    stack.rotate(m_orientation);
    stack.translate(-pivot);
    storeWorld(stack.matrix());
}

void OVXobject::storeWorld(const double m[16]) const
{
    m_worldState = WorldKnown;
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 3; row++)
            m_world[3 * column + row] = m[4 * column + row];
}

void OVXobject::worldMatrix(double out[16]) const
{
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 3; row++)
            out[4 * column + row] = m_world[3 * column + row];
        out[4 * column + 3] = column == 3 ? 1.0 : 0.0;
    }
}

OVXmatrixStack OVXobject::worldStack() const
{
    double m[16];
    worldMatrix(m);
    return OVXmatrixStack(m);
}

void OVXobject::updateWorld(const OVXmatrixStack& stack) { storeWorld(stack.matrix()); }

OVXquaternion OVXobject::getOrientation(int local) const
{
    if (local)
        return m_orientation;
    settleWorld();
    // Assigned, which normalises, as a stored orientation is.
    double world[16];
    worldMatrix(world);
    OVXquaternion turn;
    turn = OVXorientationOfMatrix(world);
    return turn;
}

// ---- drawing -----------------------------------------------------------------------

void OVXobject::loadSelectionName(OVXtransparentList* transparent) const
{
    glLoadName(m_serial);
    if (transparent)
        transparent->setName(m_serial);
}

namespace {

// A node of the traversal whose lists are being drawn.
struct RenderFrame {
    OVXobject* node;
    const ListNode<OVXobject*>* at;  // the entry drawn last (advance) or to draw next
    const OVXobject* handedBy;       // transform-only passes: whose world matrix the node was
                                     // handed (null: the pass's start)
    bool advance;                    // move on from `at` before the next step
    bool inChildren;                 // the siblings are done and the node entered
};

}  // namespace

// Asks for the memory that walking the entries after `at` will read, each
// piece as soon as it can be found from memory asked for one entry earlier:
// the list node six entries on, the copy of its element five on, the scene
// node four on, that node's first sibling's list node three on (a vertex's
// label hangs there), its element copy two on and the sibling itself one
// on. Only list nodes of the list as it is now are read: drawing an entry
// leaves the list alone.
void OVXobject::fetchAhead(const ListNode<OVXobject*>* at)
{
    const ListNode<OVXobject*>* ahead[7] = {at};
    int reach = 0;
    while (reach < 6 && ahead[reach]->next) {
        ahead[reach + 1] = ahead[reach]->next;
        reach++;
    }
    if (reach >= 6)
        __builtin_prefetch(ahead[6]);
    if (reach >= 5)
        __builtin_prefetch(ahead[5]->item);
    if (reach >= 4) {
        const char* node = reinterpret_cast<const char*>(*ahead[4]->item);
        for (int line = 0; line < 7; line++)
            __builtin_prefetch(node + 64 * line);
    }
    if (reach >= 3)
        if (const ListNode<OVXobject*>* sibling = (*ahead[3]->item)->m_siblings.headNode())
            __builtin_prefetch(sibling);
    if (reach >= 2)
        if (const ListNode<OVXobject*>* sibling = (*ahead[2]->item)->m_siblings.headNode())
            __builtin_prefetch(sibling->item);
    if (reach >= 1)
        if (const ListNode<OVXobject*>* sibling = (*ahead[1]->item)->m_siblings.headNode()) {
            const OVXobject* label = *sibling->item;
            const char* node = reinterpret_cast<const char*>(label);
            for (int line = 0; line < 8; line++)
                __builtin_prefetch(node + 64 * line);
        }
}

// The recursion of the traversal, kept on a stack of frames: the siblings of a
// node (drawn in the frame handed to it), then its own frame, content and
// children. A drawing pass saves the handed matrix on the matrix stack, once
// per node (the matrix between the pivot's two translations is never restored
// on its own). A transform-only pass runs no code that could move a node
// meanwhile, so it takes the handed matrix back from where it lies: the world
// matrix of the parent for a child, the parent's own handed matrix for a
// sibling; deep trees then cost no matrix memory per level.
void OVXobject::render(OVXmatrixStack& stack, OVXtransparentList* transparent, int drawing)
{
    const OVXmatrixStack start(stack.matrix());
    OVXsmallStack<RenderFrame, 32> walk;
    walk.push({this, nullptr, nullptr, false, false});
    runBehaviour(drawing);
    walk.back().at = m_siblings.headNode();
    while (!walk.empty()) {
        RenderFrame& f = walk.back();
        if (f.advance) {
            f.at = f.at->next;  // after the entry was drawn, as a loop over the list would
            f.advance = false;
        }
        if (f.at) {
            // The entries of a large list lie far apart in memory: the next
            // one's node is asked for while this one is walked, and along
            // the top list (a graph's vertices and edges) each entry's chain
            // of memory is asked for ahead, a step of it per entry.
            if (f.node == this && !f.inChildren) {
                fetchAhead(f.at);
            } else if (const List<OVXobject*>::Node* n = f.at->next) {
                __builtin_prefetch(n->next);
                __builtin_prefetch(*n->item);
            }
            OVXobject* e = *f.at->item;
            f.advance = true;
            const OVXobject* handedBy = f.inChildren ? f.node : f.handedBy;
            if (e->m_ownRender || !walk.push({e, nullptr, handedBy, false, false})) {
                e->render(stack, transparent, drawing);
                continue;
            }
            e->runBehaviour(drawing);
            walk.back().at = e->m_siblings.headNode();
            continue;
        }
        OVXobject* node = f.node;
        if (!f.inChildren && node->m_type != OVX_ROOT) {
            node->enterFrame(stack, transparent, drawing);
            f.inChildren = true;
            f.at = node->m_children.headNode();
            continue;
        }
        if (f.inChildren) {
            if (drawing == 1)
                stack.pop();
            else if (f.handedBy) {
                double handed[16];
                f.handedBy->worldMatrix(handed);
                stack.setMatrix(handed);
            } else
                stack.setMatrix(start.matrix());
        }
        walk.pop();
    }
}

void OVXobject::runBehaviour(int drawing)
{
    if (drawing == 1 && m_behaviour) {
        m_ownBehaviourRuns = true;
        m_behaviour->update();
        m_ownBehaviourRuns = false;
    }
}

void OVXobject::enterFrame(OVXmatrixStack& stack, OVXtransparentList* transparent, int drawing)
{
    if (drawing == 1)
        stack.push();
    const OVXp3 pivot = m_pivot.get();
    stack.translate(m_position.get() + pivot);
    stack.rotate(m_orientation);
    stack.translate(-pivot);
    updateWorld(stack);
    if (drawing == 1) {
        loadSelectionName(transparent);
        draw(stack, transparent);
    }
}

void OVXobject::draw(OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    (void)stack;
    (void)transparent;
}
