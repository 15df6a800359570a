#pragma once

#include <cstddef>
#include <memory>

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
// Pixels: rows one after the other in file order, one byte per pixel for a
// grey image (luminance), else three (red, green, blue).
class OVXimage {
public:
    enum Format { PGM, PPM, SGI };

    // Reads the file and cuts it to the GL_MAX_TEXTURE_SIZE of the GL context
    // current now (without one, to powers of two only).
    explicit OVXimage(const char* fileName);
    // The same with a given maximum texture size; 0 or less means no maximum.
    OVXimage(const char* fileName, int maxTextureSize);
    // Reads an image of the given format from memory (PGM and PPM with either
    // raster kind) and cuts it as above.
    OVXimage(const unsigned char* bytes, std::size_t size, Format format, int maxTextureSize);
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

    // Fields filled by the readers.
    struct Raster {
        int binary = 0;
        int width = 0;
        int height = 0;
        int grey = 0;
        std::unique_ptr<unsigned char[]> pixels;
    };

private:
    void read(const char* fileName, int maxTextureSize);
    void take(Raster& r);
    void cutToTextureSize(int maxTextureSize);
    void resample(int w2, int h2);
    void clear();

    int m_binary = 0;
    int m_width = 0;
    int m_height = 0;
    int m_grey = 0;
    std::unique_ptr<unsigned char[]> m_pixels;
};

// The two readers over a file's bytes: true with r filled, or false (r
// untouched) when the data break any rule. grey selects PGM (P5/P2) over PPM
// (P6/P3).
bool OVXreadPNM(const unsigned char* bytes, std::size_t size, bool grey, OVXimage::Raster& r);
bool OVXreadSGI(const unsigned char* bytes, std::size_t size, OVXimage::Raster& r);
