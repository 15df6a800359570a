#pragma once

// A graph view whose world is registered with the scene library on an
// off-screen GL context (Mesa's surfaceless EGL), as a 3D window registers
// its canvas: frames are drawn and objects picked through the render lock,
// and pixels read back. Link with OpenGL::EGL.

#include <GL/gl.h>

#include <wx/gdicmn.h>

#include "support/ViewFixture.h"
#include "support/Worlds.h"

namespace zxtest {

class GlViewTest : public ::testing::Test {
protected:
    static constexpr int W = 160, H = 120;

    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        view = std::make_unique<GraphView>(new DirectedGraph, world, context);
        navigator = view->getNavigator();
    }
    void TearDown() override { view.reset(); }

    void load(const std::string& dgText)
    {
        ASSERT_TRUE(view->load(dir.write("view.dg", dgText).c_str()));
    }

    // One frame: the navigator's tick, the world, the write-back.
    void frame()
    {
        RenderLock lock(context);
        OVXrender(context);
    }

    // Window position (y down, as mouse events count) of a world point, as
    // the last frame projected it.
    wxPoint screenOf(const OVXp3& p)
    {
        RenderLock lock(context);
        OVXp3 w = world->getCamera()->project(p);
        return wxPoint(static_cast<int>(w.x), H - 1 - static_cast<int>(w.y));
    }
    wxPoint screenOf(OVXobject* o) { return screenOf(o->getPosition(0)); }

    // The pixel at window position (x, y down) after a fresh frame.
    EglContext::Rgba pixel(int x, int y)
    {
        RenderLock lock(context);
        OVXrender(context);
        return gl.pixel(x, H - 1 - y);
    }

    // Every pixel of a fresh frame, rows bottom first.
    std::vector<EglContext::Rgba> picture()
    {
        RenderLock lock(context);
        OVXrender(context);
        std::vector<EglContext::Rgba> all;
        for (int y = 0; y < H; y++) {
            std::vector<EglContext::Rgba> row = gl.row(y);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }

    OVXshape* shapeOf(AttributedObject* v) { return static_cast<OVXshape*>(view->objectOf(v)); }
    OVXlink* linkOf(AttributedObject* e) { return static_cast<OVXlink*>(view->objectOf(e)); }
    DirectedGraph& graph() { return *view->getGraph(); }

    OffscreenWorld offscreen{W, H};
    EglContext& gl = offscreen.gl;
    OVXscene* world = offscreen.world;
    OVXcontext* context = offscreen.context;
    TempDir dir;
    std::unique_ptr<GraphView> view;
    SceneNavigator* navigator = nullptr;
};

}  // namespace zxtest
