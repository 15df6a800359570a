/*
 * Copies glyph outlines out of the face's single glyph slot into per-glyph vectors, so that later
 * loads into that slot leave them intact. A table keeps 256 such glyphs for one face instance.
 * load activates the instance, loads the glyph unhinted and without bitmaps, and passes the
 * outline to copyFrom, which checks and copies it. setOutline takes the same copy path for
 * outlines from elsewhere. getOutline hands back a library outline struct that points into the
 * stored vectors.
 */
#include "scene/OVXglyph.h"

#include <new>

#include "scene/OVXfontFace.h"

// ---- glyph -------------------------------------------------------------------------------

OVXglyph::OVXglyph(OVXfaceInstance* instance) : m_instance(instance) {}

int OVXglyph::load(int code)
{
    // Code and outline are reset first, so any failure below leaves the glyph unloaded but with
    // its new code.
    m_code = code;
    m_outline.reset();
    if (!m_instance || !m_instance->handle())
        return 0;
    OVXfontFace* face = m_instance->getFace();
    // The instance must activate before the face's shared slot is used.
    if (!face || !face->handle() || !m_instance->activate())
        return 0;
    FT_Face f = face->handle();
    if (FT_Load_Glyph(f, static_cast<FT_UInt>(face->glyphIndex(code)),
                      FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return 0;
    // Bitmaps and other formats have no outline to copy, so they count as failures.
    if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return 0;
    return copyFrom(f->glyph->outline, f->glyph->metrics);
}

int OVXglyph::setOutline(int code, const FT_Outline& outline, const FT_Glyph_Metrics& metrics)
{
    m_code = code;
    m_outline.reset();
    return copyFrom(outline, metrics);
}

int OVXglyph::copyFrom(const FT_Outline& outline, const FT_Glyph_Metrics& metrics)
{
    int points = outline.n_points, contours = outline.n_contours;
    // Negative counts, or null arrays behind positive counts, are rejected before any array is
    // read.
    if (points < 0 || contours < 0 || (points > 0 && (!outline.points || !outline.tags)) ||
        (contours > 0 && !outline.contours))
        return 0;
    // Example: with 10 points, contour ends 3, 9 pass; ends 3, 3 (not rising) or 3, 10 (past the
    // last point) fail.
    int last = -1;
    for (int i = 0; i < contours; i++) {
        int end = outline.contours[i];
        if (end <= last || end >= points)
            return 0;
        last = end;
    }
    // The nothrow new and the bad_alloc catch turn an allocation failure into 0, leaving the glyph
    // unloaded.
    std::unique_ptr<Outline> copy(new (std::nothrow) Outline);
    if (!copy)
        return 0;
    try {
        copy->points.assign(outline.points, outline.points + points);
        for (int i = 0; i < points; i++)
            copy->tags.push_back(static_cast<unsigned char>(outline.tags[i]));
        for (int i = 0; i < contours; i++)
            copy->contours.push_back(static_cast<short>(outline.contours[i]));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Outline and metrics are set only after the whole copy succeeded.
    m_outline = std::move(copy);
    m_metrics = metrics;
    return 1;
}

int OVXglyph::bearingX() const { return m_outline ? static_cast<int>(m_metrics.horiBearingX) : 0; }

int OVXglyph::advance() const { return m_outline ? static_cast<int>(m_metrics.horiAdvance) : 0; }

int OVXglyph::getOutline(FT_Outline& out) const
{
    if (!m_outline)
        return 0;
    // Zeroes the fields not set below, such as flags, so the view carries no stale values.
    out = FT_Outline();
    // The library's own field types (they changed between its releases).
    out.n_points = static_cast<decltype(out.n_points)>(m_outline->points.size());
    out.n_contours = static_cast<decltype(out.n_contours)>(m_outline->contours.size());
    // const_cast because the library's struct has non-const pointers; writing through them would
    // change this glyph's stored outline.
    out.points = const_cast<FT_Vector*>(m_outline->points.data());
    out.tags = reinterpret_cast<decltype(out.tags)>(const_cast<unsigned char*>(m_outline->tags.data()));
    out.contours = reinterpret_cast<decltype(out.contours)>(const_cast<short*>(m_outline->contours.data()));
    return 1;
}

// ---- table -------------------------------------------------------------------------------

OVXglyphTable::OVXglyphTable(OVXfaceInstance* instance) : m_instance(instance) {}

OVXglyphTable::~OVXglyphTable() { clear(); }

void OVXglyphTable::clear()
{
    // Deleting and nulling every slot leaves no dangling entries if a later load fails part way.
    for (OVXglyph*& g : m_glyphs) {
        delete g;
        g = nullptr;
    }
    m_loaded = false;
}

int OVXglyphTable::load()
{
    clear();
    if (!m_instance)
        return 0;
    // A glyph that fails to load, or whose allocation failed, leaves its slot null. The table
    // still counts as loaded, so this returns 1 even when no glyph loaded.
    for (int code = 0; code < 256; code++) {
        OVXglyph* g = new (std::nothrow) OVXglyph(m_instance);
        if (g && !g->load(code)) {
            delete g;
            g = nullptr;
        }
        m_glyphs[code] = g;
    }
    m_loaded = true;
    return 1;
}

OVXglyph* OVXglyphTable::getGlyph(int code) const
{
    if (!m_loaded || code < 0 || code > 255)
        return nullptr;
    return m_glyphs[code];
}

int OVXglyphTable::pixelSize() const { return m_instance ? m_instance->pixelSize() : 0; }

int OVXglyphTable::textWidth(const char* text) const
{
    if (!text || !m_loaded)
        return 0;
    long sum = 0;
    // Bytes are read as unsigned, so codes 128..255 index the table instead of going negative.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        if (const OVXglyph* g = m_glyphs[*p])
            sum += g->advance();
    // The sum is in 26.6 and kept in a long. Example: advances 640 and 448 give 1088, and 1088 /
    // 64 is 17 pixels.
    return static_cast<int>(sum / 64);
}
