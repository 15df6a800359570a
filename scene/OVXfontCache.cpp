/*
 * Keeps one list of fonts per GL context record, newest first, and every function that changes it
 * takes the render lock. OVXgetFont looks a font up by base name within the current context and
 * makes a face plus a 1-point font on a miss. A file that fails stays in the list as an entry with
 * font and face 0, so it is not tried again. Releasing deletes the font before its face and bumps
 * the generation counter, so that holders of font pointers can notice.
 */
#include "scene/OVXfontCache.h"

#include <atomic>
#include <new>

#include "scene/OVXfont.h"
#include "scene/OVXfontFace.h"
#include "scene/OVXregistry.h"

namespace {

struct FontCache {
    List<OVXfontCacheEntry> entries;  // newest first
    // Atomic because OVXfontCacheGeneration reads it without taking the render lock.
    std::atomic<unsigned> generation{0};
};

// Never destroyed: at static destruction time no GL context is left to take
// the lists, and the engine outlives every face this way.
FontCache& cache()
{
    static FontCache* c = new FontCache;
    return *c;
}

void deleteEntry(OVXfontCacheEntry& e)
{
    // The font goes first: its instance and glyph table use the face, which must outlive them.
    delete e.font;
    delete e.face;
    e.font = nullptr;
    e.face = nullptr;
}

// The font, or 0 with `failed` set when the file failed before; both 0 on a
// miss. Entries of other contexts are passed over.
OVXfont* lookUp(const String& base, const String& file, OVXcontext* context, bool& failed)
{
    failed = false;
    for (auto* n = cache().entries.headNode(); n; n = n->next) {
        const OVXfontCacheEntry& e = *n->item;
        if (e.context != context)
            continue;
        if (e.font && e.baseName == base)
            return e.font;
        // Failed entries match the full file name, so a failed file does not block another file
        // with the same base name.
        if (!e.font && e.fontFile == file) {
            failed = true;
            return nullptr;
        }
    }
    return nullptr;
}

OVXfont* makeFont(const String& file, OVXfontFace*& face)
{
    face = new (std::nothrow) OVXfontFace(nullptr);
    if (!face || !face->open(file.cstr())) {
        delete face;
        face = nullptr;
        return nullptr;
    }
    OVXfont* font = new (std::nothrow) OVXfont(face);
    if (!font || !font->create(1)) {
        delete font;
        delete face;
        face = nullptr;
        return nullptr;
    }
    return font;
}

}  // namespace

String OVXfontBaseName(const String& fontFile)
{
    // For "dir/arial.ttf", n = 9 and the cut keeps "dir/arial"; the slash at 3 leaves "arial".
    // "dir/.ttf" gives an empty name, and so does a name of four characters or fewer.
    int n = fontFile.length() - 4;
    if (n <= 0)
        return String();
    String cut = fontFile.substring(0, n - 1);
    for (int i = n - 1; i >= 0; i--)
        if (cut.charAt(i) == '/' || cut.charAt(i) == '\\')
            return i + 1 <= n - 1 ? cut.substring(i + 1, n - 1) : String();
    return cut;
}

OVXfont* OVXgetFont(const String& fontFile)
{
    CriticalSectionGuard lock(OVXrenderLock());
    // Without a context no list could be made; nothing is remembered then.
    if (!OVXglContextIsCurrent())
        return nullptr;
    OVXcontext* context = OVXcurrentContext();
    String base = OVXfontBaseName(fontFile);
    bool failed;
    if (OVXfont* font = lookUp(base, fontFile, context, failed))
        return font;
    if (failed)
        return nullptr;
    OVXfontFace* face = nullptr;
    OVXfont* font = makeFont(fontFile, face);
    // A failed make is stored too, with font and face 0; if storing fails, whatever was made is
    // freed.
    if (!cache().entries.prepend(OVXfontCacheEntry{font, face, base, context, fontFile})) {
        delete font;
        delete face;
        return nullptr;
    }
    return font;
}

void OVXreleaseFonts(OVXcontext* context)
{
    CriticalSectionGuard lock(OVXrenderLock());
    List<OVXfontCacheEntry>& entries = cache().entries;
    bool removed = false;
    for (OVXfontCacheEntry* e = entries.first(); e; e = entries.next())
        if (e->context == context) {
            deleteEntry(*e);
            entries.removeCurrent();
            removed = true;
        }
    if (removed)
        cache().generation++;
}

void OVXreleaseAllFonts()
{
    CriticalSectionGuard lock(OVXrenderLock());
    List<OVXfontCacheEntry>& entries = cache().entries;
    for (OVXfontCacheEntry* e = entries.first(); e; e = entries.next())
        deleteEntry(*e);
    // Checked before clear(): emptying a cache that was already empty leaves the generation
    // unchanged.
    if (entries.first())
        cache().generation++;
    entries.clear();
}

unsigned OVXfontCacheGeneration() { return cache().generation.load(); }

const List<OVXfontCacheEntry>& OVXfontCacheEntries() { return cache().entries; }
