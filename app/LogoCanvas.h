#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

// The main window's picture: a plain child window that draws the logo
// "IDB_LOGO" (384 x 256) unscaled at its top left corner.
//
// GUI thread only.
class LogoCanvas : public wxWindow {
public:
    explicit LogoCanvas(wxFrame* parent);
    ~LogoCanvas() override;

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap* m_bitmap;  // owned; invalid when the resource cannot be read
};
