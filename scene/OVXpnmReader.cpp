// PGM and PPM rasters, binary (P5, P6) and ASCII (P2, P3), maximum value 255.

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "scene/OVXimage.h"
#include "scene/OVXimageInput.h"

namespace {

constexpr int kMaxSide = 32768;
constexpr int kMaxWord = 127;

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi without overflow: optional sign, then digits, saturated to int.
int toInt(const char* s)
{
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; s++) {
        v = v * 10 + (*s - '0');
        if (v > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}

class PnmInput {
public:
    explicit PnmInput(const OVXimageSource& source) : m_in(source) {}

    // The next header word: white-space separated, ended before a "#" whose
    // line is skipped up to and including its line feed; a word that comes out
    // empty is replaced by the next one. False at the end of the data or for a
    // word of more than 127 characters.
    bool word(char out[kMaxWord + 1])
    {
        for (;;) {
            skipBlanks();
            if (m_in.peek() < 0)
                return false;
            int len = 0;
            m_endedByComment = false;
            for (int c = m_in.peek(); c >= 0 && !isBlank(c); c = m_in.peek()) {
                if (c == '#') {
                    skipLine();
                    m_endedByComment = true;
                    break;
                }
                if (len == kMaxWord)
                    return false;
                out[len++] = static_cast<char>(m_in.get());
            }
            if (len > 0) {
                out[len] = 0;
                return true;
            }
        }
    }

    // The single white-space character that separates the header from a
    // binary raster (already gone when the last word ended in a comment).
    bool endHeader()
    {
        if (m_endedByComment)
            return true;
        return isBlank(m_in.get());
    }

    // One "%d" sample: blanks, an optional sign, at least one digit; stored as
    // the low 8 bits of the number (unsigned arithmetic keeps them exact).
    bool sample(unsigned char& out)
    {
        skipBlanks();
        bool negative = false;
        int c = m_in.peek();
        if (c == '+' || c == '-') {
            negative = c == '-';
            m_in.get();
        }
        std::uint32_t v = 0;
        bool digits = false;
        for (c = m_in.peek(); c >= '0' && c <= '9'; c = m_in.peek()) {
            v = v * 10u + static_cast<std::uint32_t>(m_in.get() - '0');
            digits = true;
        }
        out = static_cast<unsigned char>(negative ? 0u - v : v);
        return digits;
    }

    std::uint64_t position() const { return m_in.position(); }

private:
    void skipBlanks()
    {
        while (isBlank(m_in.peek()))
            m_in.get();
    }
    void skipLine()
    {
        for (int c = m_in.get(); c >= 0 && c != '\n'; c = m_in.get()) {
        }
    }

    OVXimageCursor m_in;
    bool m_endedByComment = false;
};

// "P" and the kind number: 6 or 3 for PPM, 5 or 2 for PGM; 1 binary, 0 ASCII, -1 wrong.
int rasterKind(const char* magic, bool grey)
{
    if (magic[0] != 'P' || magic[1] < '0' || magic[1] > '9')
        return -1;
    int n = toInt(magic + 1);
    if (n == (grey ? 5 : 6))
        return 1;
    if (n == (grey ? 2 : 3))
        return 0;
    return -1;
}

// The pixels of one image row that the grid keeps.
void sampleRow(const unsigned char* row, const OVXimageGrid& grid, std::size_t bpp, unsigned char* out)
{
    for (int x = 0; x < grid.cutWidth(); x++) {
        const unsigned char* from = row + bpp * grid.column(x);
        for (std::size_t k = 0; k < bpp; k++)
            *out++ = from[k];
    }
}

// Binary rows: only those the grid keeps are read.
bool readBinary(const OVXimageSource& in, std::uint64_t at, const OVXimageGrid& grid, std::size_t bpp,
                unsigned char* pixels)
{
    std::size_t rowBytes = bpp * std::size_t(grid.width());
    std::size_t cutRowBytes = bpp * std::size_t(grid.cutWidth());
    std::unique_ptr<unsigned char[]> row;
    if (grid.cutWidth() != grid.width()) {
        row.reset(new (std::nothrow) unsigned char[rowBytes]);
        if (!row)
            return false;
    }
    for (int y = 0; y < grid.cutHeight(); y++) {
        unsigned char* out = pixels + cutRowBytes * y;
        if (!in.read(at + std::uint64_t(rowBytes) * grid.row(y), rowBytes, row ? row.get() : out))
            return false;
        if (row)
            sampleRow(row.get(), grid, bpp, out);
    }
    return true;
}

// ASCII rows: every sample is read, so that a broken one anywhere fails the
// image; those the grid keeps are stored.
bool readAscii(PnmInput& in, const OVXimageGrid& grid, std::size_t bpp, unsigned char* pixels)
{
    unsigned char* out = pixels;
    int cutY = 0;
    for (int y = 0; y < grid.height(); y++) {
        bool kept = cutY < grid.cutHeight() && grid.row(cutY) == std::uint32_t(y);
        int cutX = 0;
        for (int x = 0; x < grid.width(); x++) {
            bool keptHere = kept && cutX < grid.cutWidth() && grid.column(cutX) == std::uint32_t(x);
            for (std::size_t k = 0; k < bpp; k++) {
                unsigned char v;
                if (!in.sample(v))
                    return false;
                if (keptHere)
                    *out++ = v;
            }
            cutX += keptHere;
        }
        cutY += kept;
    }
    return true;
}

}  // namespace

bool OVXreadPNM(const OVXimageSource& source, bool grey, const OVXimageFit& fit, OVXimage::Raster& r)
{
    PnmInput in(source);
    char magic[kMaxWord + 1], w[kMaxWord + 1], h[kMaxWord + 1], maxValue[kMaxWord + 1];
    if (!in.word(magic))
        return false;
    int binary = rasterKind(magic, grey);
    if (binary < 0 || !in.word(w) || !in.word(h) || !in.word(maxValue))
        return false;
    int width = toInt(w), height = toInt(h);
    if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide || toInt(maxValue) != 255)
        return false;

    std::size_t bpp = grey ? 1 : 3;
    std::uint64_t count = std::uint64_t(width) * std::uint64_t(height) * bpp;
    // Every sample takes at least one byte, so a short file is refused before
    // anything is allocated.
    if (binary && !in.endHeader())
        return false;
    std::uint64_t at = in.position();
    if (at > source.size() || source.size() - at < count)
        return false;
    int cutWidth, cutHeight;
    OVXimageGrid grid;
    if (!fit.cut(width, height, cutWidth, cutHeight) || !grid.init(width, height, cutWidth, cutHeight))
        return false;
    std::unique_ptr<unsigned char[]> pixels(
        new (std::nothrow) unsigned char[bpp * std::size_t(cutWidth) * std::size_t(cutHeight)]);
    if (!pixels)
        return false;
    if (binary ? !readBinary(source, at, grid, bpp, pixels.get()) : !readAscii(in, grid, bpp, pixels.get()))
        return false;
    r.binary = binary;
    r.width = cutWidth;
    r.height = cutHeight;
    r.grey = grey ? 1 : 0;
    r.pixels = std::move(pixels);
    return true;
}
