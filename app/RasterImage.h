#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/include/Matrix.h"
#include "foundation/include/Vector.h"

// One record of a structuring element: an offset and its weight.
struct StructuringRecord {
    int dx;
    int dy;
    unsigned char weight;
};

// The argument of the morphological operations. Record 0 is a header whose dy
// holds the number of records, the header included; records 1 to that number
// - 1 are the offsets with their weights (the header's dx and weight are not
// read). A header that claims more records than the vector holds counts only
// those it holds; an empty vector counts as a header alone.
using StructuringElement = std::vector<StructuringRecord>;

// An RGB or grey image in memory: rows of bytes, top row first, each row left
// to right; three bytes per pixel (red, green, blue) for an RGB image, one for
// a grey image. It reads binary and text PPM and PGM files, writes binary PPM
// and PGM files and PNG files, and offers pixel-wise, morphological,
// histogram, labelling and filtering operations.
//
// The empty image has width, height and type 0 and no pixels: the
// default-constructed image, the image after a failed load, and the result of
// an operation that refuses its arguments. An image owns its pixels; nothing
// is shared between images.
//
// Reading is hardened against broken files: only regular files are read,
// header words are at most 127 characters, width and height lie in 1..32768
// with at most OVXimageFit::wholePixels pixels (8192 x 8192), the maximum value
// is 255, and the raster must be complete; any failure leaves the empty
// image. The file is read row by row into the image, never held whole.
//
// Values are the bytes of the buffer: in an RGB image every channel byte on
// its own. Operations marked "grey addressing" treat the first width x height
// bytes as a grey image whatever the type.
//
// Thread safety: none; an image is used by one thread at a time.
class RasterImage {
public:
    enum Type : int {
        NoType = 0,
        RGB = 1,
        Grey = 2,
    };
    enum Format : int {
        PNG = 0,
        PNM = 1,  // PPM for RGB images, PGM for grey ones
    };

    // The empty image.
    RasterImage();
    // A width x height image of the type, its pixels all 0; no pixels when
    // width or height is 0 or less (both then count as 0). Type RGB has three
    // bytes per pixel, any other type one.
    RasterImage(int width, int height, int type);
    // Takes over pixels, a buffer of at least width x height x (3 for RGB, else
    // 1) bytes allocated with new[], without copying it.
    RasterImage(int width, int height, unsigned char* pixels, int type);
    // load(file).
    explicit RasterImage(const char* file);
    RasterImage(const RasterImage& other);
    // Assigning an image to itself leaves it unchanged.
    RasterImage& operator=(const RasterImage& other);
    ~RasterImage();

    // ---- files ------------------------------------------------------------
    // Reads a PPM (RGB) or PGM (grey) file, binary (P6, P5) or text (P3, P2);
    // the kind comes from the file name compared in lower case: ".pgm" anywhere
    // in it is grey, else ".ppm" RGB, else nothing is read. 1 on success; 0
    // with the empty image on any failure.
    int load(const char* file);
    // Drops the pixels, then load(file).
    int reload(const char* file);
    // Every save writes all or nothing (ReplacingFile, links replaced): an
    // existing file is replaced only once the whole new one is on the disk
    // and stays as it was on any failure; a target that is no regular file
    // (a directory, a FIFO, a device) is refused without being opened, and a
    // symbolic link there is replaced without touching the file it names. On
    // 0, *reason (when given) says why for zx::fileErrorText: the system's
    // errno, the refusal (EISDIR, zx::notRegularFile), or 0 when there was
    // nothing to write or libpng failed.
    //
    // Format PNG: savePNG; format PNM: savePPM for an RGB image, savePGM for a
    // grey one. 0 for any other format or type.
    int save(const char* file, int format, int* reason = nullptr) const;
    // A binary PPM (RGB images) or PGM (grey images) file: "P6\n" or "P5\n",
    // "<width> <height>\n", "255\n", then the rows. 1 when the whole file was
    // written; 0 (nothing written) for an image of another type or without
    // pixels, or when the file cannot be created or written.
    int savePPM(const char* file, int* reason = nullptr) const;
    int savePGM(const char* file, int* reason = nullptr) const;
    // A PNG file through libpng: 8 bits per sample, RGB (colour type 2) for an
    // RGB image, grey (colour type 0) for a grey one, with the text chunks
    // "Title" = "graphrule" and "Source" = the program's name and version.
    // 1 when written; 0 for an image without pixels or of no type, a file that
    // cannot be created or written, or a libpng failure.
    int savePNG(const char* file, int* reason = nullptr) const;

    // ---- fields and pixels ------------------------------------------------------
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getType() const { return m_type; }
    // 1 when the file read was binary, 0 when it was text or nothing was read.
    int getBinary() const { return m_binary; }
    unsigned char* getPixels() { return m_pixels.get(); }
    const unsigned char* getPixels() const { return m_pixels.get(); }
    // The bytes of the buffer: width x height x 3 (RGB) or width x height.
    std::size_t byteCount() const;
    bool isEmpty() const { return !m_pixels; }

    // Row y of an RGB or grey image; null for any other type. The accessors
    // do not check their arguments: the caller keeps x and y inside.
    unsigned char* row(int y);
    // pixels + width x y + x.
    unsigned char* grey(int x, int y) { return m_pixels.get() + std::size_t(m_width) * y + x; }
    const unsigned char* grey(int x, int y) const { return m_pixels.get() + std::size_t(m_width) * y + x; }
    // Channel 0 (red), 1 (green) or any other value (blue) of pixel (x, y).
    unsigned char* rgb(int x, int y, int channel) { return m_pixels.get() + rgbOffset(x, y, channel); }
    const unsigned char* rgb(int x, int y, int channel) const { return m_pixels.get() + rgbOffset(x, y, channel); }

    // ---- conversions ------------------------------------------------------------
    // Grey: (max(r, g, b) + min(r, g, b)) / 2 per RGB pixel; any other image
    // gives a copy.
    RasterImage toGrey() const;
    // RGB: a grey value v gives (v, v, v); any other image gives a copy.
    RasterImage toRGB() const;
    // RGB: a grey value v below 128 gives (0, 2v, 255 - 2v), v of 128 or more
    // gives ((2v - 1) mod 256, 255 - that, 0); any other image gives a copy.
    RasterImage falseColor() const;

    // ---- two images of the same shape (width, height and type), else empty ----
    RasterImage add(const RasterImage& other) const;       // sum, at most 255
    RasterImage subtract(const RasterImage& other) const;  // this - other, at least 0
    RasterImage multiply(const RasterImage& other) const;  // product, at most 255
    RasterImage bitXor(const RasterImage& other) const;
    RasterImage bitAnd(const RasterImage& other) const;
    RasterImage bitOr(const RasterImage& other) const;
    RasterImage minimum(const RasterImage& other) const;
    RasterImage maximum(const RasterImage& other) const;
    RasterImage difference(const RasterImage& other) const;  // absolute difference

    // ---- grey images only, else empty ---------------------------------------
    // At (x, y) the minimum of value(x + dx, y + dy) - weight (at least 0) over
    // the records whose point lies inside; 0 when none does.
    RasterImage erode(const StructuringElement& se) const;
    // At (x, y) the maximum of value(x - dx, y - dy) + weight (at most 255)
    // over the records whose point lies inside; 0 when none does.
    RasterImage dilate(const StructuringElement& se) const;
    // 255 unless a record's point (x + dx, y + dy) inside holds 0.
    RasterImage erodeBinary(const StructuringElement& se) const;
    // 255 when a record's point (x - dx, y - dy) inside holds 255, else 0.
    RasterImage dilateBinary(const StructuringElement& se) const;
    // 255 where the value is greater than t, else 0.
    RasterImage threshold(unsigned char t) const;
    // 255 - value.
    RasterImage invert() const;

    // Every byte with its lowest 8 - bits bits cleared; empty unless
    // 1 <= bits <= 7. Either type.
    RasterImage quantize(int bits) const;

    // ---- histograms and runs ----------------------------------------------------
    // 256 counts, one per value (every byte of the buffer, so every channel of
    // an RGB image), each then scaled to count x 255.0 / the largest count and
    // truncated; all 0 for an image without pixels.
    Vector<int> histogram() const;
    // 256 entries, all 0 except entry n/2 + i = (h[i] + ... + h[i + n - 1]) / n
    // (unsigned arithmetic) for 0 <= i < 256 - n and i + n <= h.size(); all 0
    // for n below 1.
    static Vector<int> smoothHistogram(const Vector<int>& h, int n);
    // How far the values rise from v[start]: 0 unless v[start + 1] > v[start];
    // else, walking k from start while k < n - 1, the last k with
    // v[k + 1] > v[k] before the first k with v[k + 1] < v[k] (equal
    // neighbours continue the walk), minus start. 0 unless
    // 0 <= start and start + 1 < n.
    static int risingRun(int n, int start, const unsigned int* v);
    // The same with every comparison reversed.
    static int fallingRun(int n, int start, const unsigned int* v);

    // ---- thresholds, regions and filters (grey addressing) ---------------------
    // threshold() at the mean of all values (integer division); empty for an
    // RGB image or one without pixels.
    RasterImage thresholdAtMean() const;
    // A grey image of region labels: pixels are visited row by row from the
    // top, each row from the left; a pixel whose label is still 0 starts
    // fillRegion with the next label (1, 2, ...), stored modulo 256. This image
    // is changed too (fillRegion writes the labels into it). Empty for an RGB
    // image or one without pixels.
    RasterImage labelRegions();
    // Fills the 4-connected region around (x, y) that has the value of (x, y)
    // with label, in labels and in this image (labels may be this image).
    // Nothing happens when (x, y) is outside or labels is not of this image's
    // width and height.
    void fillRegion(RasterImage& labels, int x, int y, int label);
    // Fills the 4-connected region around (x, y) that has the value of (x, y)
    // with value. Nothing happens when (x, y) is outside.
    void floodFill(int x, int y, int value);
    // The means (integer division) of the x and the y positions of the values
    // equal to value; both 0 when there are none. Null pointers are skipped.
    void centroid(int value, int* cx, int* cy) const;
    // Writes value into every pixel (grey addressing).
    void fill(int value);
    // The kernel (x size kw, y size kh) applied at every pixel with
    // kh/2 <= Y < height - kh and kw/2 <= X < width - kw: the sum of
    // value(X + i - kw/2, Y + j - kh/2) x k(i, j), divided by kw x kh
    // (truncating toward zero), clamped to 0..255. The result has this image's
    // width, height and type; its other pixels are 0. A grey image is read
    // with grey addressing, an RGB image channel by channel.
    RasterImage convolve(const Matrix<int>& k) const;

private:
    struct FillWork;

    std::size_t rgbOffset(int x, int y, int channel) const
    {
        return 3 * (std::size_t(m_width) * y + x) + (channel == 0 ? 0 : channel == 1 ? 1 : 2);
    }
    std::size_t pixelCount() const { return m_pixels ? std::size_t(m_width) * m_height : 0; }
    bool sameShape(const RasterImage& other) const;
    bool isGrey() const { return m_type == Grey && m_pixels; }
    template <class Op>
    RasterImage combine(const RasterImage& other, Op op) const;
    template <class Op>
    RasterImage mapGrey(Op op) const;
    template <class Colour>
    RasterImage greyToRGB(Colour colour) const;
    template <class Combine>
    RasterImage morphology(const StructuringElement& se, int sign, unsigned char start, Combine step,
                           unsigned char untouched) const;
    void scanFill(int x, int y, int value, RasterImage* labels, FillWork& work);
    int writePNM(const char* file, const char* magic, int* reason) const;
    void clear();

    int m_binary;
    int m_width;
    int m_height;
    int m_type;
    std::unique_ptr<unsigned char[]> m_pixels;
};
