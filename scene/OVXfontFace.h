#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

// Thin owners of the TrueType library's objects behind 3D text: the engine
// of the process, a face with its character map, and one size of a face.
//
// Only fonts with quadratic (TrueType) outlines are used: the glyph code
// assumes on-curve points, quadratic arcs and clockwise outer contours. A face
// of any other format (CFF, Type 1, bitmap fonts) does not open, so a label
// in such a font draws nothing, as with a missing file.
//
// Thread safety: the engine is made once under a lock of its own; faces and
// instances are used by one thread at a time (the thread that renders, under
// the render lock).

// The library engine of the whole process: made at the first request and
// kept until the process ends.
class OVXfontEngine {
public:
    virtual ~OVXfontEngine();
    OVXfontEngine(const OVXfontEngine&) = delete;
    OVXfontEngine& operator=(const OVXfontEngine&) = delete;

    // The shared engine, made and initialised at the first call; 0 when that
    // fails (the next call tries again).
    static OVXfontEngine* get();
    // Initialises the library once; 1 when it is (or already was) ready.
    int init();
    FT_Library handle() const { return m_engine; }

private:
    OVXfontEngine() = default;
    FT_Library m_engine = nullptr;
};

// A font file opened as a face, with the glyph index of each character code
// 0..255.
class OVXfontFace {
public:
    // engine 0 means the shared engine (OVXfontEngine::get()).
    explicit OVXfontFace(OVXfontEngine* engine = nullptr);
    // Closes the face. Every instance of it must be gone first.
    virtual ~OVXfontFace();
    OVXfontFace(const OVXfontFace&) = delete;
    OVXfontFace& operator=(const OVXfontFace&) = delete;

    // Opens the TrueType font file at path and builds the index table: through
    // the first character map that is Windows Unicode (3, 1) or Unicode (0, 0);
    // without one, code c uses glyph c - 31 where that glyph exists, else 0.
    // 1 on success; 0 when already open, without engine, for a null path, a
    // file the library cannot open, or a font that is not TrueType (the face
    // then stays closed).
    int open(const char* path);
    int isOpen() const { return m_face != nullptr; }
    // The glyph index of code; a code outside 0..255 reads entry 0.
    int glyphIndex(int code) const;

    OVXfontEngine* getEngine() const { return m_engine; }
    FT_Face handle() const { return m_face; }

private:
    void buildIndexTable();

    OVXfontEngine* m_engine;
    FT_Face m_face = nullptr;
    int m_index[256] = {};
};

// One size of a face: the character size in points and the resolution, for
// loading scaled glyphs. The face is not owned and must outlive the instance.
class OVXfaceInstance {
public:
    explicit OVXfaceInstance(OVXfontFace* face);
    virtual ~OVXfaceInstance();
    OVXfaceInstance(const OVXfaceInstance&) = delete;
    OVXfaceInstance& operator=(const OVXfaceInstance&) = delete;

    // 1 when the instance exists or is made now; 0 without an open face or
    // when the library refuses.
    int create();
    // Stores the resolution in dots per inch (applied with the character
    // size); false without instance or when the library refuses it.
    bool setResolutions(int xdpi, int ydpi);
    // The character size in whole points; false without instance or when the
    // library refuses it.
    bool setCharSize(int points);
    // Character size (26.6 points) times the vertical resolution / 4608, in
    // whole pixels (1 for 1 point at 96 dpi); 0 without instance or size.
    int pixelSize() const;
    // Makes this size the face's active one before glyphs are loaded;
    // false without instance.
    bool activate() const;

    OVXfontFace* getFace() const { return m_face; }
    FT_Size handle() const { return m_size; }

private:
    bool applySize() const;

    OVXfontFace* m_face;
    FT_Size m_size = nullptr;
    int m_xdpi = 96;
    int m_ydpi = 96;
    FT_F26Dot6 m_charSize = 0;  // 26.6 points; 0 until set
};
