// Arbitrary texts into the .3rd geometry-file reader. A successful read is
// drawn in a transform-only pass and its bounds taken, then freed; a failed
// one must leave nothing behind. A small count limit keeps each run fast.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scene/OVX3rdReader.h"
#include "scene/OVXbounds.h"
#include "scene/OVXobject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;  // files with 0 bytes are refused before parsing
    OVX3rdReader reader;
    reader.setCountLimit(4096);
    if (!reader.parseString(text.c_str())) {
        if (!reader.getObjects().isEmpty())
            std::abort();  // a failed read keeps nothing
        return 0;
    }
    OVXobject root(OVX_ROOT);
    for (OVXobject** o = reader.getObjects().first(); o; o = reader.getObjects().next())
        root.attach(*o, 1, 0);
    reader.getObjects().clear();
    OVXmatrixStack stack;
    root.render(stack, nullptr, 0);
    OVXp3 min, max;
    OVXgetBounds(&root, min, max, 1);
    return 0;
}
