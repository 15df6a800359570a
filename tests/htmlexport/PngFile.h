#pragma once

#include <map>
#include <string>
#include <vector>

namespace zxtest {

// A PNG file as libpng reads it back: its header, its text chunks and its
// rows as 8-bit samples.
struct PngFile {
    bool ok = false;  // false when the file could not be read as a PNG
    int width = 0;
    int height = 0;
    int colourType = -1;  // PNG_COLOR_TYPE_*
    int bitDepth = 0;
    std::map<std::string, std::string> texts;
    std::vector<std::vector<unsigned char>> rows;

    // RGB samples of pixel (x, y), y counted from the top row.
    struct Rgb {
        int r, g, b;
    };
    Rgb at(int x, int y) const;
};

PngFile readPng(const std::string& path);

}  // namespace zxtest
