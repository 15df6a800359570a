#pragma once

// Whether a GL context (EGL or GLX) is current on the calling thread. Code that
// must issue no GL call without a context asks this first.
bool OVXglContextIsCurrent();
