#pragma once

#include <GL/gl.h>

#include <chrono>
#include <memory>

#include <wx/timer.h>

#include "foundation/Thread.h"
#include "scene/OVXcolor.h"
#include "scene/OVXscene.h"
#include "views/GLCanvas.h"

class MouseEventSink;
class OVXbatchRest;
struct OVXcontext;

// OVXCanvas: the 3D view window. It owns a scene of the 3D scene library (its
// world: a perspective camera at (0, -2, -5) turned 10 degrees about x, and two
// lights; every frame of the world sets its top-level lights before it draws
// anything, so a frame never depends on the one before), registers itself with the library as the window that shows it, and
// keeps it shown from a timer that ticks every 100 ms (the "VR interface").
// Every mouse event goes to the window that owns the canvas (MouseEventSink).
//
// The repaint timer: Start(100) / Stop() / GetInterval() (0 when stopped). An
// owner that stops it calls OnPaint() once, so that the view shows
// "*** VR Interface disabled ***" (cyan with a blue shadow, at (10, 10)); while
// stopped, every paint shows it.
//
// A tick draws only when the picture would change (needsFrame): when the
// world's version (OVXscene::version: its tree, its camera, what it shares)
// differs from the one the last frame started with, or a frame was asked for
// (requestFrame: by the window system's paint requests, a resize, a new
// background colour, a restarted timer, mouse buttons and drags, which the
// owner's navigation turns into movement at the next frame, and by owners
// for what lies outside the world). A frame that changes the world itself (a
// controller moving the camera while a button is held, a selected shape's
// moving outline) so leads to the next one; an untouched view draws nothing.
// Nor does a canvas that is not on the screen (isOnScreen: its window hidden
// or minimised): it draws when it is shown again, as the window system asks.
//
// A timer frame does not wait for GL on the GUI thread: the frame is drawn,
// handed to the renderer with a fence, and shown by the swap once the fence
// is signalled (polled every few milliseconds), so the event loop runs while a
// software renderer fills the pixels. No tick starts a frame while one is on
// its way; OnPaint() drops a frame on its way and draws at once. A tick (and
// a poll) never waits for the render lock: when another thread holds it, the
// frame is tried again at the next poll. Without fences (GL below 3.2) a tick
// paints as OnPaint() does, but only when the locks are free.
//
// A paint the window system asks for (OnPaintRequest: an expose, a capture)
// never waits for the render lock either. While the timer runs and the last
// picture took the GUI thread more than paintAtOnce (or that is not known,
// after a Hold), it leaves the picture to a timer frame: to the one on its
// way (whose swap shows the whole window), else to one started now (until it
// is shown the window may show what the window system left there);
// otherwise it draws at once, as OnPaint() does, when the locks are free, and
// at a poll soon after when another thread holds them.
//
// The picture of every frame is kept before its swap: its back buffer is
// copied by the GL into a framebuffer object of the window's size, which a
// paint draws again while the canvas is held (see Hold).
//
// A large timer frame is drawn over several callbacks of the event loop, so
// that the GUI thread answers its other events meanwhile: a callback draws
// for about frameSlice milliseconds, then leaves the rest of the frame's
// batch (OVXbatchRest, which owns all it still draws) for the next callback,
// each under the render lock taken anew (never held between callbacks). All
// of it goes into the back buffer, and only the whole frame is swapped. Small
// frames are drawn in their first callback, as before. While
// a frame is split: a tick does not start another (the frame finishes first;
// a camera move shows in the next frame); OnPaint() (an expose of a quick
// picture, or an owner's request) drops it and draws the whole picture at
// once; a resize drops it
// (the next tick draws anew); a pick pass or another frame in the context
// spoils its back buffer, and the frame is then started again.
//
// Thread safety:
//  - The window, its timer and its events belong to the GUI thread; so does
//    every operation below except makeCurrent. The world's version is read
//    without the render lock (its counts are atomic) and noted under it, as
//    the frame that shows it starts.
//  - The world is read and changed only under the render lock (OVXlock). The
//    GUI thread holds it around every paint and resize. Another thread (the
//    interpreter's worker) reaches the canvas only through the scene library:
//    OVXlock(getContext()) makes this canvas's GL context current on that
//    thread (makeCurrent), and its outermost OVXunlock leaves the thread
//    without a current context before another thread can take the lock.
//  - m_background is guarded by the render lock.
//  - Lock order: the extra lock (setCriticalSection), when set, before the
//    render lock; the console's lock only ever inside the render lock.
//  - From the start of its destruction on, no other thread may use the
//    canvas's world or context (the owner makes sure of it).
class OVXCanvas : public GLCanvas {
public:
    static constexpr int repaintInterval = 100;  // milliseconds
    static constexpr int pollInterval = 2;       // milliseconds between looks at a frame's fence
    static constexpr int frameSlice = 15;        // milliseconds a callback draws of a timer frame
    static constexpr int paintAtOnce = 50;       // milliseconds of a picture a paint request draws at once
    static const char* const disabledNotice;     // "*** VR Interface disabled ***"

    // The canvas window "OVXCanvas" at (x, y), width x height (-1: the GUI
    // library's default; the camera then has aspect 1 until the first size
    // event), its world and its registration; the timer runs with 100 ms. The
    // last argument is not used. Mouse events go to parent until
    // setParentFrame says otherwise.
    OVXCanvas(wxWindow* parent, int x, int y, int width, int height, int unused = 1);
    // Stops the timer, unregisters (the library frees the world's display
    // lists and fonts with this canvas's context current), deletes the world
    // (camera, lights and whatever the owner put there), then the context.
    ~OVXCanvas() override;
    OVXCanvas(const OVXCanvas&) = delete;
    OVXCanvas& operator=(const OVXCanvas&) = delete;

    // The scene shown; owned by the canvas.
    OVXscene* getWorld() const { return m_world; }
    // The canvas's registration: the argument of OVXlock, OVXrender, OVXpick.
    OVXcontext* getContext() const { return m_context; }

    // The window that receives the mouse events from now on; null: the
    // canvas's parent. A rule editor's canvases live in a splitter window and
    // name the frame here.
    void setParentFrame(wxWindow* frame) { m_parentFrame = frame; }
    wxWindow* getParentFrame() const { return m_parentFrame ? m_parentFrame : GetParent(); }

    // An extra lock held during every paint (taken before the render lock);
    // null: none. Not owned.
    void setCriticalSection(CriticalSection* lock) { m_extraLock = lock; }

    // The make-current callback registered with the scene library: makes the
    // canvas (the record's user data) current on the calling thread; when it
    // cannot (no context, no window yet), leaves the thread without a current
    // context, so that GL calls go nowhere rather than into another window.
    // Returns 1. Called under the render lock, on any thread.
    static int makeCurrent(OVXcontext* context);

    // ---- holding the picture ----
    // While a Hold lives the canvas draws nothing of its world: ticks start
    // no frame, and a paint (the window system's or an owner's) shows the
    // last picture shown again, without touching the world, and without
    // waiting for the locks (when another thread holds them, at a poll soon
    // after). Every picture shown is kept for it, in the GL (see the top);
    // without one yet (or without framebuffer objects, GL below 3.0) a paint
    // clears the window to the background colour; a window resized since
    // shows what fits at its top left corner and the background elsewhere.
    // A paint that came meanwhile is asked for again once the last hold has
    // gone. For a long change of the world on the GUI thread that keeps the
    // event loop running and must not be shown half done, and should not
    // wait for frames of it (a load). A frame on its way when the first hold
    // comes is dropped (the window keeps the last picture shown): it would
    // show the world as it was, and draw at the change's expense. Once the
    // last hold has gone, the next tick draws the world at once. Holds nest.
    class Hold {
    public:
        explicit Hold(OVXCanvas* canvas);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        OVXCanvas* m_canvas;
    };
    bool isHeld() const { return m_holds > 0; }

    // ---- the repaint timer ----
    // Starts (or restarts) it; oneShot: a single tick. The next tick draws.
    bool Start(int milliseconds, bool oneShot = false)
    {
        m_refresh = true;
        return m_timer.Start(milliseconds, oneShot);
    }
    void Stop() { m_timer.Stop(); }
    // The interval while it runs, 0 when stopped.
    int GetInterval() const { return m_timer.IsRunning() ? m_timer.GetInterval() : 0; }

    // ---- when to draw ----
    // The next tick draws, whether the world changed or not: for what the
    // picture shows from outside the world.
    void requestFrame() { m_refresh = true; }
    // Whether a tick would draw (when nothing holds it back): a frame was
    // asked for, or the world's version is not the last frame's.
    bool needsFrame() const;
    // Whether the last picture shows the world as it is: nothing to draw and
    // no frame on its way.
    bool isUpToDate() const { return !needsFrame() && !isFrameOnItsWay() && !m_frameWanted; }
    // Whether the window is shown and not minimised.
    bool isOnScreen() const;

    // The clear colour of this canvas's context (the picture's background),
    // now when the context can be made current, else at the first time it is.
    void setBackgroundColour(const OVXcolor& colour);

    // Renders the world and shows it, under the render lock (and the extra
    // lock), waiting for them; then, when the timer is stopped, the notice.
    // Nothing without a context or while the window is not on the screen (no
    // lock is taken then). Owners may call it directly. While held: the
    // last picture, as a Hold says.
    void OnPaint() override;
    // The window system asks for the picture: as OnPaint, without waiting for
    // the locks (see the top).
    void OnPaintRequest() override;
    // The camera takes the new size and the viewport follows (under the render
    // lock); nothing is drawn (the next tick draws).
    void OnSize(int width, int height) override;
    // Hands the event to the receiver window (getParentFrame()), unchanged;
    // a button's press or release, or a drag, asks for a frame.
    void OnEvent(wxMouseEvent& event) override;
    void OnMouseCaptureLost() override;
    // A tick of the timer: starts a frame (see the top) when the picture
    // would change and the window is on the screen, unless one is on its way
    // or the GUI thread's part of the last tick's frame took more than half
    // the interval and as long again has not passed since it ended (so that
    // the GUI thread keeps at least half its time for everything else when
    // frames are slow).
    virtual void Notify();
    // Whether a timer frame is started and not shown yet.
    bool isFrameOnItsWay() const { return m_frameDone != nullptr || m_rest != nullptr; }
    // Whether the frame on its way is split and not drawn whole yet.
    bool isFrameSplit() const { return m_rest != nullptr; }
    // How long a callback of the event loop draws at a timer frame before it
    // leaves the rest for the next one (frameSlice by default; 0: one step).
    void setFrameSlice(std::chrono::milliseconds slice) { m_frameSlice = slice; }
    // How long a picture may have taken for a paint request to draw the next
    // one at once (paintAtOnce by default).
    void setPaintAtOnce(std::chrono::milliseconds most) { m_paintAtOnce = most; }

protected:
    // The same without a GL context when makeContext is false: for tests that
    // need a canvas whose context could not be made.
    OVXCanvas(wxWindow* parent, int x, int y, int width, int height, bool makeContext);

    // The GL state of a new context: the library's defaults (clear colour, clear
    // depth 1, depth test "less"), depth testing and back-face culling, lighting
    // with every light of the world, and the camera's viewport.
    void initialiseGL() override;

private:
    // A timer that calls one member function of the canvas.
    class CanvasTimer : public wxTimer {
    public:
        CanvasTimer(OVXCanvas* canvas, void (OVXCanvas::*tick)()) : m_canvas(canvas), m_tick(tick) {}
        void Notify() override { (m_canvas->*m_tick)(); }

    private:
        OVXCanvas* m_canvas;
        void (OVXCanvas::*m_tick)();
    };

    enum FrameStart { started, locked, cannotStart };
    // Draws a timer frame and fences it: started; locked when another
    // thread holds the render lock (or the extra lock); cannotStart without
    // fences or a usable context. Nothing is drawn unless started.
    FrameStart startFrame();
    // The poll: draws on a split frame, shows the frame on its way, or starts
    // the one a busy lock put off.
    void onFrameTimer();
    // Draws the rest of a split frame for a slice and fences it once whole;
    // starts the frame again when its beginning was spoiled.
    void continueFrame();
    // The fence of the frame drawn whole in the back buffer, and its first poll.
    void fenceFrame();
    // The next callback of a split frame.
    void continueLater();
    // Swaps once the fence is signalled (and the locks are free), else polls
    // again soon.
    void showFrame();
    // What OnPaint does, when the locks are free: false, with nothing drawn,
    // when another thread holds them. While held: the kept picture, and the
    // paint noted for when the last Hold goes.
    bool paintIfFree();
    // Copies the frame in the back buffer into the kept picture (under the
    // render lock, context current, before the swap).
    void keepPicture();
    // Shows the kept picture (same conditions).
    void showKeptPicture();
    // paintIfFree, or the same at a poll soon.
    void paintSoon();
    // Both locks of a paint without waiting: the extra lock, then the render
    // lock with the context current; false with neither held.
    bool tryLocks();
    void unlockAll();
    // Drops the frame on its way: its fence (the caller holds the render
    // lock with the context current, or the context is gone) or its rest;
    // the next tick draws anew.
    void dropFrame();
    // The same for a frame that was shown.
    void releaseFrame();
    // A frame starts to draw the world as it is now (under the render lock).
    void noteFrameStart();
    // The context's GL version, major * 10 + minor (0: not known).
    int glVersion();
    bool fencesWork();
    bool framebuffersWork();
    void drawNotice();
    MouseEventSink* receiver() const;

    OVXscene* m_world;
    wxWindow* m_parentFrame;
    OVXcontext* m_context;
    CriticalSection* m_extraLock;
    CanvasTimer m_timer;
    OVXcolor m_background;
    // The earliest time the timer draws again (see Notify).
    std::chrono::steady_clock::time_point m_nextFrame;
    // The fence of the timer frame on its way (GUI thread, under the render
    // lock), the poll that shows it, and the GUI thread's time on it so far.
    GLsync m_frameDone = nullptr;
    // The undrawn end of a split timer frame (GUI thread).
    std::unique_ptr<OVXbatchRest> m_rest;
    std::chrono::milliseconds m_frameSlice{frameSlice};
    std::chrono::milliseconds m_paintAtOnce{paintAtOnce};
    CanvasTimer m_frameTimer;
    std::chrono::steady_clock::duration m_frameWork{};
    int m_glVersion = -1;  // -1: not asked yet
    bool m_frameWanted = false;  // a tick or a paint request found the locks held
    // The GUI thread's time on the last picture shown (see OnPaintRequest).
    std::chrono::steady_clock::duration m_lastFrameWork{};
    // The last picture shown (GUI thread, under the render lock): a
    // framebuffer object of this context with one colour renderbuffer, and
    // its size (0 x 0 while there is none).
    GLuint m_keptFramebuffer = 0;
    GLuint m_keptColour = 0;
    int m_keptWidth = 0;
    int m_keptHeight = 0;
    int m_holds = 0;           // living Holds
    bool m_paintHeld = false;  // a paint came during a hold
    // The world's version as the last frame started (noted under the render
    // lock, GUI thread), and whether a frame was asked for since.
    OVXscene::Version m_drawn;
    bool m_refresh = true;
};
