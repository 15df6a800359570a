// 3D text drawn on surfaceless EGL in DejaVu Sans: where a label's glyphs
// land, the display lists of a font, and the font cache per GL window:
// lookup, remembered failures, and release with the window's own context.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "scene/OVXfont.h"
#include "scene/OVXfontCache.h"
#include "scene/OVXlibrary.h"
#include "scene/OVXtext.h"
#include "support/EglWindow.h"
#include "support/Fonts.h"
#include "support/GlScene.h"

namespace {

const OVXcolor kOrange(1, 0.5, 0);

bool isOrange(EglContext::Rgba p) { return p.r > 250 && std::abs(p.g - 128) <= 2 && p.b < 5; }

int cacheSize()
{
    int n = 0;
    for (auto* e = OVXfontCacheEntries().headNode(); e; e = e->next)
        n++;
    return n;
}

int entriesOf(OVXcontext* c)
{
    int n = 0;
    for (auto* e = OVXfontCacheEntries().headNode(); e; e = e->next)
        n += e->item->context == c ? 1 : 0;
    return n;
}

// The box of the lit pixels of a frame.
struct Box {
    int c0 = 1 << 30, c1 = -1, r0 = 1 << 30, r1 = -1, lit = 0, orange = 0;
};

template <class Pixels>
Box litBox(int size, Pixels rowOf)
{
    Box b;
    for (int r = 0; r < size; r++) {
        std::vector<EglContext::Rgba> row = rowOf(r);
        for (int c = 0; c < size; c++) {
            const EglContext::Rgba& p = row[c];
            if (p.r == 0 && p.g == 0 && p.b == 0)
                continue;
            b.lit++;
            b.orange += isOrange(p) ? 1 : 0;
            b.c0 = std::min(b.c0, c), b.c1 = std::max(b.c1, c);
            b.r0 = std::min(b.r0, r), b.r1 = std::max(b.r1, r);
        }
    }
    return b;
}

// Labels on a bare context (no registered window): their fonts are cached
// under the record 0 and released when the test ends.
class TextDraw : public GlScene {
protected:
    void TearDown() override { OVXreleaseFonts(nullptr); }

    OVXtextLabel* label(const std::string& text, double size, const OVXp3& at,
                        const std::string& font = kDejaVuSans)
    {
        OVXtextLabel* l = new OVXtextLabel(font.c_str(), text.c_str(), size, kOrange, at, OVXquaternion());
        root.attach(l, 0, 0);
        return l;
    }

    Box box() { return litBox(kSize, [this](int r) { return gl.row(r); }); }
};

}  // namespace

// ---- labels ------------------------------------------------------------------------------

TEST_F(TextDraw, ALabelDrawsItsGlyphsOnTheBaselineFromItsOrigin)
{
    OVXtextLabel* l = label("H", 2.0, OVXp3(-1.5, -1, 0));
    EXPECT_EQ(l->getType(), OVX_TEXTLABEL);
    frame();
    // 'H' at 1 point: bearing 8/64, width 48/64, height 62/64 units, all
    // straight edges. At size 2 it covers x -1.25 .. 0.25 and y -1 .. 0.9375:
    // the pixel centres of columns 12..35 and rows 16..46.
    Box b = box();
    EXPECT_EQ(b.c0, 12);
    EXPECT_EQ(b.c1, 35);
    EXPECT_EQ(b.r0, 16);
    EXPECT_EQ(b.r1, 46);
    EXPECT_EQ(b.orange, b.lit);
    EXPECT_NE(l->getFont(), nullptr);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(TextDraw, EachGlyphMovesThePenByItsAdvance)
{
    // 'H' advances 64/64 = 1 unit: at size 1 the second H covers x -0.375 ..
    // 0.375, with a gap after the first (-1.375 .. -0.625).
    label("HH", 1.0, OVXp3(-1.5, -1, 0));
    frame();
    Box b = box();
    EXPECT_EQ(b.c0, 10);
    EXPECT_EQ(b.c1, 37);
    EXPECT_EQ(b.r0, 16);
    EXPECT_EQ(b.r1, 30);
    for (int r = 0; r < kSize; r++)
        EXPECT_TRUE(isBackground(atPixel(24, r))) << r;
}

TEST_F(TextDraw, TheLabelsFrameTurnsTheText)
{
    // Turned by 90 degrees about z, "HH" at size 1 runs along y: two glyphs
    // 0.75 units wide, one advance apart (1.75 units, 28 pixels), each 0.97
    // units (15.5 pixels) high across.
    label("HH", 1.0, OVXp3(0, 0, 0))->setOrientation(OVXp3(0, 0, 90));
    frame();
    Box b = box();
    EXPECT_NEAR(b.r1 - b.r0 + 1, 28, 1);
    EXPECT_NEAR(b.c1 - b.c0 + 1, 15.5, 1);
}

TEST_F(TextDraw, EmptyAndUnusualTexts)
{
    OVXtextLabel* l = label("", 2.0, OVXp3(-1.5, -1, 0));
    glDisable(GL_CULL_FACE);
    frame();
    EXPECT_EQ(box().lit, 0);
    // Culling and lighting are on after every label.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // Bytes above 127 are the Latin-1 codes of the same table.
    l->setText("\xC9");
    frame();
    EXPECT_GT(box().orange, 20);
    EXPECT_EQ(l->getFont()->isBuilt(0xC9), 1);
    // A space draws nothing.
    l->setText(" ");
    frame();
    EXPECT_EQ(box().lit, 0);
}

TEST_F(TextDraw, GlyphListsAreBuiltOnceForTheCodesDrawn)
{
    OVXtextLabel* a = label("Ab", 1.0, OVXp3(-1.5, 0, 0));
    OVXtextLabel* b = label("bc", 1.0, OVXp3(-1.5, -1, 0));
    frame();
    OVXfont* font = a->getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(b->getFont(), font);  // one font per file and window
    EXPECT_EQ(cacheSize(), 1);
    GLuint base = font->getListBase();
    ASSERT_NE(base, 0u);
    for (int code : {'A', 'b', 'c'}) {
        EXPECT_EQ(font->isBuilt(code), 1) << char(code);
        EXPECT_TRUE(glIsList(base + code));
    }
    EXPECT_EQ(font->isBuilt('B'), 0);
    // Later frames replay the lists.
    frame();
    frame();
    EXPECT_EQ(a->getFont(), font);
    EXPECT_EQ(font->getListBase(), base);
    EXPECT_EQ(cacheSize(), 1);
    EXPECT_EQ(font->buildGlyph(256), 0);
    EXPECT_EQ(font->buildGlyph(-1), 0);
    EXPECT_EQ(font->buildGlyph('A'), 1);  // already built
    font->buildRange('0', '9');
    EXPECT_EQ(font->isBuilt('5'), 1);
    EXPECT_EQ(font->getPrecision(), 4.0);
}

TEST_F(TextDraw, LabelsInUnusableFontsDrawNothing)
{
    ScratchDir dir;
    std::string bitmap = dir.write("tiny.bdf", bitmapFont());
    label("H", 2.0, OVXp3(-1.5, -1, 0), bitmap);
    label("H", 2.0, OVXp3(-1.5, -1, 0), dir.path("missing.ttf"));
    label("H", 2.0, OVXp3(-1.5, -1, 0), "");
    frame();
    EXPECT_EQ(box().lit, 0);
    // Each failed file is remembered once for the window.
    EXPECT_EQ(cacheSize(), 3);
    for (auto* e = OVXfontCacheEntries().headNode(); e; e = e->next) {
        EXPECT_EQ(e->item->font, nullptr);
        EXPECT_EQ(e->item->face, nullptr);
    }
    frame();
    EXPECT_EQ(cacheSize(), 3);
}

TEST_F(TextDraw, FilesOfOneBaseNameShareAFontWhateverTheirDirectory)
{
    OVXfont* f = OVXgetFont(kDejaVuSans);
    ASSERT_NE(f, nullptr);
    // Found by its base name before any file is opened.
    EXPECT_EQ(OVXgetFont("C:\\fonts\\DejaVuSans.ttf"), f);
    EXPECT_EQ(OVXgetFont("elsewhere/DejaVuSans.ttf"), f);
    EXPECT_EQ(cacheSize(), 1);
    const OVXfontCacheEntry& e = *OVXfontCacheEntries().headNode()->item;
    EXPECT_TRUE(e.baseName == "DejaVuSans");
    EXPECT_EQ(e.font, f);
    EXPECT_EQ(e.face, f->getFace());
    EXPECT_EQ(f->pixelSize(), 1);
    EXPECT_EQ(f->textWidth("Hello World"), 7);
}

// ---- per window ----------------------------------------------------------------------------

namespace {

OVXtextLabel* addLabel(EglWindow& w, const std::string& font = kDejaVuSans)
{
    OVXtextLabel* l = new OVXtextLabel(font.c_str(), "Hi", 1.0, kOrange, OVXp3(-1, -0.5, 0),
                                       OVXquaternion());
    w.scene->add(l, nullptr, 0);
    return l;
}

int orangePixels(EglWindow& w)
{
    OVXlock(w.context);
    Box b = litBox(w.gl.width(), [&](int r) { return w.gl.row(r); });
    OVXunlock();
    return b.orange;
}

bool isListIn(EglWindow& w, GLuint list)
{
    OVXlock(w.context);
    bool is = glIsList(list);
    OVXunlock();
    return is;
}

OVXfont* fontIn(EglWindow& w, const char* file = kDejaVuSans)
{
    OVXlock(w.context);
    OVXfont* f = OVXgetFont(file);
    OVXunlock();
    return f;
}

}  // namespace

TEST(FontCachePerWindow, EachWindowHasItsOwnFontsAndFindsThemAgain)
{
    EglWindow a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    OVXtextLabel* la = addLabel(a);
    OVXtextLabel* lb = addLabel(b);
    a.paint();
    b.paint();
    EXPECT_GT(orangePixels(a), 20);
    EXPECT_GT(orangePixels(b), 20);
    ASSERT_NE(la->getFont(), nullptr);
    EXPECT_NE(la->getFont(), lb->getFont());
    EXPECT_EQ(entriesOf(a.context), 1);
    EXPECT_EQ(entriesOf(b.context), 1);
    // b's entry is newer, yet a still finds its own: windows drawing in turn
    // add nothing more.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(fontIn(a), la->getFont());
        EXPECT_EQ(fontIn(b), lb->getFont());
        a.paint();
        b.paint();
    }
    EXPECT_EQ(cacheSize(), 2);
}

TEST(FontCachePerWindow, UnregisteringAWindowReleasesOnlyItsFontsInItsOwnContext)
{
    EglWindow a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    OVXtextLabel* la = addLabel(a);
    OVXtextLabel* lb = addLabel(b);
    a.paint();
    b.paint();
    GLuint listA = la->getFont()->getListBase() + 'H';
    GLuint listB = lb->getFont()->getListBase() + 'H';
    // Both contexts count their lists from the same start.
    EXPECT_EQ(listA, listB);
    ASSERT_TRUE(isListIn(a, listA));

    ASSERT_EQ(OVXunregisterContext(a.context), 1);
    a.context = nullptr;
    EXPECT_EQ(entriesOf(b.context), 1);
    EXPECT_EQ(cacheSize(), 1);
    ASSERT_TRUE(a.gl.makeCurrent());
    EXPECT_FALSE(glIsList(listA));  // deleted in a's context
    a.gl.release();
    EXPECT_TRUE(isListIn(b, listB));
    b.paint();
    EXPECT_GT(orangePixels(b), 20);
    EXPECT_EQ(lb->getFont(), fontIn(b));
    delete a.scene;  // its label frees no font
    a.scene = nullptr;
}

TEST(FontCachePerWindow, AFailedFontIsNotTriedAgainUntilTheWindowGoes)
{
    ScratchDir dir;
    std::string late = dir.path("DejaVuLate.ttf");
    auto a = std::make_unique<EglWindow>();
    ASSERT_TRUE(a->ok());
    OVXtextLabel* l = addLabel(*a, late);
    a->paint();
    EXPECT_EQ(orangePixels(*a), 0);
    // The file appears, but this window does not open it again.
    dir.write("DejaVuLate.ttf", readFile(kDejaVuSans));
    a->paint();
    a->paint();
    EXPECT_EQ(orangePixels(*a), 0);
    EXPECT_EQ(l->getFont(), nullptr);
    EXPECT_EQ(entriesOf(a->context), 1);
    // Another window tries it afresh.
    EglWindow b;
    ASSERT_TRUE(b.ok());
    addLabel(b, late);
    b.paint();
    EXPECT_GT(orangePixels(b), 20);
    // The failure goes with its window.
    OVXcontext* ca = a->context;
    a.reset();
    EXPECT_EQ(entriesOf(ca), 0);
    EXPECT_EQ(cacheSize(), 1);
}

TEST(FontCachePerWindow, ALabelLooksItsFontUpAgainAfterTheFontsWereReleased)
{
    EglWindow w;
    ASSERT_TRUE(w.ok());
    OVXtextLabel* l = addLabel(w);
    w.paint();
    OVXfont* before = l->getFont();
    ASSERT_NE(before, nullptr);
    OVXlock(w.context);
    OVXreleaseFonts(w.context);
    OVXunlock();
    EXPECT_EQ(cacheSize(), 0);
    w.paint();  // the label must not use the deleted font
    EXPECT_GT(orangePixels(w), 20);
    EXPECT_EQ(cacheSize(), 1);
    EXPECT_EQ(l->getFont(), fontIn(w));
    // setFont forgets the font; the next drawing finds the cached one again.
    EXPECT_EQ(l->setFont(kDejaVuSans), 1);
    EXPECT_EQ(l->getFont(), nullptr);
    w.paint();
    EXPECT_EQ(l->getFont(), fontIn(w));
}

// Labels of two fonts drawn in turn in one frame (the newest first: sans,
// bold, sans), a label changing its font, and the same font in a second
// window: each label draws with the font of its own file in its window.
TEST(FontCachePerWindow, LabelsOfSeveralFontsEachFindTheirOwnInEachWindow)
{
    const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    EglWindow w;
    ASSERT_TRUE(w.ok());
    OVXtextLabel* a = addLabel(w);
    OVXtextLabel* b = addLabel(w, bold);
    OVXtextLabel* c = addLabel(w);
    EXPECT_EQ(a->getFontFile(), kDejaVuSans);
    EXPECT_EQ(b->getFontFile(), bold.c_str());
    w.paint();
    ASSERT_NE(a->getFont(), nullptr);
    ASSERT_NE(b->getFont(), nullptr);
    EXPECT_EQ(a->getFont(), fontIn(w));
    EXPECT_EQ(c->getFont(), a->getFont());
    EXPECT_EQ(b->getFont(), fontIn(w, bold.c_str()));
    EXPECT_NE(b->getFont(), a->getFont());

    EXPECT_EQ(c->setFont(bold.c_str()), 1);
    EXPECT_EQ(c->getFontFile(), bold.c_str());
    EXPECT_EQ(a->getFontFile(), kDejaVuSans);
    w.paint();
    EXPECT_EQ(c->getFont(), b->getFont());
    EXPECT_EQ(a->getFont(), fontIn(w));

    EglWindow other;
    ASSERT_TRUE(other.ok());
    OVXtextLabel* d = addLabel(other);
    other.paint();
    EXPECT_EQ(d->getFont(), fontIn(other));
    EXPECT_NE(d->getFont(), a->getFont());
    EXPECT_GT(orangePixels(other), 20);
    c->setFont("");
    EXPECT_TRUE(c->getFontFile().isEmpty());
}

TEST(FontCachePerWindow, ExitReleasesEveryFontWithoutTheWindows)
{
    auto w = std::make_unique<EglWindow>();
    ASSERT_TRUE(w->ok());
    addLabel(*w);
    w->paint();
    ASSERT_EQ(cacheSize(), 1);
    OVXexit();  // the record and its lists are forgotten, the fonts deleted
    EXPECT_EQ(cacheSize(), 0);
    w->context = nullptr;  // deleted by OVXexit
}
