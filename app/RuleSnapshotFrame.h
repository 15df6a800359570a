#pragma once

#include <memory>

#include <wx/frame.h>

#include "foundation/String.h"
#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"

class DirectedGraph;
class DirectedGraphRule;
class GraphView;
class OVXCanvas;
class RasterImage;

// The two sides of a rule as copies, their interface pairs numbered: for each
// vertex pair of the rule's interface, in the interface's order, and then for
// each edge pair, the text of a counter from 1 and ":" ("1:", "2:", ...) is
// added as the string attribute "__mark__" to both copied elements of the
// pair (an element that has a mark keeps it). The rule itself is only read.
// A missing side gives an empty graph.
struct MarkedSides {
    std::unique_ptr<DirectedGraph> left;
    std::unique_ptr<DirectedGraph> right;
};
MarkedSides markedSides(DirectedGraphRule* rule);

// Where the rule pictures' camera stands for the box (min, max) of a scene:
// with size = max - min, centre = (min + max) / 2, d = |size| and
// distance = d / (2.5 cos 45) (cos of 45 radians), the point
// -(centre + (0.2, 1.1, 0.5) (distance + 1.5)) when |max.y| + |min.y| is below
// 3.0, else -(centre + (0.65, 0.25, 1.1) distance).
OVXp3 snapshotCameraPosition(const OVXp3& min, const OVXp3& max);

// "Preview v1": a small window with one 3D view that makes pictures of graph
// rules, the left-hand side beside the right-hand side, written as PNG files.
// The module editor's HTML export makes one for the length of an export.
//
// The pictures are drawn off screen, into a framebuffer object of exactly the
// picture's size in the canvas's GL context: the window's size, place and
// stacking do not change them. The window shows the side drawn last.
//
// The rule is never changed: the view draws numbered copies of its sides
// (markedSides), so that a rule that a running transformation unit uses
// stays as it is. The sides are copied under the render lock.
//
// Thread safety: GUI thread only. Drawing and reading back happen under the
// render lock with the canvas's context current, so that another thread
// drawing its own window between the two cannot leave its context current.
class RuleSnapshotFrame : public wxFrame {
public:
    // Width and height of one half of a picture, by size code: 0 160 x 100,
    // 1 320 x 200, 2 251 x 200, 3 512 x 365, 4 640 x 480. False for any other
    // code.
    static bool halfSize(int sizeCode, int& width, int& height);

    // Builds and shows the window: client area 320 x 200 filled by the
    // canvas, a white background, an empty graph view, the canvas repainting
    // once a second.
    explicit RuleSnapshotFrame(wxFrame* parent);
    // Stops the repaint timer; the view (and the side it shows) goes before
    // the canvas.
    ~RuleSnapshotFrame() override;
    RuleSnapshotFrame(const RuleSnapshotFrame&) = delete;
    RuleSnapshotFrame& operator=(const RuleSnapshotFrame&) = delete;

    // Writes the picture of the rule as a PNG file: 2w x h pixels (w x h by
    // the size code), the left-hand side on leftBackground in columns 0 to
    // w - 1, the right-hand side on rightBackground in the rest, the interface
    // pairs numbered on both. 1 when the file was written; 0 for a null rule
    // or another size code (nothing is drawn or changed then), or when the
    // picture could not be drawn or the file not written. The file is written
    // as RasterImage::savePNG writes it (all or nothing, links replaced, no
    // FIFO or device opened); on 0, *reason (when given) is savePNG's reason,
    // 0 when nothing was drawn.
    int renderRule(DirectedGraphRule* rule, const String& file, int sizeCode, OVXcolor leftBackground,
                   OVXcolor rightBackground, int* reason = nullptr);
    // The left-hand side alone, w x h, without numbers, on background; 1 when
    // written, 0 as for renderRule.
    int renderSide(DirectedGraphRule* rule, const String& file, int sizeCode, OVXcolor background,
                   int* reason = nullptr);
    // The picture renderRule writes, without the file: empty when renderRule
    // would give 0 before writing.
    RasterImage rulePicture(DirectedGraphRule* rule, int sizeCode, const OVXcolor& leftBackground,
                            const OVXcolor& rightBackground);

    // Aims the world camera at every vertex shape of the view
    // (snapshotCameraPosition of the world's bounds), looking at the centre
    // and turned by (0, 90, 0) degrees. Takes the render lock.
    void fitCamera();

    OVXCanvas* getCanvas() const { return m_canvas; }
    GraphView* getView() const { return m_view; }

private:
    void showSize(int width, int height);
    bool drawSide(std::unique_ptr<DirectedGraph> side, const OVXcolor& background, RasterImage& image,
                  int column, int width, int height);

    OVXCanvas* m_canvas;
    GraphView* m_view;
};
