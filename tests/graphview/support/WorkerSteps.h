#pragma once

// What the interpreter's worker does to a view in the thread tests: rules
// that grow and shrink a graph, and an observer that notes every step's
// events and synchronises the scene at the end of each step under the render
// lock of the view's context, as the interpreter window's observer does.

#include "graph/GraphObserver.h"
#include "views/GraphView.h"
#include "views/RenderLock.h"

namespace zxtest {

// "grow" hangs a new labelled vertex on an a; "drop" deletes a labelled c
// with every edge at it and joins a new a to its neighbours.
inline const char* const growRule = R"(directed graphrule grow {
    left-hand side { vertex 1 { label a } }
    interface { vertex 1 <-> 2 }
    right-hand side { vertex 2 { label b } vertex 3 { label c } edge 4 : 2 -> 3 { label e } edge 5 : 3 -> 2 } })";
inline const char* const dropRule = R"(directed graphrule drop {
    left-hand side { vertex @ 1 { label c } }
    interface { }
    right-hand side { vertex 2 @ 1 { label a } } })";

class WorkerObserver : public GraphObserver {
public:
    WorkerObserver(GraphView* v, OVXcontext* c) : view(v), context(c) {}
    void notify(int event, void* d1, void* d2, void*, void*) override
    {
        view->trackStep(event, d1, d2);
        if (event != RuleApplied)
            return;
        RenderLock lock(context);
        view->syncScene();
    }
    GraphView* view;
    OVXcontext* context;
};

}  // namespace zxtest
