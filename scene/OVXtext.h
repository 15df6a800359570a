#pragma once

#include <string>

#include "foundation/String.h"
#include "scene/OVXcolor.h"
#include "scene/OVXfont.h"
#include "scene/OVXobject.h"

struct OVXcontext;

// The base of text nodes: a text, a size (the same factor on all three axes)
// and a colour. Draws nothing itself.
class OVXtext : public OVXobject {
public:
    // Position (0, 0, 0), orientation from the Euler angles (0, 0, 0); text
    // "", size (1, 1, 1), colour white.
    explicit OVXtext(int type);
    OVXtext(int type, int subtype);

    // The same text keeps what frames worked out about it.
    void setText(const String& text)
    {
        if (m_text == text.cstr())
            return;
        m_text.assign(text.cstr());
        m_run = OVXtextRun();
        changed();
    }
    String getText() const { return String(m_text.c_str()); }
    // size := (s, s, s).
    void setSize(double s)
    {
        if (s == m_size)
            return;
        m_size = s;
        changed();
    }
    double getSize() const { return m_size; }
    void setColor(const OVXcolor& c)
    {
        const float colour[4] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                                 static_cast<float>(c.a)};
        if (colour[0] == m_colour[0] && colour[1] == m_colour[1] && colour[2] == m_colour[2] &&
            colour[3] == m_colour[3])
            return;
        for (int i = 0; i < 4; i++)
            m_colour[i] = colour[i];
        changed();
    }
    OVXcolor getColor() const { return OVXcolor(m_colour[0], m_colour[1], m_colour[2], m_colour[3]); }
    // Asks for the memory of a label's name, type and text ahead of reading
    // them, for walks over many labels: node is any live node, and nothing of
    // it is read (a node of another type gets the lines a text node's fields
    // would take).
    static void prefetchLabel(const OVXobject* node)
    {
        // The text is the first field after the node's own (see OVXtext.cpp).
        const char* text = reinterpret_cast<const char*>(node) + sizeof(OVXobject);
        __builtin_prefetch(node);
        __builtin_prefetch(text);
        __builtin_prefetch(text + sizeof(std::string) - 1);
    }

protected:
    // Labels are many: a short text is kept inside the node, without a block
    // of its own, and size and colour are kept without the scratch arrays of
    // OVXp3 and OVXcolor. The size is the same on all three axes.
    std::string m_text;
    double m_size = 1;
    float m_colour[4] = {1, 1, 1, 1};  // r, g, b, a, in single precision as GL keeps a colour
    // What the frames found out about the text's glyphs in the font it was
    // last drawn in (OVXbatch::addText): renewed with the text and the font.
    OVXtextRun m_run;
};

// A text node (type 11) drawn as flat 3D TrueType text: in the node's local xy
// plane at z = 0, starting at the local origin and running along +x on the
// baseline y = 0, one em about 4/3 * size units high; unlit, both faces
// visible, in the colour (alpha not used).
//
// The font is looked up in the font cache (OVXgetFont) for the GL window that
// draws the label, at its first drawing and again after the window's fonts
// were released or when the label is drawn in another window. A label whose
// font file cannot be used draws nothing (and costs nothing: the cache
// remembers the failure for that window).
class OVXtextLabel : public OVXtext {
public:
    // fontFile null or "" for none.
    OVXtextLabel(const char* fontFile, const String& text, double size, const OVXcolor& colour,
                 const OVXp3& position, const OVXquaternion& orientation);
    // The font stays in the cache.
    ~OVXtextLabel() override = default;

    // The process-wide copy of a font file's name that labels keep (null for
    // null or ""), valid until the process ends. Labels made with it find
    // their copy without a look-up while it is the last one looked up.
    static const char* shareFontFile(const char* fontFile);
    // Stores the file and forgets the font; the next drawing looks it up. 1.
    int setFont(const String& fontFile);
    String getFontFile() const { return String(m_fontFile); }
    // The font of the last drawing (0 before, or when it could not be made).
    OVXfont* getFont() const { return m_font; }

    // Culling and lighting off, the text, then both on again.
    void draw(OVXmatrixStack& stack, OVXtransparentList* transparent) override;

private:
    bool findFont();

    OVXfont* m_font = nullptr;
    // The process-wide copy of the font file's name (null for none): the
    // labels of one font share it.
    const char* m_fontFile = nullptr;
    // Where m_font was found: the record and the cache's generation then.
    OVXcontext* m_fontContext = nullptr;
    unsigned m_fontGeneration = 0;
};
