#pragma once

// Fixtures of the 3D view tests: a frame that records what reaches it, a
// frame counter in a canvas's world, reading a canvas's picture back.

#include <functional>
#include <vector>

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/window.h>

#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"
#include "tests/views/support/FrameCounter.h"
#include "views/CommandFrame.h"
#include "views/MouseEventSink.h"
#include "views/OVXCanvas.h"

class OVXobject;
class OVXshape;

namespace viewstest {

// A top-level window that records the commands and canvas mouse events it
// receives. It has a status line with one field.
class RecordingFrame : public CommandFrame, public MouseEventSink {
public:
    explicit RecordingFrame(const wxString& title = "views test", const wxSize& size = wxSize(480, 360));

    struct Mouse {
        wxEventType type;
        wxPoint at;
        wxObject* source;
    };
    std::vector<int> commands;
    std::vector<Mouse> mouse;
    int captureLost = 0;

    void OnMenuCommand(int id) override { commands.push_back(id); }
    void OnEvent(wxMouseEvent& event) override;
    void OnMouseCaptureLost() override { captureLost++; }

    // The recorded button events (presses, releases, double clicks), in order.
    std::vector<Mouse> buttons() const;
};

// A 3D view canvas whose context could not be made.
class NoContextCanvas : public OVXCanvas {
public:
    explicit NoContextCanvas(wxWindow* parent) : OVXCanvas(parent, 0, 0, 200, 150, false) {}
};

// Adds the node to the canvas's world at the top level, under the render lock.
void addToWorld(OVXCanvas* canvas, OVXobject* node);

// A unit cube of that colour at `at`, drawn through display lists.
OVXshape* cubeShape(const OVXcolor& colour, const OVXp3& at = OVXp3());

// Shows the frame and waits until the window is on screen.
bool showAndWait(wxFrame* frame, wxWindow* window);

// One frame of the canvas's world rendered into its back buffer and read back
// before any swap, under the render lock; top row first. An invalid image
// when the canvas's context cannot be made current.
wxImage renderToImage(OVXCanvas* canvas);

// How many pixels of the image satisfy the test.
int countPixels(const wxImage& image, const std::function<bool(int r, int g, int b)>& test);
// Whether the pixel (x, y) is within `tolerance` of (r, g, b) in every channel.
bool pixelIs(const wxImage& image, int x, int y, int r, int g, int b, int tolerance = 8);

// Puts a borderless window of that colour over the window's client area,
// waits until the screen shows it there, and takes it away (the X server then
// asks the windows below to paint what they lost). False when the cover did
// not show in time.
bool coverAndUncover(wxWindow* window, const wxColour& colour);

// The pixels of `shown` that differ from those of `expected` at the same
// place by more than 8 in a channel, counting only those where include
// holds; a pixel outside `expected` counts as differing.
int differingPixels(const wxImage& shown, const wxImage& expected,
                    const std::function<bool(int x, int y)>& include = {});

// The TrueType font the label tests draw with.
const char* labelFont();

}  // namespace viewstest
