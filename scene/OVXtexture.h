#pragma once

#include <GL/gl.h>

#include "foundation/String.h"
#include "scene/OVXattribute.h"
#include "scene/OVXglLists.h"
#include "scene/OVXimage.h"

// Texture flags (bits of getFlags()): set / clear.
enum {
    OVX_TEXTURE_CLAMP = 1,     // wrap GL_CLAMP / GL_REPEAT in s and t
    OVX_TEXTURE_MODULATE = 2,  // environment GL_MODULATE / GL_DECAL
    OVX_TEXTURE_LINEAR = 4,    // filters GL_LINEAR / GL_NEAREST
    OVX_TEXTURE_NICEST = 8,    // perspective hint GL_NICEST / GL_FASTEST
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
    // Deletes the display list and the image.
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
    // The GL calls that load the image into the current 2D texture.
    void loadImage() const;

    String m_fileName;
    OVXimage* m_image;
    int m_flags;
    OVXglLists m_list{1};
};
