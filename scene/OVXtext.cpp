#include "scene/OVXtext.h"

#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "scene/OVXbatch.h"
#include "scene/OVXcontext.h"
#include "scene/OVXfont.h"
#include "scene/OVXfontCache.h"

// ---- text -------------------------------------------------------------------------------

// prefetchLabel finds the text right after the node's own fields: nothing
// stands between them, and nothing before the text.
static_assert(sizeof(OVXtext) == sizeof(OVXobject) + sizeof(std::string) + sizeof(double) + 4 * sizeof(float) +
                                     sizeof(OVXtextRun),
              "OVXtext holds its text, size, colour and run, in that order, right after the node");

OVXtext::OVXtext(int type) : OVXtext(type, 0) {}

// A new node already stands at the origin, unturned, with the identity as its
// world frame: nothing to set or refresh.
OVXtext::OVXtext(int type, int subtype) : OVXobject(type, subtype) {}

// ---- label ------------------------------------------------------------------------------

namespace {

// Whether a node placed so keeps the values of a new one: every component
// +0 (a -0 is stored as it is), the orientation exactly the identity.
bool standsAsNew(const OVXp3& position, const OVXquaternion& orientation)
{
    const OVXquaternion identity;
    const double values[] = {position.x, position.y, position.z, orientation.x, orientation.y, orientation.z};
    for (double v : values)
        if (v != 0.0 || std::signbit(v))
            return false;
    return orientation.w == identity.w;
}

// The copy the last look-up of any thread gave: a caller that passes that
// copy itself (GraphView makes labels by the thousand with it) needs no
// look-up, as the copies are never changed or freed.
std::atomic<const char*> lastShared{nullptr};

// The one copy of a font file's name that every label of that font points
// to; null for none. The names stay until the process ends (a program uses a
// handful). A thread asking for the name it asked for last takes no lock.
const char* sharedFontFile(const char* file)
{
    if (!file || !*file)
        return nullptr;
    if (file == lastShared.load(std::memory_order_acquire))
        return file;
    thread_local const std::string* last = nullptr;
    if (last && *last == file)
        return last->c_str();
    static std::mutex lock;
    static auto* names = new std::set<std::string>;  // never destroyed: labels may outlive statics
    std::lock_guard<std::mutex> guard(lock);
    last = &*names->insert(file).first;
    lastShared.store(last->c_str(), std::memory_order_release);
    return last->c_str();
}

}  // namespace

const char* OVXtextLabel::shareFontFile(const char* fontFile) { return sharedFontFile(fontFile); }

OVXtextLabel::OVXtextLabel(const char* fontFile, const String& text, double size, const OVXcolor& colour,
                           const OVXp3& position, const OVXquaternion& orientation)
    : OVXtext(OVX_TEXTLABEL), m_fontFile(sharedFontFile(fontFile))
{
    setText(text);
    setSize(size);
    setColor(colour);
    // A label made at the origin, unturned, stands where a new node stands
    // (see OVXtext): most labels are, and need no world refresh.
    if (!standsAsNew(position, orientation))
        setPlacement(&position, &orientation);
}

int OVXtextLabel::setFont(const String& fontFile)
{
    m_fontFile = sharedFontFile(fontFile.cstr());
    m_font = nullptr;
    changed();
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
    // What the frames found out belongs to the font they found.
    m_run = OVXtextRun();
    // A frame meets many new labels of one font: the font the last of them
    // found in this window serves the next without asking the cache.
    thread_local const char* lastFile = nullptr;
    thread_local OVXcontext* lastContext = nullptr;
    thread_local unsigned lastGeneration = 0;
    thread_local OVXfont* lastFont = nullptr;
    if (lastFont && m_fontFile == lastFile && context == lastContext && generation == lastGeneration) {
        m_font = lastFont;
    } else {
        m_font = OVXgetFont(String(m_fontFile));
        lastFile = m_fontFile;
        lastContext = context;
        lastGeneration = generation;
        lastFont = m_font;
    }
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
        // The glyph lists are still made at the first drawing of each code
        // (in this font: the run is new with it).
        if (!m_run.measured)
            m_font->buildString(m_text.c_str());
        batch->addText(m_font, getColor(), stack.matrix(), m_size, m_text.c_str(), &m_run);
        return;
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    stack.push();
    stack.scale(OVXp3(m_size, m_size, m_size));
    stack.loadGL(GL_MODELVIEW);
    glColor3d(m_colour[0], m_colour[1], m_colour[2]);
    m_font->drawString(m_text.c_str());
    stack.pop();
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
}
