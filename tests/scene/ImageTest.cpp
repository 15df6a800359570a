// Texture image readers (PGM, PPM, SGI) and the cut to texture size, made
// while reading, without GL.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/OVXimage.h"
#include "support/ImageFiles.h"
#include "tests/support/PeakMemory.h"

namespace {

constexpr int kNoMax = 0;

bool samePixels(const OVXimage& a, const OVXimage& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.isGrey() != b.isGrey())
        return false;
    std::size_t n = std::size_t(a.getWidth()) * a.getHeight() * (a.isGrey() ? 1 : 3);
    return n == 0 || std::memcmp(a.getPixels(), b.getPixels(), n) == 0;
}

void expectEmpty(const OVXimage& im)
{
    EXPECT_EQ(im.getWidth(), 0);
    EXPECT_EQ(im.getHeight(), 0);
    EXPECT_EQ(im.getPixels(), nullptr);
    EXPECT_EQ(im.isGrey(), 0);
}

void expectPixel(const OVXimage& im, int x, int y, const unsigned char* rgb)
{
    const unsigned char* p = im.getPixels() + 3 * (std::size_t(y) * im.getWidth() + x);
    EXPECT_EQ(p[0], rgb[0]) << x << "," << y;
    EXPECT_EQ(p[1], rgb[1]) << x << "," << y;
    EXPECT_EQ(p[2], rgb[2]) << x << "," << y;
}

OVXimage fromBytes(const Bytes& b, OVXimage::Format f, int max = kNoMax)
{
    return OVXimage(b.data(), b.size(), f, max);
}

}  // namespace

TEST(OVXimage, PowerOfTwoBelow)
{
    const int cases[][2] = {{0, 0},       {1, 1},         {2, 2},         {3, 2},
                            {100, 64},    {128, 128},     {65535, 32768}, {65536, 32768},
                            {1 << 20, 32768}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(OVXimage::powerOfTwoBelow(c[0]), c[1]) << c[0];
}

TEST(OVXimage, PpmIsCutByNearestSample)
{
    ScratchDir dir;
    Picture pic = coordinatePicture(100, 60);
    OVXimage im(dir.write("pic.ppm", pnm(pic, false, true)).c_str(), kNoMax);
    ASSERT_EQ(im.getWidth(), 64);
    ASSERT_EQ(im.getHeight(), 32);
    EXPECT_EQ(im.isGrey(), 0);
    EXPECT_EQ(im.isBinary(), 1);
    expectPixel(im, 1, 1, pic.at(1, 1));
    expectPixel(im, 63, 31, pic.at(98, 58));
    expectPixel(im, 10, 20, pic.at(15, 37));
    // The current GL maximum can cut further.
    OVXimage small(dir.path("pic.ppm").c_str(), 16);
    EXPECT_EQ(small.getWidth(), 16);
    EXPECT_EQ(small.getHeight(), 16);
}

TEST(OVXimage, AsciiAndBinaryAgree)
{
    Picture pic = coordinatePicture(20, 9);
    OVXimage binary = fromBytes(pnm(pic, false, true), OVXimage::PPM);
    OVXimage ascii = fromBytes(pnm(pic, false, false), OVXimage::PPM);
    EXPECT_EQ(ascii.isBinary(), 0);
    EXPECT_EQ(ascii.getWidth(), 16);
    EXPECT_TRUE(samePixels(binary, ascii));
    OVXimage greyBinary = fromBytes(pnm(pic, true, true), OVXimage::PGM);
    OVXimage greyAscii = fromBytes(pnm(pic, true, false), OVXimage::PGM);
    EXPECT_EQ(greyBinary.isGrey(), 1);
    EXPECT_TRUE(samePixels(greyBinary, greyAscii));
    EXPECT_EQ(greyBinary.getPixels()[3], 3);  // the red byte of pixel (3, 0)
}

TEST(OVXimage, AsciiSamplesKeepTheirLowByte)
{
    OVXimage im = fromBytes(text("P2 2 1 255\n300 -1\n"), OVXimage::PGM);
    ASSERT_EQ(im.getWidth(), 2);
    EXPECT_EQ(im.getPixels()[0], 44);
    EXPECT_EQ(im.getPixels()[1], 255);
}

TEST(OVXimage, HeaderWordsAndComments)
{
    Bytes raster(64 * 64 * 3, 9);
    raster[0] = '#';  // a raster byte that looks like a comment stays a pixel
    raster[1] = '\n';
    OVXimage a = fromBytes(text("P6 #made by hand\n64 64\n255\n") + raster, OVXimage::PPM);
    EXPECT_EQ(a.getWidth(), 64);
    EXPECT_EQ(a.getHeight(), 64);
    EXPECT_EQ(a.getPixels()[0], '#');
    OVXimage b = fromBytes(text("P6\n64#64 skipped to the end of the line\n64 255\n") + raster,
                           OVXimage::PPM);
    EXPECT_EQ(b.getWidth(), 64);
    EXPECT_EQ(b.getHeight(), 64);
    // A comment that ends the maximum value also ends the header.
    OVXimage c = fromBytes(text("P6 64 64 255#end\n") + raster, OVXimage::PPM);
    EXPECT_EQ(c.getPixels()[0], '#');
}

TEST(OVXimage, FileNameChoosesTheReader)
{
    ScratchDir dir;
    Picture pic = coordinatePicture(8, 8);
    OVXimage wall(dir.write("Wall.PGM", pnm(pic, true, true)).c_str(), kNoMax);
    EXPECT_EQ(wall.isGrey(), 1);
    EXPECT_EQ(wall.getWidth(), 8);
    OVXimage inside(dir.write("x.ppm.old", pnm(pic, false, true)).c_str(), kNoMax);
    EXPECT_EQ(inside.getWidth(), 8);
    expectEmpty(OVXimage(dir.write("grey-named.ppm", pnm(pic, true, true)).c_str(), kNoMax));
    expectEmpty(OVXimage(dir.write("picture.png", pnm(pic, false, true)).c_str(), kNoMax));
    OVXimage rgb(dir.write("pic.RGB", sgi(pic, true, true)).c_str(), kNoMax);
    EXPECT_EQ(rgb.getWidth(), 8);
    expectEmpty(OVXimage(dir.path("missing.ppm").c_str(), kNoMax));
    expectEmpty(OVXimage(static_cast<const char*>(nullptr), kNoMax));
}

TEST(OVXimage, OnlyRegularFilesAreOpened)
{
    ScratchDir dir;
    std::string fifo = dir.path("pipe.ppm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    expectEmpty(OVXimage(fifo.c_str(), kNoMax));  // returns at once, no writer needed
    std::string folder = dir.path("folder.pgm");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    expectEmpty(OVXimage(folder.c_str(), kNoMax));
}

TEST(OVXimage, BrokenPnmGivesTheEmptyImage)
{
    Bytes ok = text("P6 2 2 255\n") + Bytes(12, 1);
    ASSERT_EQ(fromBytes(ok, OVXimage::PPM).getWidth(), 2);
    const char* headers[] = {
        "P5 2 2 255\n",          // PGM magic for a PPM name
        "P7 2 2 255\n",          // unknown kind
        "Q6 2 2 255\n",          // no P
        "P 2 2 255\n",           // no kind number
        "P6 2 2 65535\n",        // maximum value other than 255
        "P6 0 2 255\n",          // zero width
        "P6 2 -2 255\n",         // negative height
        "P6 32769 1 255\n",      // wider than 32768
        "P6 65536 65536 255\n",  // 3*w*h would overflow 32 bits
        "P6 99999999999999999999 1 255\n",
        "P6 2 2",                // ends in the header
        "P6 2 2 255",            // no separator before the raster
    };
    for (const char* h : headers)
        expectEmpty(fromBytes(text(h) + Bytes(12, 1), OVXimage::PPM));
    expectEmpty(fromBytes(text("P6 2 2 255\n") + Bytes(11, 1), OVXimage::PPM));  // short raster
    expectEmpty(fromBytes(text("P3 1 1 255\n1 2"), OVXimage::PPM));  // short ASCII raster
    expectEmpty(fromBytes(text("P3 1 1 255\n1 x 3 4 5 6"), OVXimage::PPM));  // not a number
    expectEmpty(fromBytes(text("P6 " + std::string(128, '1') + " 1 255\n"), OVXimage::PPM));
    // 127 characters are still a word.
    OVXimage long127 = fromBytes(text("P6 " + std::string(126, '0') + "1 1 255\n") + Bytes(3, 5),
                                 OVXimage::PPM);
    EXPECT_EQ(long127.getWidth(), 1);
    expectEmpty(fromBytes(Bytes(), OVXimage::PGM));
}

TEST(OVXimage, SgiByteOrdersAndStoragesAgree)
{
    Picture pic = coordinatePicture(128, 128);
    OVXimage reference = fromBytes(sgi(pic, false, true), OVXimage::SGI);
    ASSERT_EQ(reference.getWidth(), 128);
    ASSERT_EQ(reference.getHeight(), 128);
    EXPECT_EQ(reference.isGrey(), 0);
    expectPixel(reference, 5, 17, pic.at(5, 17));
    expectPixel(reference, 127, 127, pic.at(127, 127));
    EXPECT_TRUE(samePixels(reference, fromBytes(sgi(pic, true, true), OVXimage::SGI)));
    EXPECT_TRUE(samePixels(reference, fromBytes(sgi(pic, true, false), OVXimage::SGI)));
    EXPECT_TRUE(samePixels(reference, fromBytes(sgi(pic, false, false), OVXimage::SGI)));
    OVXimage cut = fromBytes(sgi(coordinatePicture(300, 200), true, true), OVXimage::SGI);
    EXPECT_EQ(cut.getWidth(), 256);
    EXPECT_EQ(cut.getHeight(), 128);
}

TEST(OVXimage, SgiGreyShowsChannelZeroInEveryColour)
{
    Picture pic = coordinatePicture(4, 4);
    OVXimage im = fromBytes(sgi(pic, true, true, 1), OVXimage::SGI);
    ASSERT_EQ(im.getWidth(), 4);
    const unsigned char* p = im.getPixels() + 3 * (4 * 2 + 3);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(p[2], 3);
}

TEST(OVXimage, BrokenSgiGivesTheEmptyImage)
{
    Picture pic = coordinatePicture(8, 4);
    Bytes rle = sgi(pic, true, true);
    Bytes verbatim = sgi(pic, false, true);
    ASSERT_EQ(fromBytes(rle, OVXimage::SGI).getWidth(), 8);

    auto with = [](Bytes b, auto change) {
        change(b);
        return b;
    };
    expectEmpty(fromBytes(Bytes(11, 0), OVXimage::SGI));
    expectEmpty(fromBytes(with(rle, [](Bytes& b) { put16(b, 10, 0, true); }), OVXimage::SGI));
    expectEmpty(fromBytes(with(rle, [](Bytes& b) { put16(b, 6, 0, true); }), OVXimage::SGI));
    expectEmpty(fromBytes(with(rle, [](Bytes& b) { put16(b, 8, 40000, true); }), OVXimage::SGI));
    // Row tables that would reach past the file.
    expectEmpty(fromBytes(with(rle, [](Bytes& b) { put16(b, 10, 4000, true); }), OVXimage::SGI));
    // A row offset or length past the end of the file.
    expectEmpty(fromBytes(with(rle, [](Bytes& b) { put32(b, 512, 0xFFFFFFF0u, true); }), OVXimage::SGI));
    expectEmpty(fromBytes(with(rle, [](Bytes& b) { put32(b, 512 + 4 * 12, 100000, true); }),
                          OVXimage::SGI));
    // A row decoding to more than xsize bytes.
    expectEmpty(fromBytes(with(rle,
                               [](Bytes& b) {
                                   std::size_t row = (b[512] << 24 | b[513] << 16 | b[514] << 8 | b[515]);
                                   b[row] = 0x7f;  // repeat 127 times
                               }),
                          OVXimage::SGI));
    // A row without its end marker.
    expectEmpty(fromBytes(with(rle, [](Bytes& b) { b.back() = 0x81; }), OVXimage::SGI));
    // A verbatim file cut short.
    verbatim.resize(verbatim.size() - 1);
    expectEmpty(fromBytes(verbatim, OVXimage::SGI));
}

// ---- the cut, made while reading ------------------------------------------------------------

namespace {

// One byte per pixel (grey) or three: the picture as a whole decode followed
// by a nearest-sample cut to cutWidth x cutHeight would give it.
Bytes cutPicture(const Picture& p, int cutWidth, int cutHeight, bool grey)
{
    Bytes out;
    double sx = double(p.width) / cutWidth, sy = double(p.height) / cutHeight;
    for (int y = 0; y < cutHeight; y++)
        for (int x = 0; x < cutWidth; x++) {
            const unsigned char* q = p.at(std::min(int(x * sx), p.width - 1), std::min(int(y * sy), p.height - 1));
            out.insert(out.end(), q, q + (grey ? 1 : 3));
        }
    return out;
}

Bytes pixelsOf(const OVXimage& im)
{
    std::size_t n = std::size_t(im.getWidth()) * im.getHeight() * (im.isGrey() ? 1 : 3);
    return Bytes(im.getPixels(), im.getPixels() + n);
}

void patchFile(const std::string& path, std::uint64_t at, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(::fseeko(f, static_cast<off_t>(at), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

}  // namespace

// Every reader, from memory and from a file (read in pieces), gives the
// pixels of a whole decode cut by nearest sample.
TEST(OVXimage, ReadingCutsAsAWholeDecodeWould)
{
    struct Size {
        int width, height, max, cutWidth, cutHeight;
    };
    const Size sizes[] = {{100, 60, kNoMax, 64, 32}, {300, 200, 64, 64, 64}, {37, 1000, 16, 16, 16},
                          {64, 64, kNoMax, 64, 64},  {1, 1, kNoMax, 1, 1},   {513, 3, 256, 256, 2},
                          {700, 129, kNoMax, 512, 128}};
    struct Kind {
        const char* name;
        OVXimage::Format format;
        bool grey;
        Bytes (*make)(const Picture&);
    };
    const Kind kinds[] = {
        {"pic.ppm", OVXimage::PPM, false, [](const Picture& p) { return pnm(p, false, true); }},
        {"pic.ppm", OVXimage::PPM, false, [](const Picture& p) { return pnm(p, false, false); }},
        {"pic.pgm", OVXimage::PGM, true, [](const Picture& p) { return pnm(p, true, true); }},
        {"pic.pgm", OVXimage::PGM, true, [](const Picture& p) { return pnm(p, true, false); }},
        {"pic.rgb", OVXimage::SGI, false, [](const Picture& p) { return sgi(p, true, true); }},
        {"pic.rgb", OVXimage::SGI, false, [](const Picture& p) { return sgi(p, false, false); }},
    };
    ScratchDir dir;
    for (const Size& s : sizes) {
        Picture pic = coordinatePicture(s.width, s.height);
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(s.width) + " x " + std::to_string(s.height));
            Bytes file = k.make(pic);
            Bytes expected = cutPicture(pic, s.cutWidth, s.cutHeight, k.grey);
            OVXimage fromMemory = fromBytes(file, k.format, s.max);
            OVXimage fromFile(dir.write(k.name, file).c_str(), s.max);
            for (const OVXimage* im : {&fromMemory, &fromFile}) {
                ASSERT_EQ(im->getWidth(), s.cutWidth);
                ASSERT_EQ(im->getHeight(), s.cutHeight);
                EXPECT_EQ(im->isGrey(), k.grey ? 1 : 0);
                EXPECT_TRUE(pixelsOf(*im) == expected);
            }
        }
    }
}

TEST(OVXimage, TexturesAreCutToPowersOfTwoTheMaximumAndThePixelBudget)
{
    struct Case {
        int width, height, max, cutWidth, cutHeight;
    };
    const Case cases[] = {
        {300, 200, kNoMax, 256, 128},       {300, 200, 64, 64, 64},       {32768, 32768, 2048, 2048, 2048},
        {32768, 32768, kNoMax, 2048, 2048}, {32768, 1, kNoMax, 32768, 1},   {32768, 4096, kNoMax, 2048, 2048},
        {32768, 256, kNoMax, 16384, 256},   {16384, 16384, 16384, 2048, 2048}, {4096, 1024, 8192, 4096, 1024},
        {3000, 3000, kNoMax, 2048, 2048},
        {1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        ASSERT_TRUE(OVXimageFit::texture(c.max).cut(c.width, c.height, w, h));
        EXPECT_EQ(w, c.cutWidth) << c.width << " x " << c.height << " max " << c.max;
        EXPECT_EQ(h, c.cutHeight) << c.width << " x " << c.height << " max " << c.max;
    }
    int w = 0, h = 0;
    EXPECT_TRUE(OVXimageFit::whole().cut(8192, 8192, w, h));
    EXPECT_EQ(w, 8192);
    EXPECT_FALSE(OVXimageFit::whole().cut(8193, 8192, w, h));
    EXPECT_FALSE(OVXimageFit::whole().cut(32768, 32768, w, h));
}

// The measure the memory tests below rely on sees memory that is touched and
// freed again. The kernel's resident-set figures are approximate, and pages of
// mapped files the child held at the start may be reclaimed meanwhile on a
// busy machine: the growth seen may fall short of the block by a little.
TEST(PeakMemory, SeesMemoryTouchedAndFreed)
{
    long long grown = zxtest::peakMemoryGrowth([] {
        std::vector<unsigned char> block(64 << 20, 1);
        return block[12345] == 1;
    });
    EXPECT_GE(grown, 60ll << 20);
    EXPECT_LT(grown, 80ll << 20);
}

// 850 KB that declare 32768 x 32768 pixels in three channels, every row
// naming one stored row: read for a 2048 texture, it decodes only the rows
// the texture keeps, once each, and holds little beyond the 12 MiB texture.
TEST(OVXimage, SgiFileOfSharedRowsIsReadWithinTheTextureItYields)
{
    ScratchDir dir;
    std::string bomb = dir.write("bomb.rgb", sgiSharedRows(32768, 32768));
    long long grown = zxtest::peakMemoryGrowth([&] {
        OVXimage im(bomb.c_str(), 2048);
        if (im.getWidth() != 2048 || im.getHeight() != 2048)
            return false;
        for (int x = 0; x < 2048; x++) {
            unsigned char v = sharedRowValue(16 * x);
            const unsigned char* p = im.getPixels() + 3 * (2047 * 2048 + x);
            if (p[0] != v || p[1] != v || p[2] != v)
                return false;
        }
        return true;
    });
    ASSERT_GE(grown, 0) << "the texture is 2048 x 2048 with the row's sampled columns";
    EXPECT_GE(grown, 12ll << 20);  // the texture itself
    EXPECT_LT(grown, 64ll << 20);
}

// Rows that start at different places in the stored packets are each decoded
// on their own, also where lines before them were the same row.
TEST(OVXimage, SgiRowsThatShareStoredBytesKeepTheirOwnStart)
{
    const std::uint32_t side = 4096, shifts = 37;
    OVXimage im = fromBytes(sgiSharedRows(side, side, shifts), OVXimage::SGI, 256);
    ASSERT_EQ(im.getWidth(), 256);
    ASSERT_EQ(im.getHeight(), 256);
    for (std::uint32_t y : {0u, 1u, 100u, 255u})
        for (std::uint32_t x : {0u, 3u, 200u, 255u})
            for (std::uint32_t z = 0; z < 3; z++) {
                std::uint32_t line = 16 * y, column = 16 * x, s = (3 * line + z) % shifts;
                unsigned char expected = column < side - s ? sharedRowValue(s + column) : 0;
                EXPECT_EQ(im.getPixels()[3 * (std::size_t(y) * 256 + x) + z], expected) << x << "," << y << "," << z;
            }
}

// A binary PPM of 8192 x 8192 (192 MiB) read for a 256 texture: only the kept
// rows are read, and nothing near the file's size is held.
TEST(OVXimage, BinaryPnmIsReadRowByRow)
{
    ScratchDir dir;
    Bytes header = text("P6\n8192 8192\n255\n");
    std::string file = dir.writeSparse("big.ppm", header, header.size() + 3ull * 8192 * 8192);
    ASSERT_FALSE(file.empty());
    auto at = [&](std::uint64_t x, std::uint64_t y) { return header.size() + 3 * (y * 8192 + x); };
    patchFile(file, at(32 * 7, 32 * 5), {1, 2, 3});  // kept: cut pixel (7, 5)
    patchFile(file, at(32 * 7 + 1, 32 * 5 + 1), {9, 9, 9});  // dropped
    long long grown = zxtest::peakMemoryGrowth([&] {
        OVXimage im(file.c_str(), 256);
        if (im.getWidth() != 256 || im.getHeight() != 256)
            return false;
        const unsigned char* p = im.getPixels();
        std::size_t nonzero = 0;
        for (std::size_t k = 0; k < 3u * 256 * 256; k++)
            nonzero += p[k] != 0;
        const unsigned char* kept = p + 3 * (5 * 256 + 7);
        return nonzero == 3 && kept[0] == 1 && kept[1] == 2 && kept[2] == 3;
    });
    ASSERT_GE(grown, 0) << "the kept pixel, and only it, is set";
    EXPECT_LT(grown, 32ll << 20);
}
