#pragma once

#include <cstdint>

#include "scene/OVXgeometry.h"
#include "scene/OVXobject.h"

// A node (type 4) that draws one shared geometry with its own scale and draw
// mode. The scale stretches the geometry at drawing time only; children are
// not scaled. A selected shape is drawn as a wire frame with a dashed line
// pattern that moves by one pixel each time it is drawn; a pick pass sees it
// filled, so that a click inside the outline hits it.
class OVXshape : public OVXobject {
public:
    // No geometry, draw mode 0, scale (0, 0, 0).
    OVXshape();
    // g (one reference taken when not 0), draw mode 3, this scale; then
    // setPosition(position) and setOrientation(orientation).
    OVXshape(OVXgeometry* g, const OVXp3& position, const OVXquaternion& orientation,
             const OVXp3& scale);
    // The same with the orientation as assignment stores it (see
    // OVXobject::setPlacementAsStored), taken as it is.
    struct Stored {
        const OVXquaternion& orientation;
    };
    OVXshape(OVXgeometry* g, const OVXp3& position, Stored orientation, const OVXp3& scale);
    // Releases the geometry (deleting it at count 0).
    ~OVXshape() override;

    OVXgeometry* getGeometry() const { return m_geometry; }
    // Releases the old geometry, takes a reference to g; draw mode 3, or 0 for g = 0.
    void setGeometry(OVXgeometry* g);
    int getDrawMode() const { return m_drawMode; }
    // Stored without a range check (OVX_HIDDEN..OVX_SOLID).
    void setDrawMode(int mode);
    void setScale(const OVXp3& s);
    OVXp3 getScale() const { return m_scale.get(); }
    // OVXobject::prefetchForUpdate, and the scale.
    void prefetchForUpdate() const
    {
        OVXobject::prefetchForUpdate();
        __builtin_prefetch(&m_scale.x);
        __builtin_prefetch(&m_scale.z);
    }
    // Every component of the scale times f.
    void scale(double f) { setScale(m_scale.get() * f); }
    // Component 0, 1 or 2 of the scale times f; any other axis changes nothing.
    void scaleAxis(int axis, double f);
    // The geometry's extent times the scale, component by component; (0, 0, 0)
    // without geometry.
    OVXp3 getSize() const;
    // 1 (default): back faces culled as GL is set up; 0: culling off while
    // this shape draws.
    void setCulling(int culling);
    int getCulling() const { return m_culling; }
    // 1 attaches an OVXboundingbox child named "__OVXboundingbox__" (once);
    // 0 detaches and deletes it.
    void showBoundingBox(int on);
    int isBoundingBoxShown() const { return m_boxShown; }
    // The line-stipple pattern of the selection outline (0xf0f0 at first).
    std::uint16_t getDash() const { return m_dash; }

    void draw(OVXmatrixStack& stack, OVXtransparentList* transparent) override;

private:
    // Three doubles rather than an OVXp3 (which carries a scratch array), and
    // the small fields packed behind them: a shape per vertex of a large
    // graph, each a size class smaller.
    OVXgeometry* m_geometry = nullptr;
    Triple m_scale{0, 0, 0};
    int m_drawMode = OVX_HIDDEN;
    int m_culling = 1;
    int m_boxShown = 0;
    std::uint16_t m_dash = 0xf0f0;
};

// Outlines the box of a shape (type 6, named "__OVXboundingbox__"): a unit
// cube of colour (0.8, 0.9, 1.0) drawn as line loops, stretched to the
// target's current size. Hangs as a child of its shape, which makes and
// deletes it (OVXshape::showBoundingBox).
class OVXboundingbox : public OVXobject {
public:
    explicit OVXboundingbox(OVXshape* target);
    // Releases the cube (deleting it at count 0).
    ~OVXboundingbox() override;

    OVXshape* getTarget() const { return m_target; }
    OVXgeometry* getGeometry() const { return m_geometry; }
    void draw(OVXmatrixStack& stack, OVXtransparentList* transparent) override;

private:
    OVXgeometry* m_geometry;
    OVXshape* m_target;
};
