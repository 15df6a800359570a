// RasterImage::load of large files: the pixel budget, and reading row by row
// into the image without holding the file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/RasterImage.h"
#include "scene/OVXimage.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/support/PeakMemory.h"

namespace {

// A PNM file of the header and size - header bytes of zeros, written sparse.
std::string sparseFile(const zxtest::TempDir& dir, const std::string& name, const std::string& header,
                       unsigned long long rasterBytes)
{
    std::string path = dir.path(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return "";
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || ::truncate(path.c_str(), static_cast<off_t>(header.size() + rasterBytes)) != 0)
        return "";
    return path;
}

}  // namespace

TEST(RasterImageLoad, ImagesOverThePixelBudgetAreRefused)
{
    zxtest::TempDir dir;
    ASSERT_EQ(OVXimageFit::wholePixels, 8192ll * 8192);
    RasterImage image;
    std::string atBudget = sparseFile(dir, "edge.pgm", "P5 8192 8192 255\n", 8192ull * 8192);
    ASSERT_EQ(image.load(atBudget.c_str()), 1);
    EXPECT_EQ(image.getWidth(), 8192);
    EXPECT_EQ(image.getHeight(), 8192);
    // Each with more raster bytes than it needs.
    const char* const over[][2] = {
        {"over.pgm", "P5 8193 8192 255\n"}, {"over.pgm", "P5 32768 32768 255\n"}, {"over.ppm", "P6 8192 8193 255\n"}};
    for (const auto& c : over) {
        std::string file = sparseFile(dir, c[0], c[1], 3ull * 32768 * 32768);
        EXPECT_EQ(image.load(file.c_str()), 0) << c[1];
        EXPECT_EQ(image.getPixels(), nullptr) << c[1];
        EXPECT_EQ(image.getWidth(), 0) << c[1];
    }
}

// The old reader held the whole file beside the image: twice its size.
TEST(RasterImageLoad, FilesAreReadIntoTheImageWithoutBeingHeldWhole)
{
    zxtest::TempDir dir;
    const unsigned long long bytes = 3ull * 4096 * 4096;  // 48 MiB
    std::string file = sparseFile(dir, "big.ppm", "P6\n4096 4096\n255\n", bytes);
    ASSERT_FALSE(file.empty());
    long long grown = zxtest::peakMemoryGrowth([&] {
        RasterImage image(file.c_str());
        return image.getWidth() == 4096 && image.getHeight() == 4096 && image.getType() == RasterImage::RGB &&
               image.getPixels()[bytes - 1] == 0;
    });
    ASSERT_GE(grown, 0) << "the file loads";
    EXPECT_LT(grown, static_cast<long long>(bytes + bytes / 4 + (8 << 20)));
}
