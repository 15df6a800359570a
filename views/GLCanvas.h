#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include <wx/glcanvas.h>
#include <wx/palette.h>

#include "scene/OVXglCurrent.h"

class GLCanvas;

// GLContext: the OpenGL rendering context of one canvas window, a GLX context
// of the GUI library (wxGLContext) on X11. It renders nothing itself: the 3D
// scene library draws into whatever context is current.
//
// Pixel format: the canvas window is made with pixelFormat() (double-buffered
// RGBA window drawable, at least 16 colour bits, 16 depth bits); the system
// works with whatever the X server gives for it. When the display has no such
// format, or the window gets none, a message box "ChoosePixelFormat failed."
// or "SetPixelFormat failed." (caption "Error") is shown and the program ends
// with exit code 1. A rendering context that cannot be created is not
// reported: the canvas then has no context (GLCanvas::getGLContext() is null).
//
// Palettes: only an indexed-colour visual (PseudoColor, GrayScale) needs one;
// the context then keeps the caller's palette or makes and owns the default
// one (defaultPalette). X11 true-colour displays need none.
//
// Threads:
//  - The context is made and destroyed on the GUI thread.
//  - It can be made current only once its window has an X window (GTK makes
//    it when the canvas is first shown). The GUI thread makes it current
//    through the GUI library and remembers the window's X drawable; another
//    thread (the interpreter's worker, through the render lock) can then make
//    it current on that drawable without touching GTK. Before the GUI thread
//    has made it current once, other threads cannot.
//  - Whoever makes it current holds the render lock (OVXlock, scene library):
//    a context is current on one thread at a time, and the outermost OVXunlock
//    leaves the thread without one, so that the next holder can take it.
//  - m_dc (the remembered binding) is guarded by m_dcMutex; the rest is fixed
//    after construction.
class GLContext : public wxObject {
public:
    // Makes the rendering context for the canvas window. isRGB is not used.
    // palette may be null; the context keeps it only when the format needs a
    // palette, and never deletes it.
    GLContext(bool isRGB, GLCanvas* window, wxPalette* palette);
    // Under the render lock, with no context current on the calling thread:
    // destroys the rendering context; then an owned palette. The window must
    // still exist. Not inside a render lock that has this context current.
    ~GLContext() override;
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Whether the rendering context exists.
    bool isOk() const { return m_glrc != nullptr; }

    // Makes the context current on the calling thread (see Threads); true
    // when it is current now.
    bool setCurrent();
    // Makes the context current and shows the back buffer; nothing when it
    // cannot be made current.
    void swapBuffers();
    // Leaves the calling thread without a current GL context.
    static void releaseCurrent();

    wxPalette* getPalette() const { return m_palette; }
    // The X drawable the context was last made current on; 0 before.
    unsigned long getHDC() const;

    // Sets the current GL colour to the named colour of the GUI library's
    // colour database, each component divided by 256; an unknown name does
    // nothing. Needs the context current.
    void setColour(const char* colourName);

    // ---- pixel format ----

    // What every canvas window asks of the X server.
    static wxGLAttributes pixelFormat();
    // format when the display supports it; otherwise the box
    // "ChoosePixelFormat failed." owned by owner's window, and exit code 1.
    static const wxGLAttributes& choosePixelFormat(wxWindow* owner, const wxGLAttributes& format);
    // The error box (caption "Error") owned by owner's top-level window, then
    // the end of the program with exit code 1.
    [[noreturn]] static void pixelFormatFailed(wxWindow* owner, const char* message);

    // ---- palettes ----

    // The bit layout of a pixel format: colour bits, and per channel its bit
    // count and shift.
    struct FormatBits {
        int colourBits;
        int redBits, greenBits, blueBits;
        int redShift, greenShift, blueShift;
    };
    // The 2^colourBits entries of the default palette: entry i has the colour
    // its index's bit fields give, each field scaled to 0..255 (integer
    // division; a channel without bits is 0).
    static std::vector<wxColour> defaultPaletteColours(const FormatBits& bits);

private:
    void setupPixelFormat();
    void setupPalette(wxPalette* palette);
    wxPalette* createDefaultPalette() const;
    OVXglBinding binding() const;

    wxGLContext* m_glrc;
    // The window's X drawable, display and context as the GUI thread last
    // made them current: what a make-current on another thread binds.
    OVXglBinding m_dc;
    wxPalette* m_palette;
    GLCanvas* m_window;
    int m_ownsPalette;
    mutable std::mutex m_dcMutex;
};

// GLCanvas: a canvas window that owns one GLContext; the base of the 3D view
// canvas (OVXCanvas). It turns the GUI library's events into the virtual
// operations below.
//
// GL state: GTK cannot make a context current before its window is shown, so
// the state a new context needs is set in initialiseGL(), which runs once,
// with the context current, at the first successful setCurrent().
//
// Threads: the window and its events belong to the GUI thread; setCurrent()
// and swapBuffers() may run on any thread that holds the render lock (see
// GLContext).
class GLCanvas : public wxGLCanvas {
public:
    // The canvas window at (x, y) with width x height (-1: the GUI library's
    // default) and the given style and window name, made with the pixel format
    // of GLContext (failure boxes and exit code 1 as described there), then its
    // context. attribList is not used.
    GLCanvas(wxWindow* parent, int x, int y, int width, int height, long style, const char* name, int* attribList,
             wxPalette* palette);
    // Deletes the context (under the render lock) while the window still exists.
    ~GLCanvas() override;
    GLCanvas(const GLCanvas&) = delete;
    GLCanvas& operator=(const GLCanvas&) = delete;

    // The canvas's context, null when it has none.
    GLContext* getGLContext() const { return m_glContext; }

    // Forward to the context (nothing and false without one). The first
    // successful setCurrent() runs initialiseGL(). Callers hold the render lock.
    bool setCurrent();
    void swapBuffers();
    void setColour(const char* colourName);

    // The GUI library's events, GUI thread. OnPaintRequest: the window system
    // asks for a picture (the handler made the window's paint context); it
    // calls OnPaint here. OnSize: the new client size. OnEvent: every mouse
    // event. OnMouseCaptureLost: a mouse capture the canvas had taken was
    // taken away. The others do nothing here.
    virtual void OnPaintRequest() { OnPaint(); }
    virtual void OnPaint() {}
    virtual void OnSize(int /*width*/, int /*height*/) {}
    virtual void OnEvent(wxMouseEvent& /*event*/) {}
    virtual void OnMouseCaptureLost() {}

    // Where a palette is in use: re-selects it and repaints everything; true
    // then, false without a palette (always, on true-colour displays). The
    // GUI library never calls them.
    virtual bool OnQueryNewPalette();
    // The same, unless changedBy is this canvas itself.
    virtual bool OnPaletteChanged(wxWindow* changedBy);

protected:
    // The same with an explicit pixel format, and without a context when
    // makeContext is false (as when the window system cannot make one): for
    // tests that need a format the display lacks or a canvas without context.
    GLCanvas(wxWindow* parent, int x, int y, int width, int height, long style, const char* name,
             const wxGLAttributes& format, wxPalette* palette, bool makeContext);

    // The GL state a new context needs; runs once, with the context current,
    // on the thread of the first successful setCurrent() (the GUI thread).
    virtual void initialiseGL() {}

private:
    void onPaintEvent(wxPaintEvent& event);
    void onSizeEvent(wxSizeEvent& event);
    void onMouseEvent(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);

    GLContext* m_glContext;
    std::atomic<bool> m_glInitialised{false};
};
