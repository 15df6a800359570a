#pragma once

#include "scene/OVXobject.h"

class OVXglLists;
class OVXscene;
struct OVXcontext;

// The make-current callback of a GL window: makes the window's GL context
// (found through the record's userData) current on the calling thread. The
// result is ignored.
typedef int (*OVXmakeCurrentFunc)(OVXcontext* context);

// The registration that ties a scene to the GL window showing it. Made by
// OVXregisterContext, deleted by OVXunregisterContext or OVXexit; the library
// owns it.
struct OVXcontext {
    OVXscene* scene;        // the scene the window shows, not owned
    void* userData;         // the registering window's own pointer
    OVXmakeCurrentFunc makeCurrent;

    // The library's own: the display-list sets made while this record was
    // current, released with the record (see OVXglLists).
    OVXglLists* glLists = nullptr;
};

// ---- the registry --------------------------------------------------------------
//
// Thread safety: the registry list has a small lock of its own (taken inside
// the render lock, never the other way round), so a window may register on the
// GUI thread while a worker renders through another record. Records are only
// used by the windows that own them.

// A new record appended to the registry; 0 when memory runs out. Takes neither
// the render lock nor makes anything current.
OVXcontext* OVXregisterContext(OVXscene* scene, OVXmakeCurrentFunc makeCurrent, void* userData);

// Removes c from the registry and deletes it: under the render lock, with c's
// GL context made current, the window's cached fonts are deleted
// (OVXreleaseFonts) and the display lists made in that context (geometries
// and textures of its scene) are deleted and forgotten by their owners,
// so the scene may be deleted afterwards, with no GL call, and the GL context
// destroyed. Call it while the window's GL context still exists. 1 when c was
// registered; 0 for a null or unknown record (nothing else happens then).
int OVXunregisterContext(OVXcontext* c);

// c's userData, 0 for a null record.
void* OVXgetUserData(OVXcontext* c);
// Sets c's userData; 0 (and nothing) for a null record, else 1.
int OVXsetUserData(OVXcontext* c, void* userData);

// ---- the render lock ---------------------------------------------------------------
//
// One global re-entrant lock serialises every use of GL and every change to a
// scene that a window shows: the GUI thread holds it around each repaint,
// resize, pick, picture read and GL-context destruction, the interpreter's
// worker around each scene change it makes. A GL context is only current on
// the thread that holds the lock:
//  - OVXlock(c) makes c's context current (through its callback);
//  - the OVXunlock that balances a nested OVXlock brings back the context (and
//    record) that was current when that OVXlock was taken;
//  - the outermost OVXunlock makes no context current on the thread and sets
//    the current record to 0, so that another thread may lock the same
//    context next.
// No code waits for another thread while it holds the lock. A thread holding
// the lock may write to the console stream (whose lock is the inner one).

// Enters the render lock, then OVXmakeCurrent(c); c may be 0 to take the lock
// without changing the current context. Returns OVXmakeCurrent's result.
int OVXlock(OVXcontext* c);
// OVXlock(c) when no other thread holds the render lock: 1 with the lock held,
// else 0 at once, without the lock (nothing is made current then).
int OVXtryLock(OVXcontext* c);
// Leaves the render lock, as described above. One call per OVXlock, on the
// same thread.
void OVXunlock();

// c non-zero: the current record := c, then c's callback; returns 1. A null
// record changes nothing and gives 0. The caller holds the render lock.
int OVXmakeCurrent(OVXcontext* c);
// The record made current last (0 at start, after OVXinit and after the
// outermost OVXunlock).
OVXcontext* OVXcurrentContext();

// ---- drawing and picking -------------------------------------------------------------

// One frame of c's scene into the current GL context: clears colour and
// depth, the scene's render(), glFinish(). The caller holds the lock with c
// current and swaps the buffers itself. 0 for a null record, else 1.
int OVXrender(OVXcontext* c);
// The same without glFinish: it ends with glFlush, so that GL renders the
// frame while the caller does other work; the caller waits for the frame (a
// fence, glFinish, or the swap, which waits itself) before showing it.
int OVXrenderNoWait(OVXcontext* c);

// The node nearest to the eye under the w x h pixel rectangle centred on the
// window position (x, y) of c's window, y counted down from the top edge: takes
// the render lock with c current around the scene's pick(). 0 for a null
// record, a record without scene, or when nothing is hit.
OVXobject* OVXpick(OVXcontext* c, int x, int y, int w, int h);
