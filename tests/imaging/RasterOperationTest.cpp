// RasterImage's operations against worked values (and, for the morphology,
// against its definition on random images).

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/RasterImage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds an image of the given shape and type and copies the bytes in. The EXPECT flags a byte
// list whose length differs from byteCount: grey 2 x 1 needs exactly 2 bytes, and RGB 1 x 1 needs
// 3.
RasterImage image(int width, int height, int type, const Bytes& bytes)
{
    RasterImage result(width, height, type);
    EXPECT_EQ(result.byteCount(), bytes.size());
    std::copy(bytes.begin(), bytes.end(), result.getPixels());
    return result;
}

RasterImage grey(int width, int height, const Bytes& bytes)
{
    return image(width, height, RasterImage::Grey, bytes);
}

Bytes bytesOf(const RasterImage& image)
{
    return Bytes(image.getPixels(), image.getPixels() + image.byteCount());
}

bool isEmpty(const RasterImage& image)
{
    // This is the empty image every failing operation is expected to return: 0 x 0, type 0 and no
    // pixel buffer.
    return image.getWidth() == 0 && image.getHeight() == 0 && image.getType() == 0 && !image.getPixels();
}

// Copies a Vector<int> into a std::vector so that EXPECT_EQ can compare and print it.
std::vector<int> entries(const Vector<int>& v)
{
    std::vector<int> result;
    for (int i = 0; i < v.size(); i++)
        result.push_back(v[i]);
    return result;
}

// ---- pixel-wise ---------------------------------------------------------------------------

TEST(RasterOperations, TwoImagesByteByByte)
{
    using Op = RasterImage (RasterImage::*)(const RasterImage&) const;
    // Each case runs one binary operation on two 2 x 1 grey images. The expected bytes show
    // saturation at both ends: add 200 + 100 gives 255, subtract 10 - 20 gives 0, multiply 16 x 16
    // = 256 gives 255, and difference gives |3 - 9| = 6.
    const struct {
        const char* name;
        Op op;
        Bytes a, b, expected;
    } cases[] = {
        {"add", &RasterImage::add, {200, 10}, {100, 20}, {255, 30}},
        {"subtract", &RasterImage::subtract, {10, 20}, {20, 10}, {0, 10}},
        {"multiply", &RasterImage::multiply, {16, 3}, {16, 5}, {255, 15}},
        {"bitXor", &RasterImage::bitXor, {12, 255}, {10, 1}, {6, 254}},
        {"bitAnd", &RasterImage::bitAnd, {12, 255}, {10, 1}, {8, 1}},
        {"bitOr", &RasterImage::bitOr, {12, 0}, {10, 1}, {14, 1}},
        {"minimum", &RasterImage::minimum, {3, 9}, {9, 3}, {3, 3}},
        {"maximum", &RasterImage::maximum, {3, 9}, {9, 3}, {9, 9}},
        {"difference", &RasterImage::difference, {3, 9}, {9, 3}, {6, 6}},
    };
    for (const auto& c : cases) {
        const RasterImage a = grey(2, 1, c.a), b = grey(2, 1, c.b);
        const RasterImage result = (a.*c.op)(b);
        EXPECT_EQ(result.getType(), RasterImage::Grey) << c.name;
        EXPECT_EQ(bytesOf(result), c.expected) << c.name;
        EXPECT_EQ(bytesOf(a), c.a) << c.name << " leaves its image alone";
        // Every channel byte of an RGB image on its own.
        const RasterImage rgb = image(1, 1, RasterImage::RGB, {c.a[0], c.a[1], c.a[0]});
        const RasterImage other = image(1, 1, RasterImage::RGB, {c.b[0], c.b[1], c.b[0]});
        EXPECT_EQ(bytesOf((rgb.*c.op)(other)), (Bytes{c.expected[0], c.expected[1], c.expected[0]})) << c.name;
        // Another shape gives the empty image.
        EXPECT_TRUE(isEmpty((a.*c.op)(grey(1, 2, c.b)))) << c.name;
        // A NoType image with the same width and height, and the default-constructed image, also
        // count as a mismatch.
        EXPECT_TRUE(isEmpty((a.*c.op)(image(2, 1, RasterImage::NoType, c.b)))) << c.name;
        EXPECT_TRUE(isEmpty((a.*c.op)(RasterImage()))) << c.name;
    }
}

TEST(RasterOperations, ConversionsBetweenRgbAndGrey)
{
    const RasterImage rgb = image(2, 1, RasterImage::RGB, {10, 200, 30, 255, 0, 0});
    const RasterImage g = rgb.toGrey();
    EXPECT_EQ(g.getType(), RasterImage::Grey);
    EXPECT_EQ(bytesOf(g), (Bytes{105, 127}));
    // Converting an image to the type it already has returns the same bytes, as falseColor does on
    // an RGB image.
    EXPECT_EQ(bytesOf(g.toGrey()), bytesOf(g));
    EXPECT_EQ(bytesOf(grey(2, 1, {7, 0}).toRGB()), (Bytes{7, 7, 7, 0, 0, 0}));
    EXPECT_EQ(bytesOf(rgb.toRGB()), bytesOf(rgb));

    const RasterImage colours = grey(4, 1, {0, 127, 128, 255}).falseColor();
    EXPECT_EQ(colours.getType(), RasterImage::RGB);
    // falseColor turns each grey byte into three RGB bytes, so 4 pixels give 12 bytes.
    EXPECT_EQ(bytesOf(colours), (Bytes{0, 0, 255, 0, 254, 1, 255, 0, 0, 253, 2, 0}));
    EXPECT_EQ(bytesOf(rgb.falseColor()), bytesOf(rgb));
}

TEST(RasterOperations, GreyMaps)
{
    const RasterImage g = grey(4, 1, {0, 128, 129, 255});
    // Only bytes above the threshold become 255: 128 at threshold 128 stays 0, while 129 becomes
    // 255.
    EXPECT_EQ(bytesOf(g.threshold(128)), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(bytesOf(g.invert()), (Bytes{255, 127, 126, 0}));
    // quantize(n) keeps the top n bits of each byte. With 3 bits, 255 becomes 224 (binary
    // 11100000) and 129 becomes 128; with 7 bits, 255 becomes 254. Counts of 0 and 8 give the
    // empty image.
    EXPECT_EQ(bytesOf(g.quantize(3)), (Bytes{0, 128, 128, 224}));
    EXPECT_EQ(bytesOf(g.quantize(7)), (Bytes{0, 128, 128, 254}));
    EXPECT_TRUE(isEmpty(g.quantize(0)));
    EXPECT_TRUE(isEmpty(g.quantize(8)));

    const RasterImage rgb = image(1, 1, RasterImage::RGB, {255, 31, 32});
    // On RGB, quantize works on every byte (31 drops to 0, 32 stays), while threshold, invert and
    // thresholdAtMean give the empty image.
    EXPECT_EQ(bytesOf(rgb.quantize(3)), (Bytes{224, 0, 32}));
    EXPECT_TRUE(isEmpty(rgb.threshold(1)));
    EXPECT_TRUE(isEmpty(rgb.invert()));

    EXPECT_EQ(bytesOf(grey(2, 1, {0, 255}).thresholdAtMean()), (Bytes{0, 255}));
    // The mean of 10, 20 and 30 is 20, and, as with threshold, only bytes above it turn 255.
    EXPECT_EQ(bytesOf(grey(3, 1, {10, 20, 30}).thresholdAtMean()), (Bytes{0, 0, 255}));
    EXPECT_TRUE(isEmpty(rgb.thresholdAtMean()));
    EXPECT_TRUE(isEmpty(RasterImage().thresholdAtMean()));
}

// ---- histograms and runs ------------------------------------------------------------

TEST(RasterOperations, Histograms)
{
    std::vector<int> expected(256, 0);
    // With six equal bytes, the counts are scaled so that the largest bin reads 255.
    expected[5] = 255;
    EXPECT_EQ(entries(grey(3, 2, Bytes(6, 5)).histogram()), expected);
    expected[5] = 0;
    expected[1] = 255;
    expected[2] = 85;  // 1 x 255 / 3
    EXPECT_EQ(entries(grey(2, 2, {1, 1, 2, 1}).histogram()), expected);
    // On RGB every channel byte is counted: bytes 1, 2, 1 give bin 1 a count of 2 and bin 2 a
    // count of 1, scaled to 255 x 1 / 2 = 127.
    EXPECT_EQ(entries(image(1, 1, RasterImage::RGB, {1, 2, 1}).histogram())[2], 127);
    // An empty image still yields 256 bins, all zero.
    EXPECT_EQ(entries(RasterImage().histogram()), std::vector<int>(256, 0));

    Vector<int> h(256);
    h[10] = 9;
    h[11] = 3;
    std::vector<int> smooth(256, 0);
    smooth[9] = 3;   // (0 + 0 + 9) / 3
    smooth[10] = 4;  // (0 + 9 + 3) / 3
    smooth[11] = 4;  // (9 + 3 + 0) / 3
    smooth[12] = 1;  // (3 + 0 + 0) / 3
    // Window 3 averages each entry with its two neighbours, counting entries outside the vector as
    // 0, and truncates. Window 0 gives all zeros.
    EXPECT_EQ(entries(RasterImage::smoothHistogram(h, 3)), smooth);
    EXPECT_EQ(entries(RasterImage::smoothHistogram(h, 0)), std::vector<int>(256, 0));
    // Only where the window fits a short vector.
    std::vector<int> shortSmooth(256, 0);
    // The result has 256 entries even for a 3-entry input. With window 2 only indices 1 and 2,
    // where the window fits, get (7 + 7) / 2 = 7.
    shortSmooth[1] = shortSmooth[2] = 7;
    EXPECT_EQ(entries(RasterImage::smoothHistogram(Vector<int>(3, 7), 2)), shortSmooth);
}

TEST(RasterOperations, RisingAndFallingRuns)
{
    const unsigned int a[] = {1, 2, 2, 3, 1};
    const unsigned int b[] = {3, 2, 1};
    const unsigned int c[] = {9, 5, 5, 2, 4};
    EXPECT_EQ(RasterImage::risingRun(5, 0, a), 2);
    EXPECT_EQ(RasterImage::risingRun(3, 0, b), 0);
    EXPECT_EQ(RasterImage::fallingRun(3, 0, b), 1);
    EXPECT_EQ(RasterImage::fallingRun(5, 0, c), 2);
    EXPECT_EQ(RasterImage::fallingRun(5, 1, c), 0) << "equal neighbours do not start a run";
    EXPECT_EQ(RasterImage::risingRun(5, 4, a), 0) << "no neighbour after the start";
    // A negative start index returns 0 rather than reading before the array.
    EXPECT_EQ(RasterImage::risingRun(5, -1, a), 0);
}

// ---- morphology --------------------------------------------------------------------------

const StructuringElement rightAndBelow = {{0, 3, 0}, {1, 0, 5}, {0, 1, 0}};

TEST(RasterOperations, MorphologyWorkedValues)
{
    // The random test below sets the first record's dy to the record count, header included; the
    // other records are dx, dy, weight. For erosion at (0,0): right 20 - 5 = 15, below 40 - 0 =
    // 40, minimum 15. At (2,1) no offset lands inside, giving 0. Dilation looks the other way, so
    // (1,0) takes its left neighbour 10 + 5 = 15.
    const RasterImage g = grey(3, 2, {10, 20, 30, 40, 50, 60});
    EXPECT_EQ(bytesOf(g.erode(rightAndBelow)), (Bytes{15, 25, 60, 45, 55, 0}));
    EXPECT_EQ(bytesOf(g.dilate(rightAndBelow)), (Bytes{0, 15, 25, 10, 45, 55}));
    const RasterImage binary = grey(3, 2, {255, 0, 255, 255, 255, 0});
    // Binary erosion gives 0 where any covered pixel inside the image is 0, and 255 otherwise; at
    // (0,0) it sees 0 to the right. Binary dilation gives 255 where any covered pixel is 255.
    EXPECT_EQ(bytesOf(binary.erodeBinary(rightAndBelow)), (Bytes{0, 255, 0, 255, 0, 255}));
    EXPECT_EQ(bytesOf(binary.dilateBinary(rightAndBelow)), (Bytes{0, 255, 0, 255, 255, 255}));

    const StructuringElement headerOnly = {{0, 1, 0}};
    // With no records, erosion and dilation give 0 everywhere, binary erosion gives 255, and
    // binary dilation gives 0, which matches the final rule in byDefinition.
    EXPECT_EQ(bytesOf(g.erode(headerOnly)), Bytes(6, 0));
    EXPECT_EQ(bytesOf(g.dilate(headerOnly)), Bytes(6, 0));
    EXPECT_EQ(bytesOf(g.erodeBinary(headerOnly)), Bytes(6, 255));
    EXPECT_EQ(bytesOf(g.dilateBinary(headerOnly)), Bytes(6, 0));
    // A header that claims more records than there are counts those there are.
    const StructuringElement overclaiming = {{0, 99, 0}, {1, 0, 5}, {0, 1, 0}};
    EXPECT_EQ(bytesOf(g.erode(overclaiming)), (Bytes{15, 25, 60, 45, 55, 0}));
    // A single offset of (0,0) with weight 250 lifts every byte past 255, so dilation clamps each
    // pixel to 255.
    EXPECT_EQ(bytesOf(g.dilate(StructuringElement{{0, 2, 0}, {0, 0, 250}})), (Bytes(6, 255)));
    EXPECT_TRUE(isEmpty(image(1, 1, RasterImage::RGB, {1, 2, 3}).erode(rightAndBelow)));
}

// The definitions, pixel by pixel, as the reference for random images and
// elements with offsets inside and far outside the image.
RasterImage byDefinition(const RasterImage& g, const StructuringElement& se, bool erosion, bool binary)
{
    // Erosion reads the pixel at (x + dx, y + dy), dilation the one at (x - dx, y - dy); offsets
    // that land outside the image are skipped.
    const int sign = erosion ? 1 : -1;
    RasterImage result(g.getWidth(), g.getHeight(), RasterImage::Grey);
    for (int y = 0; y < g.getHeight(); y++)
        for (int x = 0; x < g.getWidth(); x++) {
            // any records whether some offset landed inside. A pixel with none becomes 0, except
            // in binary erosion, which keeps 255.
            bool any = false;
            int value = erosion ? 255 : 0;
            for (std::size_t r = 1; r < se.size(); r++) {
                // Widening to long long keeps the sum from overflowing int when a far dx comes
                // from the full range of random().
                const long long sx = x + sign * (long long)se[r].dx, sy = y + sign * (long long)se[r].dy;
                if (sx < 0 || sy < 0 || sx >= g.getWidth() || sy >= g.getHeight())
                    continue;
                const int v = *g.grey(int(sx), int(sy));
                any = true;
                // The binary modes react only to exact 0 or 255, so intermediate grey bytes never
                // change a binary result.
                if (binary && erosion && v == 0)
                    value = 0;
                else if (binary && !erosion && v == 255)
                    value = 255;
                else if (!binary && erosion)
                    value = std::min(value, std::max(v - se[r].weight, 0));
                else if (!binary)
                    value = std::max(value, std::min(v + se[r].weight, 255));
            }
            *result.grey(x, y) = static_cast<unsigned char>(any || (binary && erosion) ? value : 0);
        }
    return result;
}

TEST(RasterOperations, MorphologyFollowsItsDefinition)
{
    std::mt19937 random(5);
    for (int round = 0; round < 40; round++) {
        // Each side is 1 to 9 pixels, and the fixed seed gives every run the same 40 cases.
        const int w = 1 + int(random() % 9), h = 1 + int(random() % 9);
        RasterImage g(w, h, RasterImage::Grey);
        for (std::size_t i = 0; i < g.byteCount(); i++)
            g.getPixels()[i] = random() % 3 == 0 ? 0 : random() % 2 ? 255 : static_cast<unsigned char>(random());
        // The header claims 1 to 6 records, and the loop adds records until the count matches, so
        // the element has 0 to 5 offsets.
        StructuringElement se = {{0, 1 + int(random() % 6), 0}};
        for (int r = 1; r < se[0].dy; r++) {
            // One record in eight takes dx from the whole int range, far outside any image. The
            // others take dx and dy in -3..3 and weights below 60.
            const bool far = random() % 8 == 0;
            se.push_back({far ? int(random()) : int(random() % 7) - 3, int(random() % 7) - 3,
                          static_cast<unsigned char>(random() % 60)});
        }
        EXPECT_EQ(bytesOf(g.erode(se)), bytesOf(byDefinition(g, se, true, false))) << round;
        EXPECT_EQ(bytesOf(g.dilate(se)), bytesOf(byDefinition(g, se, false, false))) << round;
        EXPECT_EQ(bytesOf(g.erodeBinary(se)), bytesOf(byDefinition(g, se, true, true))) << round;
        EXPECT_EQ(bytesOf(g.dilateBinary(se)), bytesOf(byDefinition(g, se, false, true))) << round;
    }
}

// ---- regions ------------------------------------------------------------------------------

TEST(RasterOperations, LabelRegionsRowByRow)
{
    RasterImage g = grey(4, 3, {5, 5, 9, 9,  //
                                5, 9, 9, 7,  //
                                7, 7, 9, 7});
    // Regions are numbered from 1 in the order their first pixel appears row by row. The 5s come
    // first, then the 9s winding down to the bottom row, the 7s on the right, and the 7s at the
    // bottom left, which touch no other 7.
    const Bytes labels = {1, 1, 2, 2,  //
                          1, 2, 2, 3,  //
                          4, 4, 2, 3};
    const RasterImage result = g.labelRegions();
    EXPECT_EQ(result.getType(), RasterImage::Grey);
    EXPECT_EQ(bytesOf(result), labels);
    EXPECT_EQ(bytesOf(g), labels) << "the image takes the labels too";
    EXPECT_TRUE(isEmpty(image(1, 1, RasterImage::RGB, {1, 2, 3}).labelRegions()));

    RasterImage one(300, 300, RasterImage::Grey);
    // A uniform 300 x 300 image is one region of 90000 pixels, all labelled 1.
    EXPECT_EQ(bytesOf(one.labelRegions()), Bytes(300 * 300, 1));
}

TEST(RasterOperations, LabelsBeyond255WrapAndTheLabellingEnds)
{
    // Alternating 0 and 255 bytes make each pixel its own region, 600 in all, more than a byte can
    // number.
    RasterImage stripes(600, 1, RasterImage::Grey);
    for (int x = 0; x < 600; x++)
        *stripes.grey(x, 0) = x % 2 ? 255 : 0;
    const RasterImage labels = stripes.labelRegions();
    // The image takes the labels as it goes, so a region whose value equals a
    // neighbour's new label joins it: pixel 254 (label 255) joins pixel 255's
    // region, which gets label 256, stored as 0, and then pixel 256's (1).
    for (int x = 0; x < 254; x++)
        ASSERT_EQ(*labels.grey(x, 0), x + 1) << x;
    for (int x = 0; x < 600; x++)
        EXPECT_NE(*labels.grey(x, 0), 0) << "pixel " << x << " has a label";
    EXPECT_EQ(*labels.grey(254, 0), 1);
    EXPECT_EQ(*labels.grey(256, 0), 1);
    EXPECT_EQ(*labels.grey(257, 0), 2);
}

TEST(RasterOperations, FillsFollowTheRegion)
{
    // The region of 0 runs down column 1, along the bottom row and up column 3.
    RasterImage u = grey(5, 3, {1, 0, 1, 0, 1,  //
                                1, 0, 1, 0, 1,  //
                                1, 0, 0, 0, 1});
    // Filling from (1,0) turns the whole 0 region to 5, including column 3, which joins the rest
    // only through the bottom row.
    u.floodFill(1, 0, 5);
    EXPECT_EQ(bytesOf(u), (Bytes{1, 5, 1, 5, 1, 1, 5, 1, 5, 1, 1, 5, 5, 5, 1}));
    RasterImage ring = grey(5, 4, {0, 0, 0, 0, 0,  //
                                   0, 1, 1, 1, 0,  //
                                   0, 1, 0, 1, 0,  //
                                   0, 1, 1, 1, 0});
    // From the corner (4,3) the outer 0 border becomes 7, while the 0 at (2,2), walled in by 1s,
    // keeps its value.
    ring.floodFill(4, 3, 7);
    EXPECT_EQ(bytesOf(ring), (Bytes{7, 7, 7, 7, 7, 7, 1, 1, 1, 7, 7, 1, 0, 1, 7, 7, 1, 1, 1, 7}));
    const Bytes before = bytesOf(ring);
    ring.floodFill(2, 2, 0);  // the value it has: nothing to do, and it ends
    // A start outside the image, left of it or one row below it, changes nothing.
    ring.floodFill(-1, 0, 3);
    ring.floodFill(0, 4, 3);
    EXPECT_EQ(bytesOf(ring), before);

    // A label equal to the region's value: the labels are written, the image
    // keeps its values, and the fill ends.
    RasterImage g = grey(3, 2, {3, 3, 1, 3, 1, 1});
    RasterImage labels(3, 2, RasterImage::Grey);
    // The region of 3s from (0,0) covers (0,0), (1,0) and (0,1); every other label stays 0.
    g.fillRegion(labels, 0, 0, 3);
    EXPECT_EQ(bytesOf(labels), (Bytes{3, 3, 0, 3, 0, 0}));
    EXPECT_EQ(bytesOf(g), (Bytes{3, 3, 1, 3, 1, 1}));
    // The 1s reached from (2,1) take 9 in both images, since 9 differs from their value.
    g.fillRegion(labels, 2, 1, 9);
    EXPECT_EQ(bytesOf(labels), (Bytes{3, 3, 9, 3, 9, 9}));
    EXPECT_EQ(bytesOf(g), (Bytes{3, 3, 9, 3, 9, 9}));
    g.fillRegion(g, 0, 0, 3);  // the image as its own labels
    EXPECT_EQ(bytesOf(g), (Bytes{3, 3, 9, 3, 9, 9}));
    RasterImage wrongSize(2, 2, RasterImage::Grey);
    // A labels image of another size is left as it was.
    g.fillRegion(wrongSize, 0, 0, 4);
    EXPECT_EQ(bytesOf(wrongSize), Bytes(4, 0));
}

TEST(RasterOperations, CentroidAndFill)
{
    RasterImage g(4, 3, RasterImage::Grey);
    *g.grey(1, 0) = *g.grey(3, 2) = *g.grey(2, 1) = 9;
    int cx = -1, cy = -1;
    // The 9s lie at (1,0), (2,1) and (3,2), so x averages 6 / 3 = 2 and y averages 3 / 3 = 1.
    g.centroid(9, &cx, &cy);
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 1);
    // With no pixel of value 8, both coordinates come back 0.
    g.centroid(8, &cx, &cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    // cy may be null. The nine zero pixels' x coordinates sum to 12, and integer division gives 1.
    g.centroid(0, &cx, nullptr);
    EXPECT_EQ(cx, (0 + 2 + 3 + 0 + 1 + 3 + 0 + 1 + 2) / 9);

    // fill keeps 300 modulo 256, which is 44.
    g.fill(300);
    EXPECT_EQ(bytesOf(g), Bytes(12, 300 % 256));
    RasterImage rgb(2, 1, RasterImage::RGB);
    rgb.fill(7);
    EXPECT_EQ(bytesOf(rgb), (Bytes{7, 7, 0, 0, 0, 0})) << "the first width x height bytes";
}

// ---- convolution --------------------------------------------------------------------------

// value(x, y) = 10 y + x on a 6 x 6 image.
RasterImage gradient(int type)
{
    RasterImage g(6, 6, type);
    // The largest byte is 55 + 200 = 255 for channel 2 at (5,5), so no value wraps.
    const int channels = type == RasterImage::RGB ? 3 : 1;
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            for (int c = 0; c < channels; c++)
                g.getPixels()[(y * 6 + x) * channels + c] = static_cast<unsigned char>(10 * y + x + 100 * c);
    return g;
}

TEST(RasterOperations, ConvolutionWorkedValues)
{
    Matrix<int> box(3, 3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            box(i, j) = 1;
    // Written only for 1 <= Y < 3 and 1 <= X < 3; a box over a linear ramp
    // gives the centre value.
    Bytes expected(36, 0);
    expected[1 * 6 + 1] = 11;
    expected[1 * 6 + 2] = 12;
    expected[2 * 6 + 1] = 21;
    expected[2 * 6 + 2] = 22;
    // Each written result is the kernel-weighted sum divided by the number of kernel cells. At
    // (1,1) the nine values from 0 to 22 sum to 99, and 99 / 9 = 11.
    EXPECT_EQ(bytesOf(gradient(RasterImage::Grey).convolve(box)), expected);

    // A kernel of 3 x 1: the first index runs along x. Only its right cell
    // weighs, so the result is the right neighbour (3 v / 3), for
    // 0 <= Y < 5 and 1 <= X < 3.
    Matrix<int> right(3, 1);
    right(2, 0) = 3;
    const RasterImage shifted = gradient(RasterImage::Grey).convolve(right);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(*shifted.grey(x, y), y < 5 && x >= 1 && x < 3 ? 10 * y + x + 1 : 0) << x << "," << y;

    Matrix<int> negative(1, 1), large(1, 1), half(2, 1);
    negative(0, 0) = -1;
    large(0, 0) = 300;
    half(0, 0) = 7;  // (7 x value(X - 1) + 0) / 2, truncated
    // -9 clamps to 0 and 300 clamps to 255, so results stay in 0..255.
    EXPECT_EQ(*grey(2, 2, {9, 9, 9, 9}).convolve(negative).grey(0, 0), 0);
    EXPECT_EQ(*grey(2, 2, {1, 1, 1, 1}).convolve(large).grey(0, 0), 255);
    EXPECT_EQ(*grey(4, 2, Bytes(8, 1)).convolve(half).grey(1, 0), 3);

    // RGB: channel by channel.
    const RasterImage rgb = gradient(RasterImage::RGB).convolve(box);
    EXPECT_EQ(rgb.getType(), RasterImage::RGB);
    // Each channel is convolved on its own. Channel c adds 100 c, giving 12, 112 and 212 at (2,1),
    // while (0,0) lies outside the written area and stays 0.
    EXPECT_EQ(*rgb.rgb(2, 1, 0), 12);
    EXPECT_EQ(*rgb.rgb(2, 1, 1), 112);
    EXPECT_EQ(*rgb.rgb(2, 1, 2), 212);
    EXPECT_EQ(*rgb.rgb(0, 0, 1), 0);
}

}  // namespace
