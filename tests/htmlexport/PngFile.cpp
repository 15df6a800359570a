/*
 * Reads a PNG back through libpng into a PngFile. readPng opens the file and makes the reader and
 * info structs, readInto fills the header, text chunks and rows, and at reads those rows as RGB.
 * On any failure readPng returns a default PngFile with ok false.
 */
#include "tests/htmlexport/PngFile.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace zxtest {

namespace {

// Closes the file on every return from readPng.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Reads into `png`; no C++ object with a destructor lives in this frame, as
// libpng leaves it by longjmp on errors.
bool readInto(FILE* file, png_structp reader, png_infop info, PngFile& png, std::vector<png_bytep>& rowPointers)
{
    // A longjmp from any later libpng call on error lands here with a nonzero value and gives
    // false.
    if (setjmp(png_jmpbuf(reader)))
        return false;
    png_init_io(reader, file);
    png_read_info(reader, info);
    png.width = static_cast<int>(png_get_image_width(reader, info));
    png.height = static_cast<int>(png_get_image_height(reader, info));
    png.colourType = png_get_color_type(reader, info);
    png.bitDepth = png_get_bit_depth(reader, info);
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(reader, info, &texts, &count);
    for (int i = 0; i < count; i++)
        png.texts[texts[i].key] = std::string(texts[i].text, texts[i].text_length);
    const png_size_t rowBytes = png_get_rowbytes(reader, info);
    // Each row gets rowBytes bytes (a 502-wide RGB image at 8 bits gives 1506), and rowPointers
    // point libpng at them.
    png.rows.assign(static_cast<std::size_t>(png.height), std::vector<unsigned char>(rowBytes));
    rowPointers.resize(static_cast<std::size_t>(png.height));
    for (int y = 0; y < png.height; y++)
        rowPointers[static_cast<std::size_t>(y)] = png.rows[static_cast<std::size_t>(y)].data();
    png_read_image(reader, rowPointers.data());
    png_read_end(reader, nullptr);
    return true;
}

}  // namespace

PngFile::Rgb PngFile::at(int x, int y) const
{
    const std::vector<unsigned char>& row = rows[static_cast<std::size_t>(y)];
    // A gray row holds one sample per pixel, given as r, g and b; any other type is read as three
    // bytes per pixel, so x = 2 starts at byte 6.
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        const int v = row[static_cast<std::size_t>(x)];
        return {v, v, v};
    }
    const std::size_t i = static_cast<std::size_t>(x) * 3;
    return {row[i], row[i + 1], row[i + 2]};
}

PngFile readPng(const std::string& path)
{
    PngFile png;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return png;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    std::vector<png_bytep> rowPointers;
    // readInto runs only when both structs were made; the structs are destroyed either way.
    png.ok = info && readInto(file.get(), reader, info, png, rowPointers);
    png_destroy_read_struct(&reader, &info, nullptr);
    // A failed read may have set some fields, so the result is reset to its defaults.
    if (!png.ok)
        png = PngFile();
    return png;
}

}  // namespace zxtest
