#pragma once

#include <GL/gl.h>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>

#include "foundation/String.h"
#include "scene/OVXattribute.h"
#include "scene/OVXglLists.h"
#include "scene/OVXimage.h"

class OVXtexture;

// Texture flags (bits of getFlags()): set / clear.
enum {
    OVX_TEXTURE_CLAMP = 1,     // wrap GL_CLAMP / GL_REPEAT in s and t
    OVX_TEXTURE_MODULATE = 2,  // environment GL_MODULATE / GL_DECAL
    OVX_TEXTURE_LINEAR = 4,    // filters GL_LINEAR / GL_NEAREST
    OVX_TEXTURE_NICEST = 8,    // perspective hint GL_NICEST / GL_FASTEST
};

// The textures of one scene's shape files, shared by the image file they show:
// every face of every .3rd file loaded into the scene that names one file,
// under whatever name (another spelling of the path, a hard or symbolic link),
// gets one texture, so the file is decoded once and its image and display list
// are held once. A file is known by the device and inode of the descriptor
// opened to read it (fstat after the open, so the name cannot be swapped
// between the check and the read), together with its size, modification time
// and status-change time (a file rewritten since is read again, also one
// whose old modification time a copy put back: nobody can set the change
// time), the reader its name chooses,
// the texture's flags and the GL maximum texture size it is cut to.
//
// A budget bounds the pixels of the images the cache's live textures hold: a
// file whose image would pass it is left out, with one console line that
// names it; its faces get an empty texture (as for an unreadable file), shared
// like the others, so that naming it again decodes nothing and says nothing.
// Names that choose no reader and files that cannot be opened as regular
// files give an empty texture of their own, outside the cache.
//
// Ownership: the cache holds no reference to its textures; the polygons and
// readers using a texture do. A texture that goes (its last reference
// released) leaves the cache and gives its pixels back to the budget. Each
// texture keeps its cache alive, so a cache lives as long as its scene or any
// of its textures, whichever is longer (a node detached from the scene may
// outlive it). Make caches with create(); they are held by shared_ptr.
//
// Thread safety: the render lock (OVXcontext.h) guards every field. Each
// operation takes it itself (it is re-entrant), also a texture leaving its
// cache from its destructor, so windows of other scenes and the interpreter's
// worker thread, which builds scene parts while holding it, never see a cache
// half changed. The console line is written under it (render lock first).
class OVXtextureCache : public std::enable_shared_from_this<OVXtextureCache> {
public:
    // 64 Mi pixels (16 textures of 2048 x 2048; 192 MiB in RGB).
    static constexpr std::int64_t defaultBudget = std::int64_t(1) << 26;

    static std::shared_ptr<OVXtextureCache> create(std::int64_t budget = defaultBudget);
    OVXtextureCache(const OVXtextureCache&) = delete;
    OVXtextureCache& operator=(const OVXtextureCache&) = delete;

    // The texture of the file named fileName with these flags: the cache's
    // own when it has one for the file, else a new one (decoding the file,
    // cut to the GL maximum of the context current now). The cache holds no
    // reference: the caller adds its own (AddRef) at once. File names are
    // used as written, relative to the process's current directory. A shared
    // texture's flags changed later (setFlags) change it for all its faces.
    OVXtexture* texture(const String& fileName, int flags);

    // The most pixels the live textures' images may hold together; a smaller
    // budget leaves the textures there are alone.
    void setBudget(std::int64_t pixels);
    std::int64_t getBudget() const;
    // The pixels the images of the live textures hold together.
    std::int64_t pixels() const;
    // The images decoded since creation (files left out included).
    long decodes() const;
    // The live textures of the cache.
    int size() const;

    // What a file is known by (see above).
    struct Key {
        dev_t device;
        ino_t inode;
        off_t size;
        std::int64_t modifiedSeconds;
        long modifiedNanoseconds;
        std::int64_t changedSeconds;
        long changedNanoseconds;
        int format;
        int flags;
        int maxSide;
        bool operator<(const Key& o) const;
    };

private:
    explicit OVXtextureCache(std::int64_t budget);

    struct Entry {
        OVXtexture* texture;
        std::int64_t pixels;
    };

    // Called by a texture of the cache as it goes.
    void leave(const OVXtexture* t);

    friend class OVXtexture;

    std::map<Key, Entry> m_entries;
    std::int64_t m_budget;
    std::int64_t m_pixels = 0;
    long m_decodes = 0;
};

// A texture image from a PGM, PPM or SGI RGB file. The constructor reads the
// file and compiles a display list that loads the image into the current 2D
// texture; apply() replays it. No GL texture objects are used.
//
// GL: the list belongs to the context current at construction (or at the
// first apply() when none was); apply() in another context loads the image
// directly instead. The list is deleted in its own context (OVXglLists).
// The image is cut to the maximum texture size of the context current at
// construction (empty when none is). Make and apply textures under the render
// lock.
class OVXtexture : public OVXattribute {
public:
    OVXtexture(const String& file, int flags);
    // A texture of an image read already: takes image over (null: the empty
    // image); file is only its name.
    OVXtexture(const String& file, int flags, std::unique_ptr<OVXimage> image);
    // Deletes the display list and the image; a texture of a cache leaves it.
    ~OVXtexture() override;

    void apply() override;
    // Texture coordinates of corner i: entry i mod 4 of (1, 1), (0, 1), (0, 0), (1, 0).
    void vertex(int index) override;
    void unapply() override;

    void setFlags(int flags) { m_flags = flags; }
    int getFlags() const { return m_flags; }
    String getFileName() const { return m_fileName; }
    const OVXimage* getImage() const { return m_image; }
    GLuint getListName() const { return m_list.get(0); }

private:
    friend class OVXtextureCache;

    // The GL calls that load the image into the current 2D texture.
    void loadImage() const;

    String m_fileName;
    OVXimage* m_image;
    int m_flags;
    OVXglLists m_list{1};
    // The cache that made the texture, kept while the texture lives, and
    // what the cache knows the texture's file by.
    std::shared_ptr<OVXtextureCache> m_cache;
    OVXtextureCache::Key m_key{};
};
