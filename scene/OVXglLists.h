#pragma once

#include <GL/gl.h>

#include <vector>

struct OVXcontext;

// Display-list names that belong to one GL context, kept in numbered slots; a
// slot may hold a texture name instead (makeTexture), which lives and dies
// the same way.
//
// Every GL context counts its list names on its own, so a name means
// something only in the context that made it: deleting it "in whatever
// context is current" could destroy another window's list of the same number.
// A set therefore remembers the context of its first name (its owner) and
// never touches GL outside it:
//  - make() and usable() work only while the owner is current (any context
//    while the set is empty); elsewhere the owner's lists are not used and the
//    caller draws without them;
//  - release() deletes the names with the owner current: directly when it is,
//    else by making the owner's registered record current for a moment. When
//    the owner cannot be reached (its record was unregistered, or its context
//    was never registered and is not current) the names are only forgotten:
//    a destroyed context took its lists with it.
//  - OVXunregisterContext deletes the names of every set made while that
//    record was current, with its context current, and empties those sets;
//    OVXexit empties every set without GL calls.
//
// Thread safety: make() and get() run under the render lock (they are used
// while drawing); release() takes the render lock itself. The link to the
// owner's record is guarded by the registry's lock.
class OVXglLists {
public:
    explicit OVXglLists(int slots);
    // release().
    ~OVXglLists();
    OVXglLists(const OVXglLists&) = delete;
    OVXglLists& operator=(const OVXglLists&) = delete;

    // Whether the set's names may be used on this thread now: a GL context is
    // current and it is the owner (or the set is empty).
    bool usable() const;
    // The first name of slot i (0 when empty or out of range).
    GLuint get(int slot) const;
    // glGenLists(range) into the empty slot i; 0 when i is out of range or
    // filled, when the set is not usable(), or when GL has no names left.
    GLuint make(int slot, GLsizei range = 1);
    // The same with one texture name (glGenTextures) in the slot.
    GLuint makeTexture(int slot);
    // Deletes every name as described above; the set is empty and ownerless
    // afterwards.
    void release();
    bool isEmpty() const { return m_filled == 0; }
    // The GL context handle (OVXglCurrentHandle) of the owner, null when empty.
    void* getOwner() const { return m_owner; }

private:
    friend struct OVXglLedger;

    // glDeleteLists (glDeleteTextures) of every slot; the caller has made
    // the owner current.
    void deleteNames();
    struct Slot {
        GLuint first = 0;
        GLsizei range = 0;
        bool texture = false;
    };

    // Whether slot may take a name now (see make).
    bool mayFill(int slot) const;
    // Puts names made in the current context into slot; the first names
    // make that context the owner.
    void fill(int slot, const Slot& names);
    // Empties the slots without GL calls.
    void forget();

    std::vector<Slot> m_slots;
    int m_filled = 0;
    void* m_owner = nullptr;
    // The record that was current when the first name was made, and the
    // neighbours in its ledger (guarded by the registry's lock).
    OVXcontext* m_record = nullptr;
    OVXglLists* m_prev = nullptr;
    OVXglLists* m_next = nullptr;
};

// While one exists on a thread (OVXscene::pick holds one around its pass),
// geometries and fonts drawn on that thread do not replay their display lists
// but draw directly: Mesa 22.3 crashes replaying lists that mix primitive
// types in GL_SELECT mode.
class OVXglPickPass {
public:
    OVXglPickPass();
    ~OVXglPickPass();
    OVXglPickPass(const OVXglPickPass&) = delete;
    OVXglPickPass& operator=(const OVXglPickPass&) = delete;
};
bool OVXglInPickPass();
