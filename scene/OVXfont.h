#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/OVXglLists.h"
#include "scene/OVXglyphAtlas.h"

class OVXfontFace;
class OVXfaceInstance;
class OVXglyphTable;

// One glyph as indexed triangles in the xy plane, as its display list draws
// it (relative to the pen), and how far it moves the pen. A code without a
// usable glyph has no triangles and does not move the pen.
struct OVXglyphMesh {
    std::vector<float> xy;        // x, y per corner
    std::vector<unsigned> indices;  // three per triangle
    double advance = 0;
    // The box of the corners (all 0 without corners).
    float left = 0, right = 0, bottom = 0, top = 0;
};

// What gathering a text for a frame needs of its glyphs in one font, worked
// out at its first gathering and kept by the text's node until its text or
// font changes (OVXbatch::addText): the centre of the glyph boxes along the
// pen's way and half their diagonal, and whether every glyph with polygons
// has an atlas tile (asked only when the text is first small on screen).
// Single precision, the half diagonal rounded up so that the circle still
// holds the boxes: one per label of a large graph.
struct OVXtextRun {
    float x = 0, y = 0, halfDiagonal = 0;
    bool measured = false;
    bool any = false;        // some glyph has corners (else nothing is drawn)
    std::int8_t tiled = -1;  // -1 until asked
};

// A face at one size with one GL display list per character code 0..255:
// each list draws the code's glyph as flat filled polygons in the xy plane
// (baseline y = 0, from the pen position along +x) and moves the pen on by
// the glyph's advance. Lists are compiled one code at a time at its first
// use, so each character is tessellated at most once per font.
//
// The lists belong to the GL context current when create() ran (see
// OVXglLists); the font builds and draws only while that context is current,
// and deletes its lists there. Fonts are normally made and kept by the font
// cache (OVXfontCache.h), one per font file and GL window.
//
// Thread safety: used by the thread that renders, under the render lock.
class OVXfont {
public:
    // face is not owned and must outlive the font. Nothing is made yet.
    explicit OVXfont(OVXfontFace* face);
    // Deletes the display lists (in their own context, see OVXglLists), the
    // glyph table and the instance; not the face.
    virtual ~OVXfont();
    OVXfont(const OVXfont&) = delete;
    OVXfont& operator=(const OVXfont&) = delete;

    // Makes the instance at `points` (below 1 counts as 1) and 96 dpi, loads
    // the glyphs of all 256 codes and reserves 256 display-list names in the
    // current GL context. 1 on success; what was made before a failure stays
    // and is freed by the destructor.
    int create(int points);
    // The curve precision given to glyphs built from now on (4.0 at first).
    void setPrecision(double p) { m_precision = p; }
    double getPrecision() const { return m_precision; }

    // Compiles code's display list once (a code without a usable glyph gets an
    // empty list, which draws nothing and does not move the pen). 0 for a code
    // outside 0..255, before create() succeeded, or while another GL context
    // is current; else 1.
    int buildGlyph(int code);
    void buildRange(int first, int last);
    // buildGlyph() for every byte of text not yet built; nothing for null.
    void buildString(const char* text);
    // Draws the bytes of text (as codes 0..255, up to the terminating zero)
    // from the current GL origin, building missing lists first (in a pick
    // pass the glyphs are drawn directly, see OVXglPickPass). The GL matrix
    // is the same afterwards. Nothing for null, before create() succeeded,
    // or while another GL context is current.
    void drawString(const char* text);

    // Whether drawString would draw now: create() succeeded and the GL
    // context of the font's lists is current.
    bool canDraw() const;
    // code's glyph as triangles (for drawing many texts at once, OVXbatch),
    // tessellated at its first use with the precision then and kept; 0 for a
    // code outside 0..255 or before create() succeeded. Needs no GL context.
    const OVXglyphMesh* glyphMesh(int code)
    {
        // Texts are gathered glyph by glyph every frame: a made mesh costs
        // no call.
        if (code >= 0 && code < 256 && m_meshBuilt && m_meshBuilt[static_cast<unsigned>(code)])
            return &m_meshes[static_cast<unsigned>(code)];
        return makeGlyphMesh(code);
    }
    // The box of text's glyph meshes as drawString lays them out from the
    // pen's start (x along the baseline, y up, in the font's units); false,
    // leaving the box as it was, when no glyph of the text has polygons, so
    // that the text shows nothing. Needs no GL context.
    bool textBox(const char* text, double& left, double& right, double& bottom, double& top);
    // code's glyph as a tile of the font's atlas (for text small on screen,
    // OVXglyphAtlas), made at its first use; 0 for a code whose glyph has no
    // polygons or no room in the atlas, and where glyphMesh gives 0. Needs no
    // GL context.
    const OVXglyphAtlas::Tile* glyphTile(int code);
    // Binds the atlas's texture (see OVXglyphAtlas::bind); false while
    // canDraw() is not true or when GL gives no texture.
    bool bindAtlas();

    // The instance's pixel size; 0 without glyph table.
    int pixelSize() const;
    // The width of text in whole pixels of the instance's size; 0 without
    // glyph table.
    int textWidth(const char* text) const;

    OVXfontFace* getFace() const { return m_face; }
    OVXglyphTable* getGlyphTable() const { return m_glyphs; }
    // The first of the 256 list names, 0 before create() succeeded.
    GLuint getListBase() const { return m_lists.get(0); }
    int isBuilt(int code) const;

private:
    const OVXglyphMesh* makeGlyphMesh(int code);
    void compileGlyph(int code);
    // The glyph's polygons and the pen's move, into GL as they are made.
    void emitGlyph(int code);

    OVXfontFace* m_face;
    OVXfaceInstance* m_instance = nullptr;
    OVXglyphTable* m_glyphs = nullptr;
    int* m_built = nullptr;  // 256 flags: non-zero once the code's list was compiled
    // 256 glyph meshes, each made at its first use (m_meshBuilt, made after
    // them).
    std::unique_ptr<OVXglyphMesh[]> m_meshes;
    std::unique_ptr<bool[]> m_meshBuilt;
    OVXglLists m_lists{1};   // slot 0: the 256 lists of the codes
    OVXglyphAtlas m_atlas;
    double m_precision = 4.0;
};
