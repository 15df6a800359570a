#include "scene/OVXtexture.h"

OVXtexture::OVXtexture(const String& file, int flags)
    : OVXattribute(OVX_TEXTURE), m_fileName(file), m_image(new OVXimage(file.cstr())), m_flags(flags)
{
    // A list name of the context's own: an address cut to 32 bits could
    // collide with the lists of geometries and fonts.
    if (GLuint list = m_list.make(0)) {
        glNewList(list, GL_COMPILE);
        loadImage();
        glEndList();
    }
}

OVXtexture::~OVXtexture() { delete m_image; }

void OVXtexture::loadImage() const
{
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
    int i = index % 4;
    if (i < 0)
        i += 4;
    glTexCoord2fv(coords[i]);
}

void OVXtexture::unapply() { glDisable(GL_TEXTURE_2D); }
