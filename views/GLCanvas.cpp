/*
 * GLContext wraps one wxGLContext for its GLCanvas. Its constructor checks the window's X visual,
 * keeps or makes a palette for indexed visuals, then creates the context. On the GUI thread,
 * setCurrent goes through wxWidgets and records the resulting binding under m_dcMutex. Other
 * threads only restore that recorded binding, and swapBuffers swaps its drawable with GLX.
 * GLCanvas creates the window with the checked format and then its context, routes wxWidgets
 * events to virtual handlers, and runs initialiseGL once at the first successful setCurrent.
 */
#include "views/GLCanvas.h"

#include <algorithm>
#include <cstdlib>

#include <wx/colour.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "scene/OVXcontext.h"

// After the GUI library's headers: Xlib defines macros (None, Bool, Status)
// that clash with them.
#include <GL/glx.h>
#include <X11/Xutil.h>

// ---- GLContext ------------------------------------------------------------------------

GLContext::GLContext(bool /*isRGB*/, GLCanvas* window, wxPalette* palette)
    : m_glrc(nullptr), m_palette(nullptr), m_window(window), m_ownsPalette(0)
{
    // A window without a visual ends the program here, before any palette or context exists.
    setupPixelFormat();
    setupPalette(palette);
    m_glrc = new wxGLContext(window);
    // A failed context is dropped: isOk() is then false, and GLCanvas deletes this object.
    if (!m_glrc->IsOK()) {
        delete m_glrc;
        m_glrc = nullptr;
    }
    // GTK cannot make the context current before the window is shown: the
    // first setCurrent() does (GLCanvas::initialiseGL).
}

GLContext::~GLContext()
{
    if (m_glrc) {
        // No other thread may render with the context while it goes.
        OVXlock(nullptr);
        // The calling thread gives up any current context before the context itself is deleted.
        releaseCurrent();
        delete m_glrc;
        m_glrc = nullptr;
        OVXunlock();
    }
    // Only a palette made by createDefaultPalette is deleted; a caller's palette never is.
    if (m_palette && m_ownsPalette)
        delete m_palette;
}

bool GLContext::setCurrent()
{
    if (!m_glrc)
        return false;
    // Off the GUI thread GTK is not touched: the binding last recorded by the GUI thread is
    // restored instead. Before any is recorded, its api is none and this fails.
    if (!wxIsMainThread()) {
        const OVXglBinding b = binding();
        return b.api != OVXglBinding::none && OVXglRestoreBinding(b);
    }
    // The window exists (it may be hidden, as while its frame is destroyed:
    // the context is still needed to free its lists).
    if (!m_window->GetXWindow() || !m_glrc->SetCurrent(*m_window))
        return false;
    // The binding now current is recorded so that worker threads can bind the same drawable,
    // display and context later.
    const OVXglBinding now = OVXglCurrentBinding();
    std::lock_guard<std::mutex> guard(m_dcMutex);
    m_dc = now;
    return true;
}

void GLContext::swapBuffers()
{
    if (!setCurrent())
        return;
    // On the GUI thread, setCurrent has just refreshed this binding; elsewhere it is the recorded
    // one.
    const OVXglBinding b = binding();
    glXSwapBuffers(static_cast<Display*>(b.display), static_cast<GLXDrawable>(b.draw));
}

void GLContext::releaseCurrent()
{
    OVXglReleaseCurrent();
}

unsigned long GLContext::getHDC() const
{
    return static_cast<unsigned long>(binding().draw);
}

OVXglBinding GLContext::binding() const
{
    std::lock_guard<std::mutex> guard(m_dcMutex);
    // A copy is returned, so the caller can use it after the lock is released.
    return m_dc;
}

void GLContext::setColour(const char* colourName)
{
    const wxColour c = wxTheColourDatabase->Find(wxString::FromUTF8(colourName));
    if (c.IsOk())
        glColor3f(c.Red() / 256.0f, c.Green() / 256.0f, c.Blue() / 256.0f);
}

// ---- pixel format ----

wxGLAttributes GLContext::pixelFormat()
{
    wxGLAttributes format;
    // RGBA with at least 5 bits per colour channel and no alpha minimum, double buffered, with a
    // 16-bit depth buffer.
    format.PlatformDefaults().RGBA().MinRGBA(5, 5, 5, 0).DoubleBuffer().Depth(16).EndList();
    return format;
}

const wxGLAttributes& GLContext::choosePixelFormat(wxWindow* owner, const wxGLAttributes& format)
{
    // pixelFormatFailed never returns, so a returned format is one the display supports.
    if (!wxGLCanvas::IsDisplaySupported(format))
        pixelFormatFailed(owner, "ChoosePixelFormat failed.");
    return format;
}

void GLContext::pixelFormatFailed(wxWindow* owner, const char* message)
{
    // The box is modal; the program exits only once it is dismissed. It has no parent when owner
    // is null.
    wxMessageBox(message, "Error", wxOK | wxICON_ERROR, owner ? wxGetTopLevelParent(owner) : nullptr);
    std::exit(1);
}

void GLContext::setupPixelFormat()
{
    // The window was made with the chosen format; it has a visual unless the
    // X server refused it.
    if (!m_window->GetXVisualInfo())
        pixelFormatFailed(m_window, "SetPixelFormat failed.");
}

// ---- palettes ----

namespace {

int bitCount(unsigned long mask)
{
    int n = 0;
    // Counts the set bits, for example 0xF800 gives 5.
    for (; mask; mask >>= 1)
        n += static_cast<int>(mask & 1);
    return n;
}

int shiftOf(unsigned long mask)
{
    int shift = 0;
    // Counts the trailing zero bits, for example 0xF800 gives 11; a zero mask gives 0.
    for (; mask && !(mask & 1); mask >>= 1)
        shift++;
    return shift;
}

const XVisualInfo* visualOf(const GLCanvas* window)
{
    return static_cast<const XVisualInfo*>(window->GetXVisualInfo());
}

}  // namespace

std::vector<wxColour> GLContext::defaultPaletteColours(const FormatBits& bits)
{
    auto channel = [](int index, int count, int shift) {
        // The field is count bits wide at shift, scaled to 0..255. For example, 3 bits holding 5
        // give 5*255/7 = 182. With count 0, max is 0 and the channel is 0.
        const int max = (1 << count) - 1;
        return max > 0 ? static_cast<unsigned char>(((index >> shift) & max) * 255 / max) : 0;
    };
    std::vector<wxColour> colours;
    // createDefaultPalette caps colourBits at 8, so there are at most 256 entries.
    const int n = 1 << bits.colourBits;
    colours.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        colours.emplace_back(channel(i, bits.redBits, bits.redShift), channel(i, bits.greenBits, bits.greenShift),
                             channel(i, bits.blueBits, bits.blueShift));
    return colours;
}

void GLContext::setupPalette(wxPalette* palette)
{
    // Indexed-colour visuals are the X counterpart of a format that asks for
    // a palette; a true-colour visual needs none.
    const XVisualInfo* visual = visualOf(m_window);
    // Any other visual leaves m_palette null, so OnQueryNewPalette returns false.
    if (!visual || (visual->c_class != PseudoColor && visual->c_class != GrayScale))
        return;
    m_palette = palette;
    if (!m_palette) {
        m_palette = createDefaultPalette();
        m_ownsPalette = 1;
    }
    // X has no foreground palette to select: the GUI library maps the colours.
}

wxPalette* GLContext::createDefaultPalette() const
{
    const XVisualInfo* v = visualOf(m_window);
    // A zero channel mask gives a 0-bit channel whose entries are all 0.
    const FormatBits bits{std::min(v->depth, 8),
                          bitCount(v->red_mask),
                          bitCount(v->green_mask),
                          bitCount(v->blue_mask),
                          shiftOf(v->red_mask),
                          shiftOf(v->green_mask),
                          shiftOf(v->blue_mask)};
    const std::vector<wxColour> colours = defaultPaletteColours(bits);
    std::vector<unsigned char> red, green, blue;
    for (const wxColour& c : colours) {
        red.push_back(c.Red());
        green.push_back(c.Green());
        blue.push_back(c.Blue());
    }
    // wxPalette takes parallel arrays of red, green and blue bytes, one entry per colour.
    return new wxPalette(static_cast<int>(colours.size()), red.data(), green.data(), blue.data());
}

// ---- GLCanvas -------------------------------------------------------------------------

GLCanvas::GLCanvas(wxWindow* parent, int x, int y, int width, int height, long style, const char* name,
                   int* /*attribList*/, wxPalette* palette)
    : GLCanvas(parent, x, y, width, height, style, name, GLContext::pixelFormat(), palette, true)
{
}

GLCanvas::GLCanvas(wxWindow* parent, int x, int y, int width, int height, long style, const char* name,
                   const wxGLAttributes& format, wxPalette* palette, bool makeContext)
    : wxGLCanvas(parent, GLContext::choosePixelFormat(parent, format), wxID_ANY, wxPoint(x, y), wxSize(width, height),
                 style, wxString::FromUTF8(name)),
      m_glContext(makeContext ? new GLContext(true, this, palette) : nullptr)
{
    // Without a context, setCurrent returns false and the other forwarders do nothing.
    if (m_glContext && !m_glContext->isOk()) {
        delete m_glContext;
        m_glContext = nullptr;
    }
    Bind(wxEVT_PAINT, &GLCanvas::onPaintEvent, this);
    Bind(wxEVT_SIZE, &GLCanvas::onSizeEvent, this);
    // Every listed mouse event type goes to the same handler, and from there to OnEvent.
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK,
                             wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP,
                             wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
                             wxEVT_MOUSEWHEEL})
        Bind(type, &GLCanvas::onMouseEvent, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &GLCanvas::onCaptureLost, this);
}

GLCanvas::~GLCanvas()
{
    // Before the GUI library destroys the window the context draws into.
    delete m_glContext;
    m_glContext = nullptr;
}

bool GLCanvas::setCurrent()
{
    if (!m_glContext || !m_glContext->setCurrent())
        return false;
    // exchange returns the old flag, so only the first successful setCurrent calls initialiseGL. A
    // failed setCurrent leaves it pending.
    if (!m_glInitialised.exchange(true))
        initialiseGL();
    return true;
}

void GLCanvas::swapBuffers()
{
    if (m_glContext)
        m_glContext->swapBuffers();
}

void GLCanvas::setColour(const char* colourName)
{
    if (m_glContext)
        m_glContext->setColour(colourName);
}

bool GLCanvas::OnQueryNewPalette()
{
    if (!m_glContext || !m_glContext->getPalette())
        return false;
    // Refresh(true) erases the background and repaints the whole canvas.
    Refresh(true);
    return true;
}

bool GLCanvas::OnPaletteChanged(wxWindow* changedBy)
{
    // The canvas that changed the palette does not react to its own change.
    if (changedBy == this)
        return false;
    return OnQueryNewPalette();
}

void GLCanvas::onPaintEvent(wxPaintEvent&)
{
    // The window system counts the area as drawn once a paint context existed.
    wxPaintDC dc(this);
    OnPaintRequest();
}

void GLCanvas::onSizeEvent(wxSizeEvent&)
{
    // The client area, not the window's outer size, is what OnSize receives.
    const wxSize size = GetClientSize();
    OnSize(size.x, size.y);
}

void GLCanvas::onMouseEvent(wxMouseEvent& event)
{
    OnEvent(event);
}

void GLCanvas::onCaptureLost(wxMouseCaptureLostEvent&)
{
    OnMouseCaptureLost();
}
