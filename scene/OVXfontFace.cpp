#include "scene/OVXfontFace.h"

#include FT_SIZES_H
#include FT_FONT_FORMATS_H

#include <cstring>
#include <mutex>
#include <new>

// ---- engine ---------------------------------------------------------------------------

namespace {

struct EngineSlot {
    std::mutex mutex;
    OVXfontEngine* engine = nullptr;
};

// Never destroyed: faces may still be closed by late static destructors, and
// the library is released with the process.
EngineSlot& engineSlot()
{
    static EngineSlot* s = new EngineSlot;
    return *s;
}

}  // namespace

OVXfontEngine::~OVXfontEngine()
{
    if (m_engine)
        FT_Done_FreeType(m_engine);
}

OVXfontEngine* OVXfontEngine::get()
{
    EngineSlot& s = engineSlot();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.engine) {
        OVXfontEngine* e = new (std::nothrow) OVXfontEngine;
        if (e && !e->init()) {
            delete e;
            e = nullptr;
        }
        s.engine = e;
    }
    return s.engine;
}

int OVXfontEngine::init()
{
    if (m_engine)
        return 1;
    return FT_Init_FreeType(&m_engine) == 0 ? 1 : (m_engine = nullptr, 0);
}

// ---- face ---------------------------------------------------------------------------------

OVXfontFace::OVXfontFace(OVXfontEngine* engine) : m_engine(engine ? engine : OVXfontEngine::get())
{
}

OVXfontFace::~OVXfontFace()
{
    if (m_face)
        FT_Done_Face(m_face);
}

int OVXfontFace::open(const char* path)
{
    if (m_face || !m_engine || !m_engine->handle() || !path)
        return 0;
    FT_Face face = nullptr;
    if (FT_New_Face(m_engine->handle(), path, 0, &face) != 0)
        return 0;
    // The outline code handles quadratic TrueType outlines only; CFF fonts
    // carry cubic arcs and the opposite contour direction.
    const char* format = FT_Get_Font_Format(face);
    if (!FT_IS_SCALABLE(face) || !format || std::strcmp(format, "TrueType") != 0) {
        FT_Done_Face(face);
        return 0;
    }
    m_face = face;
    buildIndexTable();
    return 1;
}

void OVXfontFace::buildIndexTable()
{
    FT_CharMap map = nullptr;
    for (int i = 0; i < m_face->num_charmaps && !map; i++) {
        FT_CharMap c = m_face->charmaps[i];
        if ((c->platform_id == 3 && c->encoding_id == 1) ||
            (c->platform_id == 0 && c->encoding_id == 0))
            map = c;
    }
    if (map && FT_Set_Charmap(m_face, map) == 0) {
        for (int code = 0; code < 256; code++)
            m_index[code] = static_cast<int>(FT_Get_Char_Index(m_face, code));
        return;
    }
    // No usable character map: the glyph order of the classic Macintosh
    // character set, which starts at the space with glyph 0 at code 31.
    for (int code = 0; code < 256; code++) {
        int g = code - 31;
        m_index[code] = (g >= 0 && g < m_face->num_glyphs) ? g : 0;
    }
}

int OVXfontFace::glyphIndex(int code) const
{
    return (code >= 0 && code < 256) ? m_index[code] : m_index[0];
}

// ---- instance -------------------------------------------------------------------------------

OVXfaceInstance::OVXfaceInstance(OVXfontFace* face) : m_face(face) {}

OVXfaceInstance::~OVXfaceInstance()
{
    if (m_size)
        FT_Done_Size(m_size);
}

int OVXfaceInstance::create()
{
    if (m_size)
        return 1;
    if (!m_face || !m_face->isOpen())
        return 0;
    FT_Size size = nullptr;
    if (FT_New_Size(m_face->handle(), &size) != 0)
        return 0;
    m_size = size;
    return 1;
}

bool OVXfaceInstance::activate() const
{
    return m_size && FT_Activate_Size(m_size) == 0;
}

// The library takes size and resolution in one call: the resolution alone is
// only stored until a size is there.
bool OVXfaceInstance::applySize() const
{
    if (m_charSize == 0)
        return true;
    return activate() &&
           FT_Set_Char_Size(m_face->handle(), 0, m_charSize, static_cast<FT_UInt>(m_xdpi),
                            static_cast<FT_UInt>(m_ydpi)) == 0;
}

bool OVXfaceInstance::setResolutions(int xdpi, int ydpi)
{
    if (!m_size || xdpi <= 0 || ydpi <= 0)
        return false;
    m_xdpi = xdpi;
    m_ydpi = ydpi;
    return applySize();
}

bool OVXfaceInstance::setCharSize(int points)
{
    if (!m_size || points <= 0)
        return false;
    FT_F26Dot6 old = m_charSize;
    m_charSize = static_cast<FT_F26Dot6>(points) * 64;
    if (applySize())
        return true;
    m_charSize = old;
    return false;
}

int OVXfaceInstance::pixelSize() const
{
    if (!m_size)
        return 0;
    return static_cast<int>(m_charSize * m_ydpi / 4608);
}
