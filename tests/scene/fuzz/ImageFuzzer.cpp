// Arbitrary bytes into the texture image readers. The first byte picks the
// reader (PGM, PPM or SGI); the rest is the file. A small maximum texture size
// keeps the resampled images small.

#include <cstddef>
#include <cstdint>

#include "scene/OVXimage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const OVXimage::Format formats[3] = {OVXimage::PGM, OVXimage::PPM, OVXimage::SGI};
    OVXimage image(data + 1, size - 1, formats[data[0] % 3], 64);
    std::size_t n = std::size_t(image.getWidth()) * image.getHeight() * (image.isGrey() ? 1 : 3);
    // Touch every pixel, so that a short buffer shows up under the sanitizers.
    unsigned sum = 0;
    for (std::size_t k = 0; k < n; k++)
        sum += image.getPixels()[k];
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
