#pragma once

#include "app/DocumentWindows.h"
#include "foundation/String.h"
#include "views/CommandFrame.h"
#include "views/MouseEventSink.h"

class EditorPopupMenu;
class GraphView;
class GroupToolBar;
class OVXCanvas;
class OVXmaterial;
class OVXobject;
class OVXshape;
class RuleDocument;
class wxSplitterWindow;

// The rule editor "3D Rule Editor": one graph rule built in 3D, the
// left-hand side in the canvas on the left ("left-hand side"), the right-hand
// side in the canvas on the right ("right-hand side"), split by a movable
// sash; a tool bar, menus, a status line of two fields (tool help; "Application
// condition: " and the rule's condition) and a pop-up menu. The rule, its two
// views and its interface are the window's RuleDocument.
//
// One side is active (tool 41 left, 42 right) or the interface is edited
// (tool 43). Editing commands (delete, copy, attributes, representation, new
// vertices, viewpoints, walk and fly, constraints, undo and redo) act on the
// active side and do nothing in interface mode (the new-vertex tools then
// say "Choose the left-hand or right-hand side to add vertices" in field 0 of
// the status line); each side has its own undo history, and Undo and Redo are
// enabled while the active side's has a step for them; the editing modes (select,
// translate, rotate, scale, connect) act on both navigators; ground,
// background, VR interface and zoom to fit on both canvases. The middle button
// over a canvas makes its side active (and opens the pop-up menu, or with Ctrl
// the attribute dialog, for the side's selection). In interface mode the
// first mouse event after a selection on each side links the two into the
// interface (same type) or says "Two different types of entities connected!!!".
//
// Files: "&New rule..." asks before unsaved changes are dropped, then starts
// an empty rule titled "3D Rule Editor - untitled" as at the start; "&Load
// rule..." asks before unsaved changes are dropped; "&Save rule..." offers
// to name an "unnamed" rule, asks for the file (confirming an overwrite) and
// reports a failed write in a "Warning" box naming the file, leaving title
// and modified state as they were. A successful save makes the rule count as
// saved. Closing asks while there are unsaved changes.
//
// Lifetime: shown by the constructor; closing destroys it once the current
// event is done. The document goes with the frame, before the canvases and
// their worlds.
//
// GUI thread only.
class RuleEditorFrame : public CommandFrame, public MouseEventSink, public DocumentWindow {
public:
    // Menu, tool and pop-up ids (one id space). ORDER: the tool table and
    // the menus in RuleEditorFrame.cpp use them.
    enum Command : int {
        exitCommand = 1,
        newCommand = 2,
        loadCommand = 3,
        saveCommand = 4,
        undoCommand = 20,
        copyCommand = 22,
        deleteCommand = 24,
        propertiesCommand = 26,
        translateTool = 27,
        rotateTool = 28,
        scaleTool = 29,
        constrainTranslateX = 30,  // ... to constrainRotateZ = 35, bits 1 to 32
        constrainRotateZ = 35,
        selectTool = 36,
        redoCommand = 37,
        connectTool = 38,
        representationCommand = 39,
        leftSideTool = 41,
        rightSideTool = 42,
        interfaceTool = 43,
        attributesCommand = 44,
        backgroundCommand = 54,
        zoomTool = 57,
        vrCommand = 58,
        topView = 100,
        frontView = 101,
        leftView = 102,
        perspectiveView = 104,
        walkTool = 105,
        flyTool = 106,
        sphereVertex = 200,
        cubeVertex = 201,
        coneVertex = 202,
        cylinderVertex = 203,
        userVertex = 204,
    };

    // Builds and shows an empty editor "3D Rule Editor - untitled", 560 x 450.
    explicit RuleEditorFrame(wxFrame* parent);
    // Deletes the document (views, then rule and graphs) and the pop-up menu
    // before the canvases go with the child windows.
    ~RuleEditorFrame() override;
    RuleEditorFrame(const RuleEditorFrame&) = delete;
    RuleEditorFrame& operator=(const RuleEditorFrame&) = delete;

    void OnMenuCommand(int id) override;
    // Tool bar across the top at its height, the splitter below it.
    virtual void OnSize(int w, int h);
    // Mouse events of both canvases (event.GetEventObject() is the canvas).
    void OnEvent(wxMouseEvent& event) override;
    void OnMouseCaptureLost() override;
    // True when nothing is modified, otherwise the user's answer to
    // "Document was modified!\nAll changes will be lost.\nContinue?".
    virtual bool OnClose();
    bool mayClose() override { return OnClose(); }

    RuleDocument* getDocument() const { return m_document; }
    OVXCanvas* getLeftCanvas() const { return m_leftCanvas; }
    OVXCanvas* getRightCanvas() const { return m_rightCanvas; }
    wxSplitterWindow* getSplitter() const { return m_splitter; }
    GroupToolBar* getToolBar() const { return m_toolBar; }
    EditorPopupMenu* getPopupMenu() const { return m_popupMenu; }

private:
    void createToolBar();
    void buildMenus();

    // Document commands.
    void loadRule();
    void saveRule();
    void ruleProperties();
    void newRule();
    void showCondition();

    // Sides, modes and viewpoints.
    void activateSide(int mode);
    void editInterface();
    void setBothModes(int mode);
    void setViewpoint(int index);
    void walkOrFly(int mode);
    void toggleConstraint(int bit);

    // Element commands on the active side.
    void deleteSelected();
    void editAttributes();
    void addUserVertex();

    // Mouse.
    void linkIfBothSelected();
    bool middleButton(wxMouseEvent& event, int side, OVXCanvas* canvas);

    void onSize(wxSizeEvent& event);
    void onCloseWindow(wxCloseEvent& event);

    // The document's active view; null in interface mode or without a document.
    GraphView* activeView() const;
    OVXCanvas* canvasOf(int side) const;
    OVXshape* groundOf(OVXCanvas* canvas) const;

    wxSplitterWindow* m_splitter;
    GroupToolBar* m_toolBar;
    EditorPopupMenu* m_popupMenu;
    OVXCanvas* m_leftCanvas;
    OVXCanvas* m_rightCanvas;
    OVXmaterial* m_groundMaterial1;
    OVXmaterial* m_groundMaterial2;
    RuleDocument* m_document;
    OVXCanvas* m_captured;  // the canvas that took the mouse capture last, or null
};
