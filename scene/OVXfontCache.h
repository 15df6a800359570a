#pragma once

#include "foundation/String.h"
#include "foundation/include/List.h"

class OVXfont;
class OVXfontFace;
struct OVXcontext;

// The process-wide cache of 3D-text fonts: one font (and its own face) per
// font base name and GL window, since display lists belong to one GL context.
// The base name is the file name without its directory and without its last
// four characters (a dot and a three-letter extension), so files of the same
// name in different directories share a font within a window.
//
// A font file that cannot be used (missing, unreadable, not a TrueType font)
// is remembered per file name and window: it is not tried again until that
// window's fonts are released, so labels in such a font cost nothing per
// frame.
//
// Releasing: the fonts of a window are deleted when its record is
// unregistered (OVXunregisterContext, with its GL context current), all fonts
// when the library exits (OVXexit). A font pointer is valid until then;
// OVXfontCacheGeneration() changes whenever fonts are released, so holders
// can tell that theirs may be gone.
//
// Thread safety: everything runs under the render lock (the functions take it
// themselves).

// One cache entry: a font with its face, or (font and face 0) a font file
// that could not be used.
struct OVXfontCacheEntry {
    OVXfont* font;          // owned by the cache; 0 for a file that failed
    OVXfontFace* face;      // owned by the cache; 0 for a file that failed
    String baseName;
    OVXcontext* context;    // the record current when the entry was made (may be 0)
    String fontFile;        // the file name as asked for
};

// The font for fontFile in the current GL context (record OVXcurrentContext()),
// made at 1 point on a miss and put at the front of the cache; 0 when no GL
// context is current, or when the face or the font cannot be made (also for
// a file that failed before in this context).
OVXfont* OVXgetFont(const String& fontFile);

// Deletes the font and face of every entry made for context (font first) and
// removes those entries, failed files included; context 0 means the entries
// made while no registered record was current. The caller makes context's
// GL context current first, so that the lists die in their own context
// (OVXunregisterContext does).
void OVXreleaseFonts(OVXcontext* context);

// Deletes every font and face and empties the cache (OVXexit).
void OVXreleaseAllFonts();

// The key under which fontFile's font is cached.
String OVXfontBaseName(const String& fontFile);

// Changes whenever OVXreleaseFonts or OVXreleaseAllFonts deletes entries.
unsigned OVXfontCacheGeneration();

// The entries, newest first (for inspection; under the render lock).
const List<OVXfontCacheEntry>& OVXfontCacheEntries();
