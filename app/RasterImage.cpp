/*
 * Keeps an 8-bit image in one row-major buffer, either grey with one byte per pixel or RGB with
 * three bytes per pixel. It reads PNM files, writes PNM and PNG files, converts between the two
 * kinds, combines two images of the same shape, and provides grey morphology, region filling and
 * labelling, histograms and convolution. Operations that cannot produce a result give an empty
 * default image, or a copy in the case of the conversions. Saving goes through ReplacingFile,
 * which replaces the target only on a successful commit, and reports why through an optional int
 * pointer (0 when there was nothing to write).
 */
#include "app/RasterImage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <png.h>

#include "graph/ReplacingFile.h"
#include "scene/OVXimage.h"
#include "scene/OVXimageInput.h"

namespace {

// ---- reading ----------------------------------------------------------------

// The kind of image a file name announces: Grey for ".pgm" anywhere in it
// (compared in lower case), else RGB for ".ppm", else none.
int typeFromName(const char* file)
{
    // The name is searched anywhere, so "a.pgm.bak" counts as Grey, and ".pgm" wins when a name
    // holds both extensions.
    std::string lower(file);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".pgm") != std::string::npos)
        return RasterImage::Grey;
    if (lower.find(".ppm") != std::string::npos)
        return RasterImage::RGB;
    return RasterImage::NoType;
}

// ---- writing ------------------------------------------------------------------

// What a save that wrote nothing says: there was nothing to write.
int refused(int* reason)
{
    if (reason)
        *reason = 0;
    return 0;
}

// Commits the file when everything was written; 1, or 0 with the reason.
int finish(ReplacingFile& file, bool written, int* reason)
{
    // commit() runs only when every write succeeded and the file is still ok; on any other outcome
    // the reason comes from file.reason().
    if (written && file.ok() && file.commit())
        return 1;
    if (reason)
        *reason = file.reason();
    return 0;
}

void writeToFile(png_structp png, png_bytep data, png_size_t length)
{
    // A failed write fails every later one and commit(): nothing to do here.
    static_cast<ReplacingFile*>(png_get_io_ptr(png))->write(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// The rows through libpng into the file. Nothing here owns a resource that a
// libpng error (a longjmp back into this function) would skip over.
bool writePngFile(ReplacingFile& file, int width, int height, int colourType, const unsigned char* pixels,
                  std::size_t rowBytes)
{
    // setjmp is armed only once both structs exist, so a libpng error while writing the header,
    // the texts or the rows jumps back to it, frees both structs and returns false, leaving the
    // file uncommitted.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, writeToFile, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // png_text holds non-const char pointers, hence these writable arrays instead of string
    // literals.
    static char titleKey[] = "Title", titleText[] = "graphrule";
    static char sourceKey[] = "Source", sourceText[] = "Zentabrix v2 r5";
    png_text texts[2] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = titleKey;
    texts[0].text = titleText;
    texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[1].key = sourceKey;
    texts[1].text = sourceText;
    png_set_text(png, info, texts, 2);
    png_write_info(png, info);
    // Rows are handed over top to bottom, each rowBytes apart: width x 3 bytes for RGB, width
    // bytes for grey.
    for (int y = 0; y < height; y++)
        png_write_row(png, pixels + rowBytes * static_cast<std::size_t>(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

unsigned char clampByte(long long v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The range of a coordinate p in [0, size) for which p + offset lies in
// [0, size) as well: [from, to).
void insideRange(int size, long long offset, int& from, int& to)
{
    // Example: for size 10 and offset 3 this gives [0, 7), so p + 3 stays within [3, 10). Offset
    // -2 gives [2, 10), and offset 15 gives the empty range [0, 0).
    from = static_cast<int>(std::clamp<long long>(-offset, 0, size));
    to = static_cast<int>(std::clamp<long long>(size - offset, 0, size));
}

}  // namespace

// ---- construction ---------------------------------------------------------------

RasterImage::RasterImage() : m_binary(0), m_width(0), m_height(0), m_type(NoType) {}

// Negative sizes become 0. The buffer is zero-filled by "()" and exists only when both sizes are
// positive; any type other than RGB gets one byte per pixel.
RasterImage::RasterImage(int width, int height, int type)
    : m_binary(0), m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_type(type)
{
    if (m_width > 0 && m_height > 0)
        m_pixels.reset(new unsigned char[std::size_t(m_width) * m_height * (type == RGB ? 3 : 1)]());
}

// The image owns pixels from here on and frees them with delete[], so they must come from new[]
// and hold width x height bytes per channel; neither is checked.
RasterImage::RasterImage(int width, int height, unsigned char* pixels, int type)
    : m_binary(0), m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_type(type), m_pixels(pixels)
{
}

// A file that fails to load leaves the empty default image.
RasterImage::RasterImage(const char* file) : RasterImage()
{
    load(file);
}

// A source without a buffer gives a copy without one, but with the same sizes and type.
RasterImage::RasterImage(const RasterImage& other)
    : m_binary(other.m_binary), m_width(other.m_width), m_height(other.m_height), m_type(other.m_type)
{
    if (m_width > 0 && m_height > 0 && other.m_pixels) {
        const std::size_t size = other.byteCount();
        m_pixels.reset(new unsigned char[size]);
        std::memcpy(m_pixels.get(), other.m_pixels.get(), size);
    }
}

// The copy is made before any member changes, so a failing allocation leaves this image as it was.
RasterImage& RasterImage::operator=(const RasterImage& other)
{
    if (this != &other) {
        RasterImage copy(other);
        m_binary = copy.m_binary;
        m_width = copy.m_width;
        m_height = copy.m_height;
        m_type = copy.m_type;
        m_pixels = std::move(copy.m_pixels);
    }
    return *this;
}

RasterImage::~RasterImage() = default;

void RasterImage::clear()
{
    m_binary = m_width = m_height = m_type = 0;
    m_pixels.reset();
}

std::size_t RasterImage::byteCount() const
{
    // pixelCount times 3 for RGB, times 1 for every other type.
    return pixelCount() * (m_type == RGB ? 3 : 1);
}

unsigned char* RasterImage::row(int y)
{
    // Rows are packed: RGB row y starts at byte 3 x width x y. Other types have no rows and give
    // nullptr.
    if (m_type == RGB)
        return m_pixels.get() + 3 * std::size_t(m_width) * y;
    if (m_type == Grey)
        return m_pixels.get() + std::size_t(m_width) * y;
    return nullptr;
}

// ---- files ------------------------------------------------------------------------

int RasterImage::load(const char* file)
{
    // Clearing first means that any failure below leaves an empty image. The file name alone, not
    // the file's content, decides between a grey and an RGB read.
    clear();
    const int type = file ? typeFromName(file) : NoType;
    if (type == NoType)
        return 0;
    OVXimageSource source(file);
    OVXimage::Raster raster;
    if (!source.isOpen() || !OVXreadPNM(source, type == Grey, OVXimageFit::whole(), raster))
        return 0;
    m_binary = raster.binary;
    m_width = raster.width;
    m_height = raster.height;
    m_type = type;
    m_pixels = std::move(raster.pixels);
    return 1;
}

int RasterImage::reload(const char* file)
{
    clear();
    return load(file);
}

// PNG takes RGB and grey images, while PNM chooses P6 or P5 by type. Any other format or type is
// refused with reason 0.
int RasterImage::save(const char* file, int format, int* reason) const
{
    if (format == PNG)
        return savePNG(file, reason);
    if (format == PNM && m_type == RGB)
        return savePPM(file, reason);
    if (format == PNM && m_type == Grey)
        return savePGM(file, reason);
    return refused(reason);
}

int RasterImage::savePPM(const char* file, int* reason) const
{
    return m_type == RGB ? writePNM(file, "P6", reason) : refused(reason);
}

int RasterImage::savePGM(const char* file, int* reason) const
{
    return m_type == Grey ? writePNM(file, "P5", reason) : refused(reason);
}

int RasterImage::writePNM(const char* file, const char* magic, int* reason) const
{
    if (!m_pixels || !file)
        return refused(reason);
    ReplacingFile out(file, ReplacingFile::Links::replace);
    if (out.open() != ReplacingFile::Opened::yes)
        return finish(out, false, reason);
    // Example: magic "P6" and a 502 x 200 image give the header "P6\n502 200\n255\n", and the raw
    // bytes follow right after it.
    char header[64];
    const int n = std::snprintf(header, sizeof header, "%s\n%i %i\n255\n", magic, m_width, m_height);
    // The pixel bytes are written only when the header write succeeded.
    const bool written = out.write(header, static_cast<std::size_t>(n))
        && out.write(reinterpret_cast<const char*>(m_pixels.get()), byteCount());
    return finish(out, written, reason);
}

int RasterImage::savePNG(const char* file, int* reason) const
{
    if (!m_pixels || !file || (m_type != RGB && m_type != Grey))
        return refused(reason);
    ReplacingFile out(file, ReplacingFile::Links::replace);
    if (out.open() != ReplacingFile::Opened::yes)
        return finish(out, false, reason);
    // rowBytes is width x 3 for RGB and width for grey, matching the packed buffer.
    const bool rgb = m_type == RGB;
    const bool written = writePngFile(out, m_width, m_height, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                                      m_pixels.get(), std::size_t(m_width) * (rgb ? 3 : 1));
    return finish(out, written, reason);
}

// ---- conversions --------------------------------------------------------------------

RasterImage RasterImage::toGrey() const
{
    // Each grey value is the midpoint of the largest and smallest channel: (200, 100, 50) gives
    // (200 + 50) / 2 = 125. An image that is not RGB, or has no buffer, is returned as a copy.
    if (m_type != RGB || !m_pixels)
        return *this;
    RasterImage result(m_width, m_height, Grey);
    const unsigned char* p = m_pixels.get();
    unsigned char* out = result.m_pixels.get();
    for (std::size_t i = 0, n = pixelCount(); i < n; i++, p += 3) {
        const int high = std::max({p[0], p[1], p[2]});
        const int low = std::min({p[0], p[1], p[2]});
        out[i] = static_cast<unsigned char>((high + low) / 2);
    }
    return result;
}

// A grey image pixel by pixel into an RGB one: colour(v, rgb) writes the
// three bytes for grey value v. Any other image gives a copy.
template <class Colour>
RasterImage RasterImage::greyToRGB(Colour colour) const
{
    if (!isGrey())
        return *this;
    RasterImage result(m_width, m_height, RGB);
    const unsigned char* p = m_pixels.get();
    unsigned char* out = result.m_pixels.get();
    for (std::size_t i = 0, n = pixelCount(); i < n; i++, out += 3)
        colour(int(p[i]), out);
    return result;
}

RasterImage RasterImage::toRGB() const
{
    return greyToRGB([](int v, unsigned char* out) { out[0] = out[1] = out[2] = static_cast<unsigned char>(v); });
}

RasterImage RasterImage::falseColor() const
{
    // Values below 128 go from blue towards green: 0 gives (0, 0, 255) and 100 gives (0, 200, 55).
    // From 128 up, red is (2v - 1) mod 256 and green is its complement: 200 gives (143, 112, 0).
    return greyToRGB([](int v, unsigned char* out) {
        if (v < 128) {
            out[0] = 0;
            out[1] = static_cast<unsigned char>(2 * v);
            out[2] = static_cast<unsigned char>(255 - 2 * v);
        } else {
            out[0] = static_cast<unsigned char>((2 * v - 1) % 256);
            out[1] = static_cast<unsigned char>(255 - out[0]);
            out[2] = 0;
        }
    });
}

// ---- two images ---------------------------------------------------------------------------

bool RasterImage::sameShape(const RasterImage& other) const
{
    // Both buffers must exist, so two empty images never count as the same shape.
    return m_width == other.m_width && m_height == other.m_height && m_type == other.m_type && m_pixels &&
           other.m_pixels;
}

template <class Op>
RasterImage RasterImage::combine(const RasterImage& other, Op op) const
{
    // The work is byte by byte, so RGB channels are combined independently. A mismatch of width,
    // height or type gives an empty image.
    if (!sameShape(other))
        return RasterImage();
    RasterImage result(m_width, m_height, m_type);
    const unsigned char* a = m_pixels.get();
    const unsigned char* b = other.m_pixels.get();
    unsigned char* out = result.m_pixels.get();
    for (std::size_t i = 0, n = byteCount(); i < n; i++)
        out[i] = static_cast<unsigned char>(op(int(a[i]), int(b[i])));
    return result;
}

RasterImage RasterImage::add(const RasterImage& other) const
{
    // Saturating sum: 200 + 100 gives 255.
    return combine(other, [](int a, int b) { return std::min(a + b, 255); });
}

RasterImage RasterImage::subtract(const RasterImage& other) const
{
    return combine(other, [](int a, int b) { return std::max(a - b, 0); });
}

RasterImage RasterImage::multiply(const RasterImage& other) const
{
    // The product is capped, not scaled: 3 x 4 gives 12, but 16 x 16 already gives 255.
    return combine(other, [](int a, int b) { return std::min(a * b, 255); });
}

RasterImage RasterImage::bitXor(const RasterImage& other) const
{
    return combine(other, [](int a, int b) { return a ^ b; });
}

RasterImage RasterImage::bitAnd(const RasterImage& other) const
{
    return combine(other, [](int a, int b) { return a & b; });
}

RasterImage RasterImage::bitOr(const RasterImage& other) const
{
    return combine(other, [](int a, int b) { return a | b; });
}

RasterImage RasterImage::minimum(const RasterImage& other) const
{
    return combine(other, [](int a, int b) { return std::min(a, b); });
}

RasterImage RasterImage::maximum(const RasterImage& other) const
{
    return combine(other, [](int a, int b) { return std::max(a, b); });
}

RasterImage RasterImage::difference(const RasterImage& other) const
{
    return combine(other, [](int a, int b) { return a > b ? a - b : b - a; });
}

// ---- grey images ------------------------------------------------------------------------------

template <class Op>
RasterImage RasterImage::mapGrey(Op op) const
{
    // Any image that isGrey rejects gives an empty result rather than a copy.
    if (!isGrey())
        return RasterImage();
    RasterImage result(m_width, m_height, Grey);
    const unsigned char* p = m_pixels.get();
    unsigned char* out = result.m_pixels.get();
    for (std::size_t i = 0, n = pixelCount(); i < n; i++)
        out[i] = static_cast<unsigned char>(op(int(p[i])));
    return result;
}

RasterImage RasterImage::threshold(unsigned char t) const
{
    // The test is strictly greater: with t = 128, a value of 128 gives 0 and 129 gives 255.
    return mapGrey([t](int v) { return v > t ? 255 : 0; });
}

RasterImage RasterImage::invert() const
{
    return mapGrey([](int v) { return 255 - v; });
}

// Record by record, over the rectangle of pixels whose source point (the pixel
// moved by sign x the offset) lies inside, so that the inner loop runs along a
// row without tests. A pixel that no record reached gets `untouched`.
template <class Combine>
RasterImage RasterImage::morphology(const StructuringElement& se, int sign, unsigned char start, Combine step,
                                    unsigned char untouched) const
{
    if (!isGrey())
        return RasterImage();
    RasterImage result(m_width, m_height, Grey);
    const std::size_t n = pixelCount();
    unsigned char* out = result.m_pixels.get();
    // Every pixel starts at `start`: 255 for the erosions, 0 for the dilations.
    std::memset(out, start, n);
    // Reach is tracked only when an untouched pixel must differ from its start value; among the
    // four callers, that is only erode (start 255, untouched 0).
    std::unique_ptr<unsigned char[]> reached(untouched != start ? new unsigned char[n]() : nullptr);
    // Record 0 is a header whose dy counts the records including itself, clamped to [1, size].
    // With five records and se[0].dy = 9, records 1 to 4 are applied; with se[0].dy = 3, only
    // records 1 and 2. An empty element applies none.
    const int records = se.empty() ? 1 : static_cast<int>(std::clamp<long long>(se[0].dy, 1, se.size()));
    for (int r = 1; r < records; r++) {
        // A sign of 1 reads the pixel at p + offset, as the erosions do. A sign of -1 reads it at
        // p - offset, which reflects the element for the dilations.
        const long long dx = sign * static_cast<long long>(se[r].dx);
        const long long dy = sign * static_cast<long long>(se[r].dy);
        const int weight = se[r].weight;
        int x0, x1, y0, y1;
        insideRange(m_width, dx, x0, x1);
        insideRange(m_height, dy, y0, y1);
        for (int y = y0; y < y1; y++) {
            const long long at = static_cast<long long>(m_width) * y;
            // from indexes the source row y + dy shifted by dx, so m_pixels[from + x] is the pixel
            // at (x + dx, y + dy), inside the image by the ranges above.
            const long long from = static_cast<long long>(m_width) * (y + dy) + dx;
            for (int x = x0; x < x1; x++)
                out[at + x] = static_cast<unsigned char>(step(int(out[at + x]), int(m_pixels[from + x]), weight));
            // Only the span [x0, x1) of this row was visited by the record.
            if (reached)
                std::memset(reached.get() + at + x0, 1, std::size_t(std::max(x1 - x0, 0)));
        }
    }
    if (reached)
        for (std::size_t i = 0; i < n; i++)
            if (!reached[i])
                out[i] = untouched;
    return result;
}

RasterImage RasterImage::erode(const StructuringElement& se) const
{
    // Grey erosion: the minimum over records of the source minus its weight, floored at 0. With
    // sources 200 and 90 and weight 10, the result is min(190, 80) = 80. Pixels that no record
    // reaches become 0.
    return morphology(se, 1, 255, [](int acc, int v, int w) { return std::min(acc, std::max(v - w, 0)); }, 0);
}

RasterImage RasterImage::dilate(const StructuringElement& se) const
{
    // Grey dilation: the maximum over records of the source plus its weight, capped at 255. Pixels
    // that no record reaches stay 0.
    return morphology(se, -1, 0, [](int acc, int v, int w) { return std::max(acc, std::min(v + w, 255)); }, 0);
}

RasterImage RasterImage::erodeBinary(const StructuringElement& se) const
{
    // A single source of exactly 0 sets the pixel to 0; otherwise it keeps 255. Pixels that no
    // record reaches also stay 255.
    return morphology(se, 1, 255, [](int acc, int v, int) { return v == 0 ? 0 : acc; }, 255);
}

RasterImage RasterImage::dilateBinary(const StructuringElement& se) const
{
    // Only a source of exactly 255 sets the pixel to 255; every other value, however bright,
    // leaves it at 0.
    return morphology(se, -1, 0, [](int acc, int v, int) { return v == 255 ? 255 : acc; }, 0);
}

RasterImage RasterImage::quantize(int bits) const
{
    if (bits < 1 || bits > 7 || !m_pixels)
        return RasterImage();
    // Example: 3 bits give the mask 0xE0, so 200 becomes 192. Bits outside 1 to 7, or a missing
    // buffer, give an empty image.
    const unsigned char mask = static_cast<unsigned char>(0xFF << (8 - bits));
    RasterImage result(*this);
    unsigned char* out = result.m_pixels.get();
    for (std::size_t i = 0, n = byteCount(); i < n; i++)
        out[i] &= mask;
    return result;
}

// ---- histograms and runs ----------------------------------------------------------------------

Vector<int> RasterImage::histogram() const
{
    // Every byte is counted, so the three channels of an RGB image share one histogram.
    Vector<int> counts(256);
    const unsigned char* p = m_pixels.get();
    for (std::size_t i = 0, n = byteCount(); i < n; i++)
        counts[p[i]]++;
    int largest = 0;
    for (int v = 0; v < 256; v++)
        largest = std::max(largest, counts[v]);
    // Counts are rescaled so the largest becomes 255, truncating: with a largest count of 40, a
    // count of 10 becomes 63. With no pixels, every entry stays 0.
    for (int v = 0; largest > 0 && v < 256; v++)
        counts[v] = static_cast<int>(counts[v] * 255.0 / largest);
    return counts;
}

Vector<int> RasterImage::smoothHistogram(const Vector<int>& h, int n)
{
    Vector<int> smooth(256);
    // A moving mean of n entries is stored at the window's centre. With n = 3, smooth[1] is the
    // mean of h[0] to h[2] and the last window starts at 252, so smooth[0], smooth[254] and
    // smooth[255] stay 0. A shorter h ends the loop early, and n below 1 gives all zeros.
    for (int i = 0; n >= 1 && i < 256 - n && i + n <= h.size(); i++) {
        unsigned int sum = 0;
        for (int k = i; k < i + n; k++)
            sum += static_cast<unsigned int>(h[k]);
        smooth[n / 2 + i] = static_cast<int>(sum / static_cast<unsigned int>(n));
    }
    return smooth;
}

namespace {

// The run of risingRun, with `up` telling which neighbour order continues it.
template <class Up>
int run(int n, int start, const unsigned int* v, Up up)
{
    // The result is 0 for a null v, a start outside [0, n - 2], or no strict step right at start.
    if (!v || start < 0 || start + 1 >= n || !up(v[start], v[start + 1]))
        return 0;
    int last = start;
    // The walk goes on while the next step does not turn back, and last is the start of the latest
    // strict step. For rising with v = {1, 2, 2, 3, 1} and start 0, last reaches 2 and the walk
    // stops before the fall to 1, giving 2.
    for (int k = start; k < n - 1 && !up(v[k + 1], v[k]); k++)
        if (up(v[k], v[k + 1]))
            last = k;
    return last - start;
}

}  // namespace

int RasterImage::risingRun(int n, int start, const unsigned int* v)
{
    return run(n, start, v, [](unsigned int a, unsigned int b) { return b > a; });
}

int RasterImage::fallingRun(int n, int start, const unsigned int* v)
{
    return run(n, start, v, [](unsigned int a, unsigned int b) { return b < a; });
}

// ---- thresholds, regions and filters ---------------------------------------------------------

RasterImage RasterImage::thresholdAtMean() const
{
    if (m_type == RGB || !m_pixels)
        return RasterImage();
    unsigned long long sum = 0;
    const std::size_t n = pixelCount();
    for (std::size_t i = 0; i < n; i++)
        sum += m_pixels[i];
    // The mean truncates, and threshold keeps only values above it: pixels 10, 20 and 31 give a
    // mean of 20, so only 31 becomes 255.
    return threshold(static_cast<unsigned char>(sum / n));
}

// The scan-line fill's memory: the stack of seeds and, when the new value
// equals the region's value, the runs filled with a stand-in value.
struct RasterImage::FillWork {
    struct Point {
        int x, y;
    };
    struct Run {
        int y, from, to;
    };
    std::vector<Point> seeds;
    std::vector<Run> runs;
};

RasterImage RasterImage::labelRegions()
{
    if (m_type == RGB || !m_pixels)
        return RasterImage();
    RasterImage labels(m_width, m_height, Grey);
    FillWork work;
    // Each pixel whose label is still 0 starts a fill of its region. The values go to scanFill as
    // ints and are written as bytes there. One FillWork serves every region, so its vectors keep
    // their capacity.
    int next = 1;
    for (int y = 0; y < m_height; y++)
        for (int x = 0; x < m_width; x++)
            if (*labels.grey(x, y) == 0)
                scanFill(x, y, next++, &labels, work);
    return labels;
}

void RasterImage::fillRegion(RasterImage& labels, int x, int y, int label)
{
    // Labels of another size, or without a buffer, leave both images as they are.
    if (labels.m_width != m_width || labels.m_height != m_height || !labels.m_pixels)
        return;
    if (&labels == this) {
        floodFill(x, y, label);
        return;
    }
    FillWork work;
    scanFill(x, y, label, &labels, work);
}

void RasterImage::floodFill(int x, int y, int value)
{
    FillWork work;
    scanFill(x, y, value, nullptr, work);
}

// A scan-line fill of the 4-connected region of the seed's value c: from a
// seed, go left while the left neighbour has c, then walk right over the run,
// writing as it goes, and push a seed where a run of c begins above or below.
// Every written pixel stops having c, which is what ends the fill; when the
// new value is c itself, the run is written with a stand-in value first and
// with the new value once the region is complete.
void RasterImage::scanFill(int x, int y, int value, RasterImage* labels, FillWork& work)
{
    // A seed outside the image, or an image without a buffer, does nothing. Pixels are addressed
    // one byte each through grey().
    if (!m_pixels || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const unsigned char c = *grey(x, y);
    const unsigned char wanted = static_cast<unsigned char>(value);
    if (wanted == c && !labels)
        return;  // the region already has the value
    const unsigned char mark = wanted != c ? wanted : static_cast<unsigned char>(c ^ 1);
    work.seeds.clear();
    work.runs.clear();
    work.seeds.push_back({x, y});
    while (!work.seeds.empty()) {
        auto [sx, sy] = work.seeds.back();
        work.seeds.pop_back();
        unsigned char* line = grey(0, sy);
        // A seed that an earlier run already covered no longer has c and is skipped.
        if (line[sx] != c)
            continue;
        while (sx > 0 && line[sx - 1] == c)
            sx--;
        const int from = sx;
        bool above = false, below = false;
        // above and below remember whether the previous pixel's neighbour had c, so one seed is
        // pushed per run of c in the neighbouring row. A row above reading "c c x c" over the run
        // pushes two seeds, at its first and fourth pixel.
        for (; sx < m_width && line[sx] == c; sx++) {
            line[sx] = mark;
            if (sy > 0) {
                const bool open = *grey(sx, sy - 1) == c;
                if (open && !above)
                    work.seeds.push_back({sx, sy - 1});
                above = open;
            }
            if (sy + 1 < m_height) {
                const bool open = *grey(sx, sy + 1) == c;
                if (open && !below)
                    work.seeds.push_back({sx, sy + 1});
                below = open;
            }
        }
        // The label image receives the same span, always with the wanted value.
        if (labels)
            std::memset(labels->grey(from, sy), wanted, std::size_t(sx - from));
        if (mark != wanted)
            work.runs.push_back({sy, from, sx});
    }
    for (const FillWork::Run& r : work.runs)
        std::memset(grey(r.from, r.y), wanted, std::size_t(r.to - r.from));
}

void RasterImage::centroid(int value, int* cx, int* cy) const
{
    long long sx = 0, sy = 0, count = 0;
    for (int y = 0; m_pixels && y < m_height; y++) {
        const unsigned char* line = grey(0, y);
        for (int x = 0; x < m_width; x++)
            if (line[x] == value) {
                sx += x;
                sy += y;
                count++;
            }
    }
    if (cx)
        *cx = count ? static_cast<int>(sx / count) : 0;
    if (cy)
        *cy = count ? static_cast<int>(sy / count) : 0;
}

void RasterImage::fill(int value)
{
    // The value is written as a byte, so 300 gives 44.
    if (m_pixels)
        std::memset(m_pixels.get(), static_cast<unsigned char>(value), pixelCount());
}

RasterImage RasterImage::convolve(const Matrix<int>& k) const
{
    if (!m_pixels)
        return RasterImage();
    RasterImage result(m_width, m_height, m_type);
    const int kw = k.getX(), kh = k.getY();
    // The weights are copied once into a flat row-major vector, with entry j x kw + i taken from
    // k(i, j), so the inner loop reads them by pointer.
    std::vector<long long> kernel(std::size_t(kw) * kh);
    for (int j = 0; j < kh; j++)
        for (int i = 0; i < kw; i++)
            kernel[std::size_t(j) * kw + i] = k(i, j);
    // Grey addressing reads one byte per pixel; an RGB image is convolved
    // channel by channel with a stride of three.
    const int stride = m_type == RGB ? 3 : 1;
    const long long cells = static_cast<long long>(kw) * kh;
    const std::size_t rowBytes = std::size_t(m_width) * stride;
    // Pixels outside the loops keep the 0 of the fresh result. For a 3 x 3 kernel on a 10 x 10
    // image, x and y run from 1 to 6.
    for (int channel = 0; channel < stride; channel++)
        for (int y = kh / 2; y < m_height - kh; y++)
            for (int x = kw / 2; x < m_width - kw; x++) {
                long long s = 0;
                for (int j = 0; j < kh; j++) {
                    const unsigned char* in =
                        m_pixels.get() + rowBytes * (y + j - kh / 2) + std::size_t(x - kw / 2) * stride + channel;
                    const long long* weights = kernel.data() + std::size_t(j) * kw;
                    for (int i = 0; i < kw; i++)
                        s += in[std::size_t(i) * stride] * weights[i];
                }
                // The sum is divided by the number of cells, not by the sum of the weights,
                // truncating, and then clamped to [0, 255]. An all-ones 3 x 3 kernel over a
                // uniform 90 gives 810 / 9 = 90, while weights of 2 give 180.
                result.m_pixels[rowBytes * y + std::size_t(x) * stride + channel] = clampByte(s / cells);
            }
    return result;
}
