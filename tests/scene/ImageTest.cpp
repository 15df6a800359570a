// Texture image readers (PGM, PPM, SGI) and the cut to texture size, without GL.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "scene/OVXimage.h"
#include "support/ImageFiles.h"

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
