// SGI image files with 8-bit channels, verbatim or run-length encoded.
//
// Header (first 12 bytes, six 16-bit fields): magic, type (high byte: storage,
// 1 = RLE; low byte: bytes per channel), dimension, xsize, ysize, zsize. Files
// that start with 0x01 0xDA (magic 474 big-endian) are read big-endian, all
// others little-endian. Verbatim rows lie at 512 + y*xsize + z*xsize*ysize;
// RLE files hold ysize*zsize 32-bit row offsets at 512, then as many lengths,
// the row of line y and channel z at entry y + z*ysize.
//
// Only the lines and columns that the cut keeps are decoded. A run-length row
// costs at most one step per packet and per kept column, however long it is
// stored, and a row stored where the row decoded just before was stored is
// not decoded again: the work is bounded by the rows kept, not by the size
// the file declares.

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "scene/OVXimage.h"
#include "scene/OVXimageInput.h"

namespace {

constexpr std::uint32_t kMaxSide = 32768;
constexpr std::uint64_t kHeaderSize = 512;

struct SgiHeader {
    bool big;
    bool rle;
    std::uint32_t xsize, ysize, zsize;
};

std::uint32_t u16(const unsigned char* p, bool big) { return big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]); }

std::uint32_t u32(const unsigned char* p, bool big)
{
    return big ? (u16(p, true) << 16 | u16(p + 2, true)) : (u16(p + 2, false) << 16 | u16(p, false));
}

// The first n 32-bit entries of a run-length table at `at`.
bool readTable(const OVXimageSource& in, std::uint64_t at, std::uint32_t n, bool big,
               std::vector<std::uint32_t>& out)
{
    std::vector<unsigned char> raw;
    try {
        raw.resize(4 * std::size_t(n));
        out.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!in.read(at, raw.size(), raw.data()))
        return false;
    for (std::uint32_t k = 0; k < n; k++)
        out[k] = u32(&raw[4 * std::size_t(k)], big);
    return true;
}

// The stored rows of a run-length file: where each row of the channels read
// lies, checked against the file before anything else is read.
class RleRows {
public:
    bool read(const OVXimageSource& in, const SgiHeader& h, std::uint32_t channels)
    {
        std::uint64_t tables = std::uint64_t(h.ysize) * h.zsize;
        if (kHeaderSize + 8 * tables > in.size())
            return false;
        std::uint32_t n = h.ysize * channels;
        if (!readTable(in, kHeaderSize, n, h.big, m_start) ||
            !readTable(in, kHeaderSize + 4 * tables, n, h.big, m_length))
            return false;
        // A row longer than the reader's row buffer of 256 * xsize bytes, or
        // one that leaves the file, fails the image.
        for (std::uint32_t k = 0; k < n; k++)
            if (m_length[k] > 256ull * h.xsize || m_start[k] > in.size() ||
                m_length[k] > in.size() - m_start[k])
                return false;
        return true;
    }
    std::uint32_t start(std::uint32_t y, std::uint32_t z, std::uint32_t ysize) const
    {
        return m_start[y + std::size_t(z) * ysize];
    }
    std::uint32_t length(std::uint32_t y, std::uint32_t z, std::uint32_t ysize) const
    {
        return m_length[y + std::size_t(z) * ysize];
    }

private:
    std::vector<std::uint32_t> m_start, m_length;
};

// Decodes one run-length row of xsize bytes, keeping the bytes of the grid's
// columns (zero where the row ends early). A packet that reads past the
// stored row or writes past xsize is a violation. Literal bytes that no kept
// column needs are passed over unread.
bool decodeRow(OVXimageCursor& in, std::uint32_t length, const OVXimageGrid& grid, std::uint32_t xsize,
               unsigned char* out)
{
    const std::uint32_t* columns = grid.columns();
    const std::uint32_t cutWidth = static_cast<std::uint32_t>(grid.cutWidth());
    std::uint32_t i = 0, o = 0, k = 0;
    for (;;) {
        if (i >= length)
            return false;
        int b = in.get();
        if (b < 0)
            return false;
        i++;
        std::uint32_t count = b & 0x7f;
        if (count == 0)
            break;
        if (o + count > xsize)
            return false;
        if (b & 0x80) {
            if (count > length - i)
                return false;
            std::uint32_t read = 0;  // literal bytes of this packet taken so far
            for (; k < cutWidth && columns[k] < o + count; k++) {
                in.skip(columns[k] - o - read);
                int v = in.get();
                if (v < 0)
                    return false;
                out[k] = static_cast<unsigned char>(v);
                read = columns[k] - o + 1;
            }
            in.skip(count - read);
            i += count;
        } else {
            if (i >= length)
                return false;
            int v = in.get();
            if (v < 0)
                return false;
            i++;
            for (; k < cutWidth && columns[k] < o + count; k++)
                out[k] = static_cast<unsigned char>(v);
        }
        o += count;
    }
    for (; k < cutWidth; k++)
        out[k] = 0;
    return true;
}

// The kept columns of row y of channel z, one byte each.
class RowReader {
public:
    RowReader(const OVXimageSource& in, const SgiHeader& h, const OVXimageGrid& grid)
        : m_in(in), m_h(h), m_grid(grid), m_cursor(in)
    {
    }

    bool init(std::uint32_t channels)
    {
        try {
            m_row.resize(m_h.rle ? 0 : m_h.xsize);
            m_last.resize(std::size_t(m_grid.cutWidth()));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return !m_h.rle || m_rows.read(m_in, m_h, channels);
    }

    bool read(std::uint32_t y, std::uint32_t z, unsigned char* out)
    {
        std::size_t n = m_last.size();
        if (!m_h.rle) {
            std::uint64_t x = m_h.xsize;
            if (!m_in.read(kHeaderSize + y * x + z * x * m_h.ysize, x, m_row.data()))
                return false;
            for (std::size_t k = 0; k < n; k++)
                out[k] = m_row[m_grid.column(static_cast<int>(k))];
            return true;
        }
        std::uint32_t start = m_rows.start(y, z, m_h.ysize), length = m_rows.length(y, z, m_h.ysize);
        if (!m_haveLast || start != m_lastStart || length != m_lastLength) {
            m_cursor.seek(start);
            m_haveLast = false;
            if (!decodeRow(m_cursor, length, m_grid, m_h.xsize, m_last.data()))
                return false;
            m_haveLast = true;
            m_lastStart = start;
            m_lastLength = length;
        }
        std::memcpy(out, m_last.data(), n);
        return true;
    }

private:
    const OVXimageSource& m_in;
    const SgiHeader& m_h;
    const OVXimageGrid& m_grid;
    OVXimageCursor m_cursor;
    RleRows m_rows;
    std::vector<unsigned char> m_row;   // a verbatim row
    std::vector<unsigned char> m_last;  // the kept columns of the row decoded last
    bool m_haveLast = false;
    std::uint32_t m_lastStart = 0, m_lastLength = 0;
};

}  // namespace

bool OVXreadSGI(const OVXimageSource& in, const OVXimageFit& fit, OVXimage::Raster& r)
{
    unsigned char head[12];
    if (!in.read(0, sizeof head, head))
        return false;
    bool big = head[0] == 0x01 && head[1] == 0xDA;
    SgiHeader h{big, (u16(head + 2, big) >> 8) == 1, u16(head + 6, big), u16(head + 8, big), u16(head + 10, big)};
    if (h.xsize == 0 || h.xsize > kMaxSide || h.ysize == 0 || h.ysize > kMaxSide || h.zsize == 0)
        return false;
    // Files of one or two channels (grey, grey and alpha) show channel 0 in
    // all three colours.
    std::uint32_t channels = h.zsize >= 3 ? 3 : 1;
    if (!h.rle && kHeaderSize + std::uint64_t(h.xsize) * h.ysize * channels > in.size())
        return false;
    int cutWidth, cutHeight;
    OVXimageGrid grid;
    if (!fit.cut(int(h.xsize), int(h.ysize), cutWidth, cutHeight) ||
        !grid.init(int(h.xsize), int(h.ysize), cutWidth, cutHeight))
        return false;
    RowReader rows(in, h, grid);
    if (!rows.init(channels))
        return false;

    std::size_t width = std::size_t(cutWidth);
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[3 * width * std::size_t(cutHeight)]);
    std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[3 * width]);
    if (!pixels || !line)
        return false;
    for (int y = 0; y < cutHeight; y++) {
        for (std::uint32_t z = 0; z < channels; z++)
            if (!rows.read(grid.row(y), z, line.get() + z * width))
                return false;
        unsigned char* out = pixels.get() + 3 * width * std::size_t(y);
        for (std::size_t x = 0; x < width; x++)
            for (std::uint32_t k = 0; k < 3; k++)
                out[3 * x + k] = line[(channels == 3 ? k : 0) * width + x];
    }
    r.binary = 0;
    r.width = cutWidth;
    r.height = cutHeight;
    r.grey = 0;
    r.pixels = std::move(pixels);
    return true;
}
