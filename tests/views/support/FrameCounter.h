#pragma once

#include <atomic>

#include "scene/OVXcontext.h"
#include "scene/OVXcontroller.h"
#include "scene/OVXscene.h"
#include "views/OVXCanvas.h"

namespace viewstest {

// Counts the frames its scene renders: a controller's preRender runs once a
// frame; it changes nothing. Any thread (under the render lock).
class FrameCounter : public OVXcontroller {
public:
    FrameCounter() : OVXcontroller(0) {}
    int onAdd() override { return 1; }
    int onRemove() override { return 1; }
    void preRender() override { frames++; }
    std::atomic<int> frames{0};
};

// Puts a new counter into the canvas's world (under the render lock); the
// world owns it.
inline FrameCounter* countFrames(OVXCanvas* canvas)
{
    auto* counter = new FrameCounter;
    OVXlock(nullptr);
    canvas->getWorld()->addController(counter);
    OVXunlock();
    return counter;
}

}  // namespace viewstest
