/*
 * Keeps the process-wide registry of window records: a mutex and a list in registration order,
 * made on first use and never freed. Registering only appends under the registry mutex.
 * Unregistering takes the render lock, takes the registry mutex inside it to remove the record,
 * then with that record current frees its fonts and display lists before deleting it. The ledger
 * functions link a record's display-list sets into a doubly linked list headed by its glLists, and
 * releaseAll empties that list.
 */
#include <new>

#include "foundation/include/List.h"
#include "scene/OVXfontCache.h"
#include "scene/OVXglLists.h"
#include "scene/OVXregistry.h"

namespace {

// The records in registration order; they belong to the registry.
struct Registry {
    std::mutex mutex;
    List<OVXcontext*> records;
};

Registry& registry()
{
    static Registry* r = new Registry;  // never destroyed, like the render lock
    return *r;
}

bool removeLocked(Registry& r, OVXcontext* c)
{
    // This walk uses the list's own cursor (first, next, removeCurrent), so the caller must hold
    // the registry mutex.
    for (OVXcontext** p = r.records.first(); p; p = r.records.next())
        if (*p == c) {
            r.records.removeCurrent();
            return true;
        }
    return false;
}

}  // namespace

std::mutex& OVXregistryMutex() { return registry().mutex; }

bool OVXisRegisteredLocked(const OVXcontext* c)
{
    // This walks the nodes directly instead of using the cursor, so it does not disturb a cursor
    // walk that is in progress.
    for (auto* n = registry().records.headNode(); n; n = n->next)
        if (*n->item == c)
            return true;
    return false;
}

OVXcontext* OVXregisterContext(OVXscene* scene, OVXmakeCurrentFunc makeCurrent, void* userData)
{
    // With a nothrow new, running out of memory gives the documented 0 instead of an exception.
    OVXcontext* c = new (std::nothrow) OVXcontext{scene, userData, makeCurrent};
    if (!c)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    // If the append fails, the new record is freed, so the caller gets 0 and nothing is left over.
    if (!r.records.append(c)) {
        delete c;
        return nullptr;
    }
    return c;
}

int OVXunregisterContext(OVXcontext* c)
{
    if (!c)
        return 0;
    // The render lock comes first and the registry mutex inside it, which is the lock order the
    // registry keeps.
    OVXlock(nullptr);
    bool found;
    {
        std::lock_guard<std::mutex> guard(OVXregistryMutex());
        found = removeLocked(registry(), c);
    }
    if (found) {
        // The window's lists die with its context current, while that
        // context still exists: its fonts first (whose lists go with them),
        // then every other list made there; the scene's owners then free
        // only memory.
        {
            OVXcontextSwitch inside(c);
            OVXreleaseFonts(c);
            // The registry mutex is taken again only for the ledger walk; OVXreleaseFonts runs
            // without it.
            std::lock_guard<std::mutex> guard(OVXregistryMutex());
            OVXglLedger::releaseAll(c, true);
        }
        OVXforgetRecord(c);
    }
    OVXunlock();
    // The record is deleted only after the render lock is left, and only when it was found, so an
    // unknown pointer is never freed.
    if (found)
        delete c;
    return found ? 1 : 0;
}

void* OVXgetUserData(OVXcontext* c) { return c ? c->userData : nullptr; }

int OVXsetUserData(OVXcontext* c, void* userData)
{
    if (!c)
        return 0;
    c->userData = userData;
    return 1;
}

void OVXdropAllContexts()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    for (OVXcontext** p = r.records.first(); p; p = r.records.next()) {
        // Passing false skips the GL deletes: the owners only forget their list names, and no
        // context needs to be current.
        OVXglLedger::releaseAll(*p, false);
        delete *p;
    }
    // The list is cleared after the loop because its entries now point to deleted records.
    r.records.clear();
    OVXresetCurrentContext();
}

// ---- ledgers -------------------------------------------------------------------------

void OVXglLedger::link(OVXcontext* c, OVXglLists* l)
{
    l->m_record = c;
    l->m_prev = nullptr;
    l->m_next = c->glLists;
    if (c->glLists)
        c->glLists->m_prev = l;
    c->glLists = l;
}

void OVXglLedger::unlink(OVXglLists* l)
{
    // A set that is not linked is ignored, so calling unlink twice does nothing more.
    if (!l->m_record)
        return;
    // With no predecessor, l is the head, so the record's head moves on to l's successor.
    if (l->m_prev)
        l->m_prev->m_next = l->m_next;
    else
        l->m_record->glLists = l->m_next;
    if (l->m_next)
        l->m_next->m_prev = l->m_prev;
    l->m_record = nullptr;
    l->m_prev = l->m_next = nullptr;
}

void OVXglLedger::releaseAll(OVXcontext* c, bool withGL)
{
    // Names are deleted only for sets whose owner is the handle current now, because a list name
    // has meaning only in the context that made it; every other set is only forgotten.
    void* now = withGL ? OVXglCurrentHandle() : nullptr;
    // The loop takes the head each time because unlink removes it, and it ends when the record has
    // no sets left.
    while (OVXglLists* l = c->glLists) {
        if (now && l->m_owner == now)
            l->deleteNames();
        l->forget();
        unlink(l);
    }
}
