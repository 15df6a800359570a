// The graph view's scene objects: vertex shapes (with the shared built-in
// geometries), links, labels, and deleting objects.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/MessageStream.h"
#include "foundation/Random.h"
#include "graph/DirectedGraph.h"
#include "scene/OVXlink.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtext.h"
#include "views/ElementAttributes.h"
#include "views/GraphView.h"
#include "views/LabelFollowers.h"
#include "views/SceneNavigator.h"

namespace EA = ElementAttributes;

namespace {

// ORDER: the built-in representations, as the geometry cache numbers them.
const char* const builtInNames[] = {"sphere", "cone", "cylinder", "cube"};

int builtInKind(const String& representation)
{
    for (int k = 0; k < 4; k++)
        if (representation == builtInNames[k])
            return k;
    return -1;
}


bool sameBits(const OVXp3& a, const OVXp3& b)
{
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0
           && std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
}

const OVXcolor edgeColor(1, 0, 0);
const String sphereName("sphere");
// Every label carries this name, the one copy of its text.
constexpr char labelNameText[] = "__label__";
const String labelName(labelNameText);

// The label node hanging beside an object, or null.
OVXtext* labelOf(OVXobject* object)
{
    // The usual object has no children and its label at the head of its
    // siblings (attach prepends), named by the very text above: the search
    // would find that node first, so it is taken without one. A name of
    // another text, even an equal one, goes the long way.
    if (!object->getChildren().headNode()) {
        auto* first = object->getSiblings().headNode();
        const String& own = object->name();
        if (first && (*first->item)->name().cstr() == labelNameText
            && (own.length() != labelName.length() || !(own == labelName))) {
            OVXobject* label = *first->item;
            return label->getType() == OVX_TEXTLABEL ? static_cast<OVXtext*>(label) : nullptr;
        }
    }
    OVXobject* label = object->findByName(labelName);
    return label && label->getType() == OVX_TEXTLABEL ? static_cast<OVXtext*>(label) : nullptr;
}

}  // namespace

// ---- vertex shapes ---------------------------------------------------------------------------

OVXshape* GraphView::createShape(const String& representation, const OVXp3& position, const OVXp3& orientation,
                                 const OVXp3& scale, const OVXcolor& color)
{
    int kind = builtInKind(representation);
    const Turn& turn = turnOf(orientation);
    if (kind < 0) {
        OVXshape* loaded = world->load(representation, position, turn.made, scale, nullptr, 1);
        if (loaded) {
            if (loaded->getGeometry())
                loaded->getGeometry()->useDisplayLists();
            loaded->setSubtype(-1);
            return loaded;
        }
        *consoleStream << "Could not load gometry '" << representation << "' !!!" << '\n';
        kind = 0;
    }
    // The turn as a node stores it: no second normalisation of the same value.
    auto* shape = new OVXshape(builtInGeometry(kind, color), position, OVXshape::Stored{turn.stored}, scale);
    world->add(shape, nullptr, 1);
    shape->setSubtype(-1);
    return shape;
}

// Vertices of one representation and colour share a geometry: every frame
// replays one display list per draw mode for all of them.
OVXgeometry* GraphView::builtInGeometry(int kind, const OVXcolor& colour)
{
    GeometryKey key(kind, colour.r, colour.g, colour.b);
    auto it = geometries.find(key);
    if (it != geometries.end())
        return it->second;
    auto* material = new OVXmaterial(colour);
    material->getSpecular() =
        OVXcolor(std::min(colour.r * 1.1, 1.0), std::min(colour.g * 1.1, 1.0), std::min(colour.b * 1.1, 1.0), 1.0);
    OVXgeometry* g = nullptr;
    switch (kind) {
    case 1:
        g = new OVXcone(6, 0.375, 0.8, material);
        break;
    case 2:
        g = new OVXcylinder(6, 0.375, 0.8, material);
        break;
    case 3:
        g = new OVXcube(OVXp3(0.7, 0.7, 0.7), material);
        break;
    default:
        g = new OVXsphere(6, 6, 0.375, material);
        break;
    }
    g->useDisplayLists();
    g->AddRef();
    geometries[key] = g;
    return g;
}

void GraphView::releaseGeometries()
{
    for (auto& entry : geometries)
        if (entry.second->Release() == 0)
            delete entry.second;
    geometries.clear();
}

// The attributes a vertex object needs that v lacks, in this order:
// "representation" "sphere", "position" (random when asked for, else the
// origin), "orientation" (0, 0, 0), "scale" (1, 1, 1).
void GraphView::completeVertex(DirectedGraphVertex* v, bool randomPosition)
{
    completeVertex(v, randomPosition, EA::collect(v));
}

// found: what collect finds on v now. Each is appended only where its name
// is missing, so what one walk found missing stays missing until it is
// appended here.
bool GraphView::completeVertex(DirectedGraphVertex* v, bool randomPosition, const EA::Found& found)
{
    if (found.representation && found.position && found.orientation && found.scale)
        return false;
    List<Attribute*>* attributes = v->getAttributes();
    if (!found.representation)
        attributes->append(EA::newString(EA::representation, sphereName));
    if (!found.position) {
        OVXp3 position;
        if (randomPosition) {
            position.z = (randomReal() - 0.5) * 5.0;
            position.y = (randomReal() - 0.5) * 5.0;
            position.x = (randomReal() - 0.5) * 5.0;
        }
        attributes->append(EA::newPoint(EA::position, position));
    }
    if (!found.orientation)
        attributes->append(EA::newPoint(EA::orientation, OVXp3()));
    if (!found.scale)
        attributes->append(EA::newPoint(EA::scale, OVXp3(1, 1, 1)));
    return true;
}

// One vertex as buildScene and syncScene make it: the attributes it lacks
// (completeVertex), its object, its label and its "__link__".
OVXshape* GraphView::makeVertexObject(DirectedGraphVertex* v, bool randomPosition)
{
    EA::Found found = EA::collect(v);
    if (completeVertex(v, randomPosition, found))
        found = EA::collect(v);
    // The representation is read in place: most are the built-in names.
    const String* representation = &sphereName;
    if (found.representation && found.representation->getType() == Attribute::StringType)
        representation = &static_cast<const StringAttribute*>(found.representation)->value();
    OVXp3 position, orientation, scale(1, 1, 1);
    OVXcolor colour = vertexColor;
    EA::readPoint(found.position, position);
    EA::readPoint(found.orientation, orientation);
    EA::readPoint(found.scale, scale, 1.0);
    EA::readColor(found.color, colour);

    OVXshape* object = createShape(*representation, position, orientation, scale, colour);
    const String& text = labelText(found, v);
    EA::writeLink(v, found.link, object->getSerial());
    index.add(object, v);
    // A new shape holds no label to look for (a loaded one may hold nodes).
    if (!text.isEmpty() && !object->getChildren().headNode() && !object->getSiblings().headNode())
        makeVertexLabel(object, text, 0.5);
    else if (!text.isEmpty())
        setVertexLabel(object, text, 0.5, false);
    return object;
}

// One edge's link. The rebuild spreads parallel links over the full circle
// (mirrored for edges whose first parallel runs the other way); the
// synchronisation over a half circle by the signed place, and also applies
// the edge's arrow-head scale.
OVXlink* GraphView::makeLinkObject(DirectedGraphEdge* e, int count, int place, bool fromBuild)
{
    return makeLinkObject(e, index.nodeOf(e->getSource()), index.nodeOf(e->getTarget()), count, place, fromBuild);
}

OVXlink* GraphView::makeLinkObject(DirectedGraphEdge* e, OVXobject* from, OVXobject* to, int count, int place,
                                   bool fromBuild)
{
    const EA::Found found = EA::collect(e);
    OVXcolor colour = edgeColor;
    EA::readColor(found.color, colour);
    auto* link = new OVXlink(from, to, linkWidth, colour, 1);
    link->setSubtype(-1);
    if (!fromBuild) {
        OVXp3 arrow(1, 1, 1);
        EA::readPoint(found.scale, arrow, 1.0);
        link->setArrowScale(arrow);
    }
    if (count >= 2) {
        double angle = fromBuild ? std::abs(place) * (6.28318530718 / count) : (3.14159265359 / count) * place;
        OVXp3 offset(0, 0.5 * std::sin(angle), 0.5 * std::cos(angle));
        link->setCurved(1);
        link->setCurveOffset(fromBuild && place < 0 ? -offset : offset);
    } else {
        link->setCurved(0);
    }
    const String& text = labelText(found, e);
    if (!text.isEmpty())
        makeEdgeLabel(link, text);
    world->add(link, nullptr, 1);
    EA::writeLink(e, found.link, link->getSerial());
    index.add(link, e);
    return link;
}

// ---- labels ----------------------------------------------------------------------------------

// The font file of new labels, null for none: "ZentabrixFont" as it is now,
// read once per synchronisation (which makes labels by the thousand).
const char* GraphView::labelFont() const
{
    if (!fontKnown)
        return std::getenv("ZentabrixFont");
    if (!fontRead) {
        fontScratch = OVXtextLabel::shareFontFile(std::getenv("ZentabrixFont"));
        fontRead = true;
    }
    return fontScratch;
}

void GraphView::makeVertexLabel(OVXobject* object, const String& text, double size)
{
    auto* label = new OVXtextLabel(labelFont(), text, size, labelColor, OVXp3(0, 0, 0), OVXquaternion());
    label->setLastingName(labelNameText);
    label->setBehaviour(new VertexLabelFollower(world, object, label));
    object->attach(label, 1, 0);
}

void GraphView::makeEdgeLabel(OVXobject* link, const String& text)
{
    auto* label = new OVXtextLabel(labelFont(), text, 0.4, labelColor, OVXp3(0, 0, 0), OVXquaternion());
    label->setLastingName(labelNameText);
    // The follower turns the label about a pivot of its own, set (with the
    // label's place until its first drawing) while the label hangs nowhere
    // yet: a link draws its siblings in the world frame, so the label's world
    // values are the same as they would be in place.
    label->setBehaviour(new EdgeLabelFollower(world, link, label, OVXp3(0.5, 0.5, 0.5)));
    link->attach(label, 1, 0);
}

// The object's label takes the text; without one a label of missingSize is
// made. An empty text leaves an existing label alone, or removes it.
void GraphView::setVertexLabel(OVXobject* object, const String& text, double missingSize, bool dropWhenEmpty)
{
    if (text.isEmpty()) {
        if (dropWhenEmpty)
            delete object->detachByName(labelName);
        return;
    }
    if (OVXtext* label = labelOf(object))
        label->setText(text);
    else
        makeVertexLabel(object, text, missingSize);
}

void GraphView::setEdgeLabel(OVXobject* link, const String& text)
{
    if (text.isEmpty())
        delete link->detachByName(labelName);
    else if (OVXtext* label = labelOf(link))
        label->setText(text);
    else
        makeEdgeLabel(link, text);
}

// The object takes its vertex's position, orientation and scale.
void GraphView::placeVertexObject(DirectedGraphVertex* v, OVXobject* object)
{
    placeVertexObject(EA::collect(v), object);
}

void GraphView::placeVertexObject(const EA::Found& found, OVXobject* object)
{
    OVXp3 p, euler;
    const bool moved = EA::readPoint(found.position, p);
    const bool turned = EA::readPoint(found.orientation, euler);
    if (moved || turned) {
        const Turn* turn = turned ? &turnOf(euler) : nullptr;
        const OVXquaternion q = turn ? turn->made : OVXquaternion();
        // A vertex object hangs at the top of the world, so its world values
        // follow from its own: a placement it already has (most steps keep
        // it) needs no refresh. The orientation compares as it would be stored.
        const OVXquaternion stored = turn ? turn->stored : OVXquaternion();
        const OVXquaternion now = object->getOrientation(1);
        const bool same = object->getParent() == world->getRoot() && (!moved || p == object->getPosition(1)) &&
                          (!turned || (stored.x == now.x && stored.y == now.y && stored.z == now.z && stored.w == now.w));
        if (!same && moved && turned)
            object->setPlacementAsStored(p, stored);
        else if (!same)
            object->setPlacement(moved ? &p : nullptr, turned ? &q : nullptr);
    }
    // A scale it already has is not written again: most steps keep it, and
    // the shape's line then stays clean.
    if (object->getType() == OVX_SHAPE && EA::readPoint(found.scale, p, 1.0)) {
        auto* shape = static_cast<OVXshape*>(object);
        if (!sameBits(shape->getScale(), p))
            shape->setScale(p);
    }
}

// OVXquaternion's conversion is all trigonometry: the turn is made once for
// a run of equal angles (compared bit for bit: angles that differ in the sign
// of a zero alone are made afresh).
const GraphView::Turn& GraphView::turnOf(const OVXp3& euler)
{
    if (lastTurn && sameBits(lastTurn->euler, euler))
        return *lastTurn;
    // Copies keep the values as made; the assignment normalises, as a node's does.
    const OVXquaternion made(euler);
    OVXquaternion stored;
    stored = made;
    return lastTurn.emplace(Turn{euler, made, stored});
}

// ---- deleting ---------------------------------------------------------------------------------

void GraphView::deleteObject(OVXobject* node)
{
    if (navigator)
        navigator->forgetObject(node);
    index.remove(node->getSerial());
    world->remove(node);
    delete node;
}
