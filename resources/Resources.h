#pragma once

#include <cstddef>

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

// The program's own pictures, embedded at build time and found by their
// resource name. Each is a PNG file:
//   "IDB_LOGO"         the logo of the main window, 384 x 256, 24 bits
//   "mondrian-<n>"     the program icon in n x n pixels (n = 16, 32, 48, 64)
//   "bitmap3"          the picture of the step dialog, 211 x 212, 210 colours
// plus every "resources/bitmaps/<name>.png" under <name>.

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// The resource of that name, or null. The data lives as long as the program.
const EmbeddedResource* findEmbeddedResource(const char* name);

// The decoded picture; an invalid image (IsOk() false) when there is no
// resource of that name or it cannot be decoded. GUI thread only.
wxImage loadResourceImage(const char* name);

// The same as a bitmap; an invalid bitmap in the same cases.
wxBitmap loadResourceBitmap(const char* name);

// Every size of the icon `name` (the resources "<name>-<n>"); an empty bundle
// when there is none.
wxIconBundle loadResourceIcons(const char* name);
