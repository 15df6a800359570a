/*
 * Draws the logo bitmap, read once in the constructor and owned by the window, unscaled at the
 * window's top left on each paint. Fills the window black instead when the bitmap could not be
 * read.
 */
#include "app/LogoCanvas.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/brush.h>
#include <wx/frame.h>

#include "resources/Resources.h"

LogoCanvas::LogoCanvas(wxFrame* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "canvas"),
      m_bitmap(new wxBitmap(loadResourceBitmap("IDB_LOGO")))
{
    // The picture covers the whole window: no background to erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &LogoCanvas::OnPaint, this);
}

LogoCanvas::~LogoCanvas()
{
    delete m_bitmap;
}

void LogoCanvas::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_bitmap->IsOk()) {
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        return;
    }
    wxMemoryDC memory;
    memory.SelectObjectAsSource(*m_bitmap);
    // Any area beyond the bitmap's size is not painted here.
    dc.Blit(0, 0, m_bitmap->GetWidth(), m_bitmap->GetHeight(), &memory, 0, 0, wxCOPY, false);
}
