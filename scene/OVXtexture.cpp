/*
 * Loads image files into GL textures through display lists, and shares decoded textures between
 * faces through a per-scene cache keyed by file identity, flags and size limit. On a key match,
 * texture() returns the existing entry. Otherwise it decodes the file, charges its pixels against
 * a budget and registers a texture, which then holds the cache through m_cache. A destroyed
 * texture calls leave(), which drops its entry and returns its pixels. Cache fields are touched
 * only under the render lock.
 */
#include "scene/OVXtexture.h"

#include <tuple>

#include "foundation/MessageStream.h"
#include "scene/OVXimageInput.h"
#include "scene/OVXregistry.h"

// ---- texture ------------------------------------------------------------------------------

OVXtexture::OVXtexture(const String& file, int flags)
    : OVXtexture(file, flags, std::make_unique<OVXimage>(file.cstr()))
{
}

// A null image becomes an empty OVXimage, so loadImage always has an image to read.
OVXtexture::OVXtexture(const String& file, int flags, std::unique_ptr<OVXimage> image)
    : OVXattribute(OVX_TEXTURE), m_fileName(file), m_image(image ? image.release() : new OVXimage()),
      m_flags(flags)
{
    // A list name of the context's own: an address cut to 32 bits could
    // collide with the lists of geometries and fonts.
    if (GLuint list = m_list.make(0)) {
        glNewList(list, GL_COMPILE);
        loadImage();
        glEndList();
    }
}

OVXtexture::~OVXtexture()
{
    // Only textures registered in a cache have m_cache. Others skip leave(), including one kept
    // after a failed insert.
    if (m_cache)
        m_cache->leave(this);
    delete m_image;
}

void OVXtexture::loadImage() const
{
    // Rows of one-byte components are tightly packed. The default 4-byte row alignment would
    // misread rows such as a 5-pixel RGB row of 15 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (m_image->isGrey())
        glTexImage2D(GL_TEXTURE_2D, 0, 1, m_image->getWidth(), m_image->getHeight(), 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, m_image->getPixels());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 3, m_image->getWidth(), m_image->getHeight(), 0, GL_RGB,
                     GL_UNSIGNED_BYTE, m_image->getPixels());
}

void OVXtexture::apply()
{
    glEnable(GL_TEXTURE_2D);
    // There are three cases: with no usable list in this context, the image is loaded directly; an
    // existing list is replayed; otherwise a list is compiled and executed in one pass.
    if (!m_list.usable()) {
        loadImage();  // another window's context: the list is not ours to call
    } else if (GLuint list = m_list.get(0)) {
        glCallList(list);
    } else if (GLuint made = m_list.make(0)) {
        glNewList(made, GL_COMPILE_AND_EXECUTE);
        loadImage();
        glEndList();
    }
    GLint env = (m_flags & OVX_TEXTURE_MODULATE) ? GL_MODULATE : GL_DECAL;
    GLint wrap = (m_flags & OVX_TEXTURE_CLAMP) ? GL_CLAMP : GL_REPEAT;
    GLint filter = (m_flags & OVX_TEXTURE_LINEAR) ? GL_LINEAR : GL_NEAREST;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, (m_flags & OVX_TEXTURE_NICEST) ? GL_NICEST : GL_FASTEST);
}

void OVXtexture::vertex(int index)
{
    static const GLfloat coords[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    // In C++ the remainder keeps the sign of index, so -1 % 4 is -1, which is shifted to 3 and
    // gives (1, 0).
    int i = index % 4;
    if (i < 0)
        i += 4;
    glTexCoord2fv(coords[i]);
}

void OVXtexture::unapply() { glDisable(GL_TEXTURE_2D); }

// ---- cache ---------------------------------------------------------------------------------

bool OVXtextureCache::Key::operator<(const Key& o) const
{
    return std::tie(device, inode, size, modifiedSeconds, modifiedNanoseconds, changedSeconds, changedNanoseconds,
                    format, flags, maxSide) < std::tie(o.device, o.inode, o.size, o.modifiedSeconds,
                                                       o.modifiedNanoseconds, o.changedSeconds,
                                                       o.changedNanoseconds, o.format, o.flags, o.maxSide);
}

std::shared_ptr<OVXtextureCache> OVXtextureCache::create(std::int64_t budget)
{
    // Uses new rather than make_shared because the constructor is private.
    return std::shared_ptr<OVXtextureCache>(new OVXtextureCache(budget));
}

OVXtextureCache::OVXtextureCache(std::int64_t budget) : m_budget(budget) {}

OVXtexture* OVXtextureCache::texture(const String& fileName, int flags)
{
    CriticalSectionGuard lock(OVXrenderLock());
    OVXimage::Format format;
    // Names with no known reader, and files whose status cannot be read, get an empty texture
    // outside the cache.
    if (!OVXimage::formatOf(fileName.cstr(), format))
        return new OVXtexture(fileName, flags, nullptr);
    // The file is known by what the open descriptor is, never by its name:
    // a name checked first and opened afterwards may have changed meanwhile.
    OVXimageSource source(fileName.cstr());
    const struct stat* st = source.fileStatus();
    if (!st)
        return new OVXtexture(fileName, flags, nullptr);
    int maxSide = OVXimage::currentMaxTextureSize();
    Key key{st->st_dev, st->st_ino, st->st_size, static_cast<std::int64_t>(st->st_mtim.tv_sec),
            st->st_mtim.tv_nsec, static_cast<std::int64_t>(st->st_ctim.tv_sec), st->st_ctim.tv_nsec,
            int(format), flags, maxSide};
    auto found = m_entries.find(key);
    if (found != m_entries.end())
        return found->second.texture;

    auto image = std::make_unique<OVXimage>(source, format, maxSide);
    m_decodes++;
    std::int64_t pixels = std::int64_t(image->getWidth()) * image->getHeight();
    // The image is compared with what remains of the budget. With the default budget and
    // 64,000,000 pixels held, 3,108,864 remain, so a 2048 x 2048 image (4,194,304 pixels) is left
    // out. A budget lowered below the pixels already held makes the difference negative and leaves
    // out every new file.
    if (pixels > m_budget - m_pixels) {
        *consoleStream << "Texture image '" << fileName
                       << "' left out: the textures of this scene would hold more than "
                       << static_cast<long>(m_budget) << " pixels" << '\n';
        // The left-out file still gets an entry worth 0 pixels, so naming it again hits that entry
        // without decoding or printing.
        image = std::make_unique<OVXimage>();
        pixels = 0;
    }
    auto* t = new OVXtexture(fileName, flags, std::move(image));
    try {
        m_entries.emplace(key, Entry{t, pixels});
    } catch (const std::bad_alloc&) {
        return t;  // a texture of its own: works, shares nothing
    }
    // Set only after the insert succeeds, so a texture never points at a cache that lacks its
    // entry.
    t->m_cache = shared_from_this();
    t->m_key = key;
    m_pixels += pixels;
    return t;
}

void OVXtextureCache::leave(const OVXtexture* t)
{
    CriticalSectionGuard lock(OVXrenderLock());
    auto found = m_entries.find(t->m_key);
    // Removes only the entry that points at this texture. A missing entry, or another texture
    // under the same key, is left alone.
    if (found == m_entries.end() || found->second.texture != t)
        return;
    m_pixels -= found->second.pixels;
    m_entries.erase(found);
}

void OVXtextureCache::setBudget(std::int64_t pixels)
{
    CriticalSectionGuard lock(OVXrenderLock());
    m_budget = pixels;
}

std::int64_t OVXtextureCache::getBudget() const
{
    CriticalSectionGuard lock(OVXrenderLock());
    return m_budget;
}

std::int64_t OVXtextureCache::pixels() const
{
    CriticalSectionGuard lock(OVXrenderLock());
    return m_pixels;
}

long OVXtextureCache::decodes() const
{
    CriticalSectionGuard lock(OVXrenderLock());
    return m_decodes;
}

int OVXtextureCache::size() const
{
    CriticalSectionGuard lock(OVXrenderLock());
    return static_cast<int>(m_entries.size());
}
