// Arbitrary bytes into the texture image readers, the texture limit bounding
// memory and time whatever size a file declares.
//
// Byte 0: bits 0-1 pick the input: 0 PGM, 1 PPM, 2 SGI, each the rest of the
// bytes as the file; 3 an SGI file built from the rest (below). Bits 2-7 pick
// the texture limit: 64, 128 or 256.
//
// A built SGI file lets a few bytes declare a large image with its row
// tables: byte 1 and 2 xsize, 3 and 4 ysize (big-endian, up to 65535), byte 5
// zsize (1 to 4), byte 6 bit 0 big-endian, bit 1 verbatim instead of
// run-length; byte 7 the number k (1 to 16) of row entries, then k entries of
// an offset and a length (two bytes each, big-endian), then the stored bytes.
// Row r of the tables takes entry r mod k, its offset counted from the start
// of the stored bytes (a verbatim file is the header and the stored bytes).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scene/OVXimage.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, std::size_t at, std::uint32_t v, bool big)
{
    b[at + (big ? 0 : 1)] = static_cast<unsigned char>(v >> 8);
    b[at + (big ? 1 : 0)] = static_cast<unsigned char>(v);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v, bool big)
{
    put16(b, at + (big ? 0 : 2), v >> 16, big);
    put16(b, at + (big ? 2 : 0), v & 0xffff, big);
}

std::uint32_t get16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// Empty when the input is too short for its own layout.
Bytes buildSgi(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return Bytes();
    std::uint32_t xsize = get16(data + 1), ysize = get16(data + 3), zsize = 1 + data[5] % 4;
    bool big = data[6] & 1, verbatim = data[6] & 2;
    std::size_t k = 1 + data[7] % 16;
    if (size < 8 + 4 * k)
        return Bytes();
    const std::uint8_t* entries = data + 8;
    const std::uint8_t* stored = entries + 4 * k;
    std::size_t storedSize = size - 8 - 4 * k;

    Bytes out(512, 0);
    if (big) {
        out[0] = 0x01;
        out[1] = 0xDA;
    } else {
        put16(out, 0, 474, false);
    }
    put16(out, 2, (verbatim ? 0u : 1u) << 8 | 1u, big);
    put16(out, 4, 3, big);
    put16(out, 6, xsize, big);
    put16(out, 8, ysize, big);
    put16(out, 10, zsize, big);
    std::size_t rows = std::size_t(ysize) * zsize;
    std::size_t start = verbatim ? 512 : 512 + 8 * rows;
    out.resize(start);
    for (std::size_t r = 0; !verbatim && r < rows; r++) {
        const std::uint8_t* e = entries + 4 * (r % k);
        put32(out, 512 + 4 * r, static_cast<std::uint32_t>(start + get16(e)), big);
        put32(out, 512 + 4 * (rows + r), get16(e + 2), big);
    }
    out.insert(out.end(), stored, stored + storedSize);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const OVXimage::Format formats[3] = {OVXimage::PGM, OVXimage::PPM, OVXimage::SGI};
    const int mode = data[0] & 3;
    const int limit = 64 << ((data[0] >> 2) % 3);
    Bytes built;
    if (mode == 3)
        built = buildSgi(data, size);
    const unsigned char* file = mode == 3 ? built.data() : data + 1;
    std::size_t fileSize = mode == 3 ? built.size() : size - 1;
    OVXimage image(file, fileSize, mode == 3 ? OVXimage::SGI : formats[mode], limit);
    if (image.getWidth() > limit || image.getHeight() > limit)
        std::abort();  // the limit holds
    std::size_t n = std::size_t(image.getWidth()) * image.getHeight() * (image.isGrey() ? 1 : 3);
    // Touch every pixel, so that a short buffer shows up under the sanitizers.
    unsigned sum = 0;
    for (std::size_t k = 0; k < n; k++)
        sum += image.getPixels()[k];
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
