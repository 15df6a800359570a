/*
 * Command handlers the graph viewers share: ground display mode, background colour, VR interface
 * on and off, PPM screenshots and viewpoint jumps. They keep no state of their own; each acts on
 * the menu bar, canvases or tool bar passed in, and any of the menu-bar handlers may be given a
 * null bar.
 */
#include "views/ViewCommands.h"

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "foundation/RegularFile.h"
#include "scene/OVXcolor.h"
#include "views/GraphView.h"
#include "views/GroupToolBar.h"
#include "views/OVXCanvas.h"
#include "views/SceneCommands.h"

namespace ViewCommands {

const char* const disableVRInterface = "Disable &VR Interface...";
const char* const enableVRInterface = "Enable &VR Interface...";

bool groundMode(wxMenuBar* bar, int id, std::initializer_list<OVXshape*> grounds, OVXmaterial* first,
                OVXmaterial* second)
{
    // When the mode cannot be set, the menu checks are left as they are.
    if (!setGroundMode(id, grounds, first, second))
        return false;
    if (bar)
        for (int other : {HideGround, WireframeGround, SolidGround, TransparentGround})
            if (other != id && bar->FindItem(other))
                bar->Check(other, false);
    return true;
}

bool backgroundColour(wxWindow* parent, std::initializer_list<OVXCanvas*> canvases)
{
    wxColourDialog dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxColour chosen = dialog.GetColourData().GetColour();
    // wx channels of 0..255 become 0..1: for example 255, 128, 0 gives 1.0, about 0.502 and 0.0.
    OVXcolor colour(chosen.Red() / 255.0, chosen.Green() / 255.0, chosen.Blue() / 255.0);
    for (OVXCanvas* canvas : canvases)
        if (canvas)
            canvas->setBackgroundColour(colour);
    return true;
}

void vrInterface(wxMenuBar* bar, int id, std::initializer_list<OVXCanvas*> canvases)
{
    if (canvases.size() == 0)
        return;
    // The first canvas's timer interval decides for all of them: 0 (not running) starts every
    // timer, anything else stops each one and repaints it once. Unlike backgroundColour, every
    // canvas passed here is used without a null check.
    bool start = (*canvases.begin())->GetInterval() == 0;
    for (OVXCanvas* canvas : canvases) {
        if (start) {
            canvas->Start(OVXCanvas::repaintInterval);
        } else {
            canvas->Stop();
            canvas->OnPaint();
        }
    }
    if (bar && bar->FindItem(id))
        bar->SetLabel(id, start ? disableVRInterface : enableVRInterface);
}

bool screenshot(wxWindow* parent, OVXCanvas* canvas)
{
    wxString path = wxSaveFileSelector("Portable Pixmap file (*.ppm)", "ppm", wxEmptyString, parent);
    // A cancelled dialog or a null canvas gives false without a message; the dialog still shows
    // when the canvas is null.
    if (path.empty() || !canvas)
        return false;
    wxSize size = canvas->GetClientSize();
    int reason = 0;
    if (writeSceneScreenshot(canvas->getContext(), size.x, size.y, path.utf8_str().data(), &reason))
        return true;
    // A reason of 0 carries no error code, so the warning is shown without the parenthesised text.
    const wxString why = reason ? " (" + wxString::FromUTF8(zx::fileErrorText(reason).c_str()) + ")" : wxString();
    wxMessageBox("The screenshot could not be written to '" + path + "'" + why + "!!!", "Warning",
                 wxOK | wxICON_WARNING, parent);
    return false;
}

void viewpoint(GraphView* view, OVXCanvas* canvas, GroupToolBar* toolBar, int flyTool, int index)
{
    view->setViewpoint(index);
    const wxSize size = canvas->GetClientSize();
    // The canvas gets its current client size again through OnSize once the view's viewpoint is
    // set, and the fly tool is then pressed.
    canvas->OnSize(size.x, size.y);
    toolBar->press(flyTool, true);
    // As for an expose: a large picture is left to the timer, which draws it
    // in parts, and a scene that a run holds is drawn a poll later.
    canvas->OnPaintRequest();
}

}  // namespace ViewCommands
