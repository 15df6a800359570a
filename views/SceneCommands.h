#pragma once

#include <functional>

#include "foundation/String.h"
#include "scene/OVXp3.h"

class GraphView;
class OVXmaterial;
class OVXobject;
class OVXscene;
class OVXshape;
struct OVXcontext;

// What every 3D window (graph editor, rule editor, interpreter window) does
// the same way with its views: the ground plane and its draw modes, zoom to
// fit and the bounds it rests on, and the screenshot file. The window-level
// commands that also touch menus, dialogs and canvases are in
// ViewCommands.h.
//
// Thread safety: GUI thread; the scene changes happen between repaints (or
// under the render lock where a worker may change the same world).

// ---- the ground ----------------------------------------------------------------------------------

// Command ids of the ground modes, shared by the three windows.
enum GroundCommand : int {
    HideGround = 48,
    WireframeGround = 49,
    SolidGround = 50,
    TransparentGround = 51,
};

// The ground "__GRID__": a 32 x 32 checkerboard of 8 x 8 cells of the two
// materials in the x-z plane at the origin, immovable, both faces drawn,
// solid, subtype 0 (the graph view leaves it alone), added at the top level
// of world, which owns it. The window makes the two materials (grey 0.6 and
// 0.7) and keeps them; two grounds may share them.
OVXshape* makeGround(OVXscene* world, OVXmaterial* first, OVXmaterial* second);

// Ground mode `id` (48 hidden, 49 polygon outlines, 50 solid, 51 solid and
// translucent) on each ground, the alpha (1.0 for 49 and 50, 0.5 for 51,
// unchanged for 48) on the two materials. False for any other id.
bool setGroundMode(int id, std::initializer_list<OVXshape*> grounds, OVXmaterial* first, OVXmaterial* second);

// ---- bounds and zoom to fit -----------------------------------------------------------------------

// Widens min and max to the world box of the shapes below node: children that
// are shapes of subtype -1 (vertex shapes) and siblings that are shapes of any
// subtype, each with what lies below it; the ground ("__GRID__"), links,
// labels and handles are not counted. reset 1 starts from the empty box
// (1e39 / -1e39). A turned shape counts with the box of its turned extent; a
// shape whose world box is not finite, or reaches beyond the range of single
// precision in which GL draws (about 3.4e38), shows nowhere and is left out
// (what hangs below it still counts where it is drawable).
void SceneBounds(OVXobject* node, OVXp3& min, OVXp3& max, int reset);

// Places the world camera of the view so that the box of its vertex shapes
// (SceneBounds) and the labels that show fill the view with a small margin:
// the camera looks at the centre of the box of both from the distance at
// which every corner of the shapes' box and of each label's text lies inside
// its field of view, for the camera's aspect (the canvas's). A label counts
// with the box of its glyphs, where and as turned as the next frame shows it
// for the new camera (its behaviour runs here to place it); a label whose
// font cannot be used in the view's GL context, or whose text has no glyph,
// shows nothing and counts for nothing. The top, front and left cameras
// (viewpoints 1, 2, 3) keep their orientation; the perspective camera (0)
// looks at the centre from the front (+z), 30 degrees down. A box of one
// point is framed as a unit cube around it. The far plane of a perspective
// camera is moved out when the box reaches beyond it. Other viewpoints change
// nothing. False, and the camera unchanged, when the world has no vertex
// shape that SceneBounds counts, or when the box is too large to frame
// within GL's range. Takes the render lock for the view's context.
bool zoomToFit(GraphView* view);

// ---- screenshots ---------------------------------------------------------------------------------

// Writes a binary PPM file ("P6", width and height, 255, then the rows top
// first, 3 bytes per pixel) whose rows readRow fills, asked for row numbers
// counted from the bottom as GL does (height - 1 first). The file is replaced
// only when it was written completely; false otherwise (an existing file
// stays as it was, nothing is left under the name), with *reason (when
// given) why, for zx::fileErrorText: the system's errno, or the refusal of a
// target that is no regular file (EISDIR, zx::notRegularFile; such a target
// is not opened). A symbolic link at the target is replaced; the file it
// names is not touched.
bool writeScreenshot(const String& file, int width, int height,
                     const std::function<void(int row, unsigned char* rgb)>& readRow, int* reason = nullptr);

// The picture a GL window shows, as a PPM file: under the render lock the
// context's world is drawn once more into the back buffer and read back
// (width x height pixels from the lower left corner); the file is written
// afterwards, outside the lock, as writeScreenshot does. False for a null
// context (*reason 0) or when the file cannot be written.
bool writeSceneScreenshot(OVXcontext* context, int width, int height, const String& file, int* reason = nullptr);
