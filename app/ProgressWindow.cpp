#include "app/ProgressWindow.h"

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ProgressWindow::ProgressWindow(wxWindow* parent, const char* title, const wxString& text, int textWidth,
                               long textStyle, int gaugeRange, int gaugeWidth)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxSize(textWidth, -1), textStyle);
    sizer->Add(m_text, 0, wxALL | wxEXPAND, 8);
    m_gauge = new wxGauge(this, wxID_ANY, gaugeRange, wxDefaultPosition, wxSize(gaugeWidth, -1));
    sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    sizer->Add(m_cancel, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        onCancel();
        if (event.CanVeto())
            event.Veto();
    });
}

bool ProgressWindow::dispatchOne()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop || !loop->Pending())
        return false;
    loop->Dispatch();
    return true;
}
