#pragma once

#include <cstdint>
#include <vector>

#include "scene/OVXcolor.h"
#include "scene/OVXobject.h"

class OVXbatch;
class OVXcone;
class OVXmaterial;

// A node (type 8) that draws a line between the world positions of two other
// nodes, straight or as a cubic curve through a control point, with zero, one
// or two cone-shaped arrow heads pointing at the end node.
//
// The link is drawn in world coordinates wherever it hangs in the tree: its
// render() draws it with an identity frame, then renders the nodes of its
// siblings list (labels and other companions hang there); it has no children,
// no world transform of its own and runs no behaviour. The end positions are
// the world positions of the last transform update of the two nodes, so an end
// node drawn after the link shows its move one frame late.
//
// Ownership: the end nodes are not owned (they must outlive the link; a link
// with a null end draws nothing). The head cone and its material are shared:
// every link of the same colour holds one reference to one cone (two heads
// draw it twice), which goes with the last of them. Never change the cone or
// its material through getHead or getHeadMaterial.
class OVXlink : public OVXobject {
public:
    // heads: 0 none, 1 one head at the middle, 2 two heads side by side.
    OVXlink(OVXobject* from, OVXobject* to, float width, const OVXcolor& colour, int heads);
    // Lets the head cone go (the last link of its colour deletes it).
    ~OVXlink() override;

    // Draws the link (drawing 1) with an identity frame, then renders the
    // siblings list in every pass.
    void render(OVXmatrixStack& stack, OVXtransparentList* transparent, int drawing) override;
    // The line or curve and the heads, in world coordinates.
    void draw(OVXmatrixStack& stack, OVXtransparentList* transparent) override;

    OVXobject* getFrom() const { return m_from; }
    OVXobject* getTo() const { return m_to; }
    // A width changed through the reference shows once the caller reports it
    // (changed()).
    float& getWidth() { return m_width; }

    // Stores the count and takes the heads anew: the shared cone of the
    // current colour (made on a new material of that colour when no link has
    // it); a count other than 1 or 2 leaves no heads and no material.
    void setArrows(int heads);
    int getArrows() const { return m_headCount; }

    // The line's colour; the heads' material takes it as ambient and diffuse:
    // in place when this link alone holds its cone, else the link takes the
    // cone of the new colour.
    void setColor(const OVXcolor& colour);
    OVXcolor getColor() const { return m_colour; }

    // The control point's offset from the midpoint of the two ends, in the
    // link's own frame: x along the line from the end towards the start, y up
    // (for a link in a horizontal plane), z the horizontal perpendicular.
    void setCurveOffset(const OVXp3& offset)
    {
        const Triple before = m_curveOffset;
        m_curveOffset.set(offset);
        if (m_curveOffset != before)
            changed();
    }
    OVXp3 getCurveOffset() const { return m_curveOffset.get(); }
    void setCurved(int curved)
    {
        if (curved != m_curved) {
            m_curved = curved;
            changed();
        }
    }
    int isCurved() const { return m_curved; }
    // n when n >= 1, else 5.
    void setSegments(int n)
    {
        m_segments = n >= 1 ? n : 5;
        changed();
    }
    int getSegments() const { return m_segments; }
    void setArrowScale(const OVXp3& s)
    {
        const Triple before = m_headScale;
        m_headScale.set(s);
        if (m_headScale != before)
            changed();
    }
    OVXp3 getArrowScale() const { return m_headScale.get(); }

    // The label anchor as of the last drawing: the middle of a straight link,
    // the control point of a curved one ((0, 0, 0) before the first drawing).
    OVXp3& getMidpoint() { return m_midpoint; }
    // The line-stipple pattern of a selected link (0xf0f0 at first; turned by
    // one bit each time the selected link is drawn).
    std::uint16_t getDash() const { return m_dash; }
    // The head geometries (0 when not built; both heads are the same shared
    // cone), for inspection.
    OVXcone* getHead(int i) const { return i == 0 ? m_head1 : (i == 1 ? m_head2 : nullptr); }
    OVXmaterial* getHeadMaterial() const { return m_headMaterial; }

    // ---- the link's geometry, without GL ----

    // Turns stack so that a head geometry drawn under it (axis y, apex at
    // +0.25) points along the direction whose angles (elevation, heading, 0)
    // the vector start - end has (OVXp3::directionAngles): the apex lies
    // towards the end node, and the frame's x axis is perpendicular to the
    // line in its vertical plane (world up for a horizontal line).
    static void headRotation(OVXmatrixStack& stack, const OVXp3& angles);

    // The points of the cubic Bezier curve p0, p1, p2, p3 at t = i/segments,
    // i = 0 .. segments, computed by forward differences as the curve is
    // drawn. segments must be at least 1.
    static std::vector<OVXp3> curvePoints(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2,
                                          const OVXp3& p3, int segments);

    // Where a curved link's head sits: on the chord from the curve point
    // i = segments >> 1 to the next one, at its middle; angles are the
    // direction angles of that chord (start - end of the chord), for
    // headRotation(). For 5 segments that is the chord from t = 0.4 to 0.6.
    static void curveHead(const OVXp3& p0, const OVXp3& p1, const OVXp3& p2, const OVXp3& p3,
                          int segments, OVXp3& at, OVXp3& angles);

    // The control point of a curved link from start P0 to end P3 with the
    // given offset: the offset turned into the link's frame, added to the
    // middle of the ends.
    static OVXp3 controlPoint(const OVXp3& p0, const OVXp3& p3, const OVXp3& offset);

protected:
    // The curve p0, p1, p2, p3 as a line strip of `segments` pieces, and the
    // head on the chord of the middle piece.
    void drawCurve(OVXmatrixStack& stack, const OVXp3& p0, const OVXp3& p1, const OVXp3& p2,
                   const OVXp3& p3, int segments);

private:
    void drawStraight(OVXmatrixStack& stack, OVXtransparentList* transparent, const OVXp3& p0,
                      const OVXp3& p3, const OVXp3& angles);
    // The frame's batch for the line, or 0 (none, or a selected link).
    OVXbatch* batched() const;
    // Line colour and width, lighting off, and the crawling stipple of a
    // selected link with the given factor.
    void beginLines(int stippleFactor);
    static void endLines();
    // The heads by the head count at the origin of the frame on top of stack,
    // turned by the direction angles.
    void drawHeads(OVXmatrixStack& stack, OVXtransparentList* transparent, const OVXp3& angles);
    void drawHead(OVXcone* head, OVXmatrixStack& stack, OVXtransparentList* transparent);
    void deleteHeads();

    // Packed without gaps: a graph view makes a link per edge, and every byte
    // of a new link is written.
    OVXobject* m_from;
    OVXobject* m_to;
    OVXcolor m_colour;
    OVXmaterial* m_headMaterial = nullptr;  // shared by the heads' faces
    OVXcone* m_head1 = nullptr;
    OVXcone* m_head2 = nullptr;
    float m_width;
    int m_headCount = 0;
    int m_curved = 0;
    int m_segments = 5;
    std::uint16_t m_dash = 0xf0f0;
    Triple m_curveOffset{0, 0, 0};
    Triple m_headScale{1, 1, 1};
    OVXp3 m_midpoint;
};
