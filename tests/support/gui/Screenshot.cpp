#include <cstdlib>
#include <set>

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/Gtk.h"

namespace zxtest {

namespace {

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Keeps the window's contents in its own off-screen picture, so that parts
// covered by other windows can be read as well (Xvfb has no window manager
// and places windows on top of each other). Once per window; without the
// Composite extension the covered parts are simply undefined.
void keepContents(Display* display, unsigned long xid)
{
    static std::set<unsigned long> kept;
    int event = 0, error = 0;
    if (kept.count(xid) || !XCompositeQueryExtension(display, &event, &error))
        return;
    kept.insert(xid);
    XSync(display, False);
    auto previous = XSetErrorHandler(ignoreXError);
    XCompositeRedirectWindow(display, xid, CompositeRedirectAutomatic);
    XSync(display, False);
    XSetErrorHandler(previous);
}

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

wxImage toImage(XImage* x)
{
    wxImage image(x->width, x->height, false);
    const int rs = shiftOf(x->red_mask), gs = shiftOf(x->green_mask), bs = shiftOf(x->blue_mask);
    const unsigned long rm = x->red_mask >> rs, gm = x->green_mask >> gs, bm = x->blue_mask >> bs;
    auto scale = [](unsigned long v, unsigned long max) { return static_cast<unsigned char>(v * 255 / max); };
    for (int y = 0; y < x->height; y++)
        for (int i = 0; i < x->width; i++) {
            unsigned long p = XGetPixel(x, i, y);
            image.SetRGB(i, y, scale((p >> rs) & rm, rm), scale((p >> gs) & gm, gm), scale((p >> bs) & bm, bm));
        }
    return image;
}

// Where the X window xid shows its top left corner on the screen.
wxPoint originOf(Display* display, unsigned long xid)
{
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return wxPoint(x, y);
}

// The window's rectangle on the screen; a top-level window's is that of its
// X window xid, without the frame a window manager puts round it.
wxRect onScreen(Display* display, wxWindow* window, unsigned long xid)
{
    if (window != wxGetTopLevelParent(window))
        return window->GetScreenRect();
    XWindowAttributes a;
    XGetWindowAttributes(display, xid, &a);
    return wxRect(originOf(display, xid), wxSize(a.width, a.height));
}

// The pixels of the rectangle r of the drawable (a window, or the root window
// for what the screen shows); no image when the server cannot give them.
wxImage imageOf(Display* display, unsigned long drawable, const wxRect& r)
{
    XImage* x = XGetImage(display, drawable, r.x, r.y, static_cast<unsigned>(r.width),
                          static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (!x)
        return wxImage();
    wxImage image = toImage(x);
    XDestroyImage(x);
    return image;
}

}  // namespace

wxImage captureWindow(wxWindow* window)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!top || !window->IsShownOnScreen())
        return wxImage();
    unsigned long xid = gtk::xWindow(top);
    if (!xid)
        return wxImage();
    Display* display = wxGetX11Display();
    keepContents(display, xid);
    gtk::redrawAndWait(top);
    XSync(display, False);
    const wxPoint origin = originOf(display, xid);
    wxRect r = onScreen(display, window, xid);
    r.Offset(-origin.x, -origin.y);
    return imageOf(display, xid, r);
}

wxImage screenAsIs(wxWindow* window)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    const unsigned long xid = top && window->IsShownOnScreen() ? gtk::xWindow(top) : 0;
    if (!xid)
        return wxImage();
    Display* display = wxGetX11Display();
    return imageOf(display, DefaultRootWindow(display), onScreen(display, window, xid));
}

wxString saveScreenshot(const wxImage& image, const wxString& name)
{
    const char* dir = std::getenv("ZX_SCREENSHOT_DIR");
    // Without the variable: <build>/screenshots, beside <build>/bin.
    wxFileName file(wxStandardPaths::Get().GetExecutablePath());
    file.RemoveLastDir();
    file.AppendDir("screenshots");
    if (dir && *dir)
        file.AssignDir(wxString::FromUTF8(dir));
    file.SetFullName(name + ".png");
    if (!image.IsOk() || !wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return wxString();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    return image.SaveFile(file.GetFullPath(), wxBITMAP_TYPE_PNG) ? file.GetFullPath() : wxString();
}

wxImage sideBySide(const std::vector<wxImage>& images, int gap)
{
    int width = gap, height = 0;
    for (const wxImage& i : images) {
        width += i.GetWidth() + gap;
        height = std::max(height, i.GetHeight());
    }
    wxImage row(width, height + 2 * gap, false);
    row.SetRGB(wxRect(0, 0, width, height + 2 * gap), 0x80, 0x80, 0x80);
    int x = gap;
    for (const wxImage& i : images) {
        row.Paste(i, x, gap);
        x += i.GetWidth() + gap;
    }
    return row;
}

}  // namespace zxtest
