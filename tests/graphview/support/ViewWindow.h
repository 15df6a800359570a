#pragma once

// A 3D window as the graph editor builds one, reduced to what the graph view
// needs: a canvas with a ground and a graph view, the view's navigator fed
// with the canvas's left and right mouse events (the mouse captured while a
// button is held), and a menu with the shared 3D commands.

#include <wx/menu.h>

#include "graph/DirectedGraph.h"
#include "scene/OVXmaterial.h"
#include "views/CommandFrame.h"
#include "views/GraphView.h"
#include "views/MouseEventSink.h"
#include "views/RenderLock.h"
#include "views/OVXCanvas.h"
#include "views/SceneCommands.h"
#include "views/SceneNavigator.h"
#include "views/ViewCommands.h"

namespace zxtest {

class ViewWindow : public CommandFrame, public MouseEventSink {
public:
    enum Command : int { Background = 54, Screenshot = 53, Zoom = 57, VRInterface = 58 };

    // By default at the screen's lower right, away from where the other GUI
    // tests (which may run at the same time on the same display) put theirs.
    explicit ViewWindow(const wxString& title = "graph view test", const wxPoint& at = wxPoint(830, 650))
        : CommandFrame(nullptr, title, at, wxSize(420, 340))
    {
        auto* options = new wxMenu;
        options->AppendCheckItem(HideGround, "&Hide ground...");
        options->AppendCheckItem(WireframeGround, "&Wireframe ground...");
        options->AppendCheckItem(SolidGround, "&Solid ground...");
        options->AppendCheckItem(TransparentGround, "&Transparent ground...");
        options->Append(Background, "&Background color...");
        options->Append(Screenshot, "Screens&hot...");
        options->Append(Zoom, "&Zoom");
        options->Append(VRInterface, ViewCommands::disableVRInterface);
        auto* bar = new wxMenuBar;
        bar->Append(options, "&Options");
        SetMenuBar(bar);
        bar->Check(SolidGround, true);

        canvas = new OVXCanvas(this, 0, 0, -1, -1);
        first = new OVXmaterial(OVXcolor(0.6, 0.6, 0.6));
        second = new OVXmaterial(OVXcolor(0.7, 0.7, 0.7));
        {
            RenderLock lock;
            ground = makeGround(canvas->getWorld(), first, second);
        }
        view = new GraphView(new DirectedGraph, canvas->getWorld(), canvas->getContext());
    }
    // The canvas (a child window) goes after the view, with its world.
    ~ViewWindow() override { delete view; }

    void OnMenuCommand(int id) override
    {
        switch (id) {
        case HideGround:
        case WireframeGround:
        case SolidGround:
        case TransparentGround:
            ViewCommands::groundMode(GetMenuBar(), id, {ground}, first, second);
            break;
        case Background:
            ViewCommands::backgroundColour(this, {canvas});
            break;
        case Screenshot:
            ViewCommands::screenshot(this, canvas);
            break;
        case Zoom:
            zoomToFit(view);
            break;
        case VRInterface:
            ViewCommands::vrInterface(GetMenuBar(), id, {canvas});
            break;
        default:
            break;
        }
    }

    // The middle button is the window's own; the navigator gets the rest.
    // The mouse is captured for a drag, so that its release arrives even
    // outside the canvas. (Capturing on every press would leave GTK grabbing
    // the pointer for a moment after a plain click, taking the clicks of other
    // programs on the display.)
    void OnEvent(wxMouseEvent& event) override
    {
        if (event.GetButton() == wxMOUSE_BTN_MIDDLE)
            return;
        SceneNavigator* navigator = view->getNavigator();
        navigator->handleMouse(event);
        if (navigator->getButtons() && event.Dragging() && !canvas->HasCapture())
            canvas->CaptureMouse();
        else if (!navigator->getButtons() && canvas->HasCapture())
            canvas->ReleaseMouse();
    }
    void OnMouseCaptureLost() override { view->getNavigator()->releaseButtons(); }

    OVXCanvas* canvas = nullptr;
    GraphView* view = nullptr;
    OVXshape* ground = nullptr;
    OVXmaterial* first = nullptr;
    OVXmaterial* second = nullptr;
};

}  // namespace zxtest
