#include "scene/OVXtext.h"

#include <GL/gl.h>

#include "scene/OVXbatch.h"
#include "scene/OVXcontext.h"
#include "scene/OVXfont.h"
#include "scene/OVXfontCache.h"

// ---- text -------------------------------------------------------------------------------

OVXtext::OVXtext(int type) : OVXtext(type, 0) {}

// A new node already stands at the origin, unturned, with the identity as its
// world frame: nothing to set or refresh.
OVXtext::OVXtext(int type, int subtype) : OVXobject(type, subtype) {}

// ---- label ------------------------------------------------------------------------------

OVXtextLabel::OVXtextLabel(const String& fontFile, const String& text, double size,
                           const OVXcolor& colour, const OVXp3& position,
                           const OVXquaternion& orientation)
    : OVXtext(OVX_TEXTLABEL), m_fontFile(fontFile)
{
    setText(text);
    setSize(size);
    setColor(colour);
    setPosition(position);
    setOrientation(orientation);
}

int OVXtextLabel::setFont(const String& fontFile)
{
    m_fontFile = fontFile;
    m_font = nullptr;
    return 1;
}

// The kept font is used while it is sure to exist in this window: same
// record, and no font released since it was found.
bool OVXtextLabel::findFont()
{
    OVXcontext* context = OVXcurrentContext();
    unsigned generation = OVXfontCacheGeneration();
    if (m_font && m_fontContext == context && m_fontGeneration == generation)
        return true;
    m_font = OVXgetFont(m_fontFile);
    m_fontContext = context;
    m_fontGeneration = generation;
    return m_font != nullptr;
}

void OVXtextLabel::draw(OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    (void)transparent;
    if (!findFont())
        return;
    if (OVXbatch* batch = OVXbatch::active()) {
        if (!m_font->canDraw())
            return;
        // The glyph lists are still made at the first drawing of each code.
        m_font->buildString(m_text.cstr());
        stack.push();
        stack.scale(m_size);
        batch->addText(m_font, m_colour, stack.matrix(), m_text.cstr());
        stack.pop();
        return;
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    stack.push();
    stack.scale(m_size);
    stack.loadGL(GL_MODELVIEW);
    glColor3d(m_colour.r, m_colour.g, m_colour.b);
    m_font->drawString(m_text.cstr());
    stack.pop();
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
}
