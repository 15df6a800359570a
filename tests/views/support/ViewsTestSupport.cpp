/*
 * Implements the helpers the 3D view tests share: a frame that logs the commands and canvas mouse
 * events it gets, world edits and rendering done under the render lock, reading a canvas's back
 * buffer into a wxImage, and counting or comparing pixels. renderToImage and the world helpers
 * wrap their scene work in OVXlock and OVXunlock, so they meet the render loop only while holding
 * the lock. Images from renderToImage have no alpha and are flipped so row 0 is the top, which
 * lets pixelIs, countPixels and differingPixels index them like any wxImage.
 */
#include "support/ViewsTestSupport.h"

#include <chrono>
#include <cstdlib>

#include <GL/gl.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include "scene/OVXcontext.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "tests/support/gui/GuiTest.h"
#include "views/OVXCanvas.h"

namespace viewstest {

RecordingFrame::RecordingFrame(const wxString& title, const wxSize& size)
    : CommandFrame(nullptr, title, wxPoint(20, 20), size)
{
    CreateStatusBar(1);
}

void RecordingFrame::OnEvent(wxMouseEvent& event)
{
    // Keeps the event object as the source, so a test can tell which window a recorded event came
    // from.
    mouse.push_back({event.GetEventType(), event.GetPosition(), event.GetEventObject()});
}

std::vector<RecordingFrame::Mouse> RecordingFrame::buttons() const
{
    std::vector<Mouse> out;
    // Drops motion, enter, leave and wheel events; whatever else remains, such as presses,
    // releases and double clicks, keeps the order it was received in.
    for (const Mouse& m : mouse)
        if (m.type != wxEVT_MOTION && m.type != wxEVT_ENTER_WINDOW && m.type != wxEVT_LEAVE_WINDOW &&
            m.type != wxEVT_MOUSEWHEEL)
            out.push_back(m);
    return out;
}

void addToWorld(OVXCanvas* canvas, OVXobject* node)
{
    // The world is changed only while holding the render lock, so a frame being drawn never sees a
    // half-added node.
    OVXlock(nullptr);
    canvas->getWorld()->add(node, nullptr, 0);
    OVXunlock();
}

OVXshape* cubeShape(const OVXcolor& colour, const OVXp3& at)
{
    OVXgeometry* cube = new OVXcube(OVXp3(1, 1, 1), new OVXmaterial(colour));
    cube->useDisplayLists();
    return new OVXshape(cube, at, OVXquaternion(), OVXp3(1, 1, 1));
}

bool showAndWait(wxFrame* frame, wxWindow* window)
{
    frame->Show();
    // False when pumpUntil gives up before the window is shown on screen.
    return zxtest::pumpUntil([&] { return window->IsShownOnScreen(); });
}

wxImage renderToImage(OVXCanvas* canvas)
{
    const wxSize size = canvas->GetClientSize();
    // Three bytes per pixel; with GL_PACK_ALIGNMENT set to 1 below, rows are tightly packed, so
    // width 201 gives rows of 603 bytes rather than padded 604, and the index arithmetic further
    // down holds.
    std::vector<unsigned char> pixels(static_cast<size_t>(size.x * size.y * 3));
    bool read = false;
    OVXlock(canvas->getContext());
    // When the context cannot be made current nothing is rendered, read stays false and an invalid
    // image is returned.
    if (OVXglContextIsCurrent()) {
        OVXrender(canvas->getContext());
        // The back buffer is read before any swap, so the picture is exactly the frame just
        // rendered.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        read = true;
    }
    OVXunlock();
    if (!read || size.x <= 0 || size.y <= 0)
        return wxImage();
    wxImage image(size.x, size.y, false);
    for (int y = 0; y < size.y; y++)
        for (int x = 0; x < size.x; x++) {
            // GL row 0 is the bottom, so image row y takes GL row size.y - 1 - y; with a height of
            // 150, image row 0 reads GL row 149.
            const unsigned char* p = &pixels[static_cast<size_t>(((size.y - 1 - y) * size.x + x) * 3)];
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    return image;
}

int countPixels(const wxImage& image, const std::function<bool(int, int, int)>& test)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); y++)
        for (int x = 0; x < image.GetWidth(); x++)
            if (test(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)))
                n++;
    return n;
}

bool pixelIs(const wxImage& image, int x, int y, int r, int g, int b, int tolerance)
{
    // The tolerance is inclusive: with 8, an expected 100 accepts 92 to 108 and rejects 109.
    return std::abs(image.GetRed(x, y) - r) <= tolerance && std::abs(image.GetGreen(x, y) - g) <= tolerance &&
           std::abs(image.GetBlue(x, y) - b) <= tolerance;
}

bool coverAndUncover(wxWindow* window, const wxColour& colour)
{
    // The cover sits at the window's screen position with the window's client size, so it hides
    // exactly the client area.
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", window->GetScreenPosition(), window->GetClientSize(),
                              wxBORDER_NONE | wxFRAME_NO_TASKBAR);
    auto* panel = new wxPanel(cover);
    panel->SetBackgroundColour(colour);
    cover->Show();
    // Waits up to five seconds until every captured pixel of the window equals the colour exactly.
    const bool shown = zxtest::pumpUntil(
        [&] {
            const wxImage screen = zxtest::screenAsIs(window);
            return screen.IsOk() && countPixels(screen, [&](int r, int g, int b) {
                                        return r == colour.Red() && g == colour.Green() && b == colour.Blue();
                                    }) == screen.GetWidth() * screen.GetHeight();
        },
        std::chrono::milliseconds(5000));
    // The cover is taken away whether or not it showed.
    cover->Hide();
    cover->Destroy();
    return shown;
}

int differingPixels(const wxImage& shown, const wxImage& expected, const std::function<bool(int, int)>& include)
{
    int n = 0;
    for (int y = 0; y < shown.GetHeight(); y++)
        for (int x = 0; x < shown.GetWidth(); x++) {
            // An empty include counts every pixel.
            if (include && !include(x, y))
                continue;
            // Pixels beyond expected's size count as differing; others use pixelIs's default
            // tolerance of 8.
            if (x >= expected.GetWidth() || y >= expected.GetHeight() ||
                !pixelIs(shown, x, y, expected.GetRed(x, y), expected.GetGreen(x, y), expected.GetBlue(x, y)))
                n++;
        }
    return n;
}

const char* labelFont()
{
    return ZX_TEST_FONT;
}

}  // namespace viewstest
