#pragma once

// Library-internal: the state behind OVXcontext.h that several of its sources
// share. Not for use outside the scene library.

#include <mutex>

#include "foundation/Thread.h"
#include "scene/OVXcontext.h"
#include "scene/OVXglCurrent.h"

// The render lock itself, for library code that must hold it without taking
// part in OVXlock's protocol (no current-context change, no release).
CriticalSection& OVXrenderLock();

// The registry's lock: a leaf, taken inside the render lock and never held
// while waiting for anything else. Guards the record list, every record's
// ledger of display-list sets and the sets' links into it.
std::mutex& OVXregistryMutex();
// Whether c is in the registry; the caller holds OVXregistryMutex().
bool OVXisRegisteredLocked(const OVXcontext* c);

// The current record := 0 (OVXinit).
void OVXresetCurrentContext();
// Makes sure no saved nesting level or current record still names c, which
// is about to be deleted. The caller holds the render lock.
void OVXforgetRecord(const OVXcontext* c);
// Deletes every registered record without GL calls, emptying their ledgers
// (OVXexit).
void OVXdropAllContexts();

// For the life of the object, c's context is current (through its callback)
// and c is the current record; then the binding and record found at
// construction come back. The caller holds the render lock.
class OVXcontextSwitch {
public:
    explicit OVXcontextSwitch(OVXcontext* c);
    ~OVXcontextSwitch();
    OVXcontextSwitch(const OVXcontextSwitch&) = delete;
    OVXcontextSwitch& operator=(const OVXcontextSwitch&) = delete;

private:
    OVXcontext* m_record;
    OVXglBinding m_binding;
};

// The ledger of a record: the display-list sets made while it was current, in
// an intrusive list through the sets. Every operation needs OVXregistryMutex().
struct OVXglLedger {
    static void link(OVXcontext* c, OVXglLists* l);
    static void unlink(OVXglLists* l);
    // Empties every set of c's ledger; withGL deletes the names of the sets
    // whose owner is the GL context current now (the caller made c current).
    static void releaseAll(OVXcontext* c, bool withGL);
};
