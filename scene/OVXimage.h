#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class OVXimageSource;

// How a reader sizes the image it decodes. Readers check the declared size
// against it before they allocate anything and decode only the pixels that
// the cut keeps, row by row, so reading an image holds little more than the
// image it yields.
struct OVXimageFit {
    // Textures: each side the largest power of two not above it, at most
    // maxSide (0 or less: no maximum), then halved, the longer side first,
    // until the image has at most texturePixels pixels.
    static OVXimageFit texture(int maxSide);
    // The whole image, refused when it has more than wholePixels pixels.
    static OVXimageFit whole();

    // The size a width x height image is decoded at (both 1 or more for an
    // image of at least one pixel); false when the image is refused.
    bool cut(int width, int height, int& cutWidth, int& cutHeight) const;

    bool powersOfTwo = false;
    int maxSide = 0;
    std::int64_t maxPixels = 0;

    // The most pixels of a texture (2048 x 2048, 12 MiB in RGB): every polygon
    // that carries a texture loads its whole image into GL each time it is
    // drawn, so a large texture slows every frame. And of a whole image
    // (8192 x 8192, 192 MiB in RGB).
    static constexpr std::int64_t texturePixels = std::int64_t(1) << 22;
    static constexpr std::int64_t wholePixels = std::int64_t(1) << 26;
};

// A texture image read from a PGM, PPM or SGI RGB file and cut to a size that
// GL accepts for textures (powers of two, at most the maximum texture size).
//
// The reader is chosen by the lower-cased file name: ".pgm" (grey) or ".ppm"
// (RGB) anywhere in it selects the PNM reader, else ".rgb" the SGI reader,
// else the image stays empty. Files are outside input: only regular files are
// opened, header words are bounded, 0 < width, height <= 32768, and every
// count and run is checked against the data; a file that breaks any rule, or
// cannot be read at all, gives the empty image (0 x 0, no pixels, not grey).
// No reader prints anything.
//
// The cut (OVXimageFit::texture) is made while the file is read: only the
// rows and columns that survive it are decoded, and a file is read piece by
// piece, never whole. Run-length rows of an SGI file that the cut drops are
// therefore not decoded, and their faults go unnoticed; their place in the
// file is still checked. An image of more than OVXimageFit::texturePixels
// (2048 x 2048) after the cut to powers of two and the GL maximum (only
// possible without a GL maximum or with one above 2048) is cut further,
// halving its longer side.
//
// Pixels: rows one after the other in file order, one byte per pixel for a
// grey image (luminance), else three (red, green, blue).
class OVXimage {
public:
    enum Format { PGM, PPM, SGI };

    // The empty image.
    OVXimage() = default;
    // Reads the file and cuts it to the GL_MAX_TEXTURE_SIZE of the GL context
    // current now (without one, to powers of two only).
    explicit OVXimage(const char* fileName);
    // The same with a given maximum texture size; 0 or less means no maximum.
    OVXimage(const char* fileName, int maxTextureSize);
    // Reads an image of the given format from memory (PGM and PPM with either
    // raster kind) and cuts it as above.
    OVXimage(const unsigned char* bytes, std::size_t size, Format format, int maxTextureSize);
    // Reads an image of the given format from an open source (a file opened
    // for its identity first, see OVXtextureCache) and cuts it as above.
    OVXimage(const OVXimageSource& source, Format format, int maxTextureSize);
    ~OVXimage();
    OVXimage(const OVXimage&) = delete;
    OVXimage& operator=(const OVXimage&) = delete;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int isGrey() const { return m_grey; }
    // 1 when the PNM raster was binary.
    int isBinary() const { return m_binary; }
    // width * height (grey) or 3 * width * height bytes; null when empty.
    const unsigned char* getPixels() const { return m_pixels.get(); }
    int isEmpty() const { return m_width == 0 || m_height == 0; }

    // The largest power of two not above n, counting at most 16 bits (n of
    // 65536 and more gives 32768, 0 gives 0).
    static int powerOfTwoBelow(int n);
    // The reader a file name chooses (see above); false when it chooses none.
    static bool formatOf(const char* fileName, Format& format);
    // GL_MAX_TEXTURE_SIZE of the GL context current now; 0 without one.
    static int currentMaxTextureSize();

    // Fields filled by the readers.
    struct Raster {
        int binary = 0;
        int width = 0;
        int height = 0;
        int grey = 0;
        std::unique_ptr<unsigned char[]> pixels;
    };

private:
    void read(const OVXimageSource& source, Format format, int maxTextureSize);

    int m_binary = 0;
    int m_width = 0;
    int m_height = 0;
    int m_grey = 0;
    std::unique_ptr<unsigned char[]> m_pixels;
};

// The two readers: true with r filled with the image cut as fit says, or
// false (r untouched) when the data break any rule or fit refuses the image.
// grey selects PGM (P5/P2) over PPM (P6/P3). r.width and r.height are the
// size after the cut.
bool OVXreadPNM(const OVXimageSource& in, bool grey, const OVXimageFit& fit, OVXimage::Raster& r);
bool OVXreadSGI(const OVXimageSource& in, const OVXimageFit& fit, OVXimage::Raster& r);
