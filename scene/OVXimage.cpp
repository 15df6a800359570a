/*
 * Loads PGM, PPM or SGI images, from a named file or from bytes in memory, into pixels sized to
 * texture limits. Every constructor ends in read(), which picks the reader by format and passes it
 * an OVXimageFit built for textures; OVXimageFit::cut decides which size the reader keeps. The
 * members are set only when the reader succeeds, so a failed load leaves them at their initial
 * values.
 */
#include "scene/OVXimage.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "scene/OVXglCurrent.h"
#include "scene/OVXimageInput.h"

// ---- fit ----------------------------------------------------------------------------------

OVXimageFit OVXimageFit::texture(int maxSide)
{
    OVXimageFit f;
    f.powersOfTwo = true;
    f.maxSide = maxSide;
    f.maxPixels = texturePixels;
    return f;
}

OVXimageFit OVXimageFit::whole()
{
    OVXimageFit f;
    f.maxPixels = wholePixels;
    return f;
}

bool OVXimageFit::cut(int width, int height, int& cutWidth, int& cutHeight) const
{
    // Without the power-of-two rule the size is kept, and only the pixel count decides whether it
    // is accepted.
    if (!powersOfTwo) {
        cutWidth = width;
        cutHeight = height;
        return std::int64_t(width) * height <= maxPixels;
    }
    cutWidth = OVXimage::powerOfTwoBelow(width);
    cutHeight = OVXimage::powerOfTwoBelow(height);
    // A maxSide of 0 or less puts no limit on a side.
    if (maxSide > 0) {
        cutWidth = std::min(cutWidth, maxSide);
        cutHeight = std::min(cutHeight, maxSide);
    }
    // Halves the longer side (the width on a tie) until the count fits: 3000 x 1000 with maxSide
    // 2048 gives 2048 x 512, and a maxPixels of 524288 then halves the width once to 1024 x 512.
    while (std::int64_t(cutWidth) * cutHeight > maxPixels && (cutWidth > 1 || cutHeight > 1))
        (cutWidth >= cutHeight ? cutWidth : cutHeight) /= 2;
    return true;
}

// ---- image ------------------------------------------------------------------------------

OVXimage::OVXimage(const char* fileName) : OVXimage(fileName, currentMaxTextureSize()) {}

OVXimage::OVXimage(const char* fileName, int maxTextureSize)
{
    Format format;
    // A name with no known extension is not opened.
    if (!formatOf(fileName, format))
        return;
    OVXimageSource source(fileName);
    if (source.isOpen())
        read(source, format, maxTextureSize);
}

OVXimage::OVXimage(const OVXimageSource& source, Format format, int maxTextureSize)
{
    if (source.isOpen())
        read(source, format, maxTextureSize);
}

bool OVXimage::formatOf(const char* fileName, Format& format)
{
    if (!fileName)
        return false;
    std::string lower(fileName);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extensions are searched for anywhere in the lowered name, tried in the order .pgm, .ppm,
    // .rgb.
    if (lower.find(".pgm") != std::string::npos)
        format = PGM;
    else if (lower.find(".ppm") != std::string::npos)
        format = PPM;
    else if (lower.find(".rgb") != std::string::npos)
        format = SGI;
    else
        return false;
    return true;
}

int OVXimage::currentMaxTextureSize()
{
    // glGetIntegerv needs a current context; the 0 returned without one leaves the texture fit
    // with no side limit.
    if (!OVXglContextIsCurrent())
        return 0;
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    return max;
}

OVXimage::OVXimage(const unsigned char* bytes, std::size_t size, Format format, int maxTextureSize)
{
    OVXimageSource source(bytes, size);
    read(source, format, maxTextureSize);
}

OVXimage::~OVXimage() = default;

void OVXimage::read(const OVXimageSource& source, Format format, int maxTextureSize)
{
    OVXimageFit fit = OVXimageFit::texture(maxTextureSize);
    Raster r;
    // PGM and PPM share one reader, told apart by the grey flag.
    bool ok = format == SGI ? OVXreadSGI(source, fit, r) : OVXreadPNM(source, format == PGM, fit, r);
    if (!ok)
        return;
    m_binary = r.binary;
    m_width = r.width;
    m_height = r.height;
    m_grey = r.grey;
    m_pixels = std::move(r.pixels);
}

int OVXimage::powerOfTwoBelow(int n)
{
    if (n >= 65536)
        return 32768;
    // Largest power of two not above n, at most 32768, and 0 for n below 1: 1000 gives 512 and
    // 1024 gives 1024.
    int p = 0;
    for (int bit = 1; bit <= n && bit < 65536; bit <<= 1)
        p = bit;
    return p;
}
