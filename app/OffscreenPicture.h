#pragma once

#include <GL/gl.h>

class RasterImage;

// A picture drawn off screen: a framebuffer object of width x height pixels
// (RGBA colour and a depth buffer) in the GL context current at construction.
// While the object lives, GL draws into it and reads from it, whatever size
// or stacking the context's window has; the destructor binds the framebuffer
// that was bound before and deletes its own.
//
// Preconditions: a GL context is current (the caller holds the render lock
// with that context) for the whole life of the object, and the context stays
// current until the destructor ran. The camera's viewport is the caller's.
//
// Not copyable; one thread (the one holding the render lock).
class OffscreenPicture {
public:
    OffscreenPicture(int width, int height);
    ~OffscreenPicture();
    OffscreenPicture(const OffscreenPicture&) = delete;
    OffscreenPicture& operator=(const OffscreenPicture&) = delete;

    // Whether the framebuffer could be made and is complete. Without a current
    // context, with a context lacking framebuffer objects or with a size of 0,
    // it is not, and nothing is drawn into it.
    bool isReady() const { return m_ready; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Copies what was drawn into the RGB image, its top row into image row 0
    // (GL counts rows from the bottom), starting at pixel column `column` of
    // every row. The image must be of type RGB, at least height() rows high
    // and column + width() pixels wide. False (the image untouched) when the
    // picture is not ready or the image too small.
    bool readInto(RasterImage& image, int column) const;

private:
    int m_width;
    int m_height;
    bool m_ready = false;
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
    GLuint m_depth = 0;
    GLint m_previous = 0;
};
