// Every RasterImage operation on a 256 x 256 and a 1024 x 1024 image; the
// counters give the time per pixel (items are pixels), which should not grow
// with the image. The images are blocks of 8 x 8 pixels with one of four grey
// values (or colours) each, so that the regions to label and fill have the
// same sizes at both image sizes.
//
// Every operation returns a new image. glibc gives a buffer of 3 MB fresh
// pages (mmap, or brk after trimming the heap) on every call, and a page
// fault on each 4 KB page costs more than the operation itself on some
// machines; so that the figures show the operations, the heap is neither
// trimmed nor mmapped for such sizes here (ZX_BENCH_FRESH_MEMORY=1 keeps
// glibc's defaults).
//   build/bin/imaging_raster_bench

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/RasterImage.h"

namespace {

RasterImage blocks(int side, int type, std::uint32_t seed)
{
    RasterImage image(side, side, type);
    const int channels = type == RasterImage::RGB ? 3 : 1;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            for (int c = 0; c < channels; c++) {
                std::uint32_t h = (std::uint32_t(x / 8) * 73856093u) ^ (std::uint32_t(y / 8) * 19349663u) ^
                                  (std::uint32_t(c + 1) * 83492791u) ^ seed;
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                image.getPixels()[(std::size_t(y) * side + x) * channels + c] = static_cast<unsigned char>(h & 0xC0);
            }
    return image;
}

std::string scratchFile(const char* extension)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/zx_raster_bench_" + std::to_string(getpid()) + extension;
}

using Operation = std::function<void(benchmark::State&, RasterImage&, RasterImage&)>;
using Preparation = std::function<void(RasterImage&)>;

// Runs op on two images of the type per iteration, after prepare (when
// given) has changed the first.
//
// Each size works on the same number of bytes: the small images come in as
// many pairs as fit in one pair of large ones, used in turn, so that both
// sizes read their pixels from the same level of the memory caches and the
// comparison shows how the work per pixel scales.
void run(benchmark::State& state, int type, const Preparation& prepare, const Operation& op)
{
    const int side = static_cast<int>(state.range(0));
    const int pairs = std::max(1, (1024 / side) * (1024 / side));
    std::vector<RasterImage> a, b;
    for (int i = 0; i < pairs; i++) {
        a.push_back(blocks(side, type, std::uint32_t(2 * i + 1)));
        b.push_back(blocks(side, type, std::uint32_t(2 * i + 2)));
        if (prepare)
            prepare(a.back());
    }
    std::size_t next = 0;
    for (auto _ : state) {
        op(state, a[next], b[next]);
        next = (next + 1) % a.size();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
}

template <class Result>
Operation returning(std::function<Result(RasterImage&, RasterImage&)> f)
{
    return [f](benchmark::State&, RasterImage& a, RasterImage& b) { benchmark::DoNotOptimize(f(a, b)); };
}

const StructuringElement cross = {{0, 5, 0}, {1, 0, 10}, {-1, 0, 10}, {0, 1, 10}, {0, -1, 10}};

Matrix<int> boxKernel()
{
    Matrix<int> k(3, 3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            k(i, j) = 1 + i + j;
    return k;
}

void registerAll()
{
    using R = RasterImage;
    const int grey = R::Grey, rgb = R::RGB;
    const struct {
        const char* name;
        int type;
        Operation op;
        Preparation prepare = nullptr;
    } table[] = {
        {"toGrey", rgb, returning<R>([](R& a, R&) { return a.toGrey(); })},
        {"toRGB", grey, returning<R>([](R& a, R&) { return a.toRGB(); })},
        {"falseColor", grey, returning<R>([](R& a, R&) { return a.falseColor(); })},
        {"add", rgb, returning<R>([](R& a, R& b) { return a.add(b); })},
        {"subtract", rgb, returning<R>([](R& a, R& b) { return a.subtract(b); })},
        {"multiply", rgb, returning<R>([](R& a, R& b) { return a.multiply(b); })},
        {"bitXor", rgb, returning<R>([](R& a, R& b) { return a.bitXor(b); })},
        {"bitAnd", rgb, returning<R>([](R& a, R& b) { return a.bitAnd(b); })},
        {"bitOr", rgb, returning<R>([](R& a, R& b) { return a.bitOr(b); })},
        {"minimum", rgb, returning<R>([](R& a, R& b) { return a.minimum(b); })},
        {"maximum", rgb, returning<R>([](R& a, R& b) { return a.maximum(b); })},
        {"difference", rgb, returning<R>([](R& a, R& b) { return a.difference(b); })},
        {"erode", grey, returning<R>([](R& a, R&) { return a.erode(cross); })},
        {"dilate", grey, returning<R>([](R& a, R&) { return a.dilate(cross); })},
        {"erodeBinary", grey, returning<R>([](R& a, R&) { return a.erodeBinary(cross); })},
        {"dilateBinary", grey, returning<R>([](R& a, R&) { return a.dilateBinary(cross); })},
        {"threshold", grey, returning<R>([](R& a, R&) { return a.threshold(100); })},
        {"invert", grey, returning<R>([](R& a, R&) { return a.invert(); })},
        {"quantize", rgb, returning<R>([](R& a, R&) { return a.quantize(3); })},
        {"histogram", grey, returning<Vector<int>>([](R& a, R&) { return a.histogram(); })},
        {"thresholdAtMean", grey, returning<R>([](R& a, R&) { return a.thresholdAtMean(); })},
        {"convolve3x3", grey, returning<R>([](R& a, R&) { return a.convolve(boxKernel()); })},
        {"convolve3x3RGB", rgb, returning<R>([](R& a, R&) { return a.convolve(boxKernel()); })},
        {"centroid", grey,
         [](benchmark::State&, R& a, R&) {
             int x, y;
             a.centroid(64, &x, &y);
             benchmark::DoNotOptimize(x + y);
         }},
        {"fill", grey, [](benchmark::State&, R& a, R&) { a.fill(7); }},
        // The whole image is one region: each fill covers every pixel.
        {"floodFill", grey, [](benchmark::State&, R& a, R&) { a.floodFill(0, 0, *a.grey(0, 0) == 0 ? 1 : 0); },
         [](R& a) { a.fill(0); }},
        // Labelling changes its image, so each run labels a fresh copy.
        {"labelRegions", grey,
         [](benchmark::State& state, R& a, R&) {
             state.PauseTiming();
             R copy(a);
             state.ResumeTiming();
             benchmark::DoNotOptimize(copy.labelRegions());
         }},
        {"savePPM", rgb, [](benchmark::State&, R& a, R&) { a.savePPM(scratchFile(".ppm").c_str()); }},
        {"loadPPM", rgb, [](benchmark::State&, R&, R& b) { b.load(scratchFile(".ppm").c_str()); },
         [](R& a) { a.savePPM(scratchFile(".ppm").c_str()); }},
        {"savePNG", rgb, [](benchmark::State&, R& a, R&) { a.savePNG(scratchFile(".png").c_str()); }},
    };
    for (const auto& entry : table) {
        const int type = entry.type;
        const Operation op = entry.op;
        const Preparation prepare = entry.prepare;
        benchmark::RegisterBenchmark(entry.name, [type, prepare, op](benchmark::State& s) { run(s, type, prepare, op); })
            ->Arg(256)
            ->Arg(1024)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* fresh = std::getenv("ZX_BENCH_FRESH_MEMORY");
    if (!fresh || std::string(fresh) != "1") {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* extension : {".ppm", ".png"})
        std::remove(scratchFile(extension).c_str());
    return 0;
}
