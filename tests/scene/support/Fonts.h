#pragma once

// Font files for text tests: DejaVu Sans (package fonts-dejavu-core), a copy
// of it whose character maps are relabelled, and a hand-written bitmap font.

#include <cstdio>
#include <string>
#include <vector>

#include "support/ImageFiles.h"

inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline Bytes readFile(const std::string& path)
{
    Bytes b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    return b;
}

inline unsigned get16(const Bytes& b, size_t at) { return b[at] << 8 | b[at + 1]; }

inline unsigned long get32(const Bytes& b, size_t at)
{
    return static_cast<unsigned long>(get16(b, at)) << 16 | get16(b, at + 2);
}

// DejaVu Sans with every character map labelled (3, 1) relabelled (3, 2), so
// that it has neither a (3, 1) nor a (0, 0) map. Empty when the font is
// missing or has no cmap table.
inline Bytes dejaVuWithoutUnicodeMap()
{
    Bytes font = readFile(kDejaVuSans);
    if (font.size() < 12)
        return Bytes();
    unsigned tables = get16(font, 4);
    for (unsigned t = 0; t < tables; t++) {
        size_t rec = 12 + 16 * t;
        if (rec + 16 > font.size() || std::string(font.begin() + rec, font.begin() + rec + 4) != "cmap")
            continue;
        size_t cmap = get32(font, rec + 8);
        unsigned maps = get16(font, cmap + 2);
        for (unsigned m = 0; m < maps; m++) {
            size_t e = cmap + 4 + 8 * m;
            if (get16(font, e) == 3 && get16(font, e + 2) == 1)
                font[e + 3] = 2;
        }
        return font;
    }
    return Bytes();
}

// A bitmap font in the BDF text format: readable by the font library, but
// no TrueType font.
inline Bytes bitmapFont()
{
    return text("STARTFONT 2.1\n"
                "FONT -zx-tiny-medium-r-normal--8-80-75-75-c-80-iso8859-1\n"
                "SIZE 8 75 75\n"
                "FONTBOUNDINGBOX 8 8 0 0\n"
                "STARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n"
                "CHARS 1\n"
                "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\n"
                "BITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\n"
                "ENDFONT\n");
}
