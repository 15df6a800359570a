// SGI image files with 8-bit channels, verbatim or run-length encoded.
//
// Header (first 12 bytes, six 16-bit fields): magic, type (high byte: storage,
// 1 = RLE; low byte: bytes per channel), dimension, xsize, ysize, zsize. Files
// that start with 0x01 0xDA (magic 474 big-endian) are read big-endian, all
// others little-endian. Verbatim rows lie at 512 + y*xsize + z*xsize*ysize;
// RLE files hold ysize*zsize 32-bit row offsets at 512, then as many lengths,
// the row of line y and channel z at entry y + z*ysize.

#include <cstdint>
#include <cstring>
#include <new>

#include "scene/OVXimage.h"

namespace {

constexpr std::uint32_t kMaxSide = 32768;
constexpr std::size_t kHeaderSize = 512;

class SgiInput {
public:
    SgiInput(const unsigned char* bytes, std::size_t size)
        : m_p(bytes), m_n(size), m_big(size >= 2 && bytes[0] == 0x01 && bytes[1] == 0xDA)
    {
    }

    std::uint32_t u16(std::size_t at) const
    {
        return m_big ? (m_p[at] << 8 | m_p[at + 1]) : (m_p[at + 1] << 8 | m_p[at]);
    }
    std::uint32_t u32(std::size_t at) const
    {
        return m_big ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
    }
    // The bytes at..at+len, or null when they do not all lie in the data.
    const unsigned char* span(std::uint64_t at, std::uint64_t len) const
    {
        if (at > m_n || len > m_n - at)
            return nullptr;
        return m_p + at;
    }
    std::size_t size() const { return m_n; }

private:
    const unsigned char* m_p;
    std::size_t m_n;
    bool m_big;
};

struct SgiHeader {
    bool rle;
    std::uint32_t xsize, ysize, zsize;
};

// One run-length row into out (xsize bytes, zeroed by the caller). A packet
// that reads past the stored row or writes past xsize is a violation.
bool decodeRow(const unsigned char* row, std::uint32_t length, unsigned char* out,
               std::uint32_t xsize)
{
    std::uint32_t i = 0, o = 0;
    for (;;) {
        if (i >= length)
            return false;
        unsigned char b = row[i++];
        std::uint32_t count = b & 0x7f;
        if (count == 0)
            return true;
        if (o + count > xsize)
            return false;
        if (b & 0x80) {
            if (count > length - i)
                return false;
            std::memcpy(out + o, row + i, count);
            i += count;
        } else {
            if (i >= length)
                return false;
            std::memset(out + o, row[i++], count);
        }
        o += count;
    }
}

class SgiRows {
public:
    SgiRows(const SgiInput& in, const SgiHeader& h) : m_in(in), m_h(h) {}

    // Whether every stored row of the first `channels` channels lies in the
    // file, checked before anything is allocated.
    bool fit(std::uint32_t channels) const
    {
        std::uint64_t x = m_h.xsize;
        if (!m_h.rle)
            return m_in.span(kHeaderSize, x * m_h.ysize * channels) != nullptr;
        if (!m_in.span(kHeaderSize, 8ull * m_h.ysize * m_h.zsize))
            return false;
        for (std::uint32_t z = 0; z < channels; z++)
            for (std::uint32_t y = 0; y < m_h.ysize; y++)
                if (!storedRow(y, z))
                    return false;
        return true;
    }

    // Row y of channel z into out (xsize bytes).
    bool read(std::uint32_t y, std::uint32_t z, unsigned char* out) const
    {
        std::uint64_t x = m_h.xsize;
        if (!m_h.rle) {
            std::memcpy(out, m_in.span(kHeaderSize + y * x + z * x * m_h.ysize, x), x);
            return true;
        }
        std::memset(out, 0, x);
        return decodeRow(storedRow(y, z), length(y, z), out, m_h.xsize);
    }

private:
    std::uint64_t entry(std::uint32_t y, std::uint32_t z) const
    {
        return y + std::uint64_t(z) * m_h.ysize;
    }
    std::uint32_t length(std::uint32_t y, std::uint32_t z) const
    {
        std::uint64_t tables = std::uint64_t(m_h.ysize) * m_h.zsize;
        return m_in.u32(kHeaderSize + 4 * (tables + entry(y, z)));
    }
    // The stored bytes of an RLE row, or null when they leave the file or
    // exceed the reader's row buffer of 256 * xsize bytes.
    const unsigned char* storedRow(std::uint32_t y, std::uint32_t z) const
    {
        std::uint32_t start = m_in.u32(kHeaderSize + 4 * entry(y, z));
        std::uint32_t len = length(y, z);
        return len <= 256ull * m_h.xsize ? m_in.span(start, len) : nullptr;
    }

    const SgiInput& m_in;
    const SgiHeader& m_h;
};

}  // namespace

bool OVXreadSGI(const unsigned char* bytes, std::size_t size, OVXimage::Raster& r)
{
    if (size < 12)
        return false;
    SgiInput in(bytes, size);
    SgiHeader h{(in.u16(2) >> 8) == 1, in.u16(6), in.u16(8), in.u16(10)};
    if (h.xsize == 0 || h.xsize > kMaxSide || h.ysize == 0 || h.ysize > kMaxSide || h.zsize == 0)
        return false;
    // Files of one or two channels (grey, grey and alpha) show channel 0 in
    // all three colours.
    std::uint32_t channels = h.zsize >= 3 ? 3 : 1;
    SgiRows rows(in, h);
    if (!rows.fit(channels))
        return false;

    std::size_t width = h.xsize, height = h.ysize;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[3 * width * height]);
    std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[3 * width]);
    if (!pixels || !line)
        return false;
    for (std::uint32_t y = 0; y < h.ysize; y++) {
        for (std::uint32_t z = 0; z < channels; z++)
            if (!rows.read(y, z, line.get() + z * width))
                return false;
        unsigned char* out = pixels.get() + 3 * width * y;
        for (std::size_t x = 0; x < width; x++)
            for (std::uint32_t k = 0; k < 3; k++)
                out[3 * x + k] = line[(channels == 3 ? k : 0) * width + x];
    }
    r.binary = 0;
    r.width = static_cast<int>(width);
    r.height = static_cast<int>(height);
    r.grey = 0;
    r.pixels = std::move(pixels);
    return true;
}
