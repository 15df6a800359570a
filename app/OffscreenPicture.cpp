// Builds a framebuffer object with an RGBA8 colour renderbuffer and a 24-bit depth renderbuffer,
// so that a picture can be drawn off screen and then copied row by row into an RGB RasterImage.
// The constructor records the framebuffer bound before it and then binds its own. The destructor
// binds the recorded one again before deleting its own objects, so both must run with the same
// context current. readInto copies only when the constructor found the framebuffer complete.
#define GL_GLEXT_PROTOTYPES 1
#include "app/OffscreenPicture.h"

#include <GL/glext.h>

#include "app/RasterImage.h"
#include "scene/OVXglCurrent.h"

OffscreenPicture::OffscreenPicture(int width, int height) : m_width(width), m_height(height)
{
    // Returning here leaves every name 0 and m_ready false, so the destructor does nothing and
    // readInto refuses.
    if (width <= 0 || height <= 0 || !OVXglContextIsCurrent())
        return;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previous);
    glGenFramebuffers(1, &m_framebuffer);
    glGenRenderbuffers(1, &m_colour);
    glGenRenderbuffers(1, &m_depth);
    // A zero name means a generation failed. The destructor still rebinds the previous framebuffer
    // and deletes all three names, and GL ignores a name of 0.
    if (!m_framebuffer || !m_colour || !m_depth)
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    // Into and from the attachment (the window's own buffers stay as they are).
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    m_ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

OffscreenPicture::~OffscreenPicture()
{
    if (!m_framebuffer && !m_colour && !m_depth)
        return;
    // The draw and read buffers belong to each framebuffer: the previous one
    // has its own again.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previous));
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_colour);
    glDeleteRenderbuffers(1, &m_depth);
}

bool OffscreenPicture::readInto(RasterImage& image, int column) const
{
    if (!m_ready || image.getType() != RasterImage::RGB || column < 0 || image.getHeight() < m_height
        || image.getWidth() - column < m_width)
        return false;
    // glFinish lets the drawing complete before reading, and pack alignment 1 matches the image's
    // unpadded rows.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so image row y reads GL row height - 1 - y: with a height of
    // 200, image row 0 reads GL row 199. Each row is written from byte 3 x column of the image
    // row.
    for (int y = 0; y < m_height; y++)
        glReadPixels(0, m_height - 1 - y, m_width, 1, GL_RGB, GL_UNSIGNED_BYTE, image.row(y) + 3 * column);
    return true;
}
