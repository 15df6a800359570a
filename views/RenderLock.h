#pragma once

#include "scene/OVXcontext.h"

// Holds the scene library's render lock for a scope (OVXlock / OVXunlock),
// making the given context current while it is held (none for null).
class RenderLock {
public:
    explicit RenderLock(OVXcontext* context = nullptr) { OVXlock(context); }
    ~RenderLock() { OVXunlock(); }
    RenderLock(const RenderLock&) = delete;
    RenderLock& operator=(const RenderLock&) = delete;
};

// The render lock for a scope when no other thread holds it (OVXtryLock):
// held() says whether it was taken.
class TryRenderLock {
public:
    explicit TryRenderLock(OVXcontext* context) : m_held(OVXtryLock(context) != 0) {}
    ~TryRenderLock()
    {
        if (m_held)
            OVXunlock();
    }
    TryRenderLock(const TryRenderLock&) = delete;
    TryRenderLock& operator=(const TryRenderLock&) = delete;

    bool held() const { return m_held; }

private:
    bool m_held;
};
