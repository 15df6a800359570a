// The graph view: construction, cameras and viewpoints, the complete rebuild
// of the scene, and loading, saving and replacing the graph.

#include "views/GraphView.h"

#include <cmath>
#include <optional>

#include "foundation/parser/ReadWatch.h"
#include "graph/DirectedGraph.h"
#include "language/ModuleManager.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXscene.h"
#include "views/ElementAttributes.h"
#include "views/SceneNavigator.h"
#include "views/UndoHistory.h"

const OVXcolor GraphView::labelColor(1, 0.5, 0);
const OVXcolor GraphView::vertexColor(0, 0.5, 1);

namespace {

OVXcamera* namedCamera(const OVXp3& position, const OVXp3& euler, const char* name)
{
    auto* c = new OVXperspectiveCamera(position, OVXquaternion(euler), 1, 1);
    c->setName(name);
    return c;
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

GraphView::GraphView(DirectedGraph* graph_, OVXscene* world_, OVXcontext* context_)
    : SceneDocument(world_, context_),
      navigator(nullptr),
      viewpoint(0),
      graph(graph_),
      modified(0),
      linkWidth(2.0f),
      worldCamera(world_ ? world_->getCamera() : nullptr),
      navigatorLink(std::make_shared<ViewNavigatorLink>())
{
    navigatorLink->view = this;
    if (world) {
        navigator = new SceneNavigator(this, 1, 1);
        navigator->setLink(navigatorLink);
        navigatorLink->navigator = navigator;
        navigator->setTranslationSpeed(0.003);
        navigator->setRotationSpeed(0.01);
        if (world->getCamera())
            navigator->addTarget(world->getCamera());
        world->addController(navigator);
    }
    cameras[0] = worldCamera;
    if (cameras[0])
        cameras[0]->setName("perspective");
    cameras[1] = namedCamera(OVXp3(0, -10, 0), OVXp3(90, 0, 0), "top");
    cameras[2] = namedCamera(OVXp3(0, 0, -10), OVXp3(0, 0, 0), "front");
    cameras[3] = namedCamera(OVXp3(10, 0, 0), OVXp3(0, 90, 0), "left");
}

// The world deletes the camera it holds (and the navigator); the others are
// the view's, whichever of the two goes first.
GraphView::~GraphView()
{
    navigatorLink->viewGone();
    for (OVXcamera* c : cameras)
        if (c != worldCamera)
            delete c;
    releaseGeometries();
    delete graph;
}

void ViewNavigatorLink::navigatorGone()
{
    if (view)
        view->navigator = nullptr;
    navigator = nullptr;
}

void ViewNavigatorLink::viewGone()
{
    if (navigator)
        navigator->ownerGone();
    view = nullptr;
}

OVXcamera* GraphView::getCamera(int i) const { return i >= 0 && i < 4 ? cameras[i] : nullptr; }

void GraphView::setViewpoint(int i)
{
    viewpoint = i;
    if (i < 0 || i > 3 || !world || !cameras[i])
        return;
    OVXcamera* old = world->getCamera();
    OVXcamera* next = cameras[i];
    if (old != next) {
        // Only the world's current camera follows the window's size.
        OVXlock(context);
        if (old && old->getHeight() > 0 && OVXglContextIsCurrent())
            next->resize(old->getWidth(), old->getHeight());
        world->setCamera(next);
        worldCamera = next;
        OVXunlock();
    }
    if (navigator)
        navigator->setMode(i == 0 ? SceneNavigator::Fly : SceneNavigator::Ortho);
}

// ---- the complete rebuild ------------------------------------------------------------------

void GraphView::buildScene()
{
    history->clear();
    if (navigator)
        navigator->forgetAll();
    completed.reset();
    completedMark = CompletedMark{};
    index.clear();
    index.restartOrders();
    if (world) {
        world->deleteAllOfType(OVX_SHAPE, -1);
        world->deleteAllOfType(OVX_LINK, -1);
    }
    releaseGeometries();
    if (!world || !graph)
        return;
    makeObjects(graph, {});
    inStep();
}

bool GraphView::makeObjects(DirectedGraph* g, const LoadReport& report)
{
    const std::int64_t total = std::int64_t{g->vertexCount()} + g->edgeCount();
    std::int64_t done = 0;
    auto goOn = [&] { return !report || report(LoadStage::building, done, total); };
    if (!goOn())
        return false;
    for (auto* n = g->getVertices()->headNode(); n; n = n->next) {
        makeVertexObject(*n->item, false);
        if (++done % reportEvery == 0 && !goOn())
            return false;
    }
    // Counting the parallels takes a walk of its own: it reports (without
    // progress) as well, so that the window keeps answering.
    std::int64_t counted = 0;
    const auto step = [&](bool linked) { return ++(linked ? done : counted) % reportEvery != 0 || goOn(); };
    if (!linkEdges(g, true, report ? std::function<bool(bool)>(step) : std::function<bool(bool)>()))
        return false;
    return done % reportEvery == 0 || goOn();
}

String GraphView::labelText(AttributedObject* element) const
{
    return labelText(ElementAttributes::collect(element), element);
}

namespace {

// Apart from labelText, so that the plain label (nearly every element's)
// pays nothing for this one's temporaries.
[[gnu::noinline]] const String& decoratedLabel(const ElementAttributes::Found& found, AttributedObject* element,
                                               String& scratch)
{
    String text, part;
    if (ElementAttributes::readString(found.mark, part))
        text = part + " ";
    text += element->label();
    if (ElementAttributes::readString(found.variable, part))
        text += String("(") + part + ")";
    scratch = std::move(text);
    return scratch;
}

}  // namespace

const String& GraphView::labelText(const ElementAttributes::Found& found, AttributedObject* element) const
{
    if (!found.mark && !found.variable)
        return element->label();
    return decoratedLabel(found, element, labelScratch);
}

int GraphView::countParallelEdges(DirectedGraphEdge* edge, int& count, int& index_)
{
    List<DirectedGraphEdge*>* edges = graph->getEdges();
    List<DirectedGraphEdge*>::Cursor saved = edges->getCursor();
    count = 0;
    index_ = 0;
    DirectedGraphEdge* first = nullptr;
    for (DirectedGraphEdge** e = edges->first(); e; e = edges->next()) {
        DirectedGraphEdge* x = *e;
        bool same = x->getSource() == edge->getSource() && x->getTarget() == edge->getTarget();
        bool swapped = x->getSource() == edge->getTarget() && x->getTarget() == edge->getSource();
        if (!same && !swapped)
            continue;
        if (!first)
            first = x;
        count++;
        if (x == edge)
            index_ = first->getSource() == edge->getSource() && first->getTarget() == edge->getTarget()
                         ? count
                         : -count;
    }
    edges->setCursor(saved);
    return count;
}

// ---- the graph ---------------------------------------------------------------------------------

bool GraphView::load(const String& fileName)
{
    // The reader replaces the graph's content only when the whole file reads.
    if (!graph->load(fileName))
        return false;
    buildScene();
    modified = 1;
    return true;
}

int GraphView::loadByClass(const String& fileName) { return loadByClass(fileName, {}); }

// ---- long loads ---------------------------------------------------------------------------------

namespace {

// The reading's reports as the load's: a watch over the thread's readers
// while it lives, none without a report.
class ReadingWatch {
public:
    explicit ReadingWatch(const GraphView::LoadReport& report)
    {
        if (report)
            m_watch.emplace([&report](std::int64_t done, std::int64_t total) {
                return report(GraphView::LoadStage::reading, done, total);
            });
    }
    bool stopped() const { return m_watch && m_watch->stopped(); }

private:
    std::optional<ReadWatch> m_watch;
};

bool isViewObject(const OVXobject* node)
{
    return (node->getType() == OVX_SHAPE || node->getType() == OVX_LINK) && node->getSubtype() == -1;
}

}  // namespace

bool GraphView::load(const String& fileName, const LoadReport& report)
{
    auto fresh = std::make_unique<DirectedGraph>();
    {
        ReadingWatch watch(report);
        if (!fresh->load(fileName))
            return false;
    }
    if (!replaceGraph(fresh.release(), report))
        return false;
    modified = 1;
    return true;
}

int GraphView::loadByClass(const String& fileName, const LoadReport& report)
{
    String name = fileName.length() > 3 ? fileName.substring(0, fileName.length() - 4) : String();
    Graph* loaded;
    {
        // The handler reads with this library's readers, which the watch reaches.
        ReadingWatch watch(report);
        loaded = theModuleManager.loadGraph(name, "DirectedGraph");
        if (watch.stopped()) {
            delete loaded;
            return 0;
        }
    }
    DirectedGraph* g = toDirectedGraph(loaded);
    if (!g) {
        delete loaded;
        return 0;
    }
    if (!replaceGraph(g, report))
        return 0;
    modified = 1;
    return 1;
}

// All or nothing: the new objects go to the front of the world's top level
// (where every object is added) and into an index of their own, while the
// old ones, their index and their geometries stay as they are behind them.
// Only once the last new object is made do the old ones go; when the load is
// stopped before, the new ones go instead.
bool GraphView::replaceGraph(DirectedGraph* g, const LoadReport& report)
{
    if (!world || !g || g == graph) {
        setGraph(g);
        return true;
    }
    List<OVXobject*>& top = world->getRoot()->getSiblings();
    const List<OVXobject*>::Node* oldFront = top.headNode();
    SceneIndex oldIndex;
    std::swap(index, oldIndex);
    std::map<GeometryKey, OVXgeometry*> oldGeometries;
    std::swap(geometries, oldGeometries);
    if (!makeObjects(g, report)) {
        deleteTopLevelObjects(top.headNode(), oldFront, {});
        releaseGeometries();
        std::swap(geometries, oldGeometries);
        std::swap(index, oldIndex);
        delete g;
        return false;
    }
    // Nothing may point into the old graph or at its objects once they are gone.
    history->clear();
    if (navigator)
        navigator->forgetAll();
    forgetSteps();
    deleteTopLevelObjects(oldFront, nullptr, report);
    std::swap(geometries, oldGeometries);
    releaseGeometries();
    std::swap(geometries, oldGeometries);
    delete graph;
    graph = g;
    inStep();
    return true;
}

void GraphView::deleteTopLevelObjects(const List<OVXobject*>::Node* from, const List<OVXobject*>::Node* to,
                                      const LoadReport& report)
{
    std::int64_t total = 0;
    if (report)
        for (auto* n = from; n != to; n = n->next)
            total++;
    std::int64_t done = 0;
    for (auto* n = from; n != to;) {
        // Deleting a node takes it out of the list: its follower is read first.
        auto* next = n->next;
        OVXobject* node = *n->item;
        if (isViewObject(node))
            delete node;
        n = next;
        if (report && ++done % reportEvery == 0)
            report(LoadStage::replacing, done, total);
    }
}

bool GraphView::save(const String& fileName)
{
    if (!graph->write(fileName))
        return false;
    modified = 0;
    return true;
}

void GraphView::setGraph(DirectedGraph* g)
{
    if (g != graph) {
        // Nothing may point into the old graph once it is gone.
        if (navigator)
            navigator->forgetAll();
        forgetSteps();
        delete graph;
        graph = g;
    }
    buildScene();
}

DirectedGraph* GraphView::releaseGraph()
{
    // Nothing may point into the graph once the view has let it go.
    if (navigator)
        navigator->forgetAll();
    forgetSteps();
    DirectedGraph* g = graph;
    graph = nullptr;
    return g;
}

void GraphView::clear()
{
    graph->clear();
    buildScene();
}
