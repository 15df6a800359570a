// Fonts without GL: cache base names, opening faces and their character
// maps, instances and pixel sizes, the glyph table's metrics and text widths
// in DejaVu Sans, and real glyph outlines through the vectorizer.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/OVXfont.h"
#include "scene/OVXfontCache.h"
#include "scene/OVXfontFace.h"
#include "scene/OVXglyph.h"
#include "scene/OVXglyphPolygonizer.h"
#include "support/Fonts.h"

namespace {

// DejaVu Sans opened, at `points` and 96 dpi with every glyph loaded.
struct SizedFace {
    explicit SizedFace(int points, const char* path = kDejaVuSans)
    {
        opened = face.open(path);
        made = instance.create() && instance.setResolutions(96, 96) && instance.setCharSize(points);
        loaded = table.load();
    }
    OVXfontFace face;
    OVXfaceInstance instance{&face};
    OVXglyphTable table{&instance};
    int opened, made, loaded;
};

}  // namespace

TEST(FontCache, BaseNamesDropTheDirectoryAndAThreeLetterExtension)
{
    struct {
        const char* file;
        const char* base;
    } cases[] = {
        {"/usr/share/fonts/DejaVuSans.ttf", "DejaVuSans"},
        {"C:\\Windows\\Fonts\\arial.ttf", "arial"},
        {"fonts/sub\\mixed.ttf", "mixed"},
        {"DejaVuSans.ttf", "DejaVuSans"},
        {"Font.ttf2", "Font."},  // always four characters
        {"dir/.ttf", ""},
        {"abcd", ""},
        {"ab", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(OVXfontBaseName(c.file).cstr(), c.base) << c.file;
}

TEST(FontCache, NoFontWithoutACurrentGlContext)
{
    EXPECT_EQ(OVXgetFont(kDejaVuSans), nullptr);
    // Nothing was tried, so nothing is remembered.
    EXPECT_EQ(OVXfontCacheEntries().headNode(), nullptr);
}

// ---- faces ------------------------------------------------------------------------------------

TEST(FontFace, OpensTrueTypeFilesOnlyAndOnce)
{
    ScratchDir dir;
    OVXfontFace face;
    ASSERT_NE(face.getEngine(), nullptr);
    EXPECT_EQ(face.getEngine(), OVXfontEngine::get());
    EXPECT_EQ(face.isOpen(), 0);
    ASSERT_EQ(face.open(kDejaVuSans), 1);
    EXPECT_EQ(face.isOpen(), 1);
    EXPECT_EQ(face.open(kDejaVuSans), 0);  // already open

    for (const std::string& bad :
         {dir.path("missing.ttf"), dir.write("garbage.ttf", text("not a font at all")),
          dir.write("tiny.bdf", bitmapFont()), std::string()}) {
        OVXfontFace f;
        EXPECT_EQ(f.open(bad.c_str()), 0) << bad;
        EXPECT_EQ(f.isOpen(), 0);
    }
    OVXfontFace f;
    EXPECT_EQ(f.open(nullptr), 0);
}

TEST(FontFace, CodesMapThroughTheUnicodeCharacterMap)
{
    OVXfontFace face;
    ASSERT_EQ(face.open(kDejaVuSans), 1);
    // Glyph indices of DejaVu Sans: 'A' 36, 'H' 43, ' ' 3, Latin-1 E acute 139;
    // control codes have no glyph.
    EXPECT_EQ(face.glyphIndex('A'), 36);
    EXPECT_EQ(face.glyphIndex('H'), 43);
    EXPECT_EQ(face.glyphIndex(' '), 3);
    EXPECT_EQ(face.glyphIndex(0xC9), 139);
    EXPECT_EQ(face.glyphIndex(7), 0);
    EXPECT_EQ(face.glyphIndex(256), face.glyphIndex(0));
    EXPECT_EQ(face.glyphIndex(-1), face.glyphIndex(0));
}

TEST(FontFace, WithoutAUnicodeMapCodesCountFromGlyphZeroAt31)
{
    ScratchDir dir;
    Bytes patched = dejaVuWithoutUnicodeMap();
    ASSERT_FALSE(patched.empty());
    OVXfontFace face;
    ASSERT_EQ(face.open(dir.write("relabelled.ttf", patched).c_str()), 1);
    ASSERT_GT(face.handle()->num_glyphs, 255 - 31);
    EXPECT_EQ(face.glyphIndex(65), 34);
    EXPECT_EQ(face.glyphIndex(31), 0);
    EXPECT_EQ(face.glyphIndex(30), 0);
    EXPECT_EQ(face.glyphIndex(0), 0);
    EXPECT_EQ(face.glyphIndex(255), 224);
}

// ---- instances and glyphs ------------------------------------------------------------------

TEST(FaceInstance, PixelSizeIsPointsAtTheResolution)
{
    OVXfontFace closed;
    OVXfaceInstance none(&closed);
    EXPECT_EQ(none.create(), 0);
    EXPECT_FALSE(none.setCharSize(1));
    EXPECT_FALSE(none.setResolutions(96, 96));
    EXPECT_EQ(none.pixelSize(), 0);

    struct {
        int points, pixels;
    } cases[] = {{1, 1}, {12, 16}, {72, 96}};
    for (const auto& c : cases) {
        SizedFace f(c.points);
        ASSERT_TRUE(f.opened && f.made);
        EXPECT_EQ(f.instance.pixelSize(), c.pixels) << c.points;
        EXPECT_EQ(f.table.pixelSize(), c.pixels);
        EXPECT_EQ(f.instance.create(), 1);  // already made
    }
}

TEST(GlyphTable, AllCodesLoadUnhintedWithTheirMetrics)
{
    SizedFace f(1);
    ASSERT_TRUE(f.opened && f.made && f.loaded);
    // At 1 point and 96 dpi one em is 85/64 pixels; an advance of u font
    // units (2048 per em) is u * 85 / 2048 in 26.6: 'm' 1995 -> 83,
    // 'i' 569 -> 24 (hinting would round 'i' to 0).
    EXPECT_EQ(f.table.getGlyph('m')->advance(), 83);
    EXPECT_EQ(f.table.getGlyph('i')->advance(), 24);
    EXPECT_EQ(f.table.getGlyph('H')->bearingX(), 8);
    EXPECT_EQ(f.table.getGlyph('H')->getCode(), 'H');
    for (int code = 0; code < 256; code++)
        EXPECT_NE(f.table.getGlyph(code), nullptr) << code;  // .notdef where unmapped
    EXPECT_EQ(f.table.getGlyph(256), nullptr);
    EXPECT_EQ(f.table.getGlyph(-1), nullptr);

    OVXglyphTable unloaded(&f.instance);
    EXPECT_EQ(unloaded.getGlyph('A'), nullptr);
    EXPECT_EQ(unloaded.textWidth("A"), 0);
    OVXglyphTable orphan(nullptr);
    EXPECT_EQ(orphan.load(), 0);
    EXPECT_EQ(orphan.pixelSize(), 0);
    OVXglyph g(nullptr);
    EXPECT_EQ(g.load('A'), 0);
    EXPECT_EQ(g.getCode(), 'A');
    EXPECT_EQ(g.advance(), 0);
    EXPECT_EQ(g.bearingX(), 0);
}

TEST(GlyphTable, TextWidthOfAKnownString)
{
    // "Hello World" in font units: H 1540, e 1260, l 569 (x3), o 1253 (x2),
    // space 651, W 2025, r 842, d 1300.
    //  - 1 point: each advance u * 85 / 2048 rounded: 64 + 52 + 3*24 + 2*52 +
    //    27 + 84 + 35 + 54 = 492 (26.6), 7 whole pixels;
    //  - 12 points: 1024 / 2048 = half the units, rounded up at .5: 5919 (26.6),
    //    92 whole pixels.
    SizedFace one(1), twelve(12);
    EXPECT_EQ(one.table.textWidth("Hello World"), 7);
    EXPECT_EQ(twelve.table.textWidth("Hello World"), 92);
    EXPECT_EQ(twelve.table.textWidth(""), 0);
    EXPECT_EQ(twelve.table.textWidth(nullptr), 0);
    // Bytes above 127 are Latin-1 codes of the same table.
    EXPECT_EQ(twelve.table.textWidth("\xC9"), twelve.table.getGlyph(0xC9)->advance() / 64);
    EXPECT_GT(twelve.table.getGlyph(0xC9)->advance(), 0);
}

TEST(Font, WithoutAGlContextAFontMeasuresButBuildsNothing)
{
    OVXfontFace face;
    ASSERT_EQ(face.open(kDejaVuSans), 1);
    OVXfont font(&face);
    EXPECT_EQ(font.getPrecision(), 4.0);
    EXPECT_EQ(font.pixelSize(), 0);
    EXPECT_EQ(font.textWidth("abc"), 0);
    // The instance and glyphs are made, the display lists cannot be.
    EXPECT_EQ(font.create(0), 0);
    EXPECT_EQ(font.pixelSize(), 1);  // 0 points count as 1
    EXPECT_EQ(font.textWidth("Hello World"), 7);
    EXPECT_EQ(font.getListBase(), 0u);
    EXPECT_EQ(font.buildGlyph('A'), 0);
    font.drawString("A");  // nothing, and no GL call
    EXPECT_EQ(font.isBuilt('A'), 0);
}

// ---- real outlines -----------------------------------------------------------------------------

namespace {

struct AreaRecorder : OVXtessCallback {
    void begin(GLenum t) override
    {
        type = t;
        strip.clear();
    }
    void vertex(void* data) override { strip.push_back(*static_cast<OVXpoint*>(data)); }
    void end() override
    {
        for (size_t i = 2; i < strip.size(); i++) {
            const OVXpoint *a, *b, *c;
            if (type == GL_TRIANGLES) {
                if (i % 3 != 2)
                    continue;
                a = &strip[i - 2], b = &strip[i - 1], c = &strip[i];
            } else if (type == GL_TRIANGLE_FAN) {
                a = &strip[0], b = &strip[i - 1], c = &strip[i];
            } else {
                a = &strip[i - 2], b = &strip[i - 1], c = &strip[i];
            }
            area += std::fabs((b->x - a->x) * (c->y - a->y) - (c->x - a->x) * (b->y - a->y)) / 2;
        }
    }
    GLenum type = 0;
    std::vector<OVXpoint> strip;
    double area = 0;
};

}  // namespace

TEST(GlyphOutline, TheLetterOIsAnOuterContourWithItsHole)
{
    SizedFace f(12);
    OVXglyph* o = f.table.getGlyph('o');
    ASSERT_NE(o, nullptr);
    OVXglyphPolygonizer p;
    p.setPrecision(0.5);
    ASSERT_EQ(p.setGlyph(o), 1);
    OVXglyphVectorizer* v = p.getVectorizer();
    ASSERT_EQ(v->vectorize(), 1);
    ASSERT_EQ(v->contourCount(), 2);
    OVXcontour* outer = v->getContour(0);
    OVXcontour* hole = v->getContour(1);
    EXPECT_EQ(outer->isClockwise(), 1);
    EXPECT_EQ(hole->isClockwise(), 0);
    EXPECT_TRUE(outer->boxContains(*hole));
    // The glyph box: 1028 x 1176 font units of 2048 per em; 12 points at 96
    // dpi are 16 pixels per em (outline points are rounded to 1/64).
    EXPECT_NEAR(outer->maxX() - outer->minX(), 1028 * 16 / 2048.0, 0.05);
    EXPECT_NEAR(outer->maxY() - outer->minY(), 1176 * 16 / 2048.0, 0.05);
    // Vectorizing again gives the same contours in the same places.
    ASSERT_EQ(v->vectorize(), 1);
    EXPECT_EQ(v->getContour(0), outer);
    EXPECT_EQ(outer->isClockwise(), 1);
    AreaRecorder r;
    ASSERT_EQ(p.tessellate(&r), 1);
    EXPECT_NEAR(r.area, std::fabs(outer->area()) - std::fabs(hole->area()), 1e-6);
    EXPECT_GT(r.area, 0.0);
}

TEST(GlyphOutline, AtTheFontsOwnSizeArcsBecomeChords)
{
    // 1 point at precision 4: no arc of a glyph spans 6 units, so every arc
    // is replaced by its start point; the letter l is a plain rectangle.
    SizedFace f(1);
    OVXglyphVectorizer v;
    v.setPrecision(4.0);
    ASSERT_EQ(v.setGlyph(f.table.getGlyph('l')), 1);
    ASSERT_EQ(v.vectorize(), 1);
    ASSERT_EQ(v.contourCount(), 1);
    EXPECT_EQ(v.getContour(0)->count(), 4);
    EXPECT_EQ(v.getContour(0)->isClockwise(), 1);
    // 'o' at 1 point: 24 outline points, of which the on-curve ones and the
    // midpoints between control points remain; fewer than at 12 points.
    ASSERT_EQ(v.setGlyph(f.table.getGlyph('o')), 1);
    ASSERT_EQ(v.vectorize(), 1);
    EXPECT_LE(v.getContour(0)->count() + v.getContour(1)->count(), 24);
}
