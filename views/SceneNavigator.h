#pragma once

#include <memory>
#include <vector>

#include "foundation/include/List.h"
#include "scene/OVXcontroller.h"
#include "scene/OVXp3.h"
#include "scene/OVXquaternion.h"

class GraphView;
class OVXwidget;
class SceneNavigator;
class UndoState;
class VertexState;
class wxMouseEvent;

// The tie between a graph view and its navigator, which the world owns: each
// side clears its own pointer when it goes, so that neither is left calling
// the other after the view or the world was destroyed (in either order).
struct ViewNavigatorLink {
    GraphView* view = nullptr;
    SceneNavigator* navigator = nullptr;

    // The navigator is being destroyed (with its world).
    void navigatorGone();
    // The view is being destroyed.
    void viewGone();
};

// One manipulation handle of a SceneNavigator: the widget in the world (a
// navigation target while it exists), the vertex object it wraps, and the
// widget's local position, orientation and own scale at the last button press.
struct NavigatorTransform {
    OVXwidget* m_widget = nullptr;
    OVXobject* m_target = nullptr;
    OVXp3 m_startPosition;
    OVXquaternion m_startOrientation;
    OVXp3 m_startScale;
};

// The mouse controller of one graph view's world. The window passes every
// mouse event of its canvas (handleMouse); the world calls preRender before
// and postRender after each frame. In the navigation modes a held button moves
// or turns the world camera at a rate proportional to the cursor's distance
// from where the button went down, once per frame; a click (a left release
// that ends no drag) picks the object under the cursor to select a vertex or
// an edge, to wrap vertices in manipulation handles (moved, turned or scaled
// by dragging, written into the vertex objects on release and into the graph
// after the next frame), or to connect two vertices by a new edge.
//
// Event codes (the first argument of every handler): 1 left press, 2 right
// press, 0xFE left release, 0xFD right release, 0x10 drag, 0x11 frame tick.
//
// Thread safety: the navigator's state is guarded by the render lock. Its
// public operations take it; preRender and postRender run under it (inside
// the world's render); the view tells it, under the same lock, about every
// object it deletes (forgetObject), also from the interpreter's worker. Mouse
// events and mode switches come from the GUI thread.
//
// Ownership: the world owns the navigator (controllers go with their scene);
// widgets belong to the world's node tree, the handle records to the
// navigator; the owner view is not owned.
class SceneNavigator : public OVXcontroller {
public:
    enum Mode : int {
        Fly = 0,
        Walk = 1,
        Ortho = 2,
        Rotate = 3,
        Translate = 4,
        Scale = 5,
        Select = 6,
        Connect = 7,
    };
    // Event codes of the handlers (the masks of m_buttons follow from them).
    enum Event : int {
        LeftDown = 1,
        RightDown = 2,
        LeftUp = 0xFE,
        RightUp = 0xFD,
        Drag = 0x10,
        Tick = 0x11,
    };
    // Constraint bits (OVXcontroller::setConstraints): axes a manipulation
    // may not use. Scaling ignores them.
    enum Constraint : int {
        LockTranslateX = 1,
        LockTranslateY = 2,
        LockTranslateZ = 4,
        LockRotateX = 8,
        LockRotateY = 16,
        LockRotateZ = 32,
    };

    // owner may be null (a world without a graph); the two integers are not
    // used. Relative mode, mode Fly, no selection, constraints 0.
    SceneNavigator(GraphView* owner, int, int);
    // Releases the handle records; the widgets belong to the node tree.
    ~SceneNavigator() override;

    // Left and right presses and releases and drags; anything else is ignored.
    void handleMouse(wxMouseEvent& event);
    // The mouse capture was lost: the buttons count as released where the
    // cursor was last (a manipulation dragged so far is applied and written
    // back; nothing is picked).
    void releaseButtons();
    // Switches the mode, converting or clearing the selection; the world
    // camera is the target of the navigating modes (Fly, Walk, Ortho, Select,
    // Connect).
    void setMode(int mode);
    int getMode() const { return m_mode; }
    // Buttons held: bit 1 left, bit 2 right. Windows keep the mouse captured
    // while it is not 0.
    int getButtons() const { return m_buttons; }

    int onAdd() override { return 1; }
    int onRemove() override { return 1; }
    // The frame tick of the current mode.
    void preRender() override;
    // After a manipulation: the handled vertex objects' transforms into the graph.
    void postRender() override;

    // The selected vertex object, else the selected edge object, when exactly
    // one is selected; else null.
    OVXobject* getSelected();
    // No selection, no handles, nothing marked.
    void deselectAll();
    // deselectAll, then the targets are emptied; in the navigating modes the
    // world camera becomes the target again.
    void clearTargets();
    // The vertex objects wrapped in handles, in handle order (a new list).
    List<OVXobject*> getHandledObjects();
    // Adds an undo snapshot of the selected vertex object's position,
    // orientation and scale to the owner's history, numbering the vertex
    // ("__NR__") on its first snapshot.
    void recordSelectedVertex();
    // When recordSelectedVertex(moment, parts) is called.
    enum Moment : int {
        BeforeChange,
        AfterChange,
    };
    // Records one change of the vertices being edited (every vertex wrapped
    // in a handle, else the selected vertex) in the owner's history so that
    // Undo puts them back as they were and Redo makes the change again:
    // called with BeforeChange just before the change and with AfterChange
    // just after it, which snapshots the same vertices again. Each call
    // snapshots the given parts (VertexState part bits) of each vertex:
    // position, orientation and scale from its object, colour (the default
    // vertex colour when it has none), representation, attribute list and
    // label from the vertex. The pair goes into the history
    // (UndoHistory::addChange) only when something differs; an AfterChange
    // without a BeforeChange records nothing, and so does one after the
    // vertices' objects were deleted.
    void recordSelectedVertex(Moment moment, int parts);
    // Every handle is put back onto its vertex object (after the objects
    // were moved by other means, an undo say).
    void snapHandles();

    // The view is about to delete node: no selection, handle or pending
    // write-back may keep it. The caller holds the render lock or is the GUI
    // thread with no worker running.
    void forgetObject(OVXobject* node);
    // The view is about to delete every object it made (a rebuild).
    void forgetAll();

    // The tie to the owner view (used by GraphView).
    void setLink(const std::shared_ptr<ViewNavigatorLink>& link) { m_link = link; }
    // The owner view is gone: nothing is written back or connected any more.
    void ownerGone();

private:
    // Mouse events and ticks (SceneNavigator.cpp).
    void dispatch(int code, double x, double y);
    void navigate(int mode, int code, double x, double y);
    void navigationTick(int mode);
    OVXobject* pick() const;
    OVXobject* camera() const;
    void targetCamera();

    // Selection, handles and connecting (SceneNavigatorEdit.cpp).
    void selectHandler(int code, double x, double y, double previousX, double previousY);
    void connectHandler(int code, double x, double y, double previousX, double previousY);
    void manipulationHandler(int code, double x, double y);
    void clickHandles();
    void dragStep();
    void applyHandles();
    void wrap(OVXobject* node);
    void unwrap(OVXobject* widget);
    void unwrapAll();
    void releaseTargets();
    void dropTarget(OVXobject* node) { removeTarget(node); }
    NavigatorTransform* recordOf(const OVXobject* widget);
    void unselect(OVXobject*& node);
    bool clickEnds(int code);
    void dropSelection();
    void selectOnly(OVXobject*& slot, OVXobject* hit);
    void storeHandled();
    // The vertices recordSelectedVertex(moment, parts) records.
    std::vector<OVXobject*> editedVertices() const;
    // A snapshot of node's vertex; null when node belongs to no vertex of the
    // owner. A vertex without a number gets `number`, or the next one when
    // that is negative.
    VertexState* snapshotOf(OVXobject* node, int parts, int number = -1);
    void recordHandles(Moment moment);

    GraphView* m_owner;
    int m_changed = 0;
    OVXobject* m_selectedVertex = nullptr;
    OVXobject* m_selectedEdge = nullptr;
    int m_handleKind = 0;
    List<NavigatorTransform> m_handles;
    int m_hasSelection = 0;
    int m_dragged = 0;
    int m_shift = 0;
    int m_nextNumber = 0;
    int m_buttons = 0;
    int m_mode = Fly;
    double m_pressX = 0, m_pressY = 0;
    double m_currentX = 0, m_currentY = 0;

    // Targets whose handles were applied since the last write-back.
    std::vector<OVXobject*> m_applied;
    // The snapshots of a change begun (recordSelectedVertex BeforeChange),
    // with the objects they are of, in order.
    std::vector<std::unique_ptr<VertexState>> m_before;
    std::vector<OVXobject*> m_beforeObjects;
    std::shared_ptr<ViewNavigatorLink> m_link;
};
