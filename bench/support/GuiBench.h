#pragma once

// The main function of a benchmark program that needs windows: it starts the
// GUI library on the X display (as the program does: thread-safe Xlib, GTK on
// X11) and runs the benchmarks inside an active event loop.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <wx/app.h>
#include <wx/evtloop.h>

#include <X11/Xlib.h>

#include "foundation/BlockPool.h"

// `setUp` runs before the benchmarks and `tearDown` after them, both inside
// the event loop. Returns the program's exit code.
inline int runGuiBenchmarks(int argc, char** argv, const char* program, const std::function<void()>& setUp = {},
                            const std::function<void()>& tearDown = {})
{
    // As the program starts (app/main.cpp).
    zx::keepHeapInHugePages();
    XInitThreads();
    setenv("GDK_BACKEND", "x11", 0);
    setenv("GSETTINGS_BACKEND", "memory", 0);
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!std::getenv("DISPLAY") || !wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "%s needs an X display (xvfb-run)\n", program);
        return 1;
    }
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        if (setUp)
            setUp();
        benchmark::RunSpecifiedBenchmarks();
        if (tearDown)
            tearDown();
        wxTheApp->ProcessIdle();
    }
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
