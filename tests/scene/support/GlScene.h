#pragma once

// A test fixture with a surfaceless GL context, an orthographic view of the
// square -2..2 (x and y) on a 64 x 64 pbuffer, and a root node whose tree one
// call draws as a scene frame would: the tree, then its transparent queue.
//
// Lighting is on with a white global ambient light and no lamps, so a polygon
// shows exactly its material's ambient colour; depth test and culling are off
// unless a test turns them on.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "scene/OVXobject.h"
#include "scene/OVXtransparentList.h"
#include "support/EglContext.h"

class GlScene : public testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        setAmbient(1.0f);
    }

    static void setAmbient(float v)
    {
        const GLfloat ambient[4] = {v, v, v, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    }

    // One frame of the tree: clear, draw the tree, then the transparent queue.
    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        transparent.clear();
        OVXmatrixStack stack;
        root.render(stack, &transparent, 1);
        transparent.draw();
    }

    // The window pixel of a world point (x, y) of the view.
    static int px(double world) { return static_cast<int>((world + 2.0) * kSize / 4.0); }
    EglContext::Rgba at(double x, double y) const { return gl.pixel(px(x), px(y)); }
    EglContext::Rgba atPixel(int x, int y) const { return gl.pixel(x, y); }
    bool isBackground(EglContext::Rgba p) const { return p.r == 0 && p.g == 0 && p.b == 0; }

    EglContext gl{kSize, kSize};
    OVXobject root{OVX_ROOT};
    OVXtransparentList transparent;
};

inline std::ostream& operator<<(std::ostream& os, const EglContext::Rgba& p)
{
    return os << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ')';
}
