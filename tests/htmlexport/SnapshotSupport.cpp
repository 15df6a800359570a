/*
 * Wraps a decoded PNG or a RasterImage as one Pixels view whose `at` lambda reads the source by
 * reference, so the source must outlive the Pixels built from it. The colour counts test every row
 * of the columns [from, to) against a hue test and count the matches. expectRulePicture splits the
 * picture into two halves `half` columns wide and checks the four corners of each half against
 * that half's background. It then requires more than 200 vertex-colour pixels and more than 10
 * label-colour pixels in each half.
 */
#include "tests/htmlexport/SnapshotSupport.h"

#include <gtest/gtest.h>

namespace zxtest {

namespace {

int countPixels(const Pixels& picture, int from, int to, const std::function<bool(const PngFile::Rgb&)>& test)
{
    int n = 0;
    for (int y = 0; y < picture.height; y++)
        for (int x = from; x < to; x++)
            n += test(picture.at(x, y)) ? 1 : 0;
    return n;
}

void expectCorners(const Pixels& picture, int from, int to, Background background)
{
    // White corners must read 255 on all three channels and Black ones 0, with no tolerance.
    const int v = background == White ? 255 : 0;
    for (int x : {from, to - 1})
        for (int y : {0, picture.height - 1}) {
            const PngFile::Rgb p = picture.at(x, y);
            EXPECT_TRUE(p.r == v && p.g == v && p.b == v)
                << "pixel (" << x << ", " << y << ") is " << p.r << " " << p.g << " " << p.b;
        }
}

}  // namespace

Pixels pixelsOf(const PngFile& png)
{
    return Pixels{png.width, png.height, [&png](int x, int y) { return png.at(x, y); }};
}

Pixels pixelsOf(const RasterImage& image)
{
    return Pixels{image.getWidth(), image.getHeight(), [&image](int x, int y) {
                      return PngFile::Rgb{*image.rgb(x, y, 0), *image.rgb(x, y, 1), *image.rgb(x, y, 2)};
                  }};
}

// Shading scales the channels alike: the hue stays.
int vertexPixels(const Pixels& picture, int from, int to)
{
    return countPixels(picture, from, to, [](const PngFile::Rgb& p) {
        // The test uses ratios to blue: red at most an eighth of it, and green between a quarter
        // and three quarters of it, with blue at least 80. For example (0, 64, 128) passes, since
        // 0 <= 16, 256 >= 128 and 256 <= 384.
        return p.b >= 80 && p.r * 8 <= p.b && p.g * 4 >= p.b && p.g * 4 <= 3 * p.b;
    });
}

int labelPixels(const Pixels& picture, int from, int to)
{
    return countPixels(picture, from, to, [](const PngFile::Rgb& p) {
        return p.r >= 80 && p.b * 8 <= p.r && p.g * 4 >= p.r && p.g * 4 <= 3 * p.r;
    });
}

void expectRulePicture(const Pixels& picture, int half, Background left, Background right)
{
    // ASSERT ends the check here when the width is wrong, so the column ranges below never read
    // past the picture.
    ASSERT_EQ(picture.width, 2 * half);
    expectCorners(picture, 0, half, left);
    expectCorners(picture, half, 2 * half, right);
    EXPECT_GT(vertexPixels(picture, 0, half), 200);
    EXPECT_GT(vertexPixels(picture, half, 2 * half), 200);
    EXPECT_GT(labelPixels(picture, 0, half), 10);
    EXPECT_GT(labelPixels(picture, half, 2 * half), 10);
}

}  // namespace zxtest
