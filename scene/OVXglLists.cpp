/*
 * Keeps GL names in slots together with the context that made the first of them, the owner, and
 * links the set into the ledger of the current registered record. make and makeTexture fill only
 * empty slots, and only while the owner is current (or any context while the set is empty).
 * release deletes the names with the owner current, switching to its record when needed. Every
 * path of release ends by forgetting the names and unlinking the set. Pick passes are counted per
 * thread.
 */
#include "scene/OVXglLists.h"

#include "scene/OVXregistry.h"

namespace {

// Nesting count of OVXglPickPass objects on this thread; OVXglInPickPass is true while at least
// one lives.
thread_local int pickPasses = 0;

}  // namespace

OVXglPickPass::OVXglPickPass() { pickPasses++; }

OVXglPickPass::~OVXglPickPass() { pickPasses--; }

bool OVXglInPickPass() { return pickPasses > 0; }

// A negative count gives a set with no slots, on which every make fails.
OVXglLists::OVXglLists(int slots) : m_slots(slots > 0 ? slots : 0) {}

OVXglLists::~OVXglLists() { release(); }

bool OVXglLists::usable() const
{
    void* now = OVXglCurrentHandle();
    // An empty set accepts any current context; a filled one only its owner.
    return now && (m_filled == 0 || now == m_owner);
}

GLuint OVXglLists::get(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()))
        return 0;
    return m_slots[slot].first;
}

GLuint OVXglLists::make(int slot, GLsizei range)
{
    if (range < 1 || !mayFill(slot))
        return 0;
    // glGenLists answers 0 when it cannot give range consecutive names; the slot then stays empty.
    GLuint first = glGenLists(range);
    if (first)
        fill(slot, {first, range, false});
    return first;
}

GLuint OVXglLists::makeTexture(int slot)
{
    if (!mayFill(slot))
        return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name)
        fill(slot, {name, 1, true});
    return name;
}

bool OVXglLists::mayFill(int slot) const
{
    // A filled slot is refused, so an existing name is never overwritten.
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()) || m_slots[slot].first)
        return false;
    void* now = OVXglCurrentHandle();
    return now && (m_filled == 0 || now == m_owner);
}

void OVXglLists::fill(int slot, const Slot& names)
{
    // Only the first names choose the owner; later fills are reached only after mayFill saw the
    // owner current.
    if (m_filled == 0) {
        m_owner = OVXglCurrentHandle();
        if (OVXcontext* c = OVXcurrentContext()) {
            std::lock_guard<std::mutex> guard(OVXregistryMutex());
            // A record that is not registered under the registry lock leaves the set unlinked.
            if (OVXisRegisteredLocked(c))
                OVXglLedger::link(c, this);
        }
    }
    m_slots[slot] = names;
    m_filled++;
}

void OVXglLists::release()
{
    CriticalSectionGuard lock(OVXrenderLock());
    if (m_filled == 0)
        return;
    // Owner current: the names are deleted without a switch.
    if (OVXglCurrentHandle() == m_owner) {
        deleteNames();
    } else {
        OVXcontext* c;
        {
            std::lock_guard<std::mutex> guard(OVXregistryMutex());
            // The record is read under the registry lock, and only a still-registered one is
            // switched to.
            c = m_record && OVXisRegisteredLocked(m_record) ? m_record : nullptr;
        }
        // Holding the render lock keeps c registered until the switch is over.
        if (c) {
            OVXcontextSwitch inside(c);
            // Checked again after the switch: if the record's context is not the owner, the names
            // are only forgotten.
            if (OVXglCurrentHandle() == m_owner)
                deleteNames();
        }
    }
    // Forgotten whether or not GL deleted them, so the set ends empty and ownerless on every path.
    forget();
    std::lock_guard<std::mutex> guard(OVXregistryMutex());
    OVXglLedger::unlink(this);
}

void OVXglLists::deleteNames()
{
    for (const Slot& s : m_slots) {
        // Textures and lists need different delete calls; range is the count passed to glGenLists.
        if (s.first && s.texture)
            glDeleteTextures(1, &s.first);
        else if (s.first)
            glDeleteLists(s.first, s.range);
    }
}

void OVXglLists::forget()
{
    for (Slot& s : m_slots)
        s = Slot();
    m_filled = 0;
    m_owner = nullptr;
}
