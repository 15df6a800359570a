#include "scene/OVXlink.h"

#include <GL/gl.h>

#include <initializer_list>
#include <map>
#include <mutex>
#include <tuple>
#include <new>
#include <utility>

#include "foundation/Thread.h"
#include "foundation/include/Matrix.h"
#include "scene/OVXbatch.h"
#include "scene/OVXprimitives.h"

namespace {

// Every head is the same small cone; like every geometry it is centred on its
// bounding box, so its apex is (0, 0.25, 0) and its base ring lies at y = -0.25.
constexpr int kHeadSlices = 6;
constexpr double kHeadRadius = 0.2;
constexpr double kHeadHeight = 0.5;
// Two heads stand this far either side of the line.
constexpr double kHeadSpacing = 0.175;

// Links of one colour share one head cone (and its material): making a cone
// costs a handful of allocations, and a graph view makes a link per edge.
// The heads are drawn without display lists, so a shared cone belongs to no
// GL context and may be drawn in any window. Holders and the table change
// under the table's own lock (links are made on the GUI thread and on the
// interpreter's worker); each link holds one reference to its cone.
struct SharedHead {
    OVXcone* cone;
    OVXmaterial* material;
};
typedef std::tuple<double, double, double, double> HeadKey;

HeadKey headKey(const OVXcolor& c) { return HeadKey(c.r, c.g, c.b, c.a); }

// Held for a look-up and a reference count (a cone is made under it only
// once per colour): a system mutex would cost more than that work.
SpinLock& headLock()
{
    static SpinLock lock;
    return lock;
}

typedef std::map<HeadKey, SharedHead> HeadTable;

// Never destroyed: links that outlive static destruction still find it.
HeadTable& sharedHeads()
{
    static auto* heads = new HeadTable;
    return *heads;
}

// The entry acquireHead gave last (a view makes long series of links of one
// colour, which then take no search), or null once that entry has gone.
// Under the table's lock.
const HeadTable::value_type* lastHead = nullptr;

void eraseHead(HeadTable& heads, HeadTable::iterator it)
{
    if (&*it == lastHead)
        lastHead = nullptr;
    heads.erase(it);
}

// A new cone on a new material of the colour, with one reference; null when
// memory runs out.
SharedHead newHead(const OVXcolor& colour)
{
    auto* m = new (std::nothrow) OVXmaterial(colour);
    if (!m)
        return {nullptr, nullptr};
    // Held while the cone takes it, so that it is freed if the cone could not be made.
    m->AddRef();
    OVXcone* c = new (std::nothrow) OVXcone(kHeadSlices, kHeadRadius, kHeadHeight, m);
    if (c)
        c->AddRef();
    if (m->Release() == 0) {
        delete m;
        m = nullptr;
    }
    return {c, c ? m : nullptr};
}

// The shared head of the colour, with a reference for the caller.
SharedHead acquireHead(const OVXcolor& colour)
{
    std::lock_guard<SpinLock> hold(headLock());
    HeadKey key = headKey(colour);
    if (lastHead && lastHead->first == key) {
        lastHead->second.cone->AddRef();
        return lastHead->second;
    }
    auto& heads = sharedHeads();
    auto it = heads.find(key);
    if (it != heads.end()) {
        lastHead = &*it;
        it->second.cone->AddRef();
        return it->second;
    }
    SharedHead head = newHead(colour);
    if (head.cone)
        lastHead = &*heads.emplace(key, head).first;
    return head;
}

// Drops the caller's reference; the last one deletes the cone (and with it
// its material) and its entry. The cone is deleted after the table's lock is
// left: a geometry's destructor takes the render lock, which a thread may hold
// while it makes links.
void releaseHead(OVXcone* cone, const OVXcolor& colour)
{
    if (!cone)
        return;
    {
        std::lock_guard<SpinLock> hold(headLock());
        if (cone->Release() != 0)
            return;
        auto& heads = sharedHeads();
        auto it = heads.find(headKey(colour));
        if (it != heads.end() && it->second.cone == cone)
            eraseHead(heads, it);
    }
    delete cone;
}

// A head held by one link alone takes the new colour in place (and its entry
// moves to that colour unless another cone has it); a shared one is left to
// the others: false then.
bool recolourOwnHead(OVXcone* cone, OVXmaterial* material, const OVXcolor& from, const OVXcolor& to)
{
    std::lock_guard<SpinLock> hold(headLock());
    if (cone->getReferenceCount() != 1)
        return false;
    auto& heads = sharedHeads();
    auto it = heads.find(headKey(from));
    if (it != heads.end() && it->second.cone == cone)
        eraseHead(heads, it);
    material->getAmbient() = to;
    material->getDiffuse() = to;
    heads.emplace(headKey(to), SharedHead{cone, material});
    return true;
}

// The walk along a cubic Bezier curve by forward differences: after the fixed
// 4 x 4 setup each further point costs three vector additions.
struct ForwardDifferences {
    ForwardDifferences(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2, const OVXp3& p3,
                       int segments)
        : q(p0)
    {
        double h = 1.0 / segments, h2 = h * h, h3 = h2 * h;
        const double basis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
        const double steps[4][4] = {
            {0, 0, 0, 1}, {h3, h2, h, 0}, {6 * h3, 2 * h2, 0, 0}, {6 * h3, 0, 0, 0}};
        Matrix<double> b(4, 4), e(4, 4);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                b(i, j) = basis[i][j];
                e(i, j) = steps[i][j];
            }
        Matrix<double> d = e * b;
        const OVXp3* p[4] = {&p0, &p1, &p2, &p3};
        // Row 0 of d would give the curve's start again; rows 1 to 3 are the
        // first, second and third differences.
        OVXp3* out[3] = {&d1, &d2, &d3};
        for (int r = 1; r <= 3; r++)
            for (int c = 0; c < 3; c++) {
                double sum = 0;
                for (int k = 0; k < 4; k++)
                    sum += d(r, k) * (*p[k])[c];
                (*out[r - 1])[c] = sum;
            }
    }

    void step()
    {
        q += d1;
        d1 += d2;
        d2 += d3;
    }

    OVXp3 q, d1, d2, d3;
};

// Visits the curve points from t = 0 to 1: visit(i, previous, point) for
// the pieces i = 0 .. segments - 1, after the start point alone (i = -1).
template <class Visit>
void walkCurve(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2, const OVXp3& p3, int segments,
               Visit visit)
{
    ForwardDifferences walk(p0, p1, p2, p3, segments);
    visit(-1, walk.q, walk.q);
    for (int i = 0; i < segments; i++) {
        OVXp3 previous = walk.q;
        walk.step();
        visit(i, previous, walk.q);
    }
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

OVXlink::OVXlink(OVXobject* from, OVXobject* to, float width, const OVXcolor& colour, int heads)
    : OVXobject(OVX_LINK), m_from(from), m_to(to), m_colour(colour), m_width(width)
{
    useOwnRender();
    setArrows(heads);
}

OVXlink::~OVXlink() { deleteHeads(); }

void OVXlink::deleteHeads()
{
    // Both heads are the one shared cone, held once.
    releaseHead(m_head1, m_colour);
    m_head1 = m_head2 = nullptr;
    m_headMaterial = nullptr;
}

void OVXlink::setArrows(int heads)
{
    m_headCount = heads;
    deleteHeads();
    changed();
    if (heads != 1 && heads != 2)
        return;
    SharedHead head = acquireHead(m_colour);
    m_head1 = head.cone;
    m_head2 = heads == 2 ? head.cone : nullptr;
    m_headMaterial = head.material;
}

void OVXlink::setColor(const OVXcolor& colour)
{
    if (colour == m_colour)
        return;
    const OVXcolor old = m_colour;
    m_colour = colour;
    changed();
    if (!m_head1 || recolourOwnHead(m_head1, m_headMaterial, old, colour))
        return;
    releaseHead(m_head1, old);
    m_head1 = m_head2 = nullptr;
    m_headMaterial = nullptr;
    setArrows(m_headCount);
}

// ---- geometry ----------------------------------------------------------------------------------

void OVXlink::headRotation(OVXmatrixStack& stack, const OVXp3& angles)
{
    double elevation = angles.x, heading = angles.y;
    static const OVXquaternion quarterTurn(OVXp3(0, 0, -90));
    stack.rotate(quarterTurn);
    stack.rotate(OVXquaternion(OVXp3(heading, 0, 0)));
    stack.rotate(OVXquaternion(OVXp3(0, 0, elevation)));
}

std::vector<OVXp3> OVXlink::curvePoints(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2,
                                        const OVXp3& p3, int segments)
{
    std::vector<OVXp3> points;
    if (segments >= 1)
        walkCurve(p0, p1, p2, p3, segments,
                  [&](int, const OVXp3&, const OVXp3& q) { points.push_back(q); });
    return points;
}

void OVXlink::curveHead(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2, const OVXp3& p3,
                        int segments, OVXp3& at, OVXp3& angles)
{
    at = angles = OVXp3();
    if (segments < 1)
        return;
    const int middle = segments >> 1;
    walkCurve(p0, p1, p2, p3, segments, [&](int i, const OVXp3& previous, const OVXp3& q) {
        if (i == middle) {
            at = (previous + q) / 2.0;
            angles = previous.directionAngles(q);
        }
    });
}

OVXp3 OVXlink::controlPoint(const OVXp3& p0, const OVXp3& p3, const OVXp3& offset)
{
    OVXp3 angles = p0.directionAngles(p3);
    return (p0 + p3) / 2.0 + offset.rotate(angles.x, angles.y, 0);
}

// ---- drawing ---------------------------------------------------------------------------------------

void OVXlink::render(OVXmatrixStack& stack, OVXtransparentList* transparent, int drawing)
{
    if (drawing == 1) {
        stack.push();
        stack.setIdentity();
        loadSelectionName(transparent);
        draw(stack, transparent);
        stack.pop();
    }
    for (auto* n = getSiblings().headNode(); n; n = n->next)
        (*n->item)->render(stack, transparent, drawing);
}

void OVXlink::draw(OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    if (!m_from || !m_to)
        return;
    const OVXp3 p0 = m_from->getPosition(0);
    const OVXp3 p3 = m_to->getPosition(0);
    const OVXp3 angles = p0.directionAngles(p3);
    if (!m_curved) {
        drawStraight(stack, transparent, p0, p3, angles);
        return;
    }
    const OVXp3 k = controlPoint(p0, p3, m_curveOffset.get());
    m_midpoint = k;
    drawCurve(stack, p0, k, k, p3, m_segments);
}

OVXbatch* OVXlink::batched() const
{
    // A selected link's line crawls: drawn on its own.
    return isSelected() ? nullptr : OVXbatch::active();
}

void OVXlink::beginLines(int stippleFactor)
{
    glDisable(GL_LIGHTING);
    glColor4d(m_colour.r, m_colour.g, m_colour.b, m_colour.a);
    glLineWidth(m_width);
    if (isSelected()) {
        glEnable(GL_LINE_STIPPLE);
        // The crawling dashes: the next frame differs from this one.
        m_dash = static_cast<std::uint16_t>(m_dash << 1 | m_dash >> 15);
        changed();
        glLineStipple(stippleFactor, m_dash);
    }
}

void OVXlink::endLines()
{
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_LIGHTING);
}

void OVXlink::drawStraight(OVXmatrixStack& stack, OVXtransparentList* transparent, const OVXp3& p0,
                           const OVXp3& p3, const OVXp3& angles)
{
    const OVXp3 m = (p0 + p3) / 2.0;
    m_midpoint = m;
    if (OVXbatch* batch = batched()) {
        batch->addLine(m_colour, m_width, p0, p3);
    } else {
        stack.loadGL(GL_MODELVIEW);
        beginLines(3);
        glBegin(GL_LINES);
        glVertex3d(p0.x, p0.y, p0.z);
        glVertex3d(p3.x, p3.y, p3.z);
        glEnd();
        endLines();
    }
    stack.push();
    stack.translate(m);
    drawHeads(stack, transparent, angles);
    stack.pop();
}

void OVXlink::drawCurve(OVXmatrixStack& stack, const OVXp3& p0, const OVXp3& p1, const OVXp3& p2,
                        const OVXp3& p3, int segments)
{
    OVXbatch* batch = batched();
    if (!batch) {
        beginLines(1);
        stack.loadGL(GL_MODELVIEW);
        glBegin(GL_LINE_STRIP);
    }
    const int middle = segments >> 1;
    OVXp3 headPoint, headAngles;
    walkCurve(p0, p1, p2, p3, segments, [&](int i, const OVXp3& previous, const OVXp3& q) {
        if (!batch)
            glVertex3d(q.x, q.y, q.z);
        else if (i >= 0)
            batch->addLine(m_colour, m_width, previous, q);
        if (i == middle) {
            headPoint = (previous + q) / 2.0;
            headAngles = previous.directionAngles(q);
        }
    });
    if (!batch) {
        glEnd();
        endLines();
    }
    stack.push();
    stack.translate(headPoint);
    // Heads are opaque: the pass's transparent list is not needed.
    drawHeads(stack, nullptr, headAngles);
    stack.pop();
}

// One head at the frame's origin, or two side by side across the line; both
// point at the end node.
void OVXlink::drawHeads(OVXmatrixStack& stack, OVXtransparentList* transparent, const OVXp3& angles)
{
    if (m_headCount != 1 && m_headCount != 2)
        return;
    headRotation(stack, angles);
    if (m_headCount == 1) {
        drawHead(m_head1, stack, transparent);
        return;
    }
    for (auto [head, side] : {std::pair{m_head1, kHeadSpacing}, std::pair{m_head2, -kHeadSpacing}}) {
        stack.push();
        stack.translate(OVXp3(side, 0, 0));
        drawHead(head, stack, transparent);
        stack.pop();
    }
}

void OVXlink::drawHead(OVXcone* head, OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    if (!head)
        return;
    const OVXp3 scale = m_headScale.get();
    head->render(stack, transparent, isSelected() ? OVX_WIREFRAME : OVX_SOLID, &scale);
}
