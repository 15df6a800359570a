// RasterImage: construction, copying, reading PPM and PGM files (good and
// broken), writing PPM, PGM and PNG files (PNG read back with libpng).

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/RasterImage.h"
#include "foundation/RegularFile.h"
#include "graph/ReplacingFile.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/support/Watchdog.h"

namespace {

using zxtest::readFile;
using zxtest::TempDir;

// Copies byteCount() bytes from getPixels() into a vector, so whole rasters compare with one
// EXPECT_EQ; a 3 x 2 RGB image gives 18 bytes.
std::vector<unsigned char> bytesOf(const RasterImage& image)
{
    const unsigned char* p = image.getPixels();
    return std::vector<unsigned char>(p, p + image.byteCount());
}

// An image whose bytes run 0, 7, 14, ... (mod 256).
RasterImage ramp(int width, int height, int type)
{
    // Byte i gets i * 7 cut to eight bits, so the pattern wraps: byte 36 is 252 and byte 37 is 259
    // - 256 = 3. Neighbouring bytes always differ, so a shifted row or a swapped channel shows up
    // as a mismatch.
    RasterImage image(width, height, type);
    for (std::size_t i = 0; i < image.byteCount(); i++)
        image.getPixels()[i] = static_cast<unsigned char>(i * 7);
    return image;
}

::testing::AssertionResult isEmptyImage(const RasterImage& image)
{
    // The empty image needs all four at once: zero width, zero height, type 0 and no pixel buffer.
    // The failure message prints each of them.
    if (image.getWidth() == 0 && image.getHeight() == 0 && image.getType() == 0 && !image.getPixels())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << image.getWidth() << " x " << image.getHeight() << ", type "
                                         << image.getType() << (image.getPixels() ? ", with pixels" : "");
}

// ---- construction and copies ----------------------------------------------------------

TEST(RasterImage, ConstructionAndCopies)
{
    EXPECT_TRUE(isEmptyImage(RasterImage()));
    // Three channels times 3 x 2 pixels is 18 bytes, and a new image starts filled with zeros.
    RasterImage rgb(3, 2, RasterImage::RGB);
    EXPECT_EQ(rgb.byteCount(), 18u);
    EXPECT_EQ(bytesOf(rgb), std::vector<unsigned char>(18, 0));
    // A zero height gives no buffer at all, even with a width of 5.
    EXPECT_EQ(RasterImage(5, 0, RasterImage::Grey).getPixels(), nullptr);

    RasterImage original = ramp(3, 2, RasterImage::Grey);
    // The copy must own its own pixels: writing 99 into it leaves the original's first byte at
    // ramp's 0.
    RasterImage copy(original);
    copy.getPixels()[0] = 99;
    EXPECT_EQ(original.getPixels()[0], 0) << "the copy has its own pixels";
    RasterImage assigned;
    assigned = original;
    EXPECT_EQ(bytesOf(assigned), bytesOf(original));
    // Self-assignment, written through a pointer round trip, must leave the same bytes in place.
    assigned = *&assigned;
    EXPECT_EQ(bytesOf(assigned), bytesOf(original)) << "self-assignment keeps the image";

    // The four-argument constructor takes this buffer as its pixels instead of copying it, as the
    // equal addresses show; the test never deletes it.
    auto* buffer = new unsigned char[4]{1, 2, 3, 4};
    RasterImage adopted(2, 2, buffer, RasterImage::Grey);
    EXPECT_EQ(adopted.getPixels(), buffer);
}

TEST(RasterImage, AccessorsAddressRowsAndChannels)
{
    RasterImage rgb = ramp(4, 3, RasterImage::RGB);
    // row(y) starts at y * width * channels, here 2 * 4 * 3 = 24. rgb(x, y, c) is (y * width + x)
    // * 3 + c, so (2 * 4 + 1) * 3 = 27 for x 1, y 2.
    EXPECT_EQ(rgb.row(2), rgb.getPixels() + 24);
    EXPECT_EQ(rgb.rgb(1, 2, 0), rgb.getPixels() + 27);
    EXPECT_EQ(rgb.rgb(1, 2, 1), rgb.getPixels() + 28);
    // Channels 0 and 1 are red and green; any other value, 7 here, lands on offset 2.
    EXPECT_EQ(rgb.rgb(1, 2, 7), rgb.getPixels() + 29) << "any other channel is blue";
    RasterImage grey = ramp(4, 3, RasterImage::Grey);
    // Grey has one byte per pixel: row 2 starts at 8, and grey(3, 1) is 1 * 4 + 3 = 7.
    EXPECT_EQ(grey.row(2), grey.getPixels() + 8);
    EXPECT_EQ(grey.grey(3, 1), grey.getPixels() + 7);
    // An image of no type has no rows to address.
    EXPECT_EQ(RasterImage(4, 3, RasterImage::NoType).row(1), nullptr);
}

// ---- reading -------------------------------------------------------------------------------

TEST(RasterImage, KindComesFromTheNameInLowerCase)
{
    TempDir dir;
    const std::string rgbFile = std::string("P6\n1 1\n255\n") + "abc";
    const std::string greyFile = std::string("P5\n1 1\n255\n") + "g";
    RasterImage image;
    // The file's kind is taken from its last extension in lower case, so "Photo.PPM" reads as RGB
    // and "a.ppm.pgm" reads as grey.
    EXPECT_EQ(image.load(dir.write("Photo.PPM", rgbFile).c_str()), 1);
    EXPECT_EQ(image.getType(), RasterImage::RGB);
    EXPECT_EQ(image.load(dir.write("a.ppm.pgm", greyFile).c_str()), 1);
    EXPECT_EQ(image.getType(), RasterImage::Grey);
    EXPECT_EQ(bytesOf(image), std::vector<unsigned char>{'g'});
    // A P6 file behind a .pgm name is refused, and the refusal also clears the grey image loaded
    // just before.
    EXPECT_EQ(image.load(dir.write("x.pgm", rgbFile).c_str()), 0) << "a P6 file named .pgm";
    EXPECT_TRUE(isEmptyImage(image));
    // A .png name is not read at all, even though the content is a valid PGM.
    EXPECT_EQ(image.load(dir.write("x.png", greyFile).c_str()), 0);
    EXPECT_EQ(image.load(nullptr), 0);
}

TEST(RasterImage, BinaryRasterStartsAfterOneWhiteSpace)
{
    TempDir dir;
    // The first pixel is a line feed: only the one after "255" ends the header.
    const std::string raster = "\n\x01\x02\x03\x04\x05\x06\xff";
    // The "#" line in the header is skipped. The raster is 4 * 2 = 8 bytes, and it starts straight
    // after the single line feed that follows "255".
    const std::string file = dir.write("c.pgm", "P5\n# made by hand\n4 2\n255\n" + raster);
    RasterImage image(file.c_str());
    ASSERT_EQ(image.getWidth(), 4);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getBinary(), 1);
    // All eight bytes arrive as written, including the leading line feed and the 0xff.
    EXPECT_EQ(bytesOf(image), std::vector<unsigned char>(raster.begin(), raster.end()));
}

TEST(RasterImage, TextFilesAndCommentsInsideWords)
{
    TempDir dir;
    RasterImage image;
    // The comment begins right after the digit 2 and runs to the line end, so the width is 2, not
    // 2 followed by further digits. That leaves height 1, maximum 255 and six text samples.
    ASSERT_EQ(image.load(dir.write("t.ppm", "P3 2#size follows\n 1 255\n1 2 3\n 250 251 252\n").c_str()), 1);
    // Text formats (P3, P2) report getBinary() as 0.
    EXPECT_EQ(image.getBinary(), 0);
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(bytesOf(image), (std::vector<unsigned char>{1, 2, 3, 250, 251, 252}));
    ASSERT_EQ(image.load(dir.write("t.pgm", "P2\n3 1\n255\n0 128 255").c_str()), 1);
    EXPECT_EQ(bytesOf(image), (std::vector<unsigned char>{0, 128, 255}));
}

// Each of these leaves the empty image, also where an image was loaded before.
TEST(RasterImage, BrokenFilesLeaveTheEmptyImage)
{
    TempDir dir;
    // A 200-digit width has to be refused rather than read.
    const std::string longWord(200, '1');
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"max65535.pgm", "P5 1 1 65535\n\x01\x01"},
        {"max15.pgm", "P5 1 1 15\n\x01"},
        {"magic.pgm", "Q5 1 1 255\n\x01"},
        {"magicNumber.pgm", "P7 1 1 255\n\x01"},
        {"empty.pgm", ""},
        {"headerCut.pgm", "P5 2 "},
        {"shortRaster.pgm", "P5 2 2 255\n\x01\x02\x03"},
        {"shortText.ppm", "P3 1 1 255 1 2"},
        {"textNotNumber.pgm", "P2 2 1 255 1 x"},
        {"noSeparator.pgm", "P5 1 1 255"},
        {"zeroWidth.pgm", "P5 0 1 255\n"},
        {"negative.pgm", "P5 -1 1 255\n\x01"},
        {"huge.pgm", "P5 100000 100000 255\n\x01"},
        {"overflow.ppm", "P6 4294967297 4294967297 255\n\x01"},
        {"longWord.pgm", "P5 " + longWord + " 1 255\n\x01"},
    };
    // Each case starts from a loaded 2 x 2 RGB ramp. This shows that a failed load clears the
    // earlier image and sets the binary flag back to 0.
    for (const auto& c : cases) {
        RasterImage image = ramp(2, 2, RasterImage::RGB);
        EXPECT_EQ(image.load(dir.write(c.name, c.content).c_str()), 0) << c.name;
        EXPECT_TRUE(isEmptyImage(image)) << c.name;
        EXPECT_EQ(image.getBinary(), 0) << c.name;
    }
    RasterImage image;
    EXPECT_EQ(image.load(dir.path("missing.ppm").c_str()), 0);
    // A directory whose name ends in .ppm is refused like a missing file.
    ASSERT_EQ(mkdir(dir.path("folder.ppm").c_str(), 0700), 0);
    EXPECT_EQ(image.load(dir.path("folder.ppm").c_str()), 0);
    // A FIFO would block a reader that opened it for reading; it is refused.
    ASSERT_EQ(mkfifo(dir.path("pipe.ppm").c_str(), 0600), 0);
    EXPECT_EQ(image.reload(dir.path("pipe.ppm").c_str()), 0);
    EXPECT_TRUE(isEmptyImage(image));
}

// ---- PPM and PGM writing -------------------------------------------------------------

TEST(RasterImage, WritesBinaryPpmAndPgm)
{
    TempDir dir;
    // The expected length 17 is the 11-byte header "P6\n2 1\n255\n" plus six pixel bytes.
    RasterImage rgb(2, 1, new unsigned char[6]{1, 2, 3, 4, 5, 6}, RasterImage::RGB);
    ASSERT_EQ(rgb.save(dir.path("a.ppm").c_str(), RasterImage::PNM), 1);
    EXPECT_EQ(readFile(dir.path("a.ppm")), std::string("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06", 17));
    RasterImage grey(3, 1, new unsigned char[3]{9, 8, 7}, RasterImage::Grey);
    ASSERT_EQ(grey.save(dir.path("a.pgm").c_str(), RasterImage::PNM), 1);
    EXPECT_EQ(readFile(dir.path("a.pgm")), "P5\n3 1\n255\n\x09\x08\x07");

    // A format that does not match the image's type, an unknown format code (2), an untyped image
    // and an empty image all return 0. None of them leaves a file, as the listing on the line
    // after these shows.
    EXPECT_EQ(rgb.savePGM(dir.path("b.pgm").c_str()), 0) << "an RGB image is no PGM";
    EXPECT_EQ(grey.savePPM(dir.path("b.ppm").c_str()), 0);
    EXPECT_EQ(grey.save(dir.path("c").c_str(), 2), 0) << "no such format";
    EXPECT_EQ(RasterImage(2, 2, RasterImage::NoType).save(dir.path("d").c_str(), RasterImage::PNM), 0);
    EXPECT_EQ(RasterImage().savePGM(dir.path("e.pgm").c_str()), 0);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.pgm", "a.ppm"}));
    EXPECT_EQ(rgb.savePPM(dir.path("no/such/dir.ppm").c_str()), 0);
    // Opening /dev/full succeeds but every write to it fails with ENOSPC, so only a save that
    // checks its writes returns 0 here.
    EXPECT_EQ(rgb.savePPM("/dev/full"), 0) << "a write that fails is no success";
}

TEST(RasterImage, PpmAndPgmRoundTrips)
{
    TempDir dir;
    // Both types are tried at three sizes. At width 256, ramp's bytes wrap several times within
    // one row.
    for (int type : {int(RasterImage::RGB), int(RasterImage::Grey)})
        for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 11}, std::pair{256, 3}}) {
            const RasterImage original = ramp(w, h, type);
            const std::string file = dir.path(type == RasterImage::RGB ? "r.ppm" : "r.pgm");
            ASSERT_EQ(RasterImage(original).save(file.c_str(), RasterImage::PNM), 1);
            RasterImage back(file.c_str());
            EXPECT_EQ(back.getWidth(), w);
            EXPECT_EQ(back.getHeight(), h);
            EXPECT_EQ(back.getType(), type);
            // Files written by save are always binary (P6 or P5), so they read back with
            // getBinary() equal to 1.
            EXPECT_EQ(back.getBinary(), 1);
            EXPECT_EQ(bytesOf(back), bytesOf(original)) << w << " x " << h;
        }
}

// ---- PNG ---------------------------------------------------------------------------------------

struct PngFile {
    // Set to true only once readPng has read the whole file; every early return leaves it false.
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    // Key and text of each text chunk, in file order.
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<unsigned char> pixels;
};

// Reads the file with libpng, as any other program would.
PngFile readPng(const std::string& path)
{
    PngFile result;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return result;
    // No error handlers are passed, so libpng's defaults report an error by jumping back to the
    // setjmp below. That path frees the read structures, closes the file and returns with ok
    // false.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        result.ok = false;
        return result;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_get_IHDR(png, info, &result.width, &result.height, &result.bitDepth, &result.colourType, &result.interlace,
                 nullptr, nullptr);
    // For eight-bit RGB, 13 pixels wide, rowBytes is 39. The rows are read top first into one
    // unbroken buffer, which matches bytesOf's layout.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    result.pixels.resize(rowBytes * result.height);
    for (png_uint_32 y = 0; y < result.height; y++)
        png_read_row(png, result.pixels.data() + rowBytes * y, nullptr);
    // Text chunks placed after the image data only reach info through png_read_end, so
    // png_get_text must come after it.
    png_read_end(png, info);
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; i++)
        result.texts.emplace_back(texts[i].key, texts[i].text);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    result.ok = true;
    return result;
}

TEST(RasterImage, PngFilesReadBackWithLibpng)
{
    TempDir dir;
    const struct {
        int type;
        int colourType;
    } cases[] = {{RasterImage::RGB, PNG_COLOR_TYPE_RGB}, {RasterImage::Grey, PNG_COLOR_TYPE_GRAY}};
    for (const auto& c : cases) {
        RasterImage image = ramp(13, 5, c.type);
        const std::string file = dir.path("p.png");
        ASSERT_EQ(image.save(file.c_str(), RasterImage::PNG), 1);
        const PngFile png = readPng(file);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 13u);
        EXPECT_EQ(png.height, 5u);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colourType, c.colourType);
        EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
        // Equal bytes mean the rows are stored top first with no padding and no reordering of
        // channels.
        EXPECT_EQ(png.pixels, bytesOf(image)) << "rows top first";
        ASSERT_EQ(png.texts.size(), 2u);
        // Exactly two text entries are expected, Title before Source.
        EXPECT_EQ(png.texts[0], (std::pair<std::string, std::string>{"Title", "graphrule"}));
        EXPECT_EQ(png.texts[1], (std::pair<std::string, std::string>{"Source", "Zentabrix v2 r5"}));
    }
}

TEST(RasterImage, PngFailuresReturnZero)
{
    TempDir dir;
    RasterImage image = ramp(4, 4, RasterImage::RGB);
    EXPECT_EQ(image.savePNG(dir.path("none/x.png").c_str()), 0);
    // dir.path("") names the directory itself, which cannot be written as a file.
    EXPECT_EQ(image.savePNG(dir.path("").c_str()), 0) << "a directory";
    // A 300 x 300 image is large enough for its writes to reach /dev/full and fail.
    EXPECT_EQ(RasterImage(300, 300, RasterImage::RGB).savePNG("/dev/full"), 0);
    EXPECT_EQ(RasterImage().savePNG(dir.path("empty.png").c_str()), 0);
    EXPECT_EQ(RasterImage(2, 2, RasterImage::NoType).savePNG(dir.path("untyped.png").c_str()), 0);
    // No failed PNG save leaves a file behind in the directory.
    EXPECT_TRUE(dir.files().empty());
}

// ---- every format: all or nothing -------------------------------------------------------------

// A save that fails (a full disk here) leaves the old file byte for byte; a
// FIFO, a directory or a device is refused without being opened; a link at
// the target is replaced and the file it named stays as it was. Each failure
// says why.
TEST(RasterImage, SavesAreAllOrNothingAndSayWhyTheyFailed)
{
    TempDir dir;
    const std::string secret = dir.write("secret.txt", "secret");
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    const std::string old("old\0bytes\xff", 10);
    struct Format {
        int type;
        int format;
        const char* name;
        const char* start;  // the file's first bytes
    } formats[] = {{RasterImage::RGB, RasterImage::PNM, "x.ppm", "P6"},
                   {RasterImage::Grey, RasterImage::PNM, "x.pgm", "P5"},
                   {RasterImage::RGB, RasterImage::PNG, "x.png", "\x89PNG"}};
    for (const Format& f : formats) {
        const RasterImage image = ramp(64, 64, f.type);
        const std::string target = dir.write(f.name, old);
        int reason = 0;
        // Makes the writes fail partway through the save. It is switched off with -1 before the
        // checks, so the saves that follow run normally.
        ReplacingFile::failWritesAfterForTesting(100);
        EXPECT_EQ(image.save(target.c_str(), f.format, &reason), 0) << f.name;
        ReplacingFile::failWritesAfterForTesting(-1);
        EXPECT_EQ(reason, ENOSPC) << f.name;
        // The failed save leaves the old ten bytes, including the NUL and the 0xff, exactly as
        // they were.
        EXPECT_EQ(readFile(target), old) << f.name;

        // Each refused path with the reason expected back: zx::notRegularFile for the FIFO and
        // /dev/null, EISDIR for the directory and ENOENT for a missing parent. Each save runs
        // under a Watchdog named for its path.
        const std::pair<std::string, int> refused[] = {{dir.path("fifo"), zx::notRegularFile},
                                                       {dir.path(), EISDIR},
                                                       {"/dev/null", zx::notRegularFile},
                                                       {dir.path("none/x"), ENOENT}};
        for (const auto& [path, why] : refused) {
            zxtest::Watchdog watchdog("saving an image to " + path);
            EXPECT_EQ(image.save(path.c_str(), f.format, &reason), 0) << path;
            EXPECT_EQ(reason, why) << path;
        }

        const std::string link = dir.path(std::string("link-") + f.name);
        ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
        // Saving over a symbolic link succeeds. lstat then shows a regular file where the link
        // stood, and its content starts with the format's magic bytes.
        EXPECT_EQ(image.save(link.c_str(), f.format, &reason), 1) << f.name;
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << f.name;
        // rfind(start, 0) == 0 tests that the file begins with start.
        EXPECT_EQ(readFile(link).rfind(f.start, 0), 0u) << f.name;
    }
    // The file the link pointed to is never written through.
    EXPECT_EQ(readFile(secret), "secret");
    // Exactly these names remain, so none of the saves above, failed or not, leaves an extra file
    // in the directory.
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"fifo", "link-x.pgm", "link-x.png", "link-x.ppm", "secret.txt",
                                                     "x.pgm", "x.png", "x.ppm"}));
    // The reason starts at -5 to show that a save with nothing to write still sets it, to 0.
    int reason = -5;
    EXPECT_EQ(RasterImage().save(dir.path("empty.png").c_str(), RasterImage::PNG, &reason), 0);
    EXPECT_EQ(reason, 0) << "nothing to write";
}

}  // namespace
