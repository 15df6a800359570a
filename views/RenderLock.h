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
