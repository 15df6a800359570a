#pragma once

#include "scene/OVXshape.h"

// Modes of a manipulator widget.
enum {
    OVX_WIDGET_TRANSLATE = 0,
    OVX_WIDGET_ROTATE = 1,
    OVX_WIDGET_SCALE = 2,
};

// A node (type 7, named "__OVXwidget__") that stands in for one shape, its
// target, while the user moves, turns or scales it. It starts at the target's
// world position and orientation, draws the target's geometry again at its
// own place (stretched by the target's scale times the widget's scale)
// together with handle lines for its mode, collects the manipulation in its
// own local position, orientation and scale, and apply() writes the result
// back to the target.
//
// The local values the widget collects equal the world values the target
// needs when the widget hangs directly below the scene's root and the
// target's parent frame is the world, which is how it is meant to be used.
//
// The target is not owned and must outlive the widget; its world values must
// be up to date (after a drawing pass or a setter) when the widget is made or
// its mode is set.
class OVXwidget : public OVXobject {
public:
    // mode: 0 translate, 1 rotate, 2 scale (others draw no handles and apply
    // nothing).
    OVXwidget(OVXshape* target, int mode);
    ~OVXwidget() override = default;

    // The target's geometry (solid), then the handles of the mode.
    void draw(OVXmatrixStack& stack, OVXtransparentList* transparent) override;

    // Mode 0: the target's position := the widget's local position; mode 1:
    // its orientation := the widget's local orientation; mode 2: its scale *=
    // the widget's scale (component by component), and the widget's scale
    // starts again at (1, 1, 1).
    void apply();

    // scale := s, each component at or below 0.1 raised to 0.1.
    void setScale(const OVXp3& s);
    OVXp3 getScale() const { return m_scale; }
    // Changes the mode and puts the widget back on the target's world
    // position and orientation.
    void setMode(int mode);
    int getMode() const { return m_mode; }
    OVXshape* getTarget() const { return m_target; }

private:
    void snapToTarget();
    void drawHandles();

    OVXshape* m_target;
    OVXp3 m_scale{1, 1, 1};
    int m_mode;
};
