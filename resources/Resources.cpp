#include "resources/Resources.h"

#include <cstring>

#include <wx/log.h>
#include <wx/mstream.h>

// The table written at build time (EmbedResources.cmake), ended by a null name.
extern const EmbeddedResource zxEmbeddedResources[];

const EmbeddedResource* findEmbeddedResource(const char* name)
{
    if (!name)
        return nullptr;
    for (const EmbeddedResource* r = zxEmbeddedResources; r->name; r++)
        if (std::strcmp(r->name, name) == 0)
            return r;
    return nullptr;
}

namespace {

void addPngHandler()
{
    // The program registers no image handlers elsewhere; PNG is all it needs.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

}  // namespace

wxImage loadResourceImage(const char* name)
{
    const EmbeddedResource* r = findEmbeddedResource(name);
    if (!r)
        return wxImage();
    addPngHandler();
    wxMemoryInputStream in(r->data, r->size);
    wxImage image;
    // Decoding errors would otherwise pop up a log window.
    wxLogNull quiet;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG))
        return wxImage();
    return image;
}

wxBitmap loadResourceBitmap(const char* name)
{
    wxImage image = loadResourceImage(name);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle loadResourceIcons(const char* name)
{
    wxIconBundle icons;
    const std::size_t length = std::strlen(name);
    for (const EmbeddedResource* r = zxEmbeddedResources; r->name; r++) {
        if (std::strncmp(r->name, name, length) != 0 || r->name[length] != '-')
            continue;
        wxBitmap bitmap = loadResourceBitmap(r->name);
        if (!bitmap.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        icons.AddIcon(icon);
    }
    return icons;
}
