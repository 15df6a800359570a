#pragma once

#include <functional>
#include <string>

#include "app/RasterImage.h"
#include "tests/htmlexport/PngFile.h"
#include "tests/language/support/LanguageTestSupport.h"

namespace zxtest {

// Where rules are found (rules along `rules`, the DirectedGraph handler of
// the program's plug-in directory) and the font labels are drawn with, while
// it lives.
class SnapshotEnvironment {
public:
    explicit SnapshotEnvironment(const std::string& rules)
        : m_rules("dorvaGraphRules", rules.c_str()),
          m_extension("DirectedGraphEXTRULE", "drl"),
          m_classes("dorvaGraphClasses", nullptr),
          m_font("ZentabrixFont", ZX_TEST_FONT)
    {
    }

private:
    EnvVar m_rules, m_extension, m_classes, m_font;
};

// A picture, pixel by pixel (x from the left, y from the top).
struct Pixels {
    int width = 0;
    int height = 0;
    std::function<PngFile::Rgb(int x, int y)> at;
};
Pixels pixelsOf(const PngFile& png);
Pixels pixelsOf(const RasterImage& image);

enum Background { Black, White };

// Checks a picture of a rule whose sides both show one vertex with a label:
// the corners of each half show its background, and each half shows the
// vertex colour (0, 0.5, 1) and the label colour (1, 0.5, 0) shaded.
void expectRulePicture(const Pixels& picture, int half, Background left, Background right);

// How many pixels of the columns [from, to) have the vertex colour or the
// label colour.
int vertexPixels(const Pixels& picture, int from, int to);
int labelPixels(const Pixels& picture, int from, int to);

}  // namespace zxtest
