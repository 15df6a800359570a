#pragma once

#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

class OVXfaceInstance;

// One loaded glyph of a face instance: its outline and metrics, copied out of
// the face's glyph slot (the library has one slot per face, reused by every
// load). Glyphs are loaded scaled but unhinted and never as bitmaps: hinting
// at the text's one-point size would collapse them, and the text geometry
// assumes the unhinted size.
//
// Coordinates and metrics are in 26.6 fixed point (1/64) pixels of the
// instance's size.
class OVXglyph {
public:
    // instance is not owned; it may be 0 for a glyph given its outline by
    // setOutline().
    explicit OVXglyph(OVXfaceInstance* instance);
    virtual ~OVXglyph() = default;
    OVXglyph(const OVXglyph&) = delete;
    OVXglyph& operator=(const OVXglyph&) = delete;

    // Stores code and drops an earlier outline; then loads the glyph of code's
    // glyph index. 1 when it loaded with an outline; 0 without instance,
    // instance handle or face, or when the library cannot load it.
    int load(int code);
    // Gives the glyph a copy of outline and metrics, as load() would (for
    // glyphs made without a face). 0, and no outline, when the outline is
    // malformed: contour ends must rise strictly and stay below n_points.
    int setOutline(int code, const FT_Outline& outline, const FT_Glyph_Metrics& metrics);

    int isLoaded() const { return m_outline != nullptr; }
    int getCode() const { return m_code; }
    // The horizontal bearing and the advance (26.6); 0 when not loaded.
    int bearingX() const;
    int advance() const;
    // The loaded metrics, 0 when not loaded.
    const FT_Glyph_Metrics* getMetrics() const { return m_outline ? &m_metrics : nullptr; }
    // A view of the glyph's outline (valid while the glyph is unchanged); 0
    // when not loaded, else 1.
    int getOutline(FT_Outline& out) const;
    OVXfaceInstance* getInstance() const { return m_instance; }

private:
    struct Outline {
        std::vector<FT_Vector> points;
        std::vector<unsigned char> tags;
        std::vector<short> contours;
    };
    int copyFrom(const FT_Outline& outline, const FT_Glyph_Metrics& metrics);

    OVXfaceInstance* m_instance;
    std::unique_ptr<Outline> m_outline;  // null until loaded
    int m_code = 0;
    FT_Glyph_Metrics m_metrics{};
};

// The glyphs of character codes 0..255 of one instance, all loaded at once.
class OVXglyphTable {
public:
    explicit OVXglyphTable(OVXfaceInstance* instance);
    virtual ~OVXglyphTable();
    OVXglyphTable(const OVXglyphTable&) = delete;
    OVXglyphTable& operator=(const OVXglyphTable&) = delete;

    // Clears the table, then loads a glyph for every code 0..255, keeping
    // those that load. 0 without instance, else 1.
    virtual int load();
    // The glyph of code; 0 outside 0..255, before loading, or where the code
    // has no glyph.
    OVXglyph* getGlyph(int code) const;
    // The instance's pixel size; 0 without instance.
    int pixelSize() const;
    // The sum of the advances of the bytes of text that have a glyph, in whole
    // pixels (divided by 64 toward zero); 0 for a null text or before loading.
    int textWidth(const char* text) const;

private:
    void clear();

    OVXfaceInstance* m_instance;
    OVXglyph* m_glyphs[256] = {};
    bool m_loaded = false;
};
