#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "graph/internal/PointerMap.h"
#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"
#include "scene/OVXquaternion.h"
#include "views/ElementAttributes.h"
#include "views/SceneDocument.h"
#include "views/SceneIndex.h"
#include "views/StepRecord.h"

class DirectedGraph;
class DirectedGraphEdge;
class DirectedGraphVertex;
class OVXcamera;
class OVXgeometry;
class OVXlink;
class OVXshape;
class SceneNavigator;
struct ViewNavigatorLink;

// One DirectedGraph shown as a 3D scene: a shape per vertex ("vertex object",
// subtype -1, at the top level of the world), a link per edge ("link object",
// subtype -1, top level, one arrow head), text labels named "__label__"
// hanging beside their objects, four cameras ("perspective", "top", "front",
// "left") and the world's SceneNavigator. Every 3D window uses one per graph.
//
// System attributes (see ElementAttributes.h): "position", "orientation",
// "scale", "color", "representation" on vertices, "color" and "scale" (the
// arrow head's) on edges, and on both "__link__" (the serial of the element's
// scene object), "__mark__" and "__var__" (text shown before and after the
// label). Graph files never store names framed by "__".
//
// Invariant (kept by every operation): every vertex and edge carries an
// integer "__link__" naming the one object the view made for it; every
// top-level shape or link of subtype -1 belongs to one element. A "__link__"
// that names no object of this view (copied from another view, say) counts as
// missing: the element gets an object of its own.
//
// Built-in shapes of the same representation and colour share one geometry
// (and one display list per draw mode). Recolour a vertex object by giving it
// a new geometry (OVXshape::setGeometry), never by changing the materials of
// the geometry it has.
//
// Undo: the navigator records handle moves, and the editors' representation
// and attribute changes, of vertices in the view's history (SceneDocument);
// the edits that change the graph's structure (addVertex, connect,
// copyVertex, deleteVertex, deleteEdge, a new mark, buildScene and so every
// load, clear and setGraph) empty it, since its snapshots cannot undo them.
//
// Ownership: the view owns its graph, the three cameras "top", "front" and
// "left" while the world does not hold them, and (through SceneDocument) its
// undo history. The world, its context and the navigator (a controller of the
// world) belong to the window's canvas; the view and the world may be
// destroyed in either order.
//
// Thread safety: the GUI thread owns the view. While a transformation unit
// runs, the interpreter's worker changes the graph, notes the steps
// (trackStep) and calls syncScene (and update with null) while it holds the
// render lock for the view's context; no editing operation runs then. Every
// deletion of a scene object tells the navigator first (under the same lock),
// so that no selection or handle outlives its object. isModified may be read
// from any thread.
class GraphView : public SceneDocument {
public:
    // Colours of every label and of a vertex without "color".
    static const OVXcolor labelColor;   // (1, 0.5, 0)
    static const OVXcolor vertexColor;  // (0, 0.5, 1)

    // Takes the graph over; makes the cameras and the navigator (added to the
    // world's controllers, the world camera as its target). Builds no scene.
    GraphView(DirectedGraph* graph, OVXscene* world, OVXcontext* context);
    // Deletes the graph and the cameras the world does not hold.
    ~GraphView() override;

    // ---- building the scene -------------------------------------------------------------
    DirectedGraph* getGraph() const { return graph; }
    // Deselects everything the navigator holds, deletes the world's vertex,
    // link and label objects and makes them again from the graph, adding the
    // missing "representation", "position", "orientation", "scale" and the
    // "__link__" of every element. Objects of other subtypes stay.
    void buildScene();
    // A vertex object added at the top level of the world: a built-in shape
    // ("sphere", "cone", "cylinder", "cube", compared exactly) in that colour,
    // else the first object of the .3rd file named by representation (its own
    // materials) or, when that cannot be read, a sphere after the console line
    // "Could not load gometry '<representation>' !!!". Orientation in Euler
    // degrees. Subtype -1; the world owns it.
    OVXshape* createShape(const String& representation, const OVXp3& position, const OVXp3& orientation,
                          const OVXp3& scale, const OVXcolor& color);
    // "__mark__" + " " (when there is a mark), the label, "(" + "__var__" + ")"
    // (when there is a variable).
    String labelText(AttributedObject* element) const;
    // The edges joining edge's two vertices in either direction, in edge-list
    // order: count, and edge's 1-based place among them, negative when the
    // first of them runs the other way. Returns count. Walks the edge list
    // (its cursor is kept).
    int countParallelEdges(DirectedGraphEdge* edge, int& count, int& index);

    // Reads a .dg file. On success the graph holds the file, the scene is
    // rebuilt and the view counts as modified; on failure (false) graph, scene
    // and modified flag stay as they were (the reader reports on the console).
    bool load(const String& fileName);
    // Loads the graph fileName minus its last three characters (".dg")
    // through the "DirectedGraph" graph-class handler; 1 and the new graph
    // shown and modified, or 0 with everything as it was.
    int loadByClass(const String& fileName);
    // ---- long loads ----------------------------------------------------------------------
    // The stages of a load, as its reports name them.
    enum class LoadStage { reading, building, replacing };
    // How far a load has got: done of total bytes of the file (reading),
    // elements that have their objects (building), old objects gone
    // (replacing). Answering false while reading or building stops the load;
    // the answers while replacing are not heard (the new scene is complete by
    // then). Reports come on the GUI thread, from inside the load, often
    // enough to keep a window answering (reading: every block of the file;
    // building and replacing: every reportEvery elements).
    using LoadReport = std::function<bool(LoadStage stage, std::int64_t done, std::int64_t total)>;
    static constexpr int reportEvery = 1024;
    // load and loadByClass for a long load that can be stopped: the file is
    // read into a new graph (through the thread's ReadWatch, which these make,
    // so the reading reports also from inside the graph-class handler), and
    // the new scene is built beside the old one (replaceGraph). Until both
    // are complete nothing of the view changes; a load stopped by report or
    // failing returns false/0 with graph, scene, index, selection, cameras
    // and modified flag as they were (a file that does not read is reported
    // on the console as by load; a stopped one is not). On success as load
    // and loadByClass, the graph being a new object.
    bool load(const String& fileName, const LoadReport& report);
    int loadByClass(const String& fileName, const LoadReport& report);
    // Takes g (a graph of its own) as the view's graph with a scene built for
    // it, the old graph and scene going only once the new scene is complete:
    // its objects are made beside the old ones (the window shows neither
    // until the load is over, see OVXCanvas::Hold). When report stops
    // it, its objects and g are deleted and false returned; everything of
    // the view stays as it was. Modified unchanged.
    bool replaceGraph(DirectedGraph* g, const LoadReport& report);

    // Writes the graph (no "__" attributes); on success the view is no longer
    // modified.
    bool save(const String& fileName);
    // Deletes the old graph (unless it is the same), takes graph, rebuilds.
    void setGraph(DirectedGraph* graph);
    // Gives the graph up without deleting it: the caller owns it from now on,
    // and the view shows no graph (only its destruction may follow). For a
    // graph that belongs to something else as well (a rule's side).
    DirectedGraph* releaseGraph();
    // Empties the graph and rebuilds.
    void clear();

    // 0 the perspective camera and the navigator in Fly, 1 "top", 2 "front",
    // 3 "left" and the navigator in Ortho; other indices are only recorded.
    // The new camera takes the viewport size of the one it replaces.
    void setViewpoint(int index);
    int getViewpoint() const { return viewpoint; }
    // Camera 0..3, null otherwise.
    OVXcamera* getCamera(int index) const;
    // Null once the world (which owns the navigator) is gone.
    SceneNavigator* getNavigator() const { return navigator; }
    int isModified() const { return modified.load(); }
    // After the graph was written somewhere else (a rule file holding it):
    // the view counts as saved.
    void clearModified() { modified = 0; }
    void setLinkWidth(float width) { linkWidth = width; }
    float getLinkWidth() const { return linkWidth; }

    // ---- keeping scene and graph in step ----------------------------------------------------
    // After the graph was rewritten: objects of vanished elements are deleted,
    // existing ones updated (update), new elements get objects (a vertex
    // without "position" a random one within +-2.5, which it keeps). When
    // trackStep has seen every step since the view was last in step, only
    // what those steps touched is visited; otherwise everything is. Both give
    // the same scene. The caller holds the render lock when another thread
    // may draw the world.
    void syncScene();
    // Notes one observer event of a rewriting step on the view's graph (call
    // it for every event, before anything else looks at the graph), so that
    // the next syncScene visits only what the steps changed.
    void trackStep(int event, void* data1, void* data2);
    // For a step whose synchronisation is left to a later one: gives the
    // vertices appended since the view was last in step the attributes
    // syncScene would give them (a random position among them, and a
    // "__link__" that names no object until syncScene sets it) now, in graph
    // order, so that the random numbers are drawn when the step happens
    // whichever step synchronises. The caller changes the graph (it need not
    // hold the render lock: no scene object is touched).
    void completeNewVertices();
    // Model to scene. Null: every vertex object takes its vertex's position,
    // orientation, scale and label text (a vertex whose text became empty
    // keeps its old label). A vertex: the same, and an empty text removes the
    // label. An edge: colour, arrow scale and label. Sets modified.
    void update(AttributedObject* element) override;
    // Scene to model: node's world position, orientation (Euler degrees) and
    // scale into its vertex's attributes; nothing for a node of no vertex.
    void storeTransform(OVXobject* node) override;

    // ---- editing (GUI thread) ---------------------------------------------------------------
    // A new vertex with "position", "orientation", "scale", "color",
    // "representation" and "__link__", in that order, and its object.
    DirectedGraphVertex* addVertex(const String& representation, const OVXp3& position,
                                   const OVXp3& orientation, const OVXp3& scale, const OVXcolor& color);
    // A new edge between the vertices of two vertex objects, with a red link;
    // the links between the two are spread again. Null when either object
    // belongs to no vertex.
    DirectedGraphEdge* connect(OVXobject* from, OVXobject* to);
    // A new vertex beside vertex (its representation, orientation and scale,
    // the default colour, shifted by its width along x).
    void copyVertex(DirectedGraphVertex* vertex);
    // Removes the vertex of a vertex object with its edges and their objects.
    void deleteVertex(OVXobject* node);
    // Removes the edge of a link object; the remaining links between its
    // vertices are spread again.
    void deleteEdge(OVXobject* link);
    // Gives node's element the mark (an existing mark stays) and updates it.
    void setMark(OVXobject* node, const String& mark);
    // The element whose "__link__" names node, or null.
    DirectedGraphVertex* findVertex(OVXobject* node);
    DirectedGraphEdge* findEdge(OVXobject* node);
    // The object of an element (its "__link__"), null when it has none of
    // this view's.
    OVXobject* objectOf(AttributedObject* element);

private:
    friend struct ViewNavigatorLink;
    typedef std::tuple<int, double, double, double> GeometryKey;

    // The complete build (GraphView.cpp): every element's object, vertices
    // first, in g's order; false when report stopped it (the objects made
    // stay).
    bool makeObjects(DirectedGraph* g, const LoadReport& report);
    // Deletes the view's objects (shapes and links of subtype -1) among the
    // world's top-level nodes from `from` up to, not including, `to` (null:
    // the end); the others stay.
    void deleteTopLevelObjects(const List<OVXobject*>::Node* from, const List<OVXobject*>::Node* to,
                               const LoadReport& report);

    // Scene objects (GraphViewObjects.cpp).
    OVXgeometry* builtInGeometry(int kind, const OVXcolor& colour);
    void releaseGeometries();
    void completeVertex(DirectedGraphVertex* v, bool randomPosition);
    // The same with what ElementAttributes::collect finds on v now; whether
    // anything was appended.
    bool completeVertex(DirectedGraphVertex* v, bool randomPosition, const ElementAttributes::Found& found);
    OVXshape* makeVertexObject(DirectedGraphVertex* v, bool randomPosition);
    OVXlink* makeLinkObject(DirectedGraphEdge* e, int count, int index, bool fromBuild);
    // The same with the objects of e's source and target (index.nodeOf of each).
    OVXlink* makeLinkObject(DirectedGraphEdge* e, OVXobject* from, OVXobject* to, int count, int index,
                            bool fromBuild);
    const char* labelFont() const;
    void makeVertexLabel(OVXobject* object, const String& text, double size);
    void makeEdgeLabel(OVXobject* link, const String& text);
    void setVertexLabel(OVXobject* object, const String& text, double missingSize, bool dropWhenEmpty);
    void setEdgeLabel(OVXobject* link, const String& text);
    void placeVertexObject(DirectedGraphVertex* v, OVXobject* object);
    // The same from the attributes of its element found in one walk: the
    // element's own label when nothing decorates it, else a text valid until
    // the next call.
    const String& labelText(const ElementAttributes::Found& found, AttributedObject* element) const;
    void placeVertexObject(const ElementAttributes::Found& found, OVXobject* object);
    // OVXquaternion(euler), and that turn as a node stores it (assigned,
    // so normalised once more): the same values, kept for the last angles.
    struct Turn {
        OVXp3 euler;
        OVXquaternion made;
        OVXquaternion stored;
    };
    const Turn& turnOf(const OVXp3& euler);
    // update for an element whose object is known.
    void updateObject(AttributedObject* element, OVXobject* object);
    // The same with the element's attributes as ElementAttributes::collect found them.
    void updateObject(AttributedObject* element, OVXobject* object, const ElementAttributes::Found& found);
    // The same for an element known to be a vertex (isVertex) or an edge.
    void updateObject(AttributedObject* element, OVXobject* object, const ElementAttributes::Found& found,
                      bool isVertex);
    // Takes node out of the world and the index, tells the navigator, deletes it.
    void deleteObject(OVXobject* node);

    // Synchronisation (GraphViewSync.cpp).
    void syncAll();
    // Every edge of g in list order: a link for each one without (rebuilding
    // makes all), an update for each one with one. When given, step is asked
    // after each edge the count of parallels has met (false) and after each
    // link (true); its false stops the walk, and the result is false then.
    bool linkEdges(DirectedGraph* g, bool rebuilding, const std::function<bool(bool linked)>& step = {});
    bool syncSteps();
    void inStep();
    // Nothing about the steps since the view was last in step is known any
    // more: the next syncScene walks everything.
    void forgetSteps();
    std::vector<DirectedGraphVertex*> newVertices();
    std::vector<DirectedGraphEdge*> newEdges();
    bool placeAmongParallels(DirectedGraphEdge* e, const std::vector<DirectedGraphEdge*>& added, int& count,
                             int& place);
    struct ChangedElement;
    static void fetchChangedFarthest(const ChangedElement& c);
    static void fetchChangedFar(const ChangedElement& c);
    static void fetchChangedNear(const ChangedElement& c);
    static void fetchChangedNext(const ChangedElement& c);

    // Editing (GraphViewEdit.cpp).
    void spreadLinks(DirectedGraphVertex* a, DirectedGraphVertex* b);
    void curveLink(DirectedGraphEdge* e, double angle, double sign);

    OVXcamera* cameras[4];
    SceneNavigator* navigator;
    int viewpoint;
    DirectedGraph* graph;
    std::atomic<int> modified;
    float linkWidth;

    OVXcamera* worldCamera;  // the camera the world holds (and deletes)
    std::shared_ptr<ViewNavigatorLink> navigatorLink;
    SceneIndex index;
    StepRecord steps;
    // The unlinked vertices completeNewVertices has seen since the view was
    // last in step.
    PointerMap<const DirectedGraphVertex*, char> completed;
    // The vertex list as the view last knew every unlinked vertex of it
    // completed (in step, or after completeNewVertices): its count, its tail
    // and the vertex deletions the record had noted then. While the record
    // is usable and all three stay, no vertex was appended since (a step
    // appends what it creates, and every deletion is noted), so there is
    // nothing to complete. vertices -1: not known.
    struct CompletedMark {
        int vertices = -1;
        const void* tail = nullptr;
        std::uint64_t deletions = 0;
    } completedMark;
    void markCompleted();
    std::map<GeometryKey, OVXgeometry*> geometries;  // one reference each
    // Lists of the synchronisation, kept for their memory: a changed element
    // with what its index entry told (its object; the element as a vertex,
    // null for an edge) and its attributes as one walk found them (they stay
    // until it is updated), so that the update reads the entry no more; the
    // objects of the vertices met; the parallels of a new link
    // (placeAmongParallels).
    struct ChangedElement {
        AttributedObject* element;
        OVXobject* node;
        DirectedGraphVertex* vertex;
        ElementAttributes::Found found;
    };
    std::vector<ChangedElement> changedScratch;
    std::vector<std::pair<const DirectedGraphVertex*, OVXobject*>> endScratch;
    std::vector<std::pair<std::uint64_t, DirectedGraphEdge*>> parallelScratch;
    // The vertices completeNewVertices completes, newest first.
    std::vector<DirectedGraphVertex*> freshScratch;
    // A decorated label's text (labelText).
    mutable String labelScratch;
    // The last turn made (turnOf): most vertices share their orientation.
    std::optional<Turn> lastTurn;
    // The label font while syncScene runs (labelFont): read once it is asked for.
    bool fontKnown = false;
    mutable bool fontRead = false;
    mutable const char* fontScratch = nullptr;
};
