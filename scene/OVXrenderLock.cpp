#include <atomic>
#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "scene/OVXregistry.h"

namespace {

// One nesting level of OVXlock: what was current when it was taken.
struct Frame {
    OVXcontext* record;
    OVXglBinding binding;
};

// Thread safety: `lock` is the render lock. `frames` belongs to the thread
// holding it through OVXlock (`holder`); `current` is read by any thread.
struct LockState {
    LockState() { frames.reserve(16); }
    CriticalSection lock;
    std::vector<Frame> frames;
    std::atomic<std::thread::id> holder{};
    std::atomic<OVXcontext*> current{nullptr};
};

// Made at first use and never destroyed, so that nodes and geometries that
// outlive static destruction can still take the lock.
LockState& state()
{
    static LockState* s = new LockState;
    return *s;
}

// Brings back what a nesting level found current: the record through its own
// callback, then the exact binding where the callback left something else.
void restore(LockState& s, const Frame& f)
{
    if (f.record && f.record != s.current.load())
        OVXmakeCurrent(f.record);
    if (OVXglCurrentBinding() != f.binding)
        OVXglRestoreBinding(f.binding);
    s.current.store(f.record);
}

// OVXlock once the lock is held.
int entered(LockState& s, OVXcontext* c)
{
    bool outermost = s.frames.empty();
    if (outermost)
        s.holder.store(std::this_thread::get_id());
    try {
        // The outermost level ends in a release, never in a restore: its
        // binding is not needed (asking for it costs microseconds).
        s.frames.push_back({s.current.load(), outermost ? OVXglBinding() : OVXglCurrentBinding()});
    } catch (const std::bad_alloc&) {
        ZX_ASSERT(!"render lock nesting without memory");
    }
    return OVXmakeCurrent(c);
}

}  // namespace

CriticalSection& OVXrenderLock() { return state().lock; }

int OVXlock(OVXcontext* c)
{
    LockState& s = state();
    s.lock.lock();
    return entered(s, c);
}

int OVXtryLock(OVXcontext* c)
{
    LockState& s = state();
    if (!s.lock.tryLock())
        return 0;
    entered(s, c);
    return 1;
}

void OVXunlock()
{
    LockState& s = state();
    ZX_ASSERT(s.holder.load() == std::this_thread::get_id() && !s.frames.empty());
    Frame f = s.frames.back();
    s.frames.pop_back();
    if (s.frames.empty()) {
        // The next holder may be another thread, which can make this context
        // current only once no thread has it.
        OVXglReleaseCurrent();
        s.current.store(nullptr);
        s.holder.store(std::thread::id());
    } else {
        restore(s, f);
    }
    s.lock.unlock();
}

int OVXmakeCurrent(OVXcontext* c)
{
    if (!c)
        return 0;
    state().current.store(c);
    if (c->makeCurrent)
        c->makeCurrent(c);
    OVXglRefreshFrameScope();
    return 1;
}

OVXcontext* OVXcurrentContext() { return state().current.load(); }

void OVXresetCurrentContext() { state().current.store(nullptr); }

void OVXforgetRecord(const OVXcontext* c)
{
    LockState& s = state();
    for (Frame& f : s.frames)
        if (f.record == c)
            f.record = nullptr;
    if (s.current.load() == c)
        s.current.store(nullptr);
}

OVXcontextSwitch::OVXcontextSwitch(OVXcontext* c)
    : m_record(OVXcurrentContext()), m_binding(OVXglCurrentBinding())
{
    OVXmakeCurrent(c);
}

OVXcontextSwitch::~OVXcontextSwitch()
{
    OVXglRestoreBinding(m_binding);
    state().current.store(m_record);
}
