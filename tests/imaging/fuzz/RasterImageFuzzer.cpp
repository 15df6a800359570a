// Arbitrary bytes as a PPM or PGM file for RasterImage::load. The first byte
// picks the file name's extension; the rest is the file. An image that loads
// is written back, read again and compared, written as PNG and put through
// a few operations.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/RasterImage.h"

namespace {

// A directory of this process's own, removed at exit. Its name lives as
// long as the process, so that the exit handler can still read it.
const std::string& workDirectory()
{
    static const std::string* dir = [] {
        const char* base = std::getenv("TMPDIR");
        auto* path = new std::string(std::string(base && *base ? base : "/tmp") + "/zxrasterfuzzXXXXXX");
        if (!mkdtemp(path->data()))
            std::abort();
        std::atexit([] {
            for (const char* name : {"/in.ppm", "/in.pgm", "/out.ppm", "/out.pgm", "/out.png"})
                std::remove((workDirectory() + name).c_str());
            rmdir(workDirectory().c_str());
        });
        return path;
    }();
    return *dir;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool grey = data[0] & 1;
    const std::string in = workDirectory() + (grey ? "/in.pgm" : "/in.ppm");
    writeFile(in, data + 1, size - 1);
    RasterImage image;
    if (!image.load(in.c_str())) {
        if (image.getPixels() || image.getWidth() || image.getHeight() || image.getType())
            std::abort();  // a failed read leaves the empty image
        return 0;
    }
    const std::string out = workDirectory() + (grey ? "/out.pgm" : "/out.ppm");
    if (!image.save(out.c_str(), RasterImage::PNM))
        std::abort();
    RasterImage back(out.c_str());
    if (back.byteCount() != image.byteCount() ||
        std::memcmp(back.getPixels(), image.getPixels(), image.byteCount()) != 0)
        std::abort();
    if (!image.save((workDirectory() + "/out.png").c_str(), RasterImage::PNG))
        std::abort();
    RasterImage g = image.toGrey();
    g.erode({{0, 3, 0}, {1, 1, 9}, {-1, 0, 3}});
    g.convolve(Matrix<int>(3, 3));
    g.histogram();
    g.labelRegions();
    return 0;
}
