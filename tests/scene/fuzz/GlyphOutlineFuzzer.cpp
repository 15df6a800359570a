// Arbitrary outlines through the glyph vectorizer and the GLU tessellator,
// without GL (the callback only reads the vertices it is given).
//
// Input: byte 0 the precision (0.05 .. 8 units), byte 1 the number of
// contours (1 .. 8), one byte per contour with its number of points (1 ..
// 16), then 5 bytes per point: x and y as little-endian 16-bit values (26.6,
// divided by 16 to keep glyphs at a few dozen units) and the tag byte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/OVXglyph.h"
#include "scene/OVXglyphPolygonizer.h"

namespace {

struct Reader : OVXtessCallback {
    void begin(GLenum) override { open++; }
    void vertex(void* data) override
    {
        const OVXpoint* p = static_cast<const OVXpoint*>(data);
        if (p)
            sum += p->x + p->y;
    }
    void end() override { open--; }
    void error(GLenum) override { errors++; }
    int open = 0, errors = 0;
    double sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    double precision = 0.05 + data[0] / 255.0 * 8;
    int contours = 1 + data[1] % 8;
    std::size_t at = 2;
    if (size < at + contours)
        return 0;
    std::vector<FT_Vector> points;
    std::vector<unsigned char> tags;
    std::vector<short> ends;
    for (int c = 0; c < contours; c++) {
        int n = 1 + data[at + c] % 16;
        for (int k = 0; k < n; k++) {
            std::size_t p = at + contours + 5 * points.size();
            if (p + 5 > size)
                break;
            auto value = [&](std::size_t i) {
                return static_cast<std::int16_t>(data[i] | data[i + 1] << 8) / 16;
            };
            points.push_back({value(p), value(p + 2)});
            tags.push_back(data[p + 4]);
        }
        if (points.empty() || (!ends.empty() && ends.back() == static_cast<short>(points.size() - 1)))
            break;
        ends.push_back(static_cast<short>(points.size() - 1));
    }
    FT_Outline outline{};
    outline.n_points = static_cast<decltype(outline.n_points)>(points.size());
    outline.n_contours = static_cast<decltype(outline.n_contours)>(ends.size());
    outline.points = points.data();
    outline.tags = reinterpret_cast<decltype(outline.tags)>(tags.data());
    outline.contours = reinterpret_cast<decltype(outline.contours)>(ends.data());
    OVXglyph glyph(nullptr);
    if (!glyph.setOutline('x', outline, FT_Glyph_Metrics{}))
        return 0;
    OVXglyphPolygonizer polygonizer;
    polygonizer.setPrecision(precision);
    Reader r;
    if (polygonizer.setGlyph(&glyph))
        polygonizer.tessellate(&r);
    return 0;
}
