#include "scene/OVXimage.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "scene/OVXglCurrent.h"

namespace {

// The whole content of a regular file; false for anything else (a FIFO or a
// device would block or never end) or when it cannot be read.
bool readRegularFile(const char* name, std::unique_ptr<unsigned char[]>& data, std::size_t& size)
{
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
    if (ok) {
        size = static_cast<std::size_t>(st.st_size);
        data.reset(new (std::nothrow) unsigned char[size ? size : 1]);
        ok = data != nullptr;
    }
    std::size_t got = 0;
    while (ok && got < size) {
        ssize_t n = ::read(fd, data.get() + got, size - got);
        if (n <= 0)
            ok = false;
        else
            got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

int maxTextureSizeOfCurrentContext()
{
    if (!OVXglContextIsCurrent())
        return 0;
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    return max;
}

bool readImage(const unsigned char* bytes, std::size_t size, OVXimage::Format format,
               OVXimage::Raster& r)
{
    if (format == OVXimage::SGI)
        return OVXreadSGI(bytes, size, r);
    return OVXreadPNM(bytes, size, format == OVXimage::PGM, r);
}

}  // namespace

OVXimage::OVXimage(const char* fileName) { read(fileName, maxTextureSizeOfCurrentContext()); }

OVXimage::OVXimage(const char* fileName, int maxTextureSize) { read(fileName, maxTextureSize); }

OVXimage::OVXimage(const unsigned char* bytes, std::size_t size, Format format, int maxTextureSize)
{
    Raster r;
    if (readImage(bytes, size, format, r)) {
        take(r);
        cutToTextureSize(maxTextureSize);
    }
}

OVXimage::~OVXimage() = default;

void OVXimage::read(const char* fileName, int maxTextureSize)
{
    if (!fileName)
        return;
    std::string lower(fileName);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    Format format;
    if (lower.find(".pgm") != std::string::npos)
        format = PGM;
    else if (lower.find(".ppm") != std::string::npos)
        format = PPM;
    else if (lower.find(".rgb") != std::string::npos)
        format = SGI;
    else
        return;
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
    Raster r;
    if (readRegularFile(fileName, data, size) && readImage(data.get(), size, format, r)) {
        take(r);
        cutToTextureSize(maxTextureSize);
    }
}

void OVXimage::take(Raster& r)
{
    m_binary = r.binary;
    m_width = r.width;
    m_height = r.height;
    m_grey = r.grey;
    m_pixels = std::move(r.pixels);
}

void OVXimage::clear()
{
    m_width = m_height = m_grey = 0;
    m_pixels.reset();
}

int OVXimage::powerOfTwoBelow(int n)
{
    if (n >= 65536)
        return 32768;
    int p = 0;
    for (int bit = 1; bit <= n && bit < 65536; bit <<= 1)
        p = bit;
    return p;
}

void OVXimage::cutToTextureSize(int maxTextureSize)
{
    int w2 = powerOfTwoBelow(m_width), h2 = powerOfTwoBelow(m_height);
    if (maxTextureSize > 0) {
        w2 = std::min(w2, maxTextureSize);
        h2 = std::min(h2, maxTextureSize);
    }
    resample(w2, h2);
}

// Nearest sample: new pixel (x, y) is old pixel (floor(x*sx), floor(y*sy)).
void OVXimage::resample(int w2, int h2)
{
    if (w2 == m_width && h2 == m_height)
        return;
    if (w2 <= 0 || h2 <= 0) {
        clear();
        return;
    }
    std::size_t bpp = m_grey ? 1 : 3;
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[bpp * w2 * h2]);
    if (!out) {
        clear();
        return;
    }
    double sx = double(m_width) / w2, sy = double(m_height) / h2;
    for (int y = 0; y < h2; y++) {
        std::size_t row = std::min<std::size_t>(std::size_t(y * sy), m_height - 1) * m_width;
        for (int x = 0; x < w2; x++) {
            std::size_t col = std::min<std::size_t>(std::size_t(x * sx), m_width - 1);
            const unsigned char* from = &m_pixels[bpp * (row + col)];
            std::copy(from, from + bpp, &out[bpp * (std::size_t(y) * w2 + x)]);
        }
    }
    m_width = w2;
    m_height = h2;
    m_pixels = std::move(out);
}
